/*
 * Sorts controller states into history categories and turns successive snapshots into intervals.
 * Feed stretches the open interval to each snapshot's time and closes it when what is observed
 * changes. Close ends it at program exit, and TakeClosed hands over the finished intervals. Every
 * time passes through Clamp first.
 */
#include "history/HistoryRecorder.h"

#include "api/APITypes.h"

THistoryCategory HistoryCategoryOf(int32_t State)
{
    switch (State) {
    case HistoryStateDisconnected:
        return hcat_Disconnected;
    case 8: // RUN
        return hcat_Run;
    case 4:  // ALARM
    case 10: // LIMIT
    case 15: // SAFETY
    case 16: // WAIT MAIN POWER
        return hcat_Stop;
    default:
        return hcat_Other;
    }
}

QString HistoryStateText(int32_t State)
{
    if (State == HistoryStateDisconnected)
        return QStringLiteral("DISCONNECTED");
    return APIStateMachineText(State);
}

int64_t THistoryRecorder::Clamp(int64_t NowMs)
{
    // Example: readings 1000 then 900 return 1000 and raise the count to 1, and FLastMs stays
    // 1000.
    if (FHaveTime && NowMs < FLastMs) {
        ++FClockBackwards;
        return FLastMs;
    }
    FLastMs = NowMs;
    FHaveTime = true;
    return NowMs;
}

bool THistoryRecorder::Feed(const THistorySnapshot& Snapshot, int64_t NowMs)
{
    const int64_t now = Clamp(NowMs);
    THistoryInterval seen;
    seen.StartMs = now;
    seen.EndMs = now;
    // A disconnected snapshot keeps the default fields, so successive disconnected snapshots
    // compare as the same observation.
    if (Snapshot.Connected) {
        seen.State = Snapshot.ControllerState;
        seen.OrderCode = Snapshot.OrderCode;
        seen.FileName = Snapshot.FileName;
        seen.SpindleOn = Snapshot.SpindleOn;
    }
    if (!FOpen) {
        // Watching starts with the first connection.
        if (Snapshot.Connected)
            FOpen = seen;
        return false;
    }
    // Extended even when nothing changed, so the open interval always ends at the latest time
    // seen.
    FOpen->EndMs = now;
    if (FOpen->SameObservation(seen))
        return false;
    FClosed.append(*FOpen);
    // The new interval starts at the same time the old one ends, so there is no gap between them.
    FOpen = seen;
    return true;
}

void THistoryRecorder::Close(int64_t NowMs)
{
    if (!FOpen)
        return;
    FOpen->EndMs = Clamp(NowMs);
    FClosed.append(*FOpen);
    FOpen.reset();
}

THistoryIntervals THistoryRecorder::TakeClosed()
{
    THistoryIntervals closed;
    // The swap also leaves FClosed empty for the next batch.
    closed.swap(FClosed);
    return closed;
}
