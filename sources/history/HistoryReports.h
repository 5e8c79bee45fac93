#pragma once

#include "history/HistoryTypes.h"
#include "workorders/model/WorkOrderTypes.h"

#include <QStringList>
#include <array>
#include <optional>

// The arithmetic behind the reports and alarms pages: plain functions over intervals and orders.

struct THistoryDayUsage
{
    int64_t DayStartMs = 0;
    // Milliseconds per THistoryCategory.
    std::array<int64_t, 4> Ms{};

    int64_t ConnectedMs() const { return Ms[hcat_Run] + Ms[hcat_Other] + Ms[hcat_Stop]; }
};

// Splits the intervals over the days bounded by DayBounds (N + 1 ascending boundaries give N days).
QList<THistoryDayUsage> AccumulateDays(const THistoryIntervals& Intervals, const QList<int64_t>& DayBounds);
// Adds one interval to days made by AccumulateDays over the same bounds.
void AccumulateInterval(QList<THistoryDayUsage>& Days, const QList<int64_t>& DayBounds, int64_t StartMs, int64_t EndMs,
                        int32_t State);
// Local-time midnights from the day of FromMs to the day after ToMs' day (inclusive range of days).
QList<int64_t> LocalDayBounds(int64_t FromMs, int64_t ToMs);

// RUN time over connected time; none when nothing was connected.
std::optional<double> Availability(int64_t RunMs, int64_t ConnectedMs);
// Produced over produced + discarded; none when no piece was counted.
std::optional<double> Quality(uint32_t Produced, uint32_t Discarded);
// End minus deadline (positive: late); none without a deadline or an end.
std::optional<int64_t> DeadlineDeltaMs(const TWorkOrderData& Order);
int64_t FileTimeToUnixMs(const TAPIDateTime& Value);

struct TOrderReportRow
{
    QString OrderCode;
    QString CustomerCode;
    QString ItemCode;
    int64_t EndMs = 0; // 0: unknown
    uint32_t Requested = 0;
    uint32_t Produced = 0;
    uint32_t Discarded = 0;
    std::optional<double> Quality;
    // Missing times stay missing: an order without its own accounting is not an order of zero time.
    std::optional<int64_t> SetupMs, IdleMs, WorkMs, TotalMs;
    std::optional<int64_t> DeadlineDeltaMs;
};

TOrderReportRow MakeOrderReportRow(const TWorkOrderData& Order);
// The moment that places an archived order in a date range: end, else archiving, else 0.
int64_t OrderReportTimeMs(const TWorkOrderData& Order);

struct TStopSummary
{
    int32_t State = 0;
    int Count = 0;
    int64_t TotalMs = 0;
};
// Count and total per stop state, in order of first appearance.
QList<TStopSummary> SummariseStops(const THistoryIntervals& Intervals);

// CSV as spreadsheets read it: comma separated, fields quoted when they hold a comma, quote or line break.
QString CsvField(const QString& Value);
QString CsvLine(const QStringList& Fields);
// Hours may exceed 24: "hhh:mm:ss".
QString HistoryDurationText(int64_t Milliseconds);
