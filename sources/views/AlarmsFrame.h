#pragma once

#include "views/NoticeFrame.h"

// Alarms page.
class TAlarmsFrame : public TNoticeFrame
{
    Q_OBJECT

public:
    explicit TAlarmsFrame(QWidget* Owner);
};
