#include "views/WorkOrderListFrame.h"

TWorkOrderListFrame::TWorkOrderListFrame(QWidget* Owner) : TViewFrame(Owner)
{
    RegisterForTranslation();
}
