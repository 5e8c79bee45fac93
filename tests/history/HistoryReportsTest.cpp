/*
 * Tests the report functions over recorded history: availability and quality ratios, the signed
 * gap between a work order's deadline and its end, per-order report rows summed from file slots,
 * per-day totals by category split at day bounds, the stop summary and the duration text. Every
 * input is built in memory and every result is checked directly, so no store, broker or clock
 * takes part.
 */
#include "history/HistoryReports.h"
#include "support/TestUtils.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

// One hour in milliseconds, the unit of every duration here.
constexpr int64_t Hour = 3600 * 1000;

TEST(HistoryReports, AvailabilityAndQualityTables)
{
    struct
    {
        int64_t Run, Connected;
        // nullopt where the ratio has no defined value.
        std::optional<double> Expected;
    } availability[] = {{0, 0, std::nullopt},
                        {0, Hour, 0.0},
                        {Hour, 4 * Hour, 0.25},
                        {Hour, Hour, 1.0},
                        // A run longer than the connected time cannot give more than everything.
                        {2 * Hour, Hour, 1.0}};
    // The table expects nullopt when connected time is zero, 0.25 for 1 h of 4 h, and a cap at 1.0
    // when run time exceeds connected time.
    for (const auto& c : availability) {
        const auto value = Availability(c.Run, c.Connected);
        ASSERT_EQ(value.has_value(), c.Expected.has_value()) << c.Run << "/" << c.Connected;
        if (value) {
            EXPECT_DOUBLE_EQ(*value, *c.Expected);
        }
    }
    struct
    {
        uint32_t Produced, Discarded;
        std::optional<double> Expected;
    } quality[] = {{0, 0, std::nullopt}, {10, 0, 1.0}, {0, 4, 0.0}, {9, 1, 0.9}, {4000000000u, 4000000000u, 0.5}};
    // The cases fit produced over produced plus discarded: 9 and 1 give 0.9. The last pair sums
    // past the uint32_t range, so 0.5 comes out only if the sum is not taken in 32 bits.
    for (const auto& c : quality) {
        const auto value = Quality(c.Produced, c.Discarded);
        ASSERT_EQ(value.has_value(), c.Expected.has_value()) << c.Produced << "/" << c.Discarded;
        if (value) {
            EXPECT_DOUBLE_EQ(*value, *c.Expected);
        }
    }
}

// Turns an ISO date text into the order's TAPIDateTime by way of QDateTime.
TAPIDateTime At(const char* Iso)
{
    TAPIDateTime value;
    value.SetFromQDateTime(QDateTime::fromString(Text(Iso), Qt::ISODate));
    return value;
}

TEST(HistoryReports, DeadlineDeltaTable)
{
    struct
    {
        bool Use;
        const char* Deadline;
        const char* End;
        std::optional<int64_t> Expected;
    } cases[] = {
        {true, "2026-03-01T12:00:00Z", "2026-03-01T14:30:00Z", 150 * 60 * 1000},
        {true, "2026-03-01T12:00:00Z", "2026-02-28T12:00:00Z", -24 * Hour},
        {true, "2026-03-01T12:00:00Z", "2026-03-01T12:00:00Z", 0},
        {false, "2026-03-01T12:00:00Z", "2026-03-01T14:00:00Z", std::nullopt},
        {true, "", "2026-03-01T14:00:00Z", std::nullopt},
        {true, "2026-03-01T12:00:00Z", "", std::nullopt},
    };
    // The expected delta is end minus deadline in ms. An end at 14:30 against 12:00 gives +150
    // minutes, and an end a day early gives -24 h. The flag being off, or either date being left
    // unset, gives nullopt.
    for (const auto& c : cases) {
        TWorkOrderData order;
        order.UseDeadlineDateTime = c.Use;
        // An empty text leaves the field as default-built; this is how the last two cases test a
        // missing date.
        if (*c.Deadline)
            order.DeadlineDateTime = At(c.Deadline);
        if (*c.End)
            order.EndDateTime = At(c.End);
        EXPECT_EQ(DeadlineDeltaMs(order), c.Expected) << c.Deadline << " -> " << c.End;
    }
}

TEST(HistoryReports, OrderRowSumsNamedFilesAndKeepsMissingTimesMissing)
{
    TWorkOrderData order;
    order.FileData[0] = {Text("a.nc"), wofs_Closed, 1, 10, 8, 2};
    order.FileData[1] = {Text("b.nc"), wofs_Closed, 1, 5, 5, 0};
    order.FileData[2] = {QString(), wofs_Closed, 1, 99, 99, 99}; // an empty slot counts nothing
    TOrderReportRow row = MakeOrderReportRow(order);
    // Sums cover named slots only: 10+5 requested, 8+5 produced and 2+0 discarded. The unnamed
    // slot's 99s would change every total.
    EXPECT_EQ(row.Requested, 15u);
    EXPECT_EQ(row.Produced, 13u);
    EXPECT_EQ(row.Discarded, 2u);
    // Equal to 13 / (13 + 2).
    EXPECT_DOUBLE_EQ(*row.Quality, 13.0 / 15.0);
    // With no times set, the time fields stay empty rather than becoming zero.
    EXPECT_FALSE(row.TotalMs.has_value());
    EXPECT_FALSE(row.SetupMs.has_value());

    order.TimeForSetup = 1000;
    // An explicit zero idle time must come back as a present 0. That is what tells a set time from
    // a missing one.
    order.TimeForIdle = 0;
    order.TimeForWork = 5000;
    order.TimeTotal = 6000;
    row = MakeOrderReportRow(order);
    ASSERT_TRUE(row.IdleMs.has_value());
    EXPECT_EQ(*row.IdleMs, 0);
    EXPECT_EQ(*row.TotalMs, 6000);
}

TEST(HistoryReports, DaysSplitIntervalsAtMidnightByCategory)
{
    // Three days of 24 hours from an arbitrary origin.
    const int64_t d0 = 1'000'000'000'000;
    // Four bounds give three days, each the span between neighbouring bounds.
    const QList<int64_t> bounds = {d0, d0 + 24 * Hour, d0 + 48 * Hour, d0 + 72 * Hour};
    const THistoryIntervals intervals = {
        {d0 - Hour, d0 + 2 * Hour, 8, {}, {}, true},        // starts before the range
        {d0 + 2 * Hour, d0 + 3 * Hour, 5, {}, {}, false},   // idle
        {d0 + 23 * Hour, d0 + 26 * Hour, 4, {}, {}, false}, // alarm across midnight
        {d0 + 30 * Hour, d0 + 31 * Hour, HistoryStateDisconnected, {}, {}, false},
        {d0 + 71 * Hour, d0 + 80 * Hour, 8, {}, {}, true}, // runs past the range
        {d0 + 10 * Hour, d0 + 10 * Hour, 8, {}, {}, true}, // empty
    };
    // Expected split. Day 0 gets 2 h of run (only the part after d0), 1 h of idle as Other, and
    // the 1 h of alarm before midnight as Stop. Day 1 gets the remaining 2 h of alarm and 1 h
    // disconnected. Day 2 gets only the 1 h of run before the range ends. The empty interval adds
    // nothing.
    const auto days = AccumulateDays(intervals, bounds);
    ASSERT_EQ(days.size(), 3);
    EXPECT_EQ(days[0].Ms[hcat_Run], 2 * Hour);
    EXPECT_EQ(days[0].Ms[hcat_Other], Hour);
    EXPECT_EQ(days[0].Ms[hcat_Stop], Hour);
    EXPECT_EQ(days[1].Ms[hcat_Stop], 2 * Hour);
    EXPECT_EQ(days[1].Ms[hcat_Disconnected], Hour);
    // ConnectedMs leaves out the disconnected hour, so only the 2 h of stop remain.
    EXPECT_EQ(days[1].ConnectedMs(), 2 * Hour);
    EXPECT_EQ(days[2].Ms[hcat_Run], Hour);
    EXPECT_EQ(days[2].ConnectedMs(), Hour);
}

TEST(HistoryReports, StopSummaryCountsOnlyStopStates)
{
    const THistoryIntervals intervals = {
        {0, 1000, 4, {}, {}, false},
        {1000, 5000, 8, {}, {}, true},
        {5000, 8000, 4, {}, {}, false},
        {8000, 9000, 15, {}, {}, false},
        {9000, 9500, HistoryStateDisconnected, {}, {}, false},
        {9500, 9900, 9, {}, {}, false}, // PAUSE is the operator's choice, not a stop
    };
    // Expected rows: state 4 seen twice for 1000 + 3000 ms, then 15, then the disconnected gap of
    // 500 ms. Run (8) and pause (9) give no row.
    const auto summary = SummariseStops(intervals);
    ASSERT_EQ(summary.size(), 3);
    EXPECT_EQ(summary[0].State, 4);
    EXPECT_EQ(summary[0].Count, 2);
    EXPECT_EQ(summary[0].TotalMs, 4000);
    EXPECT_EQ(summary[1].State, 15);
    EXPECT_EQ(summary[2].State, HistoryStateDisconnected);
    EXPECT_EQ(summary[2].TotalMs, 500);
}

TEST(HistoryReports, DurationTextGoesPastOneDay)
{
    // 3723000 ms is 1 h 2 min 3 s. Hours are not wrapped into days, so 100 h prints as 100, and a
    // negative input prints as zero.
    EXPECT_EQ(HistoryDurationText(0), Text("00:00:00"));
    EXPECT_EQ(HistoryDurationText(3723000), Text("01:02:03"));
    EXPECT_EQ(HistoryDurationText(100 * Hour + 59000), Text("100:00:59"));
    EXPECT_EQ(HistoryDurationText(-5), Text("00:00:00"));
}

} // namespace
