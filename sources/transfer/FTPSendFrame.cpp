#include "transfer/FTPSendFrame.h"

TFTPSendFrame::TFTPSendFrame(QWidget* Owner) : TViewFrame(Owner)
{
    RegisterForTranslation();
}
