/*
 * Builds the active work order page. When the engine client is not connected, it shows only a
 * notice; otherwise it shows the machine information strip above either a no-order notice or a
 * tabbed panel. The files table model holds only an order code and fetches that order from the
 * manager on every data request, so redrawing the grid is enough to show new data. A delegate
 * paints the state column as a colour swatch with text. The poll, UpdateObjects, follows the
 * engine's active order, WorkOrderChangesEvent reloads the notes, and the constructor registers
 * for translation last, because the retranslation touches every widget it creates.
 */
#include "views/WorkOrderActiveFrame.h"
#include "views/WorkOrderPresentation.h"

#include "api/APITCPEngineClient.h"
#include "controls/HTMLUtils.h"
#include "controls/SVGImagesRepository.h"
#include "settings/GNUGetTextUtils.h"
#include "views/MachineInfoFrame.h"
#include "workorders/management/WorkOrderManager.h"

#include <QHeaderView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {
const QColor ShapePenColor(0xD4, 0xD4, 0xD4);
// The name refers to the row number shown, so index 1, displayed as row 2, gets this colour.
const QColor EvenRowColor(0xF6, 0xF6, 0xF6);
const QColor SelectedRowColor(0xF6, 0xDC, 0xC6);
const QColor SwatchOutline(0x70, 0x70, 0x70);

// A 1-pixel outline around one child that fills the rest, like the form's frame shapes.
QFrame* AddOutlined(QWidget* Content, const QString& ShapeName)
{
    // The shape has no parent here; adding it as a tab page later gives it to the tab widget.
    auto* shape = new QFrame();
    shape->setObjectName(ShapeName);
    auto* layout = new QVBoxLayout(shape);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(Content);
    return shape;
}

void SetShapePen(QFrame* Shape, const QColor& Pen)
{
    // The pen is also kept as a property so ShapePen can copy it to other shapes. The selector
    // names this object, so the border does not reach framed children such as the memos.
    Shape->setProperty("PenColor", Pen);
    Shape->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; }").arg(Shape->objectName(), Pen.name()));
}

QColor ShapePen(const QFrame* Shape)
{
    // This returns an invalid colour for a shape whose pen was never set.
    return Shape->property("PenColor").value<QColor>();
}
} // namespace

// ---- files model ----

TWorkOrderActiveFilesModel::TWorkOrderActiveFilesModel(TWorkOrderManager& Store, QObject* Parent)
    : QAbstractTableModel(Parent), FStore(Store)
{}

void TWorkOrderActiveFilesModel::SetOrderCode(const QString& OrderCode)
{
    FOrderCode = OrderCode;
    // The row count stays fixed, so a new code only needs the cells redrawn, not a model reset.
    Refresh();
}

void TWorkOrderActiveFilesModel::SetHeaders(const QStringList& Headers)
{
    FHeaders = Headers;
    emit headerDataChanged(Qt::Horizontal, 0, col_Count - 1);
}

void TWorkOrderActiveFilesModel::Refresh()
{
    // This covers every cell at once, since each data call reads the store afresh.
    emit dataChanged(index(0, 0), index(rowCount() - 1, col_Count - 1));
}

int TWorkOrderActiveFilesModel::rowCount(const QModelIndex& Parent) const
{
    // There is one row per file slot of an order, used or not; unused slots show blank.
    return Parent.isValid() ? 0 : int(WorkOrderFileDataCount);
}

int TWorkOrderActiveFilesModel::columnCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : col_Count;
}

QVariant TWorkOrderActiveFilesModel::data(const QModelIndex& Index, int Role) const
{
    if (!Index.isValid())
        return {};
    const int column = Index.column();
    if (Role == Qt::TextAlignmentRole) {
        const bool left = column == col_State || column == col_FileName;
        return int((left ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
    }
    if (Role == Qt::BackgroundRole)
        return Index.row() % 2 == 0 ? QColor(Qt::white) : EvenRowColor;
    // Alignment and background are answered above without a store lookup; only these two roles
    // need the order.
    if (Role != Qt::DisplayRole && Role != FileStateRole)
        return {};

    TWorkOrderData order;
    // A copy of the order is fetched for each cell requested. With no order code, or when the
    // lookup fails, every cell is blank.
    if (FOrderCode.isEmpty() || !FStore.GetWorkOrderDataByOrderCode(FOrderCode, order))
        return {};
    const TWorkOrderFileData& file = order.FileData[size_t(Index.row())];
    // An unused slot has no file name, so the delegate falls back to plain painting there.
    if (file.FileName.isEmpty())
        return {};
    if (Role == FileStateRole)
        return column == col_State ? QVariant(int(file.FileState)) : QVariant();

    const QString blank = QStringLiteral(" ");
    switch (column) {
    case col_Number:
        // Row numbers count from 1, and the leading blank pads the text, so row 0 shows " 1".
        return blank + QString::number(Index.row() + 1);
    case col_FileName:
        return blank + file.FileName;
    case col_PiecesPerFile:
        return blank + QString::number(file.PiecesPerFile);
    case col_RequestedPieces:
        return blank + QString::number(file.RequestedPieces);
    case col_ProducedPieces:
        return blank + QString::number(file.ProducedPieces);
    case col_DiscardedPieces:
        return blank + QString::number(file.DiscardedPieces);
    default:
        return {};
    }
}

QVariant TWorkOrderActiveFilesModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal || Section < 0 || Section >= col_Count)
        return {};
    if (Role == Qt::DisplayRole)
        return Section < FHeaders.size() ? FHeaders[Section] : QString();
    if (Role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

void TWorkOrderFileStateDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option,
                                        const QModelIndex& Index) const
{
    const QVariant state = Index.data(TWorkOrderActiveFilesModel::FileStateRole);
    // For blank cells (unused slot, no order) the default painting draws only the background.
    if (!state.isValid()) {
        QStyledItemDelegate::paint(Painter, Option, Index);
        return;
    }
    Painter->save();
    // A focused cell counts as selected, so keyboard focus alone also draws the selection colour.
    const bool selected = Option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
    Painter->fillRect(Option.rect, selected ? SelectedRowColor : Index.data(Qt::BackgroundRole).value<QColor>());
    // The swatch is 16 px wide, inset 6 px from the left and 3 px top and bottom. In a 27 px row
    // it is 21 px high.
    const QRect swatch(Option.rect.left() + 6, Option.rect.top() + 3, 16, Option.rect.height() - 6);
    Painter->setPen(SwatchOutline);
    Painter->setBrush(WorkOrderFileStateColor(state.toInt()));
    // A 1-pixel pen draws one pixel past the rectangle's right and bottom edges, so shrinking by
    // one keeps the outline inside the 16 px swatch.
    Painter->drawRect(swatch.adjusted(0, 0, -1, -1));
    // The text from left + 26 and top + 3, single line, vertically centred like the plain cells' text.
    Painter->setPen(selected ? Option.palette.color(QPalette::HighlightedText) : Option.palette.color(QPalette::Text));
    Painter->setFont(Option.font);
    // The 26 px offset is the 6 px inset plus the 16 px swatch plus a 4 px gap; text too long for
    // the rest is cut with an ellipsis.
    const QRect text = Option.rect.adjusted(26, 3, 0, -3);
    Painter->drawText(
        text, Qt::AlignLeft | Qt::AlignVCenter,
        Option.fontMetrics.elidedText(WorkOrderFileStateText(state.toInt()), Qt::ElideRight, text.width()));
    // The painter state is restored so pen, brush and font do not leak into the next cell's
    // painting.
    Painter->restore();
}

// ---- page ----

TWorkOrderActiveFrame::TWorkOrderActiveFrame(QWidget* Owner, TAPITCPEngineClient& APIEngineClient,
                                             TWorkOrderManager& WorkOrderManager)
    : TViewFrame(Owner), FAPIEngineClient(APIEngineClient), FWorkOrderManager(WorkOrderManager)
{
    resize(1021, 562);
    const TSVGVirtualImageList* images =
        SVGImagesRepository ? &SVGImagesRepository->SVGWorkOrderVirtualImages : nullptr;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ViewNoticeLabel = new THTMLLabel(this);
    ViewNoticeLabel->setObjectName(QStringLiteral("ViewNoticeLabel"));
    ViewNoticeLabel->SetImages(images);
    ViewNoticeLabel->setAlignment(Qt::AlignCenter);
    // With stretch 1 the notice takes all the height when the other areas are hidden.
    layout->addWidget(ViewNoticeLabel, 1);

    ViewAreaTop = new QWidget(this);
    ViewAreaTop->setObjectName(QStringLiteral("ViewAreaTop"));
    FMachineInfoFrame = new TMachineInfoFrame(ViewAreaTop, FAPIEngineClient);
    FMachineInfoFrame->move(8, 10);
    // The height is the strip's own plus 16: the 10 px offset above it and 6 px below.
    ViewAreaTop->setFixedHeight(FMachineInfoFrame->height() + 16);
    layout->addWidget(ViewAreaTop);

    ViewAreaClient = new QWidget(this);
    ViewAreaClient->setObjectName(QStringLiteral("ViewAreaClient"));
    auto* clientLayout = new QVBoxLayout(ViewAreaClient);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    WorkOrderNoticeLabel = new THTMLLabel(ViewAreaClient);
    WorkOrderNoticeLabel->setObjectName(QStringLiteral("WorkOrderNoticeLabel"));
    WorkOrderNoticeLabel->SetImages(images);
    WorkOrderNoticeLabel->setAlignment(Qt::AlignCenter);
    clientLayout->addWidget(WorkOrderNoticeLabel);
    layout->addWidget(ViewAreaClient, 1);

    ActiveWorkOrderPanel = new QWidget(ViewAreaClient);
    ActiveWorkOrderPanel->setObjectName(QStringLiteral("ActiveWorkOrderPanel"));
    // The panel is placed by fixed geometry and is not in the client layout, so only the notice
    // label is laid out there; UpdateObjects shows one or the other.
    ActiveWorkOrderPanel->setGeometry(5, 8, 993, 274);
    PageControl = new QTabWidget(ActiveWorkOrderPanel);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setGeometry(0, 0, 911, 278);

    FFilesModel = new TWorkOrderActiveFilesModel(FWorkOrderManager, this);
    WorkOrderFilesGrid = new QTableView();
    WorkOrderFilesGrid->setObjectName(QStringLiteral("WorkOrderFilesGrid"));
    WorkOrderFilesGrid->setModel(FFilesModel);
    // The delegate is parented to the grid, which therefore frees it.
    WorkOrderFilesGrid->setItemDelegateForColumn(TWorkOrderActiveFilesModel::col_State,
                                                 new TWorkOrderFileStateDelegate(WorkOrderFilesGrid));
    WorkOrderFilesGrid->verticalHeader()->hide();
    WorkOrderFilesGrid->verticalHeader()->setDefaultSectionSize(27);
    WorkOrderFilesGrid->horizontalHeader()->setFixedHeight(27);
    WorkOrderFilesGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    WorkOrderFilesGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    WorkOrderFilesGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The outline is the shape's. The selection colour holds for every column, the drawn state cell included.
    WorkOrderFilesGrid->setFrameShape(QFrame::NoFrame);
    WorkOrderFilesGrid->setStyleSheet(
        QStringLiteral("QTableView { gridline-color: #D4D4D4; selection-background-color: #F6DCC6; "
                       "selection-color: black; }"
                       "QHeaderView::section { background-color: #333333; color: white; "
                       "border: none; }"));
    // Widths are indexed by column; the file-name entry is unused because that column stretches to
    // fill the rest.
    const int widths[] = {40, 120, 0, 120, 120, 120, 120};
    for (int column = 0; column < TWorkOrderActiveFilesModel::col_Count; ++column) {
        if (column == TWorkOrderActiveFilesModel::col_FileName)
            WorkOrderFilesGrid->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Stretch);
        else
            WorkOrderFilesGrid->setColumnWidth(column, widths[column]);
    }
    // Notes are read-only and keep both scroll bars showing at all times.
    const auto memo = [](const QString& name) {
        auto* m = new QPlainTextEdit();
        m->setObjectName(name);
        m->setReadOnly(true);
        m->setFrameShape(QFrame::NoFrame);
        m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        return m;
    };
    OrderNotesMemo = memo(QStringLiteral("OrderNotesMemo"));
    OperatorNotesMemo = memo(QStringLiteral("OperatorNotesMemo"));
    WorkOrderFilesGridShape = AddOutlined(WorkOrderFilesGrid, QStringLiteral("WorkOrderFilesGridShape"));
    OrderNotesShape = AddOutlined(OrderNotesMemo, QStringLiteral("OrderNotesShape"));
    OperatorNotesShape = AddOutlined(OperatorNotesMemo, QStringLiteral("OperatorNotesShape"));
    // Only the files shape gets a pen here; UpdateTheme copies it to the two notes shapes, so the
    // notes shapes stay without a pen until UpdateTheme runs.
    SetShapePen(WorkOrderFilesGridShape, ShapePenColor);
    PageControl->addTab(WorkOrderFilesGridShape, QString());
    PageControl->addTab(OrderNotesShape, QString());
    PageControl->addTab(OperatorNotesShape, QString());

    // This must come last, since the retranslation reaches RetranslateEvent and UpdateTheme, which
    // use the tabs, the model and the shapes. Without a language manager nothing runs, and the
    // tabs keep empty titles.
    RegisterForTranslation();
}

void TWorkOrderActiveFrame::RetranslateEvent(QObject*)
{
    SetHTMLLabelText(
        QStringLiteral("<P align=\"center\"><FONT size=\"12\" face=\"Roboto Black\"><B>%1</B></FONT><BR><BR>"
                       "<FONT size=\"11\" face=\"Roboto Condensed\">%2<BR><BR><IMG src=\"idx:3\"><BR><BR>%3"
                       "</FONT></P>")
            .arg(gettext(QStringLiteral("THE CONNECTION WITH THE MACHINE IS DISABLED")),
                 gettext(QStringLiteral("Press the Connect button")),
                 gettext(QStringLiteral("to establish a connection with the machine."))),
        ViewNoticeLabel, false);
    SetHTMLLabelText(
        QStringLiteral("<P align=\"center\"><FONT size=\"12\" face=\"Roboto Black\"><B>%1</B></FONT><BR><BR>"
                       "<FONT size=\"11\" face=\"Roboto Condensed\">%2</FONT></P>")
            .arg(gettext(QStringLiteral("NO ACTIVE WORK ORDER AT THIS TIME")),
                 gettext(QStringLiteral("The machine is operating in normal mode."))),
        WorkOrderNoticeLabel, false);
    PageControl->setTabText(0, gettext(QStringLiteral("Order Files")));
    PageControl->setTabText(1, gettext(QStringLiteral("Order Notes")));
    PageControl->setTabText(2, gettext(QStringLiteral("Operator's Notes")));
    // The "#" header is not translated. The others get a leading blank to match the padding in the
    // cells.
    QStringList headers{QStringLiteral("#")};
    for (const char* header : {"State", "File Name", "Pcs per File", "Requested Pcs", "Produced Pcs", "Discarded Pcs"})
        headers.append(QStringLiteral(" ") + gettext(QLatin1String(header)));
    FFilesModel->SetHeaders(headers);
    RepaintFilesGrid();
    UpdateConfiguration();
}

void TWorkOrderActiveFrame::UpdateTheme()
{
    PageControl->setStyleSheet(QStringLiteral("QTabWidget::pane { border-top: 2px solid #FF8000; }"
                                              "QTabWidget::tab-bar { alignment: left; }"));
    PageControl->setTabPosition(QTabWidget::North);
    // Both notes outlines follow the files outline, so all three tabs look alike.
    SetShapePen(OrderNotesShape, ShapePen(WorkOrderFilesGridShape));
    SetShapePen(OperatorNotesShape, ShapePen(WorkOrderFilesGridShape));
    UpdateObjects();
}

void TWorkOrderActiveFrame::UpdateObjects()
{
    // While disconnected, neither the machine strip nor the order data is touched.
    if (!FAPIEngineClient.Active()) {
        ViewNoticeLabel->show();
        ViewAreaTop->hide();
        ViewAreaClient->hide();
        return;
    }
    ViewNoticeLabel->hide();
    ViewAreaTop->show();
    ViewAreaClient->show();

    const TAPIWorkInfo work = FAPIEngineClient.GetWorkInfo();
    // A change in either the order code or the file index reloads the model; otherwise the poll
    // leaves it alone.
    if (work.ActiveWorkOrderCode != FActiveOrderCode || work.ActiveWorkOrderFileIndex != FActiveOrderFileDataIndex) {
        FActiveOrderCode = work.ActiveWorkOrderCode;
        FActiveOrderFileDataIndex = work.ActiveWorkOrderFileIndex;
        FFilesModel->SetOrderCode(FActiveOrderCode);
    }
    // An empty code means no active order, so the notice is shown in place of the tabbed panel.
    const bool hasOrder = !FActiveOrderCode.isEmpty();
    ActiveWorkOrderPanel->setVisible(hasOrder);
    WorkOrderNoticeLabel->setVisible(!hasOrder);

    // The strip is refreshed from this page's poll, and only while connected.
    FMachineInfoFrame->UpdateObjects();
}

void TWorkOrderActiveFrame::WorkOrderChangesEvent(QObject*, TWorkOrderChanges Changes)
{
    // A change to the order list may change which panel is visible, so the page re-polls.
    if (Changes.Contains(woch_WorkOrders))
        UpdateObjects();
    if (Changes.Contains(woch_WorkOrdersData)) {
        TWorkOrderData order;
        // The notes are reloaded only on a data change. With no active order, or when the lookup
        // fails, both memos are emptied.
        if (!FActiveOrderCode.isEmpty() && FWorkOrderManager.GetWorkOrderDataByOrderCode(FActiveOrderCode, order)) {
            OrderNotesMemo->setPlainText(order.OrderNotes);
            OperatorNotesMemo->setPlainText(order.OperatorNotes);
        } else {
            OrderNotesMemo->clear();
            OperatorNotesMemo->clear();
        }
        // The grid has no cached data, so a redraw shows the new file counts and states.
        RepaintFilesGrid();
    }
}

void TWorkOrderActiveFrame::RepaintFilesGrid()
{
    FFilesModel->Refresh();
}
