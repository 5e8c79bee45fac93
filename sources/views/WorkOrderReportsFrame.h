#pragma once

#include "views/NoticeFrame.h"

// Reports page.
class TWorkOrderReportsFrame : public TNoticeFrame
{
    Q_OBJECT

public:
    explicit TWorkOrderReportsFrame(QWidget* Owner);
};
