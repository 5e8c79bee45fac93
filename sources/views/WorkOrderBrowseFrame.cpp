/*
 * Builds and drives the browse page shared by the list and archive views: a notice label that
 * takes the place of the main area, the sortable orders grid, a fixed-width information column,
 * and a collapsible tab area with the files grid and two read-only notes memos. All three models
 * read the page's source at paint time, and the info and files models ask the orders grid for its
 * current row, so they hold no copies. Selection changes, header clicks and store changes
 * therefore end in RepaintGrids. A derived page picks ShowGrids or ShowNotice, then calls
 * UpdateFieldsNotes and RepaintGrids.
 */
#include "views/WorkOrderBrowseFrame.h"

#include "controls/HTMLUtils.h"
#include "settings/GNUGetTextUtils.h"
#include "workorders/management/WorkOrderManager.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Fixed heights of the tab area in its two modes, applied by SetWorkOrderAreaMode.
constexpr int ExpandedAreaHeight = 277;
constexpr int CollapsedAreaHeight = 34;

// The object name lets style sheets and findChild lookups reach the widget.
QWidget* NamedWidget(const QString& Name, QWidget* Parent)
{
    auto* widget = new QWidget(Parent);
    widget->setObjectName(Name);
    return widget;
}

// A tab page holding one control inside a thin frame.
QWidget* TabSheet(const QString& Name, const QString& ShapeName, QWidget* Content)
{
    // The sheet is created without a parent because addTab takes it over; the inner frame gets
    // ShapeName so UpdateTheme can find it and draw its border.
    auto* sheet = NamedWidget(Name, nullptr);
    auto* sheetLayout = new QVBoxLayout(sheet);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    auto* shape = new QFrame(sheet);
    shape->setObjectName(ShapeName);
    auto* shapeLayout = new QVBoxLayout(shape);
    shapeLayout->setContentsMargins(0, 0, 0, 0);
    shapeLayout->addWidget(Content);
    sheetLayout->addWidget(shape);
    return sheet;
}

// Parentless until TabSheet's layout adds it; read-only, unwrapped, with both scroll bars always
// shown.
QPlainTextEdit* NotesMemo(const QString& Name)
{
    auto* memo = new QPlainTextEdit();
    memo->setObjectName(Name);
    memo->setReadOnly(true);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    return memo;
}

void SetMemoText(QPlainTextEdit* Memo, const QString& Text)
{
    // Unchanged notes keep their scroll position.
    if (Memo->toPlainText() != Text)
        Memo->setPlainText(Text);
}
} // namespace

// FSource combines the store with Kind, and each model built below reads through it. The notice
// label and the main area both stretch, but ShowGrids and ShowNotice keep only one of them
// visible.
TWorkOrderBrowseFrame::TWorkOrderBrowseFrame(QWidget* Owner, TWorkOrderManager& WorkOrderManager,
                                             TWorkOrderGridKind Kind)
    : TViewFrame(Owner), FWorkOrderManager(WorkOrderManager), FSource(WorkOrderManager, Kind)
{
    PageLayout = new QHBoxLayout(this);
    PageLayout->setContentsMargins(0, 0, 0, 0);
    PageLayout->setSpacing(0);

    ViewNoticeLabel = new THTMLLabel(this);
    ViewNoticeLabel->setObjectName(QStringLiteral("ViewNoticeLabel"));
    ViewNoticeLabel->setAlignment(Qt::AlignCenter);
    ViewNoticeLabel->setAttribute(Qt::WA_TranslucentBackground);
    ViewNoticeLabel->hide();
    PageLayout->addWidget(ViewNoticeLabel, 1);

    MainAreaClient = NamedWidget(QStringLiteral("MainAreaClient"), this);
    auto* mainLayout = new QHBoxLayout(MainAreaClient);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    PageLayout->addWidget(MainAreaClient, 1);

    WorkAreaClient = NamedWidget(QStringLiteral("WorkAreaClient"), MainAreaClient);
    auto* workLayout = new QVBoxLayout(WorkAreaClient);
    workLayout->setContentsMargins(0, 0, 0, 0);
    workLayout->setSpacing(0);
    mainLayout->addWidget(WorkAreaClient, 1);

    WorkAreaRight = NamedWidget(QStringLiteral("WorkAreaRight"), MainAreaClient);
    // The information column keeps 314 pixels, and the work area takes the rest of the width.
    WorkAreaRight->setFixedWidth(314);
    auto* rightLayout = new QVBoxLayout(WorkAreaRight);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->addWidget(WorkAreaRight);

    // The info and files models call this to learn which order to show, so they follow the orders
    // grid's current row.
    const auto selected = [this] { return SelectedIndex(); };

    // Orders.
    WorkOrdersArea = NamedWidget(QStringLiteral("WorkOrdersArea"), WorkAreaClient);
    auto* ordersLayout = new QVBoxLayout(WorkOrdersArea);
    ordersLayout->setContentsMargins(0, 0, 0, 0);
    workLayout->addWidget(WorkOrdersArea, 1);
    FWorkOrdersModel = new TWorkOrdersModel(FSource, this);
    WorkOrdersGrid = new QTableView(WorkOrdersArea);
    WorkOrdersGrid->setObjectName(QStringLiteral("WorkOrdersGrid"));
    SetUpWorkOrderGrid(WorkOrdersGrid, 29);
    WorkOrdersGrid->setModel(FWorkOrdersModel);
    const bool list = Kind == wogk_List;
    // One width per orders column in woco order; only the first differs by kind: 80 in the list,
    // 105 in the archive.
    const int orderWidths[woco_Count] = {list ? 80 : 105, 140, 140, 140, 140, 129, 129};
    for (int column = 0; column < woco_Count; ++column) {
        WorkOrdersGrid->setColumnWidth(column, orderWidths[column]);
        WorkOrdersGrid->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Fixed);
    }
    // The list gives the state column whatever width is left; the archive keeps its widths.
    if (list)
        WorkOrdersGrid->horizontalHeader()->setSectionResizeMode(woco_State, QHeaderView::Stretch);
    ordersLayout->addWidget(WorkOrdersGrid);
    connect(WorkOrdersGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &TWorkOrderBrowseFrame::WorkOrdersGridClickCell);
    // Clearing the current index emits an invalid index, passed on as -1, which makes
    // UpdateFieldsNotes fall back to SelectedIndex.
    connect(WorkOrdersGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& Current) { WorkOrdersGridSelectCell(Current.isValid() ? Current.row() : -1); });

    // Information on the selected order.
    FWorkOrderInfoModel = new TWorkOrderInfoModel(FSource, selected, this);
    WorkOrderInfoGrid = new QTableView(WorkAreaRight);
    WorkOrderInfoGrid->setObjectName(QStringLiteral("WorkOrderInfoGrid"));
    SetUpWorkOrderGrid(WorkOrderInfoGrid, 29);
    WorkOrderInfoGrid->setModel(FWorkOrderInfoModel);
    WorkOrderInfoGrid->horizontalHeader()->hide();
    // Row 0 spans both columns as a title row, which is why FitTextColumns measures labels from
    // row 1.
    WorkOrderInfoGrid->setSpan(0, 0, 1, 2);
    WorkOrderInfoGrid->setColumnWidth(0, 140);
    WorkOrderInfoGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    WorkOrderInfoGrid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    rightLayout->addWidget(WorkOrderInfoGrid);

    // Files and notes of the selected order.
    WorkOrderArea = NamedWidget(QStringLiteral("WorkOrderArea"), WorkAreaClient);
    auto* areaLayout = new QVBoxLayout(WorkOrderArea);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    workLayout->addWidget(WorkOrderArea);
    WorkOrderPageControl = new QTabWidget(WorkOrderArea);
    WorkOrderPageControl->setObjectName(QStringLiteral("WorkOrderPageControl"));
    areaLayout->addWidget(WorkOrderPageControl);

    FWorkOrderFilesModel = new TWorkOrderFilesModel(FSource, selected, this);
    WorkOrderFilesGrid = new QTableView();
    WorkOrderFilesGrid->setObjectName(QStringLiteral("WorkOrderFilesGrid"));
    SetUpWorkOrderGrid(WorkOrderFilesGrid, 27);
    WorkOrderFilesGrid->setModel(FWorkOrderFilesModel);
    // The file-name width of 0 is never applied, because that column stretches instead.
    const int fileWidths[TWorkOrderFilesModel::col_Count] = {40, 120, 0, 120, 120, 120, 120};
    for (int column = 0; column < TWorkOrderFilesModel::col_Count; ++column) {
        const bool stretched = column == TWorkOrderFilesModel::col_FileName;
        if (!stretched)
            WorkOrderFilesGrid->setColumnWidth(column, fileWidths[column]);
        WorkOrderFilesGrid->horizontalHeader()->setSectionResizeMode(column, stretched ? QHeaderView::Stretch
                                                                                       : QHeaderView::Fixed);
    }
    OrderNotesMemo = NotesMemo(QStringLiteral("OrderNotesMemo"));
    OperatorNotesMemo = NotesMemo(QStringLiteral("OperatorNotesMemo"));
    // Tab indexes 0, 1 and 2 are the ones RetranslateGrids captions by; captions stay empty until
    // it runs.
    WorkOrderPageControl->addTab(
        TabSheet(QStringLiteral("OrderFilesTabSheet"), QStringLiteral("OrderFilesShape"), WorkOrderFilesGrid),
        QString());
    WorkOrderPageControl->addTab(
        TabSheet(QStringLiteral("OrderNotesTabSheet"), QStringLiteral("OrderNotesShape"), OrderNotesMemo), QString());
    WorkOrderPageControl->addTab(
        TabSheet(QStringLiteral("OperatorNotesTabSheet"), QStringLiteral("OperatorNotesShape"), OperatorNotesMemo),
        QString());

    // The button sits in the tab bar's corner, so it stays reachable when the area is collapsed to
    // its tab row.
    WorkOrderPageControlSizeButton = new QPushButton(WorkOrderPageControl);
    WorkOrderPageControlSizeButton->setObjectName(QStringLiteral("WorkOrderPageControlSizeButton"));
    WorkOrderPageControlSizeButton->setFlat(true);
    WorkOrderPageControlSizeButton->setFixedSize(77, 21);
    WorkOrderPageControl->setCornerWidget(WorkOrderPageControlSizeButton, Qt::TopRightCorner);
    connect(WorkOrderPageControlSizeButton, &QPushButton::clicked, this,
            &TWorkOrderBrowseFrame::WorkOrderPageControlSizeButtonClick);

    SetWorkOrderAreaMode(woam_Expanded);
}

void TWorkOrderBrowseFrame::UpdateTheme()
{
    WorkOrderPageControl->setStyleSheet(QStringLiteral("QTabWidget::pane { border: none; border-top: 2px solid "
                                                       "#FF8000; } QTabWidget::tab-bar { alignment: left; }"));
    WorkOrderPageControl->setTabPosition(QTabWidget::North);
    // findChild searches all descendants, so it reaches the shape frames after addTab reparented
    // their sheets into the tab widget.
    for (const char* shape : {"OrderFilesShape", "OrderNotesShape", "OperatorNotesShape"})
        if (auto* frame = findChild<QFrame*>(QLatin1String(shape)))
            frame->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid #D4D4D4; }").arg(QLatin1String(shape)));
    const QFont memoFont(QStringLiteral("Cascadia"), 10);
    OrderNotesMemo->setFont(memoFont);
    OperatorNotesMemo->setFont(memoFont);
    UpdateObjects();
}

// woam_Undefined is stored but changes neither height nor text. Calling this again with the
// current mode only retranslates the button text.
void TWorkOrderBrowseFrame::SetWorkOrderAreaMode(TWorkOrderAreaMode Value)
{
    FWorkOrderAreaMode = Value;
    if (Value == woam_Expanded) {
        WorkOrderArea->setFixedHeight(ExpandedAreaHeight);
        WorkOrderPageControlSizeButton->setText(gettext(QStringLiteral("Hide")));
    } else if (Value == woam_Collapsed) {
        // Only the tab row stays visible.
        WorkOrderArea->setFixedHeight(CollapsedAreaHeight);
        WorkOrderPageControlSizeButton->setText(gettext(QStringLiteral("Show")));
    }
}

// Toggles between the two defined modes; woam_Undefined is left as it is.
void TWorkOrderBrowseFrame::WorkOrderPageControlSizeButtonClick()
{
    if (FWorkOrderAreaMode == woam_Expanded)
        SetWorkOrderAreaMode(woam_Collapsed);
    else if (FWorkOrderAreaMode == woam_Collapsed)
        SetWorkOrderAreaMode(woam_Expanded);
}

// WorkOrdersNextSortMode maps the current mode and the clicked column to the next mode. When
// nothing changes, nothing is stored or repainted.
void TWorkOrderBrowseFrame::WorkOrdersGridClickCell(int Column)
{
    const TWorkOrdersSortMode current = FWorkOrderManager.WorkOrdersSortMode();
    const TWorkOrdersSortMode next = WorkOrdersNextSortMode(current, Column);
    if (next == current)
        return;
    FWorkOrderManager.SetWorkOrdersSortMode(next);
    RepaintGrids();
}

int TWorkOrderBrowseFrame::SelectedIndex() const
{
    // The row counts as a store index, as the models map rows to store indexes.
    const QModelIndex current = WorkOrdersGrid->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TWorkOrderBrowseFrame::SelectRow(int StoreIndex)
{
    WorkOrdersGrid->setCurrentIndex(FWorkOrdersModel->index(StoreIndex, 0));
}

// The notes are loaded for the new row, then all three grids repaint so the info and files models
// pick it up.
void TWorkOrderBrowseFrame::WorkOrdersGridSelectCell(int StoreIndex)
{
    UpdateFieldsNotes(StoreIndex);
    RepaintGrids();
}

void TWorkOrderBrowseFrame::UpdateFieldsNotes(int StoreIndex)
{
    // Example: with StoreIndex -1 and no current row, index is -1, so both memos are cleared. A
    // failed Get or an empty source clears them too.
    const int index = StoreIndex != -1 ? StoreIndex : SelectedIndex();
    TWorkOrderData order;
    if (index >= 0 && FSource.Count() > 0 && FSource.Get(index, order)) {
        SetMemoText(OrderNotesMemo, order.OrderNotes);
        SetMemoText(OperatorNotesMemo, order.OperatorNotes);
    } else {
        OrderNotesMemo->clear();
        OperatorNotesMemo->clear();
    }
}

void TWorkOrderBrowseFrame::RepaintGrids()
{
    FWorkOrdersModel->Refresh();
    FWorkOrderInfoModel->Refresh();
    FWorkOrderFilesModel->Refresh();
}

// Rows are set before selecting, so that index 0 exists when SelectRow runs.
void TWorkOrderBrowseFrame::ShowGrids(int Count)
{
    FWorkOrdersModel->SetRowCount(Count);
    // Like any grid, one row is always selected: the first until the operator picks another.
    if (!WorkOrdersGrid->selectionModel()->currentIndex().isValid())
        SelectRow(0);
    MainAreaClient->show();
    ViewNoticeLabel->hide();
}

void TWorkOrderBrowseFrame::ShowNotice(const QString& HTMLText)
{
    SetHTMLLabelText(HTMLText, ViewNoticeLabel, false);
    ViewNoticeLabel->show();
    MainAreaClient->hide();
    // The hidden orders model still gets one row and a current index. SelectedIndex then gives 0,
    // and UpdateFieldsNotes clears the memos only because the source count is 0.
    FWorkOrdersModel->SetRowCount(1);
    if (!WorkOrdersGrid->selectionModel()->currentIndex().isValid())
        SelectRow(0);
}

void TWorkOrderBrowseFrame::RetranslateGrids()
{
    // Header order must match the models' column order.
    FWorkOrdersModel->SetHeaders({gettext(QStringLiteral("State")), gettext(QStringLiteral("Order Code")),
                                  gettext(QStringLiteral("Job Order Code")), gettext(QStringLiteral("Customer Code")),
                                  gettext(QStringLiteral("Item Code")), gettext(QStringLiteral("Priority")),
                                  gettext(QStringLiteral("Deadline Date"))});
    FWorkOrderFilesModel->SetHeaders({QStringLiteral("#"), gettext(QStringLiteral("State")),
                                      gettext(QStringLiteral("File Name")), gettext(QStringLiteral("Pcs per File")),
                                      gettext(QStringLiteral("Requested Pcs")), gettext(QStringLiteral("Produced Pcs")),
                                      gettext(QStringLiteral("Discarded Pcs"))});
    WorkOrderPageControl->setTabText(0, gettext(QStringLiteral("Order Files")));
    WorkOrderPageControl->setTabText(1, gettext(QStringLiteral("Order Notes")));
    WorkOrderPageControl->setTabText(2, gettext(QStringLiteral("Operator Notes")));
    // Reapplies the current mode only to translate the size button's text.
    SetWorkOrderAreaMode(FWorkOrderAreaMode);
    // Widths are fitted after the texts change and before the repaint.
    FitTextColumns();
    RepaintGrids();
}

void TWorkOrderBrowseFrame::FitTextColumns()
{
    // The designed widths were made for a narrower font; a translation or the installed font may need more.
    const QFontMetrics metrics = WorkOrdersGrid->fontMetrics();
    // Widest priority text plus 16 pixels, at least 129. Example: a widest text of 140 gives 156,
    // and one of 90 keeps 129.
    int priority = 0;
    for (int value = wopr_Lowest; value <= wopr_Highest; ++value)
        priority = qMax(priority, metrics.horizontalAdvance(WorkOrderPriorityText(value)));
    WorkOrdersGrid->setColumnWidth(woco_Priority, qMax(129, priority + 16));
    int label = 0;
    for (int row = 1; row < WorkOrderInfoRowCount; ++row)
        label = qMax(label, WorkOrderInfoGrid->fontMetrics().horizontalAdvance(WorkOrderInfoLabel(row)));
    // Clamped to 140–180. Example: a widest label of 200 gives 180, and one of 100 gives 140.
    WorkOrderInfoGrid->setColumnWidth(0, qBound(140, label + 16, 180));
}
