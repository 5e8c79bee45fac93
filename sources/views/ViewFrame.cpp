/*
 * Supplies the base page behaviour. Each Update step falls through to the next, and the frame
 * registers with and removes itself from the global language manager.
 */
#include "views/ViewFrame.h"

#include "settings/GNUGetTextUtils.h"

TViewFrame::TViewFrame(QWidget* Owner) : QFrame(Owner)
{
    setFrameShape(QFrame::NoFrame);
}

TViewFrame::~TViewFrame()
{
    // The frame is removed so the manager drops the callback that captures this frame.
    if (GNURetranslateManager)
        GNURetranslateManager->Remove(this);
}

void TViewFrame::UpdateConfiguration()
{
    UpdateTheme();
}

void TViewFrame::UpdateTheme()
{
    UpdateObjects();
}

void TViewFrame::WorkOrderChangesEvent(QObject*, TWorkOrderChanges) {}

void TViewFrame::RetranslateEvent(QObject*)
{
    UpdateConfiguration();
}

void TViewFrame::RegisterForTranslation()
{
    if (!GNURetranslateManager)
        return;
    GNURetranslateManager->Add(this, [this](QObject* Sender) { RetranslateEvent(Sender); });
    // Retranslation runs at once, so the page gets its texts during construction.
    GNURetranslateManager->Retranslate();
}
