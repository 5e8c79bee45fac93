/*
 * Pure functions that turn work order data into the colours, texts, sort modes and enabled
 * commands used by the grids and pages. None of them keep state. Texts go through gettext on every
 * call, so calling them again after a language change gives translated results. The deadline
 * colour compares raw tick values; WorkOrderNowFileTime supplies "now" in the same ticks that
 * AsInt64 holds.
 */
#include "views/WorkOrderPresentation.h"

#include "settings/GNUGetTextUtils.h"
#include "workorders/management/TimeUtils.h"

namespace {
// There are 10,000,000 ticks per second, times 3600 seconds. Dividing a tick difference by this
// value gives whole hours, truncated.
constexpr int64_t FileTimeTicksPerHour = int64_t(3600) * 10000000;

// The date-time text, or the placeholder when the value is not set.
QString DateTimeOr(const TAPIDateTime& Value, const QString& Placeholder)
{
    return Value.IsNull() ? Placeholder : WorkOrderDateTimeText(Value);
}

// Builds centred rich text from a bold title, a line above, a picture and a line below. Picture is
// written into the image source after "idx:", so the label showing the notice must resolve those
// indexes.
QString NoticeWithPicture(const QString& Title, const QString& Above, int Picture, const QString& Below)
{
    return QStringLiteral("<P align=\"center\"><FONT size=\"12\" face=\"Roboto Black\"><B>%1</B></FONT><BR><BR>"
                          "<FONT size=\"11\" face=\"Roboto Condensed\">%2<BR><BR><IMG src=\"idx:%3\"><BR><BR>%4"
                          "</FONT></P>")
        .arg(Title, Above, QString::number(Picture), Below);
}
} // namespace

QColor WorkOrderRowColor(int StoreIndex)
{
    // Store index 0 gets OddRow, because it is the first row when counting from one; index 1 gets
    // EvenRow, and so on alternately.
    return StoreIndex % 2 == 0 ? WorkOrderColors::OddRow : WorkOrderColors::EvenRow;
}

QColor WorkOrderStateColor(int State)
{
    switch (State) {
    case wost_Draft:
        return QColor(0xFF, 0xBF, 0x00);
    case wost_Edit:
        return QColor(0xFF, 0x80, 0x00);
    case wost_Released:
        return QColor(0x50, 0xFF, 0xFF);
    case wost_Ready:
        return QColor(0x00, 0xA9, 0x33);
    case wost_Active:
        return QColor(0x62, 0xC4, 0x00);
    case wost_Running:
        return QColor(0x00, 0x72, 0xE4);
    case wost_Completed:
        return QColor(0xD6, 0x2E, 0x4E);
    case wost_Archived:
        return QColor(0x99, 0x99, 0x99);
    // Any state outside the eight known ones is painted in this red, and its text is shown as
    // "###".
    default:
        return QColor(0xFF, 0x00, 0x00);
    }
}

QString WorkOrderStateText(int State)
{
    switch (State) {
    case wost_Draft:
        return gettext(QStringLiteral("Draft"));
    case wost_Edit:
        return gettext(QStringLiteral("Edit"));
    case wost_Released:
        return gettext(QStringLiteral("Released"));
    case wost_Ready:
        return gettext(QStringLiteral("Ready"));
    case wost_Active:
        return gettext(QStringLiteral("Active"));
    case wost_Running:
        return gettext(QStringLiteral("Running"));
    case wost_Completed:
        return gettext(QStringLiteral("Completed"));
    case wost_Archived:
        return gettext(QStringLiteral("Archived"));
    default:
        // This placeholder is not translated.
        return QStringLiteral("###");
    }
}

QString WorkOrderPriorityText(int Priority)
{
    switch (Priority) {
    case wopr_Lowest:
        return gettext(QStringLiteral("P1 - [ Lowest Level ]"));
    case wopr_Low:
        return gettext(QStringLiteral("P2 - [ Low Level ]"));
    case wopr_Normal:
        return gettext(QStringLiteral("P3 - [ Normal Level ]"));
    case wopr_High:
        return gettext(QStringLiteral("P4 - [ High Level ]"));
    case wopr_Highest:
        return gettext(QStringLiteral("P5 - [ Hightest Level ]"));
    default:
        // A priority outside the five levels shows an empty cell.
        return QString();
    }
}

QString WorkOrderDateTimeText(const TAPIDateTime& Value)
{
    return Value.GetAsString(QStringLiteral("dd/mm/yyyy"), QStringLiteral(" hh:nn"));
}

QString WorkOrderDeadlineText(const TWorkOrderData& Data)
{
    // When the deadline is disabled, the stored date is not shown even if one is set. An enabled
    // but null date reads "UNSET".
    if (!Data.UseDeadlineDateTime)
        return gettext(QStringLiteral("NOT ENABLED"));
    return DateTimeOr(Data.DeadlineDateTime, gettext(QStringLiteral("UNSET")));
}

// Worked examples: 30 minutes ahead gives 0 whole hours, so the deadline is due. 5 hours ahead
// gives DeadlineNear, and so does 24 hours. 25 hours ahead gives an invalid QColor, which callers
// read as no colour. A null deadline counts as due.
QColor WorkOrderDeadlineColor(const TAPIDateTime& Deadline, int64_t NowFileTime)
{
    if (Deadline.IsNull())
        return WorkOrderColors::DeadlineDue;
    const int64_t ahead = Deadline.AsInt64 - NowFileTime;
    // A deadline that has passed is overdue however long ago it was.
    if (ahead <= 0)
        return WorkOrderColors::DeadlineDue;
    const int64_t hours = ahead / FileTimeTicksPerHour;
    if (hours == 0)
        return WorkOrderColors::DeadlineDue;
    if (hours <= 24)
        return WorkOrderColors::DeadlineNear;
    return QColor();
}

QColor WorkOrderInfoDeadlineColor(const TWorkOrderData& Data, int64_t NowFileTime)
{
    // A disabled deadline is never coloured, whatever date it holds.
    return Data.UseDeadlineDateTime ? WorkOrderDeadlineColor(Data.DeadlineDateTime, NowFileTime) : QColor();
}

int64_t WorkOrderNowFileTime()
{
    // Takes "now" in the same tick unit as AsInt64, so it can be subtracted directly from a
    // deadline.
    TAPIDateTime now;
    now.SetToNow();
    return now.AsInt64;
}

int WorkOrderFileCount(const TWorkOrderData& Data)
{
    int count = 0;
    // Slots whose name is empty or only spaces are not counted. For example, eight slots with
    // three named files give 3.
    for (const TWorkOrderFileData& file : Data.FileData)
        if (!file.FileName.trimmed().isEmpty())
            ++count;
    return count;
}

QString WorkOrderInfoTitle()
{
    return gettext(QStringLiteral("Selected Work Order Informations"));
}

QString WorkOrderInfoLabel(int Row)
{
    // Row 0 is the title and rows 1 to 14 are labels; any other row gives an empty string. Row
    // numbers must match the cases of WorkOrderInfoValue.
    switch (Row) {
    case 0:
        return WorkOrderInfoTitle();
    case 1:
        return gettext(QStringLiteral("Material Code"));
    case 2:
        return gettext(QStringLiteral("Number of Files"));
    case 3:
        return gettext(QStringLiteral("Creation Date"));
    case 4:
        return gettext(QStringLiteral("Reception Date"));
    case 5:
        return gettext(QStringLiteral("Acceptance Date"));
    case 6:
        return gettext(QStringLiteral("Order Priority"));
    case 7:
        return gettext(QStringLiteral("Deadline Date"));
    case 8:
        return gettext(QStringLiteral("Begin Work Date"));
    case 9:
        return gettext(QStringLiteral("End Work Date"));
    case 10:
        return gettext(QStringLiteral("Archived Date"));
    case 11:
        return gettext(QStringLiteral("Total Time"));
    case 12:
        return gettext(QStringLiteral("Idle Time"));
    case 13:
        return gettext(QStringLiteral("Setup Time"));
    case 14:
        return gettext(QStringLiteral("Worked Time"));
    default:
        return QString();
    }
}

QString WorkOrderInfoValue(int Row, const TWorkOrderData& Data)
{
    // Creation and reception dates are formatted without a placeholder, unlike the later dates,
    // which may still be unset. Row 0 and any row past 14 give "***".
    switch (Row) {
    case 1:
        return Data.MaterialCode;
    case 2:
        return QString::number(WorkOrderFileCount(Data));
    case 3:
        return WorkOrderDateTimeText(Data.CreationDateTime);
    case 4:
        return WorkOrderDateTimeText(Data.ReceptionDateTime);
    case 5:
        return DateTimeOr(Data.AcceptanceDateTime, gettext(QStringLiteral("UNACCEPTED")));
    case 6:
        return WorkOrderPriorityText(Data.OrderPriority);
    case 7:
        return WorkOrderDeadlineText(Data);
    case 8:
        return DateTimeOr(Data.BeginDateTime, gettext(QStringLiteral("NOT STARTED")));
    case 9:
        return DateTimeOr(Data.EndDateTime, gettext(QStringLiteral("NOT FINISHED")));
    case 10:
        return DateTimeOr(Data.ArchivedDateTime, gettext(QStringLiteral("NOT ARCHIVED")));
    case 11:
        return FormatElapsedTime(Data.TimeTotal);
    case 12:
        return FormatElapsedTime(Data.TimeForIdle);
    case 13:
        return FormatElapsedTime(Data.TimeForSetup);
    case 14:
        return FormatElapsedTime(Data.TimeForWork);
    default:
        return QStringLiteral("***");
    }
}

QColor WorkOrderFileStateColor(int FileState)
{
    switch (FileState) {
    case wofs_Open:
        return QColor(0x62, 0xC4, 0x00);
    case wofs_Running:
        return QColor(0x00, 0x72, 0xE4);
    // Every file state other than open or running is treated as closed: a white swatch and the "IS
    // CLOSED" text.
    default:
        return QColor(0xFF, 0xFF, 0xFF);
    }
}

QString WorkOrderFileStateText(int FileState)
{
    switch (FileState) {
    case wofs_Open:
        return gettext(QStringLiteral("IS OPEN"));
    case wofs_Running:
        return gettext(QStringLiteral("IN USE"));
    default:
        return gettext(QStringLiteral("IS CLOSED"));
    }
}

// Worked examples: requested 10 and produced 7 gives PiecesMissing; 10 and 10 gives PiecesDone; 10
// and 12 gives PiecesOver.
QColor WorkOrderRemainingPiecesColor(uint32_t RequestedPieces, uint32_t ProducedPieces)
{
    if (RequestedPieces > ProducedPieces)
        return WorkOrderColors::PiecesMissing;
    if (RequestedPieces == ProducedPieces)
        return WorkOrderColors::PiecesDone;
    return WorkOrderColors::PiecesOver;
}

QString WorkOrderDiscardedText(uint32_t DiscardedPieces, TWorkOrderGridKind Kind)
{
    // Only the list grid hides a zero, showing "---"; the archive grid shows "0".
    if (DiscardedPieces == 0 && Kind == wogk_List)
        return QStringLiteral("---");
    return QString::number(DiscardedPieces);
}

TSortModePair WorkOrdersColumnSortModes(int Column)
{
    switch (Column) {
    case woco_State:
        return {wssm_OrderState_Asc, wssm_OrderState_Dsc};
    case woco_OrderCode:
        return {wssm_OrderCode_Asc, wssm_OrderCode_Dsc};
    case woco_JobOrderCode:
        return {wssm_JobOrderCode_Asc, wssm_JobOrderCode_Dsc};
    case woco_CustomerCode:
        return {wssm_CustomerCode_Asc, wssm_CustomerCode_Dsc};
    case woco_ItemCode:
        return {wssm_ItemCode_Asc, wssm_ItemCode_Dsc};
    case woco_Priority:
        return {wssm_OrderPriority_Asc, wssm_OrderPriority_Dsc};
    case woco_Deadline:
        return {wssm_DeadlineDateTime_Asc, wssm_DeadlineDateTime_Dsc};
    default:
        // The columns not listed cannot be sorted; both directions come back as wssm_None.
        return {wssm_None, wssm_None};
    }
}

// Clicking the column that is sorted ascending switches it to descending. Any other current mode,
// including another column's, becomes this column ascending. A column that cannot be sorted keeps
// Current.
TWorkOrdersSortMode WorkOrdersNextSortMode(TWorkOrdersSortMode Current, int Column)
{
    const TSortModePair modes = WorkOrdersColumnSortModes(Column);
    if (modes.Ascending == wssm_None)
        return Current;
    return Current == modes.Ascending ? modes.Descending : modes.Ascending;
}

// Returns 0 both for a column that cannot be sorted and for a sortable column that is not the
// current one.
int WorkOrdersSortIndicator(TWorkOrdersSortMode Current, int Column)
{
    const TSortModePair modes = WorkOrdersColumnSortModes(Column);
    if (modes.Ascending == wssm_None)
        return 0;
    if (Current == modes.Ascending)
        return 1;
    if (Current == modes.Descending)
        return -1;
    return 0;
}

// Disconnected enables nothing. Connected enables Add even with no selection. With a readable
// order, Edit and Release need Draft, and Delete needs Draft, Released or Ready. For example, a
// Running order enables only Add.
TWorkOrderListActions WorkOrderListActionsEnabled(bool Active, bool Readable, TWorkOrderState State)
{
    TWorkOrderListActions actions;
    if (!Active)
        return actions;
    actions.Add = true;
    if (!Readable)
        return actions;
    actions.Edit = State == wost_Draft;
    actions.Delete = State == wost_Draft || State == wost_Released || State == wost_Ready;
    actions.Release = State == wost_Draft;
    return actions;
}

QString WorkOrderListNoticeDisconnected()
{
    return NoticeWithPicture(gettext(QStringLiteral("THE CONNECTION WITH THE MACHINE IS DISABLED")),
                             gettext(QStringLiteral("Press the Connect button")), 3,
                             gettext(QStringLiteral("to establish a connection with the machine.")));
}

QString WorkOrderListNoticeEmpty()
{
    return NoticeWithPicture(gettext(QStringLiteral("THE WORK ORDER LIST IS EMPTY")),
                             gettext(QStringLiteral("Press the Add button")), 0,
                             gettext(QStringLiteral("to create a new Work order.")));
}

// Unlike the list notices, the archive notice has only a title, with no instruction or picture.
QString WorkOrderArchiveNoticeEmpty()
{
    return QStringLiteral("<P align=\"center\"><FONT size=\"12\" face=\"Roboto Black\"><B>%1</B></FONT></P>")
        .arg(gettext(QStringLiteral("THE WORK ORDER ARCHIVE IS EMPTY")));
}
