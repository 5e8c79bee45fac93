#include "views/WorkOrderArchiveFrame.h"

TWorkOrderArchiveFrame::TWorkOrderArchiveFrame(QWidget* Owner) : TViewFrame(Owner)
{
    RegisterForTranslation();
}
