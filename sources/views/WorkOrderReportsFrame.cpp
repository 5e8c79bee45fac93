#include "views/WorkOrderReportsFrame.h"

TWorkOrderReportsFrame::TWorkOrderReportsFrame(QWidget* Owner) : TNoticeFrame(Owner, QSize(1055, 552))
{
    RegisterForTranslation();
}
