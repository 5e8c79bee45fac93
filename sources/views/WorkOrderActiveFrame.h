#pragma once

#include "shell/ViewFrame.h"

// Machine page: the active work order beside the live machine view.
class TWorkOrderActiveFrame : public TViewFrame
{
    Q_OBJECT

public:
    explicit TWorkOrderActiveFrame(QWidget* Owner);
};
