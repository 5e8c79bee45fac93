#pragma once

#include "views/WorkOrderBrowseFrame.h"

class QAction;
class QLabel;
class QToolButton;
class TAPITCPEngineClient;

// Work order list page: the orders not archived, the selected one's details, and the commands that add,
// edit, delete and release orders on the machine. The page never writes the store: the machine's answer
// comes back through the synchroniser and the store's change event.
class TWorkOrderListFrame : public TWorkOrderBrowseFrame
{
    Q_OBJECT

public:
    TWorkOrderListFrame(QWidget* Owner, TAPITCPEngineClient& APIEngineClient, TWorkOrderManager& WorkOrderManager);

    void UpdateTheme() override;
    void UpdateObjects() override;
    void UpdateActions() override { ActionListUpdate(); }
    void WorkOrderChangesEvent(QObject* Sender, TWorkOrderChanges Changes) override;

    // Grids or notice, by connection and store.
    void UpdateFields();
    void ActionListUpdate();
    // Runs the command of Sender when it is still enabled after an update.
    void ActionListExecute(QAction* Sender);

    QString ViewNoticeMessage01() const { return FViewNoticeMessage01; }
    QString ViewNoticeMessage02() const { return FViewNoticeMessage02; }

    QWidget* MainAreaRight = nullptr;
    QWidget* CommandsArea = nullptr;
    QLabel* CommandsTitle = nullptr;
    QToolButton* WorkOrderAddButton = nullptr;
    QToolButton* WorkOrderEditButton = nullptr;
    QToolButton* WorkOrderDeleteButton = nullptr;
    QFrame* CommandsSeparator1 = nullptr;
    QToolButton* WorkOrderReleaseButton = nullptr;
    QAction* WorkOrderAddAction = nullptr;
    QAction* WorkOrderEditAction = nullptr;
    QAction* WorkOrderDeleteAction = nullptr;
    QAction* WorkOrderReleaseAction = nullptr;

protected:
    void RetranslateEvent(QObject* Sender) override;
    void WorkOrdersGridSelectCell(int StoreIndex) override;

private:
    // The order on the selected row; false when the store cannot give it.
    bool SelectedOrder(TWorkOrderData& Data) const;
    void AddWorkOrder();
    void EditWorkOrder(const TWorkOrderData& Selected);
    void DeleteWorkOrder(const TWorkOrderData& Selected);
    // Runs the edit view in a modal dialog; true and the edited record when it closed with OK.
    bool RunEditDialog(const QString& Caption, bool AddMode, const TWorkOrderData* Data, TWorkOrderData& Result);

    TAPITCPEngineClient& FAPIEngineClient;
    bool FConnectionState = false;
    QString FViewNoticeMessage01;
    QString FViewNoticeMessage02;
};
