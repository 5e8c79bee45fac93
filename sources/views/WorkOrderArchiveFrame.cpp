/*
 * Archive page built on the shared browse frame with the archive source: it shows the grids sized
 * to the archived count, or the notice when none are archived, and then reloads the notes and
 * repaints every grid.
 */
#include "views/WorkOrderArchiveFrame.h"

#include "controls/HTMLUtils.h"
#include "workorders/management/WorkOrderManager.h"

TWorkOrderArchiveFrame::TWorkOrderArchiveFrame(QWidget* Owner, TWorkOrderManager& WorkOrderManager)
    : TWorkOrderBrowseFrame(Owner, WorkOrderManager, wogk_Archive)
{
    resize(1055, 552);
    UpdateConfiguration();
    UpdateFields();
    RegisterForTranslation();
}

void TWorkOrderArchiveFrame::UpdateFields()
{
    const int count = FWorkOrderManager.GetCountArchived();
    if (count > 0)
        ShowGrids(count);
    else
        ShowNotice(ViewNoticeLabel->HTMLText());
    // The selected row may now stand for another order.
    UpdateFieldsNotes(-1);
    RepaintGrids();
}

// A change to the order set can change the archived count, so the grids-or-notice choice is
// redone; a data-only change keeps the row count and just refreshes notes and paint.
void TWorkOrderArchiveFrame::WorkOrderChangesEvent(QObject*, TWorkOrderChanges Changes)
{
    if (Changes.Contains(woch_WorkOrders)) {
        UpdateFields();
    } else if (Changes.Contains(woch_WorkOrdersData)) {
        UpdateFieldsNotes(-1);
        RepaintGrids();
    }
}

void TWorkOrderArchiveFrame::RetranslateEvent(QObject*)
{
    SetHTMLLabelText(WorkOrderArchiveNoticeEmpty(), ViewNoticeLabel, false);
    RetranslateGrids();
    UpdateConfiguration();
}
