#pragma once

#include "history/HistoryTypes.h"

#include <optional>

// Turns the per-tick snapshots into intervals. Nothing is recorded before the first connected
// snapshot; afterwards a lost connection is an interval of its own. Time never runs backwards
// here: a clock that jumps back is clamped to the last time seen and counted.
class THistoryRecorder
{
public:
    // Returns true when an interval was closed by this snapshot.
    bool Feed(const THistorySnapshot& Snapshot, int64_t NowMs);
    // Program exit: the open interval ends now.
    void Close(int64_t NowMs);

    // Intervals closed since the last call, oldest first.
    THistoryIntervals TakeClosed();
    // The interval still running (its end is the last time seen), if any.
    const std::optional<THistoryInterval>& OpenInterval() const { return FOpen; }
    int ClockBackwardsCount() const { return FClockBackwards; }

private:
    int64_t Clamp(int64_t NowMs);

    std::optional<THistoryInterval> FOpen;
    THistoryIntervals FClosed;
    int64_t FLastMs = 0;
    bool FHaveTime = false;
    int FClockBackwards = 0;
};
