#pragma once

#include "views/WorkOrderBrowseFrame.h"

// Archive page: finished orders, readable without a connection. It only reads the store.
class TWorkOrderArchiveFrame : public TWorkOrderBrowseFrame
{
    Q_OBJECT

public:
    TWorkOrderArchiveFrame(QWidget* Owner, TWorkOrderManager& WorkOrderManager);

    void WorkOrderChangesEvent(QObject* Sender, TWorkOrderChanges Changes) override;
    // Grids or the empty-archive notice.
    void UpdateFields();

protected:
    void RetranslateEvent(QObject* Sender) override;
};
