#pragma once

#include "views/ViewFrame.h"

class THTMLLabel;

// A page without a function yet: it only says so, centred, in the current language.
class TNoticeFrame : public TViewFrame
{
    Q_OBJECT

public:
    TNoticeFrame(QWidget* Owner, QSize DesignSize);

    THTMLLabel* ViewNoticeLabel = nullptr;

protected:
    void RetranslateEvent(QObject* Sender) override;
};
