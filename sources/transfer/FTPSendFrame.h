#pragma once

#include "views/ViewFrame.h"

// FTP send page: uploads program files to the machine.
class TFTPSendFrame : public TViewFrame
{
    Q_OBJECT

public:
    explicit TFTPSendFrame(QWidget* Owner);
};
