#pragma once

#include "workorders/model/WorkOrderTypes.h"

#include <QFrame>

// The contract every page follows, so the main window can treat them alike:
// a language change ends in UpdateConfiguration -> UpdateTheme -> UpdateObjects.
class TViewFrame : public QFrame
{
    Q_OBJECT

public:
    explicit TViewFrame(QWidget* Owner);
    ~TViewFrame() override;

    virtual void UpdateConfiguration();
    virtual void UpdateTheme();
    // Called on every polling tick for the visible page: must stay cheap.
    virtual void UpdateObjects() {}
    virtual void UpdateAfterSoftOnShow() {}
    // The page's share of the periodic action update (enabled states, captions).
    virtual void UpdateActions() {}
    virtual void WorkOrderChangesEvent(QObject* Sender, TWorkOrderChanges Changes);

protected:
    // Sets every text the page sets in code, then refreshes through UpdateConfiguration.
    virtual void RetranslateEvent(QObject* Sender);
    // Registers with the language manager and retranslates; call at the end of the most derived constructor.
    void RegisterForTranslation();
};
