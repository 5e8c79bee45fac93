#pragma once

#include "views/ViewFrame.h"

// Archive page: finished orders, readable without a connection.
class TWorkOrderArchiveFrame : public TViewFrame
{
    Q_OBJECT

public:
    explicit TWorkOrderArchiveFrame(QWidget* Owner);
};
