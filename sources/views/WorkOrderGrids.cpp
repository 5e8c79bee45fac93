/*
 * Supplies the Qt table models behind the work order page's three grids, the order list, the
 * selected order's information rows and its file slots, together with the delegate and header view
 * that paint them. Every model reads records through TWorkOrderSource, which forwards to FStore's
 * archived or current listing by its kind, and fetches the record anew on each data call instead
 * of caching it; the information and file models ask a callback for the selected index each time.
 * State, lock, clock and remaining-piece markers travel through the custom wogr_ roles, which
 * TWorkOrderCellDelegate turns into swatches and icons. The owner must call SetRowCount and
 * Refresh when the store changes, since nothing here watches it; SetUpWorkOrderGrid installs the
 * header, delegate and palette on a view.
 */
#include "views/WorkOrderGrids.h"

#include "workorders/management/WorkOrderManager.h"

#include <QPainter>
#include <QPainterPath>
#include <QTableView>

using namespace WorkOrderColors;

// ---- source ----

int TWorkOrderSource::Count() const
{
    // Only wogk_Archive reads the archived count; every other kind reads the current list.
    return FKind == wogk_Archive ? FStore.GetCountArchived() : FStore.GetCount();
}

bool TWorkOrderSource::Get(int Index, TWorkOrderData& Data) const
{
    // The store's result tells whether Data was filled; callers show placeholders or nothing when
    // it is false.
    return FKind == wogk_Archive ? FStore.GetWorkOrderArchivedDataByIndex(Index, Data)
                                 : FStore.GetWorkOrderDataByIndex(Index, Data);
}

namespace {
QString Blank(const QString& Text)
{
    // Every shown text starts with one space, which serves as the left margin inside the cell.
    return QStringLiteral(" ") + Text;
}

QVariant OptionalColor(const QColor& Color)
{
    // An invalid colour becomes an empty QVariant, so the view falls back to its own foreground
    // instead of drawing an invalid colour.
    return Color.isValid() ? QVariant(Color) : QVariant();
}

// The cell background a drawn cell paints itself.
QColor CellBackground(const QStyleOptionViewItem& Option, const QModelIndex& Index)
{
    // A focused cell counts as selected, so a hand-painted cell with focus takes the selection
    // colour.
    if (Option.state & (QStyle::State_Selected | QStyle::State_HasFocus))
        return Selected;
    const QVariant background = Index.data(Qt::BackgroundRole);
    // Without a background from the model the cell uses OddRow.
    return background.isValid() ? background.value<QColor>() : OddRow;
}

void DrawSwatch(QPainter* Painter, int Left, int Right, const QRect& Cell, const QColor& Fill)
{
    Painter->setPen(SwatchOutline);
    Painter->setBrush(Fill);
    // Left and Right are absolute x positions; the swatch is inset 3 pixels from the cell's top
    // and bottom.
    Painter->drawRect(QRect(QPoint(Left, Cell.top() + 3), QPoint(Right, Cell.bottom() - 3)));
}

// Swatch from 6 to 22 pixels into the cell, optional padlock, then the text from 26 pixels in.
void PaintStateCell(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index,
                    const QColor& Swatch, bool Locked, const QString& Text)
{
    const QRect cell = Option.rect;
    // save and restore keep the pen, brush and font set here from reaching the next cell painted.
    Painter->save();
    Painter->fillRect(cell, CellBackground(Option, Index));
    DrawSwatch(Painter, cell.left() + 6, cell.left() + 22, cell, Swatch);
    if (Locked)
        DrawWorkOrderPadlock(Painter, QPoint(cell.left() + 8, cell.top() + 6));
    // The text area also starts 3 pixels down, matching the swatch inset.
    const QRect textRect = cell.adjusted(26, 3, 0, 0);
    Painter->setFont(Option.font);
    Painter->setPen(Option.palette.color(QPalette::Text));
    Painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      Option.fontMetrics.elidedText(Text, Qt::ElideRight, textRect.width()));
    Painter->restore();
}
} // namespace

// ---- orders grid ----

TWorkOrdersModel::TWorkOrdersModel(const TWorkOrderSource& Source, QObject* Parent)
    : QAbstractTableModel(Parent), FSource(Source)
{}

void TWorkOrdersModel::SetRowCount(int Rows)
{
    Rows = qMax(Rows, 0);
    // Negative counts were clamped to 0. E.g. going from 5 to 3 rows removes rows 3 and 4; going
    // from 3 to 5 inserts rows 3 and 4.
    if (Rows == FRowCount)
        return;
    // Inserted or removed at the end, so the selection of the rows that stay is kept.
    if (Rows > FRowCount) {
        beginInsertRows(QModelIndex(), FRowCount, Rows - 1);
        FRowCount = Rows;
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), Rows, FRowCount - 1);
        FRowCount = Rows;
        endRemoveRows();
    }
}

void TWorkOrdersModel::SetHeaders(const QStringList& Headers)
{
    FHeaders = Headers;
    // Headers may be fewer than the columns; headerData shows empty text for the missing ones.
    emit headerDataChanged(Qt::Horizontal, 0, woco_Count - 1);
}

void TWorkOrdersModel::Refresh()
{
    emit headerDataChanged(Qt::Horizontal, 0, woco_Count - 1);
    // With no rows index(FRowCount - 1, ...) would be invalid, hence the guard; headers are
    // signalled anyway so the sort indicator follows a changed sort mode.
    if (FRowCount > 0)
        emit dataChanged(index(0, 0), index(FRowCount - 1, woco_Count - 1));
}

int TWorkOrdersModel::rowCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : FRowCount;
}

int TWorkOrdersModel::columnCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : woco_Count;
}

QVariant TWorkOrdersModel::data(const QModelIndex& Index, int Role) const
{
    if (!Index.isValid())
        return {};
    const int row = Index.row();
    const int column = Index.column();
    switch (Role) {
    case Qt::TextAlignmentRole:
        // Alignment and background are answered from the row number alone, without reading the
        // record.
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        return WorkOrderRowColor(row);
    case Qt::DisplayRole:
    case Qt::ForegroundRole:
    case wogr_OrderState:
    case wogr_Locked:
        break;
    // Any other role ends here, before the store is read.
    default:
        return {};
    }

    // The record is fetched for every cell and role that gets this far; no copy is kept between
    // calls.
    TWorkOrderData order;
    const bool readable = FSource.Get(row, order);
    if (Role == Qt::DisplayRole) {
        if (!readable)
            return QStringLiteral(" ***");
        switch (column) {
        case woco_OrderCode:
            return Blank(order.OrderCode);
        case woco_JobOrderCode:
            return Blank(order.JobOrderCode);
        case woco_CustomerCode:
            return Blank(order.CustomerCode);
        case woco_ItemCode:
            return Blank(order.ItemCode);
        case woco_Priority:
            return Blank(WorkOrderPriorityText(order.OrderPriority));
        case woco_Deadline:
            return Blank(WorkOrderDeadlineText(order));
        default:
            return QString();
        }
    }
    if (!readable)
        return {};
    // Only the deadline column gets a colour, worked out against the current time at each call.
    if (Role == Qt::ForegroundRole)
        return column == woco_Deadline
                   ? OptionalColor(WorkOrderDeadlineColor(order.DeadlineDateTime, WorkOrderNowFileTime()))
                   : QVariant();
    if (column != woco_State)
        return {};
    if (Role == wogr_OrderState)
        return int(order.OrderState);
    // The one role left is wogr_Locked, answered with the lock flag on the state column only.
    return order.OrderLocked;
}

QVariant TWorkOrdersModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal || Section < 0 || Section >= woco_Count)
        return {};
    switch (Role) {
    case Qt::DisplayRole:
        // A section without a header name shows empty text.
        return Section < FHeaders.size() ? FHeaders[Section] : QString();
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case wogr_SortIndicator:
        // Reads the store's current sort mode; the header view draws a triangle for any non-zero
        // value.
        return WorkOrdersSortIndicator(FSource.Store().WorkOrdersSortMode(), Section);
    default:
        return {};
    }
}

Qt::ItemFlags TWorkOrdersModel::flags(const QModelIndex& Index) const
{
    return Index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ---- information grid ----

TWorkOrderInfoModel::TWorkOrderInfoModel(const TWorkOrderSource& Source, std::function<int()> SelectedIndex,
                                         QObject* Parent)
    : QAbstractTableModel(Parent), FSource(Source), FSelectedIndex(std::move(SelectedIndex))
{}

void TWorkOrderInfoModel::Refresh()
{
    // Covers both columns of every row, the title row included.
    emit dataChanged(index(0, 0), index(WorkOrderInfoRowCount - 1, 1));
}

int TWorkOrderInfoModel::rowCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : WorkOrderInfoRowCount;
}

int TWorkOrderInfoModel::columnCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : 2;
}

QVariant TWorkOrderInfoModel::data(const QModelIndex& Index, int Role) const
{
    if (!Index.isValid())
        return {};
    const int row = Index.row();
    const int column = Index.column();
    // Row 0 is the title, spanning both columns.
    if (row == 0) {
        switch (Role) {
        case Qt::DisplayRole:
            // The title text sits in column 0; column 1 of the title row stays empty.
            return column == 0 ? Blank(WorkOrderInfoTitle()) : QString();
        case Qt::TextAlignmentRole:
            return int(Qt::AlignCenter);
        case Qt::BackgroundRole:
            return HeaderBackground;
        case Qt::ForegroundRole:
            return QColor(Qt::white);
        default:
            return {};
        }
    }
    switch (Role) {
    case Qt::TextAlignmentRole:
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        // Data rows use row - 1, so the first information row takes the colour of the first row in
        // the other grids.
        return WorkOrderRowColor(row - 1);
    case wogr_Clock:
        // The clock marker goes only on value cells from WorkOrderInfoFirstTimeRow down, and only
        // for the wogk_List source.
        return column == 1 && row >= WorkOrderInfoFirstTimeRow && FSource.Kind() == wogk_List ? QVariant(true)
                                                                                              : QVariant();
    case Qt::DisplayRole:
        if (column == 0)
            return Blank(WorkOrderInfoLabel(row));
        break;
    case Qt::ForegroundRole:
        // Only the deadline value cell goes on to read the record for a foreground colour.
        if (column == 1 && row == WorkOrderInfoDeadlineRow)
            break;
        return {};
    default:
        return {};
    }

    TWorkOrderData order;
    // A missing callback gives index -1; Count() is checked first, so an empty store shows " ***"
    // without any lookup.
    const int selected = FSelectedIndex ? FSelectedIndex() : -1;
    const bool readable = FSource.Count() > 0 && FSource.Get(selected, order);
    if (Role == Qt::ForegroundRole)
        return readable ? OptionalColor(WorkOrderInfoDeadlineColor(order, WorkOrderNowFileTime())) : QVariant();
    return Blank(readable ? WorkOrderInfoValue(row, order) : QStringLiteral("***"));
}

Qt::ItemFlags TWorkOrderInfoModel::flags(const QModelIndex& Index) const
{
    if (!Index.isValid())
        return Qt::NoItemFlags;
    // The title row can be enabled but not selected.
    return Index.row() == 0 ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// ---- files grid ----

TWorkOrderFilesModel::TWorkOrderFilesModel(const TWorkOrderSource& Source, std::function<int()> SelectedIndex,
                                           QObject* Parent)
    : QAbstractTableModel(Parent), FSource(Source), FSelectedIndex(std::move(SelectedIndex))
{}

void TWorkOrderFilesModel::SetHeaders(const QStringList& Headers)
{
    FHeaders = Headers;
    emit headerDataChanged(Qt::Horizontal, 0, col_Count - 1);
}

void TWorkOrderFilesModel::Refresh()
{
    // Spans every slot row and every column.
    emit dataChanged(index(0, 0), index(WorkOrderFileDataCount - 1, col_Count - 1));
}

int TWorkOrderFilesModel::rowCount(const QModelIndex& Parent) const
{
    // One row per slot, whether or not the slot is named.
    return Parent.isValid() ? 0 : WorkOrderFileDataCount;
}

int TWorkOrderFilesModel::columnCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : col_Count;
}

QVariant TWorkOrderFilesModel::data(const QModelIndex& Index, int Role) const
{
    if (!Index.isValid())
        return {};
    const int row = Index.row();
    const int column = Index.column();
    switch (Role) {
    case Qt::TextAlignmentRole: {
        const bool left = column == col_State || column == col_FileName;
        // State and file name are left-aligned; the number columns are centred.
        return int((left ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
    }
    case Qt::BackgroundRole:
        return WorkOrderRowColor(row);
    case Qt::DisplayRole:
    case wogr_FileState:
    case wogr_Remaining:
        break;
    default:
        return {};
    }

    TWorkOrderData order;
    const int selected = FSelectedIndex ? FSelectedIndex() : -1;
    // With no readable selected order every data role is empty, leaving all slot rows blank.
    if (!FSource.Get(selected, order))
        return {};
    const TWorkOrderFileData& file = order.FileData[size_t(row)];
    // A slot with an empty name shows nothing, not even its number; this test does not trim.
    if (file.FileName.isEmpty())
        return {};
    if (Role == wogr_FileState)
        return column == col_State ? QVariant(int(file.FileState)) : QVariant();
    // The remaining-pieces swatch appears only on the produced-pieces column of the wogk_List
    // source.
    if (Role == wogr_Remaining)
        return column == col_ProducedPieces && FSource.Kind() == wogk_List
                   ? QVariant(WorkOrderRemainingPiecesColor(file.RequestedPieces, file.ProducedPieces))
                   : QVariant();
    switch (column) {
    case col_Number:
        // Slots are shown from 1, so row 0 reads " 1".
        return Blank(QString::number(row + 1));
    case col_FileName:
        return Blank(file.FileName);
    case col_PiecesPerFile:
        return Blank(QString::number(file.PiecesPerFile));
    case col_RequestedPieces:
        return Blank(QString::number(file.RequestedPieces));
    case col_ProducedPieces:
        return Blank(QString::number(file.ProducedPieces));
    case col_DiscardedPieces:
        // The discarded text also depends on the source kind.
        return Blank(WorkOrderDiscardedText(file.DiscardedPieces, FSource.Kind()));
    default:
        return QString();
    }
}

QVariant TWorkOrderFilesModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal || Section < 0 || Section >= col_Count)
        return {};
    if (Role == Qt::DisplayRole)
        return Section < FHeaders.size() ? FHeaders[Section] : QString();
    if (Role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags TWorkOrderFilesModel::flags(const QModelIndex& Index) const
{
    return Index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ---- drawing ----

void TWorkOrderCellDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option,
                                   const QModelIndex& Index) const
{
    QStyleOptionViewItem option(Option);
    // The focus frame is dropped for the default paint path only; PaintStateCell receives the
    // original Option, so a focused state cell takes the selection colour.
    option.state &= ~QStyle::State_HasFocus;

    const QVariant orderState = Index.data(wogr_OrderState);
    // The order state role is tried first, then the file state role; a cell with neither falls
    // through to the default painting.
    if (orderState.isValid()) {
        PaintStateCell(Painter, Option, Index, WorkOrderStateColor(orderState.toInt()),
                       Index.data(wogr_Locked).toBool(), WorkOrderStateText(orderState.toInt()));
        return;
    }
    const QVariant fileState = Index.data(wogr_FileState);
    if (fileState.isValid()) {
        PaintStateCell(Painter, Option, Index, WorkOrderFileStateColor(fileState.toInt()), false,
                       WorkOrderFileStateText(fileState.toInt()));
        return;
    }

    // The default painting comes first, then the remaining swatch from 6 to 18 pixels in is drawn
    // on top of it.
    QStyledItemDelegate::paint(Painter, option, Index);
    const QRect cell = Option.rect;
    const QVariant remaining = Index.data(wogr_Remaining);
    if (remaining.isValid()) {
        Painter->save();
        DrawSwatch(Painter, cell.left() + 6, cell.left() + 18, cell, remaining.value<QColor>());
        Painter->restore();
    }
    // The clock sits 2 pixels inside the cell's right edge, 3 pixels below its top.
    if (Index.data(wogr_Clock).toBool())
        DrawWorkOrderClock(Painter, QPoint(cell.right() - WorkOrderClockSize - 2, cell.top() + 3));
}

void TWorkOrderCellDelegate::initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const
{
    QStyledItemDelegate::initStyleOption(Option, Index);
    const QVariant foreground = Index.data(Qt::ForegroundRole);
    // HighlightedText takes the foreground too, so a coloured deadline keeps its colour on a
    // selected row instead of the black set by SetUpWorkOrderGrid.
    if (foreground.isValid())
        Option->palette.setColor(QPalette::HighlightedText, foreground.value<QColor>());
}

TWorkOrderHeaderView::TWorkOrderHeaderView(QWidget* Parent) : QHeaderView(Qt::Horizontal, Parent)
{
    // Clickable sections emit sectionClicked; with highlighting off, a selection leaves the
    // header's look unchanged.
    setSectionsClickable(true);
    setHighlightSections(false);
}

void TWorkOrderHeaderView::paintSection(QPainter* Painter, const QRect& Rect, int LogicalIndex) const
{
    if (!model())
        return;
    Painter->save();
    // Each section is painted by hand: background, a grid line on its right edge, then white
    // centred text elided to the width minus 4 pixels.
    Painter->fillRect(Rect, HeaderBackground);
    Painter->setPen(GridLine);
    Painter->drawLine(Rect.topRight(), Rect.bottomRight());
    const QString text = model()->headerData(LogicalIndex, orientation(), Qt::DisplayRole).toString();
    Painter->setPen(Qt::white);
    Painter->drawText(Rect, Qt::AlignCenter | Qt::TextSingleLine,
                      fontMetrics().elidedText(text, Qt::ElideRight, Rect.width() - 4));
    // The triangle spans x from right - 18 to right - 8 and y between top + 8 and top + 13; the
    // indicator's sign picks which of these is the base.
    const int indicator = model()->headerData(LogicalIndex, orientation(), wogr_SortIndicator).toInt();
    if (indicator != 0) {
        const int r = Rect.right();
        const int t = Rect.top();
        // Down when ascending, up when descending.
        const int base = indicator > 0 ? t + 8 : t + 13;
        const int tip = indicator > 0 ? t + 13 : t + 8;
        QPainterPath triangle;
        triangle.moveTo(r - 18, base);
        triangle.lineTo(r - 8, base);
        triangle.lineTo(r - 13, tip);
        triangle.closeSubpath();
        Painter->setRenderHint(QPainter::Antialiasing);
        Painter->fillPath(triangle, Qt::white);
    }
    Painter->restore();
}

void DrawWorkOrderPadlock(QPainter* Painter, const QPoint& TopLeft)
{
    Painter->save();
    Painter->setRenderHint(QPainter::Antialiasing);
    Painter->translate(TopLeft);
    // Shackle over the top half, body below: 12 x 17 in all.
    Painter->setPen(QPen(QColor(0x40, 0x40, 0x40), 2));
    Painter->setBrush(Qt::NoBrush);
    // Arc angles are in sixteenths of a degree, so 0 to 180 * 16 draws the upper half of the
    // shackle.
    Painter->drawArc(QRectF(2, 1, 8, 10), 0, 180 * 16);
    Painter->drawLine(QPointF(2, 6), QPointF(2, 8));
    Painter->drawLine(QPointF(10, 6), QPointF(10, 8));
    Painter->setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    Painter->setBrush(QColor(0xF2, 0xC2, 0x00));
    // The body starts at y 7.5, covering the ends of the shackle legs drawn down to y 8.
    Painter->drawRoundedRect(QRectF(0.5, 7.5, 11, 9), 1.5, 1.5);
    Painter->setBrush(QColor(0x40, 0x40, 0x40));
    Painter->drawEllipse(QPointF(6, 11.5), 1.2, 1.2);
    Painter->restore();
}

void DrawWorkOrderClock(QPainter* Painter, const QPoint& TopLeft)
{
    Painter->save();
    Painter->setRenderHint(QPainter::Antialiasing);
    Painter->translate(TopLeft);
    // A white circle of radius 9.5 around (11, 11), about 22 pixels across, with one hand straight
    // up and one down to the right.
    const QPointF centre(11, 11);
    Painter->setPen(QPen(QColor(0x50, 0x50, 0x50), 1.5));
    Painter->setBrush(Qt::white);
    Painter->drawEllipse(centre, 9.5, 9.5);
    Painter->setPen(QPen(QColor(0xFF, 0x80, 0x00), 2, Qt::SolidLine, Qt::RoundCap));
    Painter->drawLine(centre, QPointF(11, 5));
    Painter->drawLine(centre, QPointF(15.5, 13));
    Painter->restore();
}

void SetUpWorkOrderGrid(QTableView* Grid, int RowHeight)
{
    // Header and delegate are given Grid as parent, so they are deleted with it.
    auto* header = new TWorkOrderHeaderView(Grid);
    Grid->setHorizontalHeader(header);
    header->setFixedHeight(RowHeight);
    // A minimum of 8 lets columns and rows be sized smaller than the style's default minimum.
    header->setMinimumSectionSize(8);
    Grid->verticalHeader()->hide();
    Grid->verticalHeader()->setMinimumSectionSize(8);
    Grid->verticalHeader()->setDefaultSectionSize(RowHeight);
    // Fixed sections keep every row at RowHeight; the user cannot resize them.
    Grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setWordWrap(false);
    Grid->setCornerButtonEnabled(false);
    Grid->setItemDelegate(new TWorkOrderCellDelegate(Grid));
    Grid->setStyleSheet(
        QStringLiteral("QTableView { border: 1px solid #D4D4D4; gridline-color: #D4D4D4; background: white; }"));
    QPalette palette = Grid->palette();
    // The same colours in the active and inactive groups keep a selection looking the same after
    // the grid loses focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, Selected);
        palette.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    Grid->setPalette(palette);
}
