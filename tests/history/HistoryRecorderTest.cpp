/*
 * Table-driven test of THistoryRecorder. Each case feeds a timed sequence of connection and
 * controller snapshots, collects the closed intervals after every Feed, and optionally closes the
 * recorder at an exit time. It then compares the collected intervals, in order, with the expected
 * start, end, state and order code. It also checks how many backwards clock steps the recorder
 * counted. The cases cover ticks before the first connection, repeated identical snapshots, splits
 * when the order, file or spindle changes, connection loss, exit mid-interval and a clock that
 * jumps back.
 */
#include "history/HistoryRecorder.h"
#include "support/TestUtils.h"

#include <gtest/gtest.h>

namespace {

// One tick: time, connected, controller state, order, file, spindle.
struct TStep
{
    int64_t Ms;
    bool Connected;
    int32_t State;
    const char* Order;
    const char* File;
    bool Spindle;
};
// Expected interval: start, end, state, order.
struct TExpected
{
    int64_t Start;
    int64_t End;
    int32_t State;
    const char* Order;
};
struct TCase
{
    const char* Name;
    std::vector<TStep> Steps;
    int64_t ExitMs; // -1: the program does not end
    std::vector<TExpected> Intervals;
    // Expected value of ClockBackwardsCount after all steps, the exit included.
    int ClockBackwards;
};

// Cases show by name in test listings.
void PrintTo(const TCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

// Idle, Run and Alarm are the raw controller codes the cases feed. Off is the recorder's own code
// for a disconnected gap, so gap intervals are compared against it.
constexpr int32_t Idle = 5, Run = 8, Alarm = 4, Off = HistoryStateDisconnected;

class HistoryRecorderTable : public ::testing::TestWithParam<TCase>
{
};

TEST_P(HistoryRecorderTable, StateSequenceGivesIntervals)
{
    const TCase& c = GetParam();
    THistoryRecorder recorder;
    THistoryIntervals all;
    for (const TStep& step : c.Steps) {
        recorder.Feed({step.Connected, step.State, Text(step.Order), Text(step.File), step.Spindle}, step.Ms);
        // Draining after every step, not only at the end, means an interval that is handed out
        // twice or left behind changes the total checked by the ASSERT_EQ below.
        all.append(recorder.TakeClosed());
    }
    // With ExitMs at -1 the last interval stays open and is not compared. RepeatedSnapshots relies
    // on this: its Idle interval from 4000 is never closed.
    if (c.ExitMs >= 0) {
        recorder.Close(c.ExitMs);
        all.append(recorder.TakeClosed());
        EXPECT_FALSE(recorder.OpenInterval().has_value());
    }
    ASSERT_EQ(all.size(), qsizetype(c.Intervals.size()));
    for (std::size_t i = 0; i < c.Intervals.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(all[qsizetype(i)].StartMs, c.Intervals[i].Start);
        EXPECT_EQ(all[qsizetype(i)].EndMs, c.Intervals[i].End);
        EXPECT_EQ(all[qsizetype(i)].State, c.Intervals[i].State);
        EXPECT_EQ(all[qsizetype(i)].OrderCode, Text(c.Intervals[i].Order));
        // Equality is allowed. The backwards-clock case expects zero-length intervals such as
        // 10000 to 10000.
        EXPECT_GE(all[qsizetype(i)].EndMs, all[qsizetype(i)].StartMs);
    }
    EXPECT_EQ(recorder.ClockBackwardsCount(), c.ClockBackwards);
}

// Worked cases. Disconnected ticks at 0 and 500 give no Off interval, so history starts at the
// first connected tick, 1000. A connection lost at 1500 gives one Off interval up to the
// reconnection at 4000, although a second disconnected tick came at 2500. In the backwards case,
// the tick at 4000 comes after 10000, so it is clamped to 10000 and counted. The exit at 11000
// comes after the tick at 12000, so it is clamped and counted too. This gives two empty Idle
// intervals and a count of 2.
INSTANTIATE_TEST_SUITE_P(
    Sequences, HistoryRecorderTable,
    ::testing::Values(
        TCase{"NothingBeforeTheFirstConnection",
              {{0, false, 0, "", "", false}, {500, false, 0, "", "", false}, {1000, true, Idle, "", "", false}},
              3000,
              {{1000, 3000, Idle, ""}},
              0},
        TCase{"RepeatedSnapshotsExtendOneInterval",
              {{0, true, Idle, "", "", false},
               {1000, true, Idle, "", "", false},
               {2000, true, Run, "A", "p.nc", true},
               {3000, true, Run, "A", "p.nc", true},
               {4000, true, Idle, "A", "", false}},
              -1,
              {{0, 2000, Idle, ""}, {2000, 4000, Run, "A"}},
              0},
        TCase{"OrderFileOrSpindleChangeSplitsTheSameState",
              {{0, true, Run, "A", "p.nc", true},
               {1000, true, Run, "A", "q.nc", true},
               {2000, true, Run, "A", "q.nc", false},
               {3000, true, Run, "B", "q.nc", false}},
              3500,
              {{0, 1000, Run, "A"}, {1000, 2000, Run, "A"}, {2000, 3000, Run, "A"}, {3000, 3500, Run, "B"}},
              0},
        TCase{"ConnectionLossMidIntervalEndsItAndRecordsTheGap",
              {{0, true, Run, "A", "p.nc", true},
               {1500, false, 0, "", "", false},
               {2500, false, 0, "", "", false},
               {4000, true, Alarm, "A", "p.nc", false}},
              5000,
              {{0, 1500, Run, "A"}, {1500, 4000, Off, ""}, {4000, 5000, Alarm, "A"}},
              0},
        TCase{"ExitMidIntervalClosesItAtExit",
              {{0, true, Idle, "", "", false}, {1000, true, Alarm, "", "", false}},
              1700,
              {{0, 1000, Idle, ""}, {1000, 1700, Alarm, ""}},
              0},
        TCase{
            "ClockGoingBackwardsIsClampedAndCounted",
            {{10000, true, Idle, "", "", false}, {4000, true, Run, "A", "", true}, {12000, true, Idle, "", "", false}},
            11000,
            {{10000, 10000, Idle, ""}, {10000, 12000, Run, "A"}, {12000, 12000, Idle, ""}},
            2}),
    [](const ::testing::TestParamInfo<TCase>& Info) { return std::string(Info.param.Name); });

} // namespace
