// Reading a work order file list and a work order code list of 1,000 to 8,000 entries whose names and codes are
// numbers (read as text, as written), through TAPITCPEngineClient against the simulator. The reading time per
// entry must stay flat: a reply is parsed once, whatever the number of values read from it.
#include "MachineSimulator.h"
#include "api/APITCPEngineClient.h"

#include "MedianReporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

TMachineSimulator* Simulator = nullptr;
const int Sizes[] = {1000, 2000, 4000, 8000};

// The name of entry I, a JSON number with a fraction: its text is what a string read must return.
QByteArray NumericName(int I)
{
    return QByteArray::number(100000 + I) + ".5";
}

QByteArray FileListReply(int Count)
{
    QByteArray Reply = R"({"res":[)";
    for (int I = 0; I < Count; ++I) {
        if (I > 0)
            Reply += ',';
        Reply += R"({"type":1,"name":)" + NumericName(I) +
                 R"(,"size":2048,"creation.datetime":"133500000000000000",)"
                 R"("last.access.datetime":"133500000000000000","last.write.datetime":"133500000000000000"})";
    }
    return Reply + "]}";
}

QByteArray CodeListReply(int Count)
{
    QByteArray Reply = R"({"res":[)";
    for (int I = 0; I < Count; ++I) {
        if (I > 0)
            Reply += ',';
        Reply += '[' + NumericName(I) + R"(,"3",)" + QByteArray::number(I + 1) + ']';
    }
    return Reply + "]}";
}

bool Connect(TAPITCPEngineClient& Client, benchmark::State& State)
{
    Client.SetPort(Simulator->ServerPort());
    // Generous: a quadratic reader must be measured, not cut off.
    Client.SetRequestTimeout(600000);
    Client.SetActive(true);
    if (!Client.Active())
        State.SkipWithError("cannot connect");
    return Client.Active();
}

void FileList(benchmark::State& State)
{
    const int Count = int(State.range(0));
    const QByteArray Reply = FileListReply(Count);
    Simulator->SetReplyFilter([Reply](const QByteArray&, const QByteArray&) { return Reply; });
    TAPITCPEngineClient Client;
    if (!Connect(Client, State))
        return;
    for (auto _ : State) {
        const TAPIWorkOrderFileInfoArray List = Client.GetWorkOrderFileList(QString(), QStringLiteral("*"));
        if (List.size() != Count || List.back().FileName != QString::fromLatin1(NumericName(Count - 1))) {
            State.SkipWithError("the file list did not read");
            return;
        }
        benchmark::DoNotOptimize(List);
    }
}

void CodeList(benchmark::State& State)
{
    const int Count = int(State.range(0));
    const QByteArray Reply = CodeListReply(Count);
    Simulator->SetReplyFilter([Reply](const QByteArray&, const QByteArray&) { return Reply; });
    TAPITCPEngineClient Client;
    if (!Connect(Client, State))
        return;
    for (auto _ : State) {
        const TWorkOrderCodeBaseInfoArray List = Client.GetWorkOrderCodeList(1);
        if (List.size() != Count || List.back().OrderCode != QString::fromLatin1(NumericName(Count - 1))) {
            State.SkipWithError("the code list did not read");
            return;
        }
        benchmark::DoNotOptimize(List);
    }
}

// Also the median CPU time of the reading thread: on a loaded machine it follows the work, not the waiting.
class TListReporter : public TMedianReporter
{
public:
    std::map<std::string, std::map<std::string, double>> CPUMediansByArgs;

    void ReportRuns(const std::vector<Run>& Runs) override
    {
        TMedianReporter::ReportRuns(Runs);
        for (const Run& R : Runs)
            if (R.run_type == Run::RT_Aggregate && R.aggregate_name == "median" && !R.error_occurred)
                CPUMediansByArgs[R.run_name.function_name][R.run_name.args] = R.GetAdjustedCPUTime();
    }
};

void PrintPerEntry(const char* Name, const char* Clock, const std::map<std::string, double>& ByArgs)
{
    double First = 0;
    std::printf("  %-9s %-5s", Name, Clock);
    for (const int Size : Sizes) {
        const auto It = ByArgs.find(std::to_string(Size));
        if (It == ByArgs.end())
            continue;
        const double PerEntry = It->second * 1000.0 / Size;
        if (First == 0)
            First = PerEntry;
        std::printf("  %5d: %7.2f us", Size, PerEntry);
    }
    const auto Last = ByArgs.find(std::to_string(Sizes[3]));
    if (First > 0 && Last != ByArgs.end())
        std::printf("   8,000 vs 1,000 per entry %.2fx (target <= 1.50x; quadratic would be 8x)",
                    Last->second * 1000.0 / Sizes[3] / First);
    std::printf("\n");
}

void Register(const char* Name, void (*Function)(benchmark::State&))
{
    auto* Bench = benchmark::RegisterBenchmark(Name, Function);
    for (const int Size : Sizes)
        Bench->Arg(Size);
    Bench->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication App(argc, argv);
    TMachineSimulator Machine;
    if (!Machine.Listen()) {
        std::fprintf(stderr, "cannot start the simulator\n");
        return 1;
    }
    Simulator = &Machine;
    Register("FileList", FileList);
    Register("CodeList", CodeList);
    benchmark::Initialize(&argc, argv);
    TListReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();

    std::printf("\nreading time per entry, median (linear growth keeps it flat):\n");
    for (const char* Name : {"FileList", "CodeList"}) {
        PrintPerEntry(Name, "real", Reporter.MediansByArgs[Name]);
        PrintPerEntry(Name, "cpu", Reporter.CPUMediansByArgs[Name]);
    }
    return 0;
}
