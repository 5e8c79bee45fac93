/*
 * Connects the polling tick to the recorder and the store: Tick samples the machine, Feed turns a
 * snapshot into closed and running intervals for the store, and Shutdown and FlushNow force the
 * store to commit.
 */
#include "history/MachineHistory.h"

#include "api/APIMachineSample.h"
#include "api/APITCPEngineClient.h"

#include <QDateTime>

THistoryStore::TOpenResult TMachineHistory::Open(const QString& FileName, QString& Message)
{
    return FStore.Open(FileName, Message);
}

void TMachineHistory::Tick(TAPIMachineSample& Machine, bool Connected)
{
    if (!FStore.IsOpen())
        return;
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    // Both must hold to count as connected; the throttle below also samples at once when the clock
    // went back, because now is then below FLastSampleMs.
    const bool connected = Connected && Machine.Client().Active();
    // A change of connection is seen at once; the machine's own state once per sample period.
    if (connected == FLastConnected && now >= FLastSampleMs && now - FLastSampleMs < FSamplePeriodMs) {
        FStore.Flush(now);
        return;
    }
    // Set before the replies are read, so after a timed-out reply the next try waits a full sample
    // period.
    FLastSampleMs = now;
    FLastConnected = connected;
    THistorySnapshot snapshot;
    snapshot.Connected = connected;
    if (connected) {
        const TAPICNCInfo& cnc = Machine.CNCInfo(FSamplePeriodMs);
        const TAPIWorkInfo& work = Machine.WorkInfo(FSamplePeriodMs);
        // A reply that timed out tells nothing: keep what was seen before.
        if (!cnc.HasData || !work.HasData) {
            FStore.Flush(now);
            return;
        }
        snapshot.ControllerState = cnc.StateMachine;
        snapshot.SpindleOn = cnc.SpindleActual != 0;
        snapshot.OrderCode = work.ActiveWorkOrderCode;
        snapshot.FileName = work.FileName;
    }
    Feed(snapshot, now);
}

void TMachineHistory::Feed(const THistorySnapshot& Snapshot, int64_t NowMs)
{
    FRecorder.Feed(Snapshot, NowMs);
    // The store is handed the closed intervals and the current running one; the non-forced Flush
    // commits only when the store's period is due.
    FStore.Record(FRecorder.TakeClosed(), FRecorder.OpenInterval());
    FStore.Flush(NowMs);
}

void TMachineHistory::Shutdown()
{
    FRecorder.Close(QDateTime::currentMSecsSinceEpoch());
    FStore.Record(FRecorder.TakeClosed(), std::nullopt);
    FStore.Flush(0, true);
}

void TMachineHistory::FlushNow()
{
    if (const auto& running = FRecorder.OpenInterval()) {
        // A copy is grown to now so queries see the elapsed time; the recorder's own interval is
        // left unchanged.
        THistoryInterval grown = *running;
        grown.EndMs = qMax(grown.EndMs, QDateTime::currentMSecsSinceEpoch());
        FStore.Record({}, grown);
    }
    FStore.Flush(0, true);
}
