#pragma once

#include "workorders/model/WorkOrderTypes.h"

#include <QColor>
#include <QString>
#include <cstdint>

// What the work order list and archive pages show, computed from the records alone, so every rule can be
// checked without a window or a paint. Texts come back translated through the current catalogue.

namespace WorkOrderColors {
inline const QColor HeaderBackground(0x33, 0x33, 0x33);
inline const QColor GridLine(0xD4, 0xD4, 0xD4);
inline const QColor OddRow(0xFF, 0xFF, 0xFF);
inline const QColor EvenRow(0xF6, 0xF6, 0xF6);
inline const QColor Selected(0xF6, 0xDC, 0xC6);
inline const QColor SwatchOutline(0x70, 0x70, 0x70);
inline const QColor DeadlineDue(0xFF, 0x00, 0x00);
inline const QColor DeadlineNear(0xFF, 0x80, 0x00);
inline const QColor PiecesMissing(0xFF, 0xFF, 0xFF);
inline const QColor PiecesDone(0x62, 0xC4, 0x00);
inline const QColor PiecesOver(0xFF, 0x40, 0x20);
} // namespace WorkOrderColors

// Which page a grid belongs to: the list of orders not archived, or the archive.
enum TWorkOrderGridKind : uint8_t
{
    wogk_List,
    wogk_Archive
};

// Data rows alternate white / light grey, counting the header as row 0 (the first order is white).
QColor WorkOrderRowColor(int StoreIndex);

QColor WorkOrderStateColor(int State);
// "###" (never translated) for a value outside the enumeration.
QString WorkOrderStateText(int State);
QString WorkOrderPriorityText(int Priority);

// A date-time as "dd/mm/yyyy hh:nn" in local time; empty when not set.
QString WorkOrderDateTimeText(const TAPIDateTime& Value);
// "NOT ENABLED", "UNSET" or the deadline's date-time text.
QString WorkOrderDeadlineText(const TWorkOrderData& Data);
// Colour of a deadline seen at NowFileTime (file time, like the deadline). An invalid colour stands for
// the normal text colour. Zero, passed, or less than an hour ahead: red; up to 24 whole hours ahead:
// orange; further: normal.
QColor WorkOrderDeadlineColor(const TAPIDateTime& Deadline, int64_t NowFileTime);
// The information grid's rule: normal text when the deadline is not in use.
QColor WorkOrderInfoDeadlineColor(const TWorkOrderData& Data, int64_t NowFileTime);
// The current instant as a file time.
int64_t WorkOrderNowFileTime();

// Slots whose file name is not blank.
int WorkOrderFileCount(const TWorkOrderData& Data);

// The information grid: rows 1 to 14 (row 0 is its title).
constexpr int WorkOrderInfoRowCount = 15;
constexpr int WorkOrderInfoDeadlineRow = 7;
constexpr int WorkOrderInfoFirstTimeRow = 11;
QString WorkOrderInfoTitle();
QString WorkOrderInfoLabel(int Row);
QString WorkOrderInfoValue(int Row, const TWorkOrderData& Data);

QColor WorkOrderFileStateColor(int FileState);
QString WorkOrderFileStateText(int FileState);
// Requested minus produced pieces: missing white, exact green, too many red.
QColor WorkOrderRemainingPiecesColor(uint32_t RequestedPieces, uint32_t ProducedPieces);
// The list shows "---" for no discarded pieces, the archive the number.
QString WorkOrderDiscardedText(uint32_t DiscardedPieces, TWorkOrderGridKind Kind);

// The orders grid's columns and the pair of sort modes behind each header.
enum TWorkOrdersColumn
{
    woco_State,
    woco_OrderCode,
    woco_JobOrderCode,
    woco_CustomerCode,
    woco_ItemCode,
    woco_Priority,
    woco_Deadline,
    woco_Count
};
struct TSortModePair
{
    TWorkOrdersSortMode Ascending;
    TWorkOrdersSortMode Descending;
};
TSortModePair WorkOrdersColumnSortModes(int Column);
// A header click: descending when the column is sorted ascending, ascending in every other case.
TWorkOrdersSortMode WorkOrdersNextSortMode(TWorkOrdersSortMode Current, int Column);
// 1 ascending (triangle down), -1 descending (triangle up), 0 not sorted by this column.
int WorkOrdersSortIndicator(TWorkOrdersSortMode Current, int Column);

// The list page's commands.
struct TWorkOrderListActions
{
    bool Add = false;
    bool Edit = false;
    bool Delete = false;
    bool Release = false;
    bool operator==(const TWorkOrderListActions&) const = default;
};
// Readable: the selected row stands for an order the store gave; State is that order's state.
TWorkOrderListActions WorkOrderListActionsEnabled(bool Active, bool Readable, TWorkOrderState State);

// The notices, in the labels' HTML.
QString WorkOrderListNoticeDisconnected();
QString WorkOrderListNoticeEmpty();
QString WorkOrderArchiveNoticeEmpty();
