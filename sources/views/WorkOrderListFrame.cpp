/*
 * Builds the work order list page on top of the browse frame: a right-hand column of command
 * buttons, each driven by its own action. Every action's trigger goes through ActionListExecute,
 * which first recomputes which commands are enabled, then sends the chosen command to the engine
 * client. UpdateFields switches between grids and notice by connection and order count, and runs
 * again whenever the connection flips or the store reports a changed order list. The notice texts
 * are built in RetranslateEvent, so they are empty until the first translation pass.
 */
#include "views/WorkOrderListFrame.h"

#include "api/APITCPEngineClient.h"
#include "controls/DialogUtils.h"
#include "controls/HTMLUtils.h"
#include "controls/SVGImagesRepository.h"
#include "controls/SVGWorkOrderImagesRepository.h"
#include "settings/GNUGetTextUtils.h"
#include "views/WorkOrderEditFrame.h"
#include "workorders/management/WorkOrderManager.h"

#include <QAction>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Runs Action when the scope ends, however it ends.
template <typename F> class TFinally
{
public:
    explicit TFinally(F Action) : FAction(std::move(Action)) {}
    ~TFinally() { FAction(); }
    // Copying is forbidden because each copy would run the action again when it is destroyed.
    TFinally(const TFinally&) = delete;
    TFinally& operator=(const TFinally&) = delete;

private:
    F FAction;
};

// The button takes its text, icon and enabled state from the default action, so enabling or
// disabling the action is all that is needed to grey the button. The fixed width of 109 matches
// the separator's width.
QToolButton* CommandButton(const QString& Name, QAction* Action, QWidget* Parent)
{
    auto* button = new QToolButton(Parent);
    button->setObjectName(Name);
    button->setDefaultAction(Action);
    button->setFixedSize(109, 41);
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}
} // namespace

// The actions are created before any call that reads them: ActionListUpdate dereferences all four
// action pointers and would crash if it ran earlier.
TWorkOrderListFrame::TWorkOrderListFrame(QWidget* Owner, TAPITCPEngineClient& APIEngineClient,
                                         TWorkOrderManager& WorkOrderManager)
    : TWorkOrderBrowseFrame(Owner, WorkOrderManager, wogk_List), FAPIEngineClient(APIEngineClient)
{
    resize(1255, 552);
    // The notices refer to their pictures by index, so the label needs the image list before any
    // notice is shown. Without the repository the pictures are simply missing.
    if (SVGImagesRepository)
        ViewNoticeLabel->SetImages(&SVGImagesRepository->SVGWorkOrderVirtualImages);

    // Commands.
    const TSVGVirtualImageList* icons =
        SVGWorkOrderImagesRepository ? &SVGWorkOrderImagesRepository->SVGWorkOrderVirtualImages : nullptr;
    // An Icon below zero, or a missing repository, leaves the action without an icon. The trigger
    // hands the action itself to ActionListExecute, which tells the commands apart by pointer.
    const auto action = [this, icons](const QString& Name, int Icon) {
        auto* a = new QAction(this);
        a->setObjectName(Name);
        if (icons && Icon >= 0)
            a->setIcon(icons->Icon(Icon));
        connect(a, &QAction::triggered, this, [this, a] { ActionListExecute(a); });
        return a;
    };
    WorkOrderAddAction = action(QStringLiteral("WorkOrderAddAction"), 0);
    WorkOrderEditAction = action(QStringLiteral("WorkOrderEditAction"), 2);
    WorkOrderDeleteAction = action(QStringLiteral("WorkOrderDeleteAction"), 1);
    // Release has no icon, which is why its button is switched to text only below.
    WorkOrderReleaseAction = action(QStringLiteral("WorkOrderReleaseAction"), -1);

    MainAreaRight = new QWidget(this);
    MainAreaRight->setObjectName(QStringLiteral("MainAreaRight"));
    MainAreaRight->setFixedWidth(121);
    MainAreaRight->setAutoFillBackground(true);
    QPalette white = MainAreaRight->palette();
    white.setColor(QPalette::Window, Qt::white);
    MainAreaRight->setPalette(white);
    auto* rightLayout = new QVBoxLayout(MainAreaRight);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    PageLayout->addWidget(MainAreaRight);

    CommandsArea = new QWidget(MainAreaRight);
    CommandsArea->setObjectName(QStringLiteral("CommandsArea"));
    CommandsArea->setAutoFillBackground(true);
    rightLayout->addWidget(CommandsArea, 1);
    auto* commands = new QVBoxLayout(CommandsArea);
    commands->setContentsMargins(0, 0, 0, 6);
    commands->setSpacing(6);
    CommandsTitle = new QLabel(CommandsArea);
    CommandsTitle->setObjectName(QStringLiteral("CommandsTitle"));
    CommandsTitle->setFixedHeight(28);
    CommandsTitle->setAlignment(Qt::AlignCenter);
    commands->addWidget(CommandsTitle);
    WorkOrderAddButton = CommandButton(QStringLiteral("WorkOrderAddButton"), WorkOrderAddAction, CommandsArea);
    WorkOrderEditButton = CommandButton(QStringLiteral("WorkOrderEditButton"), WorkOrderEditAction, CommandsArea);
    WorkOrderDeleteButton = CommandButton(QStringLiteral("WorkOrderDeleteButton"), WorkOrderDeleteAction, CommandsArea);
    CommandsSeparator1 = new QFrame(CommandsArea);
    CommandsSeparator1->setObjectName(QStringLiteral("CommandsSeparator1"));
    CommandsSeparator1->setFrameShape(QFrame::HLine);
    CommandsSeparator1->setFixedWidth(109);
    WorkOrderReleaseButton =
        CommandButton(QStringLiteral("WorkOrderReleaseButton"), WorkOrderReleaseAction, CommandsArea);
    WorkOrderReleaseButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The casts give the initializer list a single element type, since the buttons and the
    // separator have different static types.
    for (QWidget* widget : {static_cast<QWidget*>(WorkOrderAddButton), static_cast<QWidget*>(WorkOrderEditButton),
                            static_cast<QWidget*>(WorkOrderDeleteButton), static_cast<QWidget*>(CommandsSeparator1),
                            static_cast<QWidget*>(WorkOrderReleaseButton)})
        commands->addWidget(widget, 0, Qt::AlignHCenter);
    // The stretch keeps the buttons packed at the top of the column.
    commands->addStretch(1);

    // These calls come last so that the first paint already reflects the mode, the configuration
    // and the connection. The texts themselves arrive through the translation registration.
    SetWorkOrderAreaMode(woam_Expanded);
    UpdateConfiguration();
    UpdateFields();
    ActionListUpdate();
    RegisterForTranslation();
}

void TWorkOrderListFrame::UpdateTheme()
{
    CommandsTitle->setAutoFillBackground(true);
    CommandsTitle->setStyleSheet(
        QStringLiteral("QLabel#CommandsTitle { background-color: #333333; color: white; font-weight: bold; }"));
    // The commands area is filled with the palette's button colour, so it follows the theme
    // instead of the white of MainAreaRight.
    QPalette face = CommandsArea->palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    CommandsArea->setPalette(face);
    TWorkOrderBrowseFrame::UpdateTheme();
}

void TWorkOrderListFrame::UpdateObjects()
{
    // UpdateFields runs only when Active differs from the last value seen. FConnectionState starts
    // false, so a first call while disconnected does nothing; the constructor has already shown
    // that state.
    const bool active = FAPIEngineClient.Active();
    if (active == FConnectionState)
        return;
    FConnectionState = active;
    UpdateFields();
}

void TWorkOrderListFrame::UpdateFields()
{
    // There are three outcomes. Connected with orders shows the grids and the commands. Connected
    // but empty shows the empty notice and keeps the commands. Disconnected shows the connection
    // notice and hides the commands.
    const bool active = FAPIEngineClient.Active();
    const int count = FWorkOrderManager.GetCount();
    if (active && count > 0) {
        ShowGrids(count);
        MainAreaRight->show();
    } else {
        ShowNotice(active ? FViewNoticeMessage02 : FViewNoticeMessage01);
        // With an empty list Add stays reachable.
        MainAreaRight->setVisible(active);
    }
    // The selected row may now stand for another order.
    UpdateFieldsNotes(-1);
    // Notes, grids and then commands, so that enablement is computed from the rows just shown.
    RepaintGrids();
    ActionListUpdate();
}

void TWorkOrderListFrame::WorkOrderChangesEvent(QObject*, TWorkOrderChanges Changes)
{
    // A change to the order list takes precedence and rebuilds everything, dropping the notes. A
    // data-only change keeps the selection and refreshes its notes in place.
    if (Changes.Contains(woch_WorkOrders)) {
        UpdateFields();
    } else if (Changes.Contains(woch_WorkOrdersData)) {
        UpdateFieldsNotes(SelectedIndex());
        RepaintGrids();
        ActionListUpdate();
    }
}

void TWorkOrderListFrame::WorkOrdersGridSelectCell(int StoreIndex)
{
    // Enablement depends on the selected order's state, so it must follow the new selection.
    TWorkOrderBrowseFrame::WorkOrdersGridSelectCell(StoreIndex);
    ActionListUpdate();
}

bool TWorkOrderListFrame::SelectedOrder(TWorkOrderData& Data) const
{
    const int index = SelectedIndex();
    // The bounds check runs before the store is read, so an index of -1 or a stale row past the
    // end fails without asking the store.
    return index >= 0 && index < FWorkOrderManager.GetCount() && FWorkOrderManager.GetWorkOrderDataByIndex(index, Data);
}

void TWorkOrderListFrame::ActionListUpdate()
{
    const bool active = FAPIEngineClient.Active();
    TWorkOrderData order;
    const bool readable = active && SelectedOrder(order);
    // When nothing is readable, order keeps its default state. That value is harmless because
    // WorkOrderListActionsEnabled ignores State unless Readable is true.
    const TWorkOrderListActions enabled = WorkOrderListActionsEnabled(active, readable, order.OrderState);
    WorkOrderAddAction->setEnabled(enabled.Add);
    WorkOrderEditAction->setEnabled(enabled.Edit);
    WorkOrderDeleteAction->setEnabled(enabled.Delete);
    WorkOrderReleaseAction->setEnabled(enabled.Release);
}

void TWorkOrderListFrame::ActionListExecute(QAction* Sender)
{
    // The machine may have changed the order since the buttons were last updated. Recomputing
    // first stops a command that is no longer allowed from being sent.
    ActionListUpdate();
    if (!Sender || !Sender->isEnabled())
        return;
    if (Sender == WorkOrderAddAction) {
        AddWorkOrder();
        return;
    }
    TWorkOrderData selected;
    // Every command except Add works on the selected order, read afresh here instead of relying on
    // an earlier copy.
    if (!SelectedOrder(selected))
        return;
    if (Sender == WorkOrderEditAction)
        EditWorkOrder(selected);
    else if (Sender == WorkOrderDeleteAction)
        DeleteWorkOrder(selected);
    else if (Sender == WorkOrderReleaseAction)
        FAPIEngineClient.SetWorkOrderState(selected.OrderCode, wost_Released);
}

bool TWorkOrderListFrame::RunEditDialog(const QString& Caption, bool AddMode, const TWorkOrderData* Data,
                                        TWorkOrderData& Result)
{
    // The dialog lives on the stack and owns the edit view, so both are destroyed on return. The
    // edited record is therefore copied into Result before returning.
    QDialog dialog(window(), Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    dialog.setObjectName(QStringLiteral("WorkOrderEditDialog"));
    dialog.setWindowTitle(Caption);
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new TWorkOrderEditFrame(&dialog, FAPIEngineClient, FWorkOrderManager);
    layout->addWidget(view);
    dialog.setFixedSize(TWorkOrderEditFrame::DesignedSize);
    view->SetEditMode(AddMode ? woem_Add : woem_Edit);
    // Without a record the view starts from its own initial data; this is the add path.
    if (Data)
        view->SetData(*Data);
    else
        view->InitData();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Result.Assign(view->Data());
    return true;
}

void TWorkOrderListFrame::AddWorkOrder()
{
    TWorkOrderData order;
    if (!RunEditDialog(gettext(QStringLiteral("Add a new Work Order")), true, nullptr, order))
        return;
    // The priority and the deadline are converted to plain int and qint64 for the engine call, and
    // the file slots are passed by address.
    FAPIEngineClient.CmdWorkOrderAdd(order.OrderCode, order.OrderLocked, int(order.OrderPriority), order.JobOrderCode,
                                     order.CustomerCode, order.ItemCode, order.MaterialCode, order.OrderNotes,
                                     order.UseDeadlineDateTime, qint64(order.DeadlineDateTime.AsInt64),
                                     &order.FileData);
}

void TWorkOrderListFrame::EditWorkOrder(const TWorkOrderData& Selected)
{
    // The order is put into the edit state on the machine before the dialog opens.
    FAPIEngineClient.SetWorkOrderState(Selected.OrderCode, wost_Edit);
    // Back to draft whether the dialog was confirmed, cancelled or failed.
    const TFinally toDraft([&] { FAPIEngineClient.SetWorkOrderState(Selected.OrderCode, wost_Draft); });
    TWorkOrderData order;
    if (!RunEditDialog(gettext(QStringLiteral("Edit Work Order")), false, &Selected, order))
        return;
    // A null state: the machine keeps the order in edit until the draft above.
    FAPIEngineClient.SetWorkOrderData(order.OrderCode, QVariant(), order.OrderLocked, int(order.OrderPriority),
                                      order.JobOrderCode, order.CustomerCode, order.ItemCode, order.MaterialCode,
                                      order.OrderNotes, order.UseDeadlineDateTime,
                                      qint64(order.DeadlineDateTime.AsInt64), &order.FileData);
}

void TWorkOrderListFrame::DeleteWorkOrder(const TWorkOrderData& Selected)
{
    const QString content = gettext(QStringLiteral("This operation will delete the selected work order")) +
                            QStringLiteral("\n\n        ") + Selected.OrderCode + QStringLiteral("\n\n") +
                            gettext(QStringLiteral("Are you sure you want to continue ?"));
    const int answer = ShowCustomMessage(
        gettext(QStringLiteral("User Confirmation Request")), gettext(QStringLiteral("Select desired option:")),
        content, QString(), {gettext(QStringLiteral("Continue")), gettext(QStringLiteral("Abort"))}, tdiQuestion);
    // Any answer other than 100 leaves the order untouched.
    if (answer != 100)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Each override cursor pushed must be popped once; the guard pops it whichever way the
    // function leaves.
    const TFinally restore([] { QGuiApplication::restoreOverrideCursor(); });
    FAPIEngineClient.CmdWorkOrderDelete(Selected.OrderCode);
}

void TWorkOrderListFrame::RetranslateEvent(QObject*)
{
    // The notice texts are rebuilt first, because the UpdateFields call below may show one of
    // them.
    FViewNoticeMessage01 = WorkOrderListNoticeDisconnected();
    FViewNoticeMessage02 = WorkOrderListNoticeEmpty();
    RetranslateGrids();
    CommandsTitle->setText(gettext(QStringLiteral("Commands")));
    WorkOrderAddAction->setText(gettext(QStringLiteral("Add")));
    WorkOrderEditAction->setText(gettext(QStringLiteral("Edit")));
    // Keys of the translators' catalogues; English shows the designed captions.
    WorkOrderDeleteAction->setText(GetTextOrDefault(QStringLiteral("Cancella"), QStringLiteral("Delete")));
    WorkOrderReleaseAction->setText(GetTextOrDefault(QStringLiteral("Rilascia"), QStringLiteral("Release")));
    // Configuration and fields are refreshed after the new texts so the visible page shows the new
    // language at once.
    UpdateConfiguration();
    UpdateFields();
    UpdateFieldsNotes(-1);
}
