// Publishing to MQTT: what the polling tick pays with publishing off and on (in the same run), the cost of one
// snapshot hand-off, and 50 publishers (one connection each) against one local mosquitto.
#include "MedianReporter.h"
#include "api/APIMachineSample.h"

#include "publish/LocalBroker.h"
#include "publish/MachinePublishing.h"

#include "api/APITCPEngineClient.h"
#include "settings/SettingsManager.h"
#include "workorders/management/WorkOrderManager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

std::unique_ptr<TLocalBroker> Broker;
std::unique_ptr<TWorkOrderManager> Store;

// A store with 20 current orders, as on a busy machine.
void FillStore()
{
    Store = std::make_unique<TWorkOrderManager>();
    for (int i = 0; i < 20; ++i) {
        TWorkOrderData data;
        data.OrderCode = QStringLiteral("WO-%1").arg(i);
        data.OrderState = wost_Released;
        data.FileData[0].FileName = QStringLiteral("part%1.nc").arg(i);
        data.OrderNotes = QStringLiteral("deburr the outer edge");
        Store->AddWithWorkOrderData(data);
    }
}

TSettingsManager Settings(bool Enabled)
{
    TSettingsManager s;
    s.LoadDefaults();
    s.MQTT.Enabled = Enabled;
    s.MQTT.Port = Broker->Port();
    return s;
}

// The tick's publishing call; the machine is not connected, so no machine requests are part of it.
void Tick(benchmark::State& State, bool Enabled)
{
    TAPITCPEngineClient client;
    TAPIMachineSample sample(client);
    TMachinePublishing publishing(sample, *Store);
    const TSettingsManager settings = Settings(Enabled);
    publishing.Tick(settings, false);
    for (auto _ : State)
        publishing.Tick(settings, false);
}
void TickPublishingOff(benchmark::State& State)
{
    Tick(State, false);
}
void TickPublishingOn(benchmark::State& State)
{
    Tick(State, true);
}

// One snapshot of 20 orders copied out of the store and handed to a connected publisher: what a tick pays when
// its turn to take a snapshot comes (at most "rate" times a second).
void SnapshotHandOff(benchmark::State& State)
{
    TPublisherConfig config;
    config.Port = Broker->Port();
    TMQTTPublisher publisher(config);
    TAPICNCInfo cnc;
    cnc.HasData = true;
    TAPIAxesInfo axes;
    axes.HasData = true;
    TAPIWorkInfo work;
    work.HasData = true;
    int64_t now = 0;
    for (auto _ : State)
        publisher.Submit(TMachinePublishing::MakeSnapshot(cnc, axes, work, *Store, true, ++now));
}

uint64_t ProcessCpuTicks(qint64 Pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(Pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = stat.readAll().split(' ');
    return fields.size() > 15 ? fields[13].toULongLong() + fields[14].toULongLong() : 0;
}

// 50 programs' worth of publishers, each with its state changing on every 10 ms tick at a rate of 50 a second.
void FiftyPublishers(benchmark::State& State)
{
    constexpr int Count = 50;
    for (auto _ : State) {
        TTestSubscriber watcher(Broker->Port(), "bench/#");
        watcher.WaitSubscribed();
        std::vector<std::unique_ptr<TMQTTPublisher>> publishers;
        for (int i = 0; i < Count; ++i) {
            TPublisherConfig config;
            config.Port = Broker->Port();
            config.TopicPrefix = QStringLiteral("bench/m%1/").arg(i);
            config.Rate = 50;
            publishers.push_back(std::make_unique<TMQTTPublisher>(config));
        }
        WaitUntil(
            [&] {
                for (const auto& p : publishers)
                    if (p->Status().State != pbst_Online)
                        return false;
                return true;
            },
            10000);
        watcher.Clear();
        const uint64_t cpuBefore = ProcessCpuTicks(Broker->ProcessId());
        QElapsedTimer clock;
        clock.start();
        TPublishSnapshot snapshot;
        snapshot.MachineConnected = snapshot.HasMachineData = true;
        while (clock.elapsed() < 3000) {
            snapshot.FeedTarget += 1;
            snapshot.TakenAtMs = QDateTime::currentMSecsSinceEpoch();
            for (auto& p : publishers)
                p->Submit(snapshot);
            QThread::msleep(10);
        }
        const double seconds = clock.elapsed() / 1000.0;
        const double cpu = double(ProcessCpuTicks(Broker->ProcessId()) - cpuBefore) / double(sysconf(_SC_CLK_TCK));
        const size_t delivered = watcher.Messages().size();
        State.counters["delivered_per_s"] = double(delivered) / seconds;
        State.counters["broker_cpu_percent"] = 100.0 * cpu / seconds;
        State.counters["publishers"] = Count;
    }
}

} // namespace

BENCHMARK(TickPublishingOff)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(TickPublishingOn)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(SnapshotHandOff)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(FiftyPublishers)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Broker = std::make_unique<TLocalBroker>();
    if (!Broker->Start()) {
        std::fprintf(stderr, "bench: mosquitto did not start\n");
        return 1;
    }
    FillStore();
    std::vector<char*> arguments(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    arguments.push_back(interleave.data());
    int count = int(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    TMedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double off = reporter.Medians["TickPublishingOff"];
    const double on = reporter.Medians["TickPublishingOn"];
    if (off > 0)
        std::printf("\npublishing call per tick: off %.1f ns, on %.1f ns (medians); a whole machine-page tick costs "
                    "the time printed by the machine page benchmark\n",
                    off, on);
    Store.reset();
    Broker.reset();
    return 0;
}
