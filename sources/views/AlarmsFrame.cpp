#include "views/AlarmsFrame.h"

TAlarmsFrame::TAlarmsFrame(QWidget* Owner) : TNoticeFrame(Owner, QSize(320, 240))
{
    RegisterForTranslation();
}
