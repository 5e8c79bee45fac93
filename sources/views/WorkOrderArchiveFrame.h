#pragma once

#include "shell/ViewFrame.h"

// Archive page: finished orders, readable without a connection.
class TWorkOrderArchiveFrame : public TViewFrame
{
    Q_OBJECT

public:
    explicit TWorkOrderArchiveFrame(QWidget* Owner);
};
