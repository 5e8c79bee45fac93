#include "settings/SettingsFrame.h"

TSettingsFrame::TSettingsFrame(QWidget* Owner) : TViewFrame(Owner)
{
    RegisterForTranslation();
}
