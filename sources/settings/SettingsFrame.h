#pragma once

#include "views/ViewFrame.h"

// Settings page: language, connections and FTP account.
class TSettingsFrame : public TViewFrame
{
    Q_OBJECT

public:
    explicit TSettingsFrame(QWidget* Owner);
};
