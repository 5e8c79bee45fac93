#pragma once

#include "views/ViewFrame.h"

// Work order list page: prepare, edit and release orders.
class TWorkOrderListFrame : public TViewFrame
{
    Q_OBJECT

public:
    explicit TWorkOrderListFrame(QWidget* Owner);
};
