// One synchroniser pass against the simulator holding N unchanged orders, next to the two code-list requests
// alone; prints what the pass costs beyond those requests, per order, for each N.
#include "api/APITCPEngineClient.h"
#include "workorders/management/WorkOrderManager.h"
#include "workorders/management/WorkOrderRemoteManager.h"

#include "MachineSimulator.h"
#include "MedianReporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

const int Sizes[] = {1000, 10000};

// A machine with Count orders not archived and a connected client, kept for the whole run per size.
struct TMachineWithOrders
{
    QTemporaryDir Dir;
    TMachineSimulator Machine;
    TAPITCPEngineClient Client;
    TWorkOrderManager Store;

    explicit TMachineWithOrders(int Count)
    {
        QJsonArray Orders;
        for (int I = 0; I < Count; ++I) {
            const QString Code = QStringLiteral("WO-%1").arg(I, 6, 10, QLatin1Char('0'));
            Orders.append(QJsonObject{{QStringLiteral("order.code"), Code},
                                      {QStringLiteral("revision.number"), 7},
                                      {QStringLiteral("order.state"), 3}});
            // The store already holds what the machine holds, so no record needs fetching.
            TWorkOrderData Data;
            Data.OrderCode = Code;
            Data.OrderState = wost_Ready;
            Data.RevisionNumber = 7;
            Store.AddWithWorkOrderData(Data);
        }
        const QString StateFile = Dir.filePath(QStringLiteral("machine.json"));
        QFile File(StateFile);
        if (File.open(QIODevice::WriteOnly))
            File.write(QJsonDocument(QJsonObject{{QStringLiteral("orders"), Orders}}).toJson(QJsonDocument::Compact));
        File.close();
        Machine.SetStateFile(StateFile);
        Machine.Listen();
        Client.SetPort(Machine.ServerPort());
        Client.SetRequestTimeout(30000);
        Client.SetActive(true);
    }
};

std::map<int, std::unique_ptr<TMachineWithOrders>> Machines;

TMachineWithOrders& MachineFor(int Count)
{
    auto& Slot = Machines[Count];
    if (!Slot)
        Slot = std::make_unique<TMachineWithOrders>(Count);
    return *Slot;
}

bool Ready(benchmark::State& State, TMachineWithOrders& M)
{
    if (!M.Client.Active() || M.Store.GetCount() != int(State.range(0))) {
        State.SkipWithError("simulator or store not ready");
        return false;
    }
    return true;
}

// The two requests every pass makes, and nothing else.
void CodeLists(benchmark::State& State)
{
    TMachineWithOrders& M = MachineFor(int(State.range(0)));
    if (!Ready(State, M))
        return;
    for (auto _ : State) {
        bool Ok1 = false, Ok2 = false;
        const auto Normal = M.Client.GetWorkOrderCodeList(1, Ok1);
        const auto Archived = M.Client.GetWorkOrderCodeList(2, Ok2);
        if (!Ok1 || !Ok2 || Normal.size() != State.range(0)) {
            State.SkipWithError("code list failed");
            return;
        }
        benchmark::DoNotOptimize(Archived);
    }
}

// The steady pass: the cached lists match the machine, so it only compares.
void SteadyPass(benchmark::State& State)
{
    TMachineWithOrders& M = MachineFor(int(State.range(0)));
    if (!Ready(State, M))
        return;
    TWorkOrderRemoteManager Sync(M.Store, M.Client);
    bool ChangedList = false, ChangedData = false;
    Sync.UpdateWorkOrderManager(ChangedList, ChangedData);
    for (auto _ : State) {
        if (!Sync.UpdateWorkOrderManager(ChangedList, ChangedData) || ChangedList || ChangedData) {
            State.SkipWithError("pass failed or found a change");
            return;
        }
    }
}

// The first pass after connecting: nothing cached, so every store order is matched against the machine's
// list (the list pass), and still no record is fetched.
void FirstPass(benchmark::State& State)
{
    TMachineWithOrders& M = MachineFor(int(State.range(0)));
    if (!Ready(State, M))
        return;
    for (auto _ : State) {
        TWorkOrderRemoteManager Sync(M.Store, M.Client);
        bool ChangedList = false, ChangedData = false;
        if (!Sync.UpdateWorkOrderManager(ChangedList, ChangedData) || M.Store.GetCount() != State.range(0)) {
            State.SkipWithError("pass failed");
            return;
        }
    }
}

} // namespace

// A fixed number of iterations: a 10,000-order code list takes a good part of a second on a busy machine.
#define SYNC_BENCHMARK(Function)                                                                                       \
    BENCHMARK(Function)->Arg(Sizes[0])->Iterations(20)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(              \
        benchmark::kMicrosecond);                                                                                      \
    BENCHMARK(Function)->Arg(Sizes[1])->Iterations(3)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(               \
        benchmark::kMicrosecond)

SYNC_BENCHMARK(CodeLists);
SYNC_BENCHMARK(SteadyPass);
SYNC_BENCHMARK(FirstPass);

// "--passes steady|first <orders> <passes>": only runs the passes, for an instruction count under callgrind
// that collects inside the pass but not inside its requests (see scripts/bench.sh).
int RunPasses(const std::string& Kind, int Size, int Passes)
{
    TMachineWithOrders& M = MachineFor(Size);
    if (!M.Client.Active() || M.Store.GetCount() != Size)
        return 1;
    TWorkOrderRemoteManager Steady(M.Store, M.Client);
    bool ChangedList = false, ChangedData = false;
    for (int P = 0; P < Passes; ++P) {
        if (Kind == "first") {
            TWorkOrderRemoteManager Sync(M.Store, M.Client);
            Sync.UpdateWorkOrderManager(ChangedList, ChangedData);
        } else {
            Steady.UpdateWorkOrderManager(ChangedList, ChangedData);
        }
    }
    const bool Kept = M.Store.GetCount() == Size;
    Machines.clear();
    return Kept ? 0 : 1;
}

int main(int argc, char** argv)
{
    QCoreApplication App(argc, argv);
    if (argc == 5 && std::string(argv[1]) == "--passes")
        return RunPasses(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    // Interleave the repetitions so load from other processes falls on all of them alike.
    std::vector<char*> Arguments(argv, argv + argc);
    std::string Interleave = "--benchmark_enable_random_interleaving=true";
    Arguments.push_back(Interleave.data());
    int Count = int(Arguments.size());
    benchmark::Initialize(&Count, Arguments.data());
    TMedianReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();

    const auto& Lists = Reporter.MediansByArgs["CodeLists"];
    // Wall-clock differences of two noisy medians; the instruction counts of scripts/bench.sh are the steadier measure.
    std::printf("\ncost of a pass beyond its two code-list requests (medians of wall-clock time):\n");
    for (const char* Name : {"SteadyPass", "FirstPass"}) {
        const auto& Pass = Reporter.MediansByArgs[Name];
        for (int Size : Sizes) {
            const std::string Key = std::to_string(Size);
            if (!Pass.count(Key) || !Lists.count(Key))
                continue;
            const double Beyond = Pass.at(Key) - Lists.at(Key);
            std::printf("  %-10s %6d orders: pass %10.1f us, lists %10.1f us, beyond %9.1f us = %.4f us per order\n",
                        Name, Size, Pass.at(Key), Lists.at(Key), Beyond, Beyond / Size);
        }
    }
    Machines.clear();
    return 0;
}
