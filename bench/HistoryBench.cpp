// The machine history's cost: a polling tick with the history on against the same tick with it off, in one run;
// and the report query (day split included) over one year of history for a 30-day range and for the year.
#include "api/APIMachineSample.h"
#include "api/APITCPEngineClient.h"
#include "history/HistoryReports.h"
#include "history/MachineHistory.h"
#include "workorders/management/WorkOrderManager.h"
#include "workorders/management/WorkOrderRemoteManager.h"

#include "MachineSimulator.h"
#include "MedianReporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

// Milliseconds in a day, 86,400,000.
constexpr int64_t DayMs = 24LL * 3600 * 1000;
// Intervals written for the year; with a mean length near Step they cover about 365 days.
constexpr int YearIntervals = 500000;

// A connected client, the synchroniser and a history, as the main window has them.
struct TTickRig
{
    QTemporaryDir Dir;
    TMachineSimulator Machine;
    TAPITCPEngineClient Client;
    TAPIMachineSample Sample{Client};
    TWorkOrderManager Store;
    // Built in the constructor after the client is active, because it takes both the store and the
    // client.
    std::unique_ptr<TWorkOrderRemoteManager> Sync;
    TMachineHistory History;

    TTickRig()
    {
        // The simulator advances on its own, so ticks see a machine doing work.
        Machine.SetAutoRun(true);
        Machine.Listen();
        Client.SetPort(Machine.ServerPort());
        Client.SetRequestTimeout(30000);
        Client.SetActive(true);
        Sync = std::make_unique<TWorkOrderRemoteManager>(Store, Client);
        QString Message;
        // The history file lives in the temporary directory and goes with the rig; the message is
        // not checked here, Tick checks Enabled() instead.
        History.Open(Dir.filePath(QStringLiteral("history.sqlite")), Message);
    }
};

// Shared by both tick benchmarks and built by whichever runs first, since interleaving randomises
// the order; reset in main while the application object still exists.
std::unique_ptr<TTickRig> Rig;

// What the tick does with the machine on every page: the synchroniser's pass.
void Tick(benchmark::State& State, bool WithHistory)
{
    if (!Rig)
        Rig = std::make_unique<TTickRig>();
    if (!Rig->Client.Active() || !Rig->History.Enabled()) {
        State.SkipWithError("simulator or history not ready");
        return;
    }
    // Outputs of the synchroniser, not read here.
    bool ChangedList = false, ChangedData = false;
    for (auto _ : State) {
        Rig->Sync->UpdateWorkOrderManager(ChangedList, ChangedData);
        // The only difference between the two tick benchmarks: the history's own tick on top of
        // the synchroniser's pass.
        if (WithHistory)
            Rig->History.Tick(Rig->Sample, true);
    }
}
void TickHistoryOff(benchmark::State& State)
{
    Tick(State, false);
}
void TickHistoryOn(benchmark::State& State)
{
    Tick(State, true);
}

// One year ending now: runs, idle spells, an alarm now and then, a few disconnections.
struct TYear
{
    QTemporaryDir Dir;
    THistoryStore Store;
    int64_t EndMs = 0;

    TYear()
    {
        QString Message;
        Store.Open(Dir.filePath(QStringLiteral("history.sqlite")), Message);
        EndMs = QDateTime::currentMSecsSinceEpoch();
        // 365 * 86,400,000 / 500,000 = 63,072 ms per interval on average.
        const int64_t Step = 365 * DayMs / YearIntervals;
        // Fixed seed: the same year on every run, so the queries always read the same data.
        QRandomGenerator Random(7);
        THistoryIntervals Intervals;
        Intervals.reserve(YearIntervals);
        int64_t At = EndMs - 365 * DayMs;
        for (int I = 0; I < YearIntervals; ++I) {
            const int Dice = int(Random.bounded(100));
            // About 60% of intervals get state 8, 30% state 5, 6% state 4, 2% state 9 and 2% state
            // -1.
            const int32_t State = Dice < 60 ? 8 : Dice < 90 ? 5 : Dice < 96 ? 4 : Dice < 98 ? 9 : -1;
            // Uniform from Step / 2 to Step / 2 + Step - 1, i.e. 31,536 to 94,607 ms, averaging
            // about Step; each interval starts where the last ended, so there are no gaps.
            const int64_t Length = Step / 2 + int64_t(Random.bounded(int(Step)));
            Intervals.append(
                {At, At + Length, State, QStringLiteral("WO-%1").arg(I / 400), QStringLiteral("part.nc"), State == 8});
            At += Length;
        }
        // One bulk insert rather than 500,000 single ones keeps building the year short.
        Store.InsertBulk(Intervals);
    }
};

std::unique_ptr<TYear> Year;

void ReportQuery(benchmark::State& State)
{
    if (!Year)
        Year = std::make_unique<TYear>();
    // Starts 30 or 365 days before EndMs, per the registered argument.
    const int64_t From = Year->EndMs - State.range(0) * DayMs;
    // Computed once, outside the timed loop, so only DailyUsage is measured.
    const QList<int64_t> Bounds = LocalDayBounds(From, Year->EndMs);
    for (auto _ : State) {
        const auto Days = Year->Store.DailyUsage(Bounds);
        // The latest day must have connected time, otherwise the store read nothing.
        if (Days.isEmpty() || Days.last().ConnectedMs() == 0) {
            State.SkipWithError("no history read");
            return;
        }
        benchmark::DoNotOptimize(Days);
    }
}

} // namespace

// MinTime keeps each repetition running at least one second, long enough for many ticks.
BENCHMARK(TickHistoryOff)->MinTime(1.0)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(TickHistoryOn)->MinTime(1.0)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReportQuery)->Arg(30)->Arg(365)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication App(argc, argv);
    std::vector<char*> Arguments(argv, argv + argc);
    std::string Interleave = "--benchmark_enable_random_interleaving=true";
    // Appended after the user's arguments, so argv[0] stays first; Interleave must outlive
    // Initialize since the vector holds its pointer.
    Arguments.push_back(Interleave.data());
    int Count = int(Arguments.size());
    benchmark::Initialize(&Count, Arguments.data());
    TMedianReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();

    const auto& M = Reporter.Medians;
    // Printed only when both ran; M.at would throw for a missing name.
    if (M.count("TickHistoryOff") && M.count("TickHistoryOn"))
        std::printf("\ntick with history on / off: %.1f us / %.1f us = %.3fx (target <= 1.05x)\n",
                    M.at("TickHistoryOn"), M.at("TickHistoryOff"), M.at("TickHistoryOn") / M.at("TickHistoryOff"));
    const auto& Query = Reporter.MediansByArgs["ReportQuery"];
    if (Query.count("30"))
        std::printf("report over %d intervals, 30 days: %.1f ms (target < 50 ms)\n", YearIntervals, Query.at("30"));
    if (Query.count("365"))
        std::printf("report over %d intervals, the year: %.1f ms (target < 500 ms)\n", YearIntervals, Query.at("365"));
    // Destroyed here, before the QCoreApplication, not during static destruction after it.
    Rig.reset();
    Year.reset();
    return 0;
}
