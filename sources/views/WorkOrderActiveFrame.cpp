#include "views/WorkOrderActiveFrame.h"

TWorkOrderActiveFrame::TWorkOrderActiveFrame(QWidget* Owner) : TViewFrame(Owner)
{
    RegisterForTranslation();
}
