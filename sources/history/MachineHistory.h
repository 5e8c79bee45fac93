#pragma once

#include "history/HistoryRecorder.h"
#include "history/HistoryStore.h"

class TAPIMachineSample;

// The program's machine history: samples the machine at most once per sample period from the polling
// tick, records the changes and hands them to the store, which commits at most once per second.
class TMachineHistory
{
public:
    static constexpr int64_t DefaultSamplePeriodMs = 1000;

    // File name "history.sqlite" in the program folder; Message is set when history is off or was reset.
    THistoryStore::TOpenResult Open(const QString& FileName, QString& Message);
    bool Enabled() const { return FStore.IsOpen(); }

    // One call per polling tick. Connected: the program counts itself connected.
    void Tick(TAPIMachineSample& Machine, bool Connected);
    // The recording path without the machine, for tests and benchmarks.
    void Feed(const THistorySnapshot& Snapshot, int64_t NowMs);
    // Program exit: the running interval ends now and everything is committed.
    void Shutdown();
    // Makes everything seen so far visible to queries.
    void FlushNow();

    // Tests follow a fast simulated machine with a shorter period.
    void SetSamplePeriodMs(int64_t Value) { FSamplePeriodMs = Value; }

    THistoryStore& Store() { return FStore; }
    const THistoryRecorder& Recorder() const { return FRecorder; }

private:
    THistoryRecorder FRecorder;
    THistoryStore FStore;
    int64_t FLastSampleMs = 0;
    bool FLastConnected = false;
    int64_t FSamplePeriodMs = DefaultSamplePeriodMs;
};
