/*
 * Provides a range-checked text-to-unsigned conversion, with a throwing variant, and trims or
 * normalises trailing directory delimiters.
 */
#include "controls/SysUtils.h"

#include <limits>

namespace {

bool IsDirectoryDelimiter(QChar C)
{
    // Both slash kinds count, so Windows-style and POSIX trailing delimiters are both removed.
    return C == u'/' || C == u'\\';
}

} // namespace

bool TryStrToCardinal(const QString& Text, uint32_t& Value)
{
    bool Ok = false;
    // Parsed as a 64-bit integer first so that negative values and values just above the range are refused.
    const qlonglong Parsed = Text.toLongLong(&Ok, 10);
    if (!Ok || Parsed < 0 || Parsed > qlonglong(std::numeric_limits<uint32_t>::max()))
        return false;
    Value = uint32_t(Parsed);
    return true;
}

uint32_t StrToCardinal(const QString& Text)
{
    uint32_t Value = 0;
    if (!TryStrToCardinal(Text, Value))
        throw EConvertError(QString(Text + QStringLiteral(" is not a valid integer value")).toStdString());
    return Value;
}

QString ExcludeDirectoryDelimiter(const QString& Path)
{
    qsizetype Length = Path.size();
    // Removes every trailing delimiter: "a/\\" gives "a", and "/" gives an empty string.
    while (Length > 0 && IsDirectoryDelimiter(Path.at(Length - 1)))
        --Length;
    return Path.left(Length);
}

QString NormalizeDirectoryPath(const QString& Path)
{
    // Example: "dir\\" becomes "dir/", and "/" becomes "/" again.
    return ExcludeDirectoryDelimiter(Path) + QLatin1Char('/');
}
