/*
 * Returns the version string that the build defines as a macro.
 */
#include "shell/ExeInfo.h"

QString GetProductVersion()
{
    return QStringLiteral(KELVANE_VERSION);
}
