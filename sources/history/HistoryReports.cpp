/*
 * Builds report figures from history intervals and work order data: time per local day and
 * category, availability and quality ratios, a row per order, stop totals by state, and CSV and
 * duration text. LocalDayBounds gives midnight boundaries, AccumulateDays makes one entry per pair
 * of bounds, and AccumulateInterval adds each interval's overlap with every day into those
 * entries.
 */
#include "history/HistoryReports.h"

#include <QDateTime>
#include <algorithm>

namespace {

// 100 ns units between 1601-01-01 and 1970-01-01.
constexpr int64_t FileTimeUnixOffset = 116444736000000000LL;

} // namespace

QList<THistoryDayUsage> AccumulateDays(const THistoryIntervals& Intervals, const QList<int64_t>& DayBounds)
{
    QList<THistoryDayUsage> days;
    // Fewer than two bounds cannot make a day, so the result is empty.
    if (DayBounds.size() < 2)
        return days;
    days.resize(DayBounds.size() - 1);
    for (qsizetype i = 0; i + 1 < DayBounds.size(); ++i)
        days[i].DayStartMs = DayBounds[i];
    for (const THistoryInterval& interval : Intervals)
        AccumulateInterval(days, DayBounds, interval.StartMs, interval.EndMs, interval.State);
    return days;
}

void AccumulateInterval(QList<THistoryDayUsage>& Days, const QList<int64_t>& DayBounds, int64_t StartMs, int64_t EndMs,
                        int32_t State)
{
    // Empty or reversed intervals are ignored, and so is a day list that does not match its
    // bounds.
    if (EndMs <= StartMs || DayBounds.size() != Days.size() + 1)
        return;
    const THistoryCategory category = HistoryCategoryOf(State);
    // The day holding the start; earlier starts begin at the first day.
    auto it = std::upper_bound(DayBounds.begin(), DayBounds.end(), StartMs);
    qsizetype day = qMax<qsizetype>(0, (it - DayBounds.begin()) - 1);
    // Example: interval 150 to 250 with those bounds adds 50 to day 1; the part after the last
    // bound is not counted.
    for (; day + 1 < DayBounds.size() && DayBounds[day] < EndMs; ++day) {
        const int64_t from = qMax(StartMs, DayBounds[day]);
        const int64_t to = qMin(EndMs, DayBounds[day + 1]);
        if (to > from)
            Days[day].Ms[category] += to - from;
    }
}

QList<int64_t> LocalDayBounds(int64_t FromMs, int64_t ToMs)
{
    QList<int64_t> bounds;
    const QDate first = QDateTime::fromMSecsSinceEpoch(FromMs).date();
    const QDate last = QDateTime::fromMSecsSinceEpoch(qMax(FromMs, ToMs)).date();
    // One bound more than days, including the day after the last. Each bound is the start of its
    // day, so days with clock changes keep their true length.
    for (QDate day = first; day <= last.addDays(1); day = day.addDays(1))
        bounds.append(day.startOfDay().toMSecsSinceEpoch());
    return bounds;
}

std::optional<double> Availability(int64_t RunMs, int64_t ConnectedMs)
{
    if (ConnectedMs <= 0)
        return std::nullopt;
    // RunMs is clamped into 0 to ConnectedMs, so the ratio stays between 0 and 1.
    return double(qBound<int64_t>(0, RunMs, ConnectedMs)) / double(ConnectedMs);
}

std::optional<double> Quality(uint32_t Produced, uint32_t Discarded)
{
    // The sum is 64-bit so two large 32-bit counts cannot overflow.
    const uint64_t all = uint64_t(Produced) + Discarded;
    if (all == 0)
        return std::nullopt;
    return double(Produced) / double(all);
}

int64_t FileTimeToUnixMs(const TAPIDateTime& Value)
{
    if (Value.IsNull())
        return 0;
    // The epoch is moved first, then 100 ns units become milliseconds by dividing by 10000.
    return (Value.AsInt64 - FileTimeUnixOffset) / 10000;
}

std::optional<int64_t> DeadlineDeltaMs(const TWorkOrderData& Order)
{
    if (!Order.UseDeadlineDateTime || Order.DeadlineDateTime.IsNull() || Order.EndDateTime.IsNull())
        return std::nullopt;
    // A positive value means the order ended after its deadline.
    return FileTimeToUnixMs(Order.EndDateTime) - FileTimeToUnixMs(Order.DeadlineDateTime);
}

int64_t OrderReportTimeMs(const TWorkOrderData& Order)
{
    if (!Order.EndDateTime.IsNull())
        return FileTimeToUnixMs(Order.EndDateTime);
    // Without an end time, the archive time is used.
    return FileTimeToUnixMs(Order.ArchivedDateTime);
}

TOrderReportRow MakeOrderReportRow(const TWorkOrderData& Order)
{
    TOrderReportRow row;
    row.OrderCode = Order.OrderCode;
    row.CustomerCode = Order.CustomerCode;
    row.ItemCode = Order.ItemCode;
    row.EndMs = OrderReportTimeMs(Order);
    for (const TWorkOrderFileData& file : Order.FileData) {
        // File entries with no name add no pieces.
        if (file.FileName.isEmpty())
            continue;
        row.Requested += file.RequestedPieces;
        row.Produced += file.ProducedPieces;
        row.Discarded += file.DiscardedPieces;
    }
    row.Quality = Quality(row.Produced, row.Discarded);
    // An order that never became active has no accounting of its own.
    if (Order.TimeTotal > 0) {
        row.SetupMs = Order.TimeForSetup;
        row.IdleMs = Order.TimeForIdle;
        row.WorkMs = Order.TimeForWork;
        row.TotalMs = Order.TimeTotal;
    }
    row.DeadlineDeltaMs = DeadlineDeltaMs(Order);
    return row;
}

QList<TStopSummary> SummariseStops(const THistoryIntervals& Intervals)
{
    QList<TStopSummary> summary;
    for (const THistoryInterval& interval : Intervals) {
        if (!IsHistoryStopState(interval.State))
            continue;
        auto it = std::find_if(summary.begin(), summary.end(),
                               [&](const TStopSummary& s) { return s.State == interval.State; });
        if (it == summary.end()) {
            // States are listed in the order they first appear.
            summary.append({interval.State, 0, 0});
            it = summary.end() - 1;
        }
        ++it->Count;
        it->TotalMs += interval.DurationMs();
    }
    return summary;
}

QString CsvField(const QString& Value)
{
    // Quoting is needed only for a comma, quote, CR or LF; quotes are doubled, so a"b becomes
    // "a""b".
    if (!Value.contains(QLatin1Char(',')) && !Value.contains(QLatin1Char('"')) && !Value.contains(QLatin1Char('\n')) &&
        !Value.contains(QLatin1Char('\r')))
        return Value;
    QString quoted = Value;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString CsvLine(const QStringList& Fields)
{
    QStringList out;
    out.reserve(Fields.size());
    for (const QString& field : Fields)
        out.append(CsvField(field));
    // Each line ends with CR LF.
    return out.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

QString HistoryDurationText(int64_t Milliseconds)
{
    // Negative values count as 0. Example: 3723500 ms is 3723 s, "01:02:03"; hours past 99 take
    // more digits.
    const int64_t seconds = qMax<int64_t>(0, Milliseconds) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
