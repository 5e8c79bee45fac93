// Loading the archive and looking orders up, beside bare pugixml parsing of the same files; prints
// the medians and the ratios of loading to parsing.
#include "workorders/management/WorkOrderManager.h"

#include "MedianReporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace {

// Ten thousand orders: the size every per-order counter divides by, and the count that the load
// check and RunOnce compare against.
constexpr int OrderCount = 10000;

// The generated archive. Path is the folder the store loads from, and Codes and Files hold each
// order's code and XML path in the order they were written.
struct TArchive
{
    QTemporaryDir Root;
    QString Path;
    QStringList Codes;
    QStringList Files;
};

// Generated once for every benchmark of the run.
TArchive& Archive()
{
    // A static local set by an immediately invoked lambda, so the files are written on the first
    // call only and every later call returns the same instance; the instance is never deleted, so
    // its folder lasts the whole run.
    static TArchive* Instance = [] {
        auto* A = new TArchive;
        A->Path = A->Root.filePath(QStringLiteral("work-orders"));
        // One order object is reused for all 10,000 files; Init resets its data at the top of each
        // pass, so log entries and files do not carry over from the previous order.
        TWorkOrder Order;
        for (int I = 0; I < OrderCount; ++I) {
            TWorkOrderData& D = Order.Data;
            D.Init();
            // Zero-padded to six digits, so I = 42 gives "WO-000042" and codes sort in the same
            // order as their numbers.
            D.OrderCode = QStringLiteral("WO-%1").arg(I, 6, 10, QLatin1Char('0'));
            D.OrderState = wost_Archived;
            D.RevisionNumber = uint32_t(I);
            // The moduli make the codes repeat across orders: I = 100 gives JOB-3, CUSTOMER-7 and
            // ITEM-47.
            D.JobOrderCode = QStringLiteral("JOB-%1").arg(I % 97);
            D.CustomerCode = QStringLiteral("CUSTOMER-%1").arg(I % 31);
            D.ItemCode = QStringLiteral("ITEM-%1").arg(I % 53);
            D.MaterialCode = QStringLiteral("AL6061");
            // The notes carry a CR LF pair, so every file has a line break to store and read back.
            D.OrderNotes = QStringLiteral("Deburr all edges.\r\nPack in boxes of 20.");
            // Three file slots per order, named from the order and slot numbers: I = 5, F = 2
            // gives "PART5_OP2.nc".
            for (int F = 0; F < 3; ++F) {
                D.FileData[F].FileName = QStringLiteral("PART%1_OP%2.nc").arg(I).arg(F);
                D.FileData[F].RequestedPieces = 100;
                D.FileData[F].ProducedPieces = 37;
            }
            // Seven log entries per order, one for each listed event, all naming the first file.
            for (TWorkOrderLogID ID : {woli_Activated, woli_FileOpened, woli_FileStarted, woli_FileFinished,
                                       woli_FileClosed, woli_Deactivated, woli_Archived})
                D.LogAdd(ID, D.FileData[0].FileName, QString());
            // Each order gets a folder named by its code, holding a file named after the same code
            // with ".xml" added.
            const QString Folder = A->Path + u'/' + D.OrderCode;
            QDir().mkpath(Folder);
            const QString FileName = Folder + u'/' + D.OrderCode + QStringLiteral(".xml");
            // A failed write ends the whole run with qFatal, so no benchmark ever measures a
            // partial archive.
            if (!Order.SaveToFile(FileName))
                qFatal("cannot write %s", qPrintable(FileName));
            A->Codes.append(D.OrderCode);
            A->Files.append(FileName);
        }
        return A;
    }();
    return *Instance;
}

// Reports per-order cost: the rate counter is inverted, so it shows seconds per order. For
// example, 3 iterations of 10,000 orders in 1.5 s give 20,000 orders a second, which shows as 50
// us per order.
void PerOrder(benchmark::State& State, int64_t Orders)
{
    State.SetItemsProcessed(State.iterations() * Orders);
    State.counters["time_per_order"] = benchmark::Counter(double(State.iterations() * Orders),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One store is kept across iterations, so from the second iteration on each load also replaces the
// orders of the previous load, as a reload does.
void BM_LoadWorkOrders(benchmark::State& State)
{
    TArchive& A = Archive();
    TWorkOrderManager Store;
    Store.SetWorkOrdersPath(A.Path);
    Store.SetPersistentMode(wopm_Archive);
    for (auto _ : State) {
        Store.LoadWorkOrders();
        // A short count marks the run as failed, so a load that dropped orders cannot be reported
        // as a fast one.
        if (Store.GetCountArchived() != OrderCount)
            State.SkipWithError("not every order loaded");
    }
    PerOrder(State, OrderCount);
}

// The store's own work with files is reading them whole; the parse flags are pugixml's defaults, or
// the ones the memento uses (whitespace, comments and processing instructions kept).
template <unsigned int Flags> void BM_BarePugixmlParse(benchmark::State& State)
{
    TArchive& A = Archive();
    // Paths are encoded to the local file name encoding once, outside the timed loop, so the loop
    // times only parsing.
    std::vector<std::string> Files;
    for (const QString& F : A.Files)
        Files.push_back(QFile::encodeName(F).toStdString());
    for (auto _ : State) {
        for (const std::string& F : Files) {
            // A fresh document for each file, so every parse also pays for building and freeing
            // its tree.
            pugi::xml_document Doc;
            benchmark::DoNotOptimize(Doc.load_file(F.c_str(), Flags));
        }
    }
    PerOrder(State, OrderCount);
}

// These flags are shared by the "memento flags" benchmark and by CountedBareParseOnce, so the
// second ratio in main compares loading with parsing under the same flags.
constexpr unsigned int MementoFlags =
    pugi::parse_default | pugi::parse_comments | pugi::parse_pi | pugi::parse_fragment | pugi::parse_ws_pcdata;

// Times 10,000 lookups by code, plus one query for an absent code, on a store loaded once before
// the loop; one TWorkOrderData receives every result.
void BM_LookupEveryCode(benchmark::State& State)
{
    TArchive& A = Archive();
    TWorkOrderManager Store;
    Store.SetWorkOrdersPath(A.Path);
    Store.SetPersistentMode(wopm_Archive);
    Store.LoadWorkOrders();
    TWorkOrderData Data;
    for (auto _ : State) {
        for (const QString& Code : std::as_const(A.Codes))
            benchmark::DoNotOptimize(Store.GetWorkOrderDataByOrderCode(Code, Data));
        // "missing" is not among the generated codes, so this covers the not-found path once per
        // iteration.
        benchmark::DoNotOptimize(Store.GetValueOrderState(QStringLiteral("missing")));
    }
    PerOrder(State, OrderCount);
}

// Repeated and interleaved: load from other processes falls on all of them alike.
BENCHMARK(BM_BarePugixmlParse<pugi::parse_default>)
    ->Name("BM_BarePugixmlParse")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
// Name replaces the name built from the template argument, so main can find the median under a
// fixed key.
BENCHMARK(BM_BarePugixmlParse<MementoFlags>)
    ->Name("BM_BarePugixmlParseMementoFlags")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
// Nine repetitions with aggregates only; the median reaches main through TMedianReporter.
BENCHMARK(BM_LoadWorkOrders)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
// A single run without repetitions; main does not read its median.
BENCHMARK(BM_LookupEveryCode)->Unit(benchmark::kMillisecond);

// VmHWM is the process's peak resident size in kB. stol skips the spaces after the six-character
// prefix and stops at " kB". The function returns -1 when no such line is found.
long PeakResidentKiB()
{
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line))
        if (Line.rfind("VmHWM:", 0) == 0)
            return std::stol(Line.substr(6));
    return -1;
}

// One load and one bare parse of the archive, without the benchmark loop: for counting
// instructions under callgrind (--toggle-collect on these two), which a loaded machine cannot
// disturb the way it disturbs wall time.
[[gnu::noinline]] int CountedLoadOnce(TWorkOrderManager& Store)
{
    // Noinline keeps this a separate function, so callgrind can switch collection on and off by
    // its name.
    Store.LoadWorkOrders();
    return Store.GetCountArchived();
}

[[gnu::noinline]] int CountedBareParseOnce(const std::vector<std::string>& Files)
{
    // Counts the files that parsed, so RunOnce can check that none failed.
    int Parsed = 0;
    for (const std::string& F : Files) {
        pugi::xml_document Doc;
        Parsed += Doc.load_file(F.c_str(), MementoFlags) ? 1 : 0;
    }
    return Parsed;
}

// The untimed path behind "--once". It returns 0 only when both loads found all 10,000 orders and
// all 10,000 files parsed, for example 20,000 loaded and 10,000 parsed, so a script can detect a
// broken run from the exit status.
int RunOnce()
{
    TArchive& A = Archive();
    std::vector<std::string> Files;
    for (const QString& F : A.Files)
        Files.push_back(QFile::encodeName(F).toStdString());
    TWorkOrderManager Store;
    Store.SetWorkOrdersPath(A.Path);
    Store.SetPersistentMode(wopm_Archive);
    // Twice: the second load also frees the orders of the first, as a reload does.
    const int Loaded = CountedLoadOnce(Store) + CountedLoadOnce(Store);
    const int Parsed = CountedBareParseOnce(Files);
    std::printf("loaded %d (of 2 x %d), parsed %d\n", Loaded, OrderCount, Parsed);
    return Loaded == 2 * OrderCount && Parsed == OrderCount ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication App(argc, argv);
    // "--once" counts only as the sole argument; any other command line goes to Google Benchmark.
    if (argc == 2 && std::string(argv[1]) == "--once")
        return RunOnce();
    std::vector<char*> Arguments(argv, argv + argc);
    std::string Interleave = "--benchmark_enable_random_interleaving=true";
    // The interleaving flag goes right after the program name, ahead of the user's own flags.
    // Interleave must outlive Initialize, because Arguments holds a pointer into it.
    Arguments.insert(Arguments.begin() + 1, Interleave.data());
    int Count = int(Arguments.size());
    benchmark::Initialize(&Count, Arguments.data());
    // Generates the archive before any benchmark runs, so whichever benchmark the interleaving
    // runs first does not also write 10,000 files in its setup.
    Archive();
    TMedianReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();
    // VmHWM covers the whole process, so the peak includes generating the archive and every
    // benchmark's stores.
    std::printf("peak resident memory: %ld KiB\n", PeakResidentKiB());

    const double Bare = Reporter.Medians["BM_BarePugixmlParse"];
    const double SameFlags = Reporter.Medians["BM_BarePugixmlParseMementoFlags"];
    const double Load = Reporter.Medians["BM_LoadWorkOrders"];
    // The summary is printed only when all three medians are positive.
    if (Bare <= 0 || SameFlags <= 0 || Load <= 0)
        return 0;
    std::printf("\n%d archived orders, median wall time:\n", OrderCount);
    std::printf("  bare pugixml parse                %9.1f ms\n", Bare);
    std::printf("  bare pugixml parse, memento flags %9.1f ms\n", SameFlags);
    std::printf("  LoadWorkOrders                    %9.1f ms\n", Load);
    // Load over bare parse: a 900 ms load against a 450 ms parse prints 2.00x.
    std::printf("  ratio to bare parse               %9.2fx (target <= 2.00x, goal 1.50x)\n", Load / Bare);
    std::printf("  ratio to bare parse, same flags   %9.2fx\n", Load / SameFlags);
    return 0;
}
