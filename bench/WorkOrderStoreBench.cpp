// Loading the archive and looking orders up, beside bare pugixml parsing of the same files.
#include "workorders/management/WorkOrderManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fstream>
#include <pugixml.hpp>

namespace {

constexpr int OrderCount = 10000;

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
    static TArchive* Instance = [] {
        auto* A = new TArchive;
        A->Path = A->Root.filePath(QStringLiteral("work-orders"));
        TWorkOrder Order;
        for (int I = 0; I < OrderCount; ++I) {
            TWorkOrderData& D = Order.Data;
            D.Init();
            D.OrderCode = QStringLiteral("WO-%1").arg(I, 6, 10, QLatin1Char('0'));
            D.OrderState = wost_Archived;
            D.RevisionNumber = uint32_t(I);
            D.JobOrderCode = QStringLiteral("JOB-%1").arg(I % 97);
            D.CustomerCode = QStringLiteral("CUSTOMER-%1").arg(I % 31);
            D.ItemCode = QStringLiteral("ITEM-%1").arg(I % 53);
            D.MaterialCode = QStringLiteral("AL6061");
            D.OrderNotes = QStringLiteral("Deburr all edges.\r\nPack in boxes of 20.");
            for (int F = 0; F < 3; ++F) {
                D.FileData[F].FileName = QStringLiteral("PART%1_OP%2.nc").arg(I).arg(F);
                D.FileData[F].RequestedPieces = 100;
                D.FileData[F].ProducedPieces = 37;
            }
            for (TWorkOrderLogID ID : {woli_Activated, woli_FileOpened, woli_FileStarted, woli_FileFinished,
                                       woli_FileClosed, woli_Deactivated, woli_Archived})
                D.LogAdd(ID, D.FileData[0].FileName, QString());
            const QString Folder = A->Path + u'/' + D.OrderCode;
            QDir().mkpath(Folder);
            const QString FileName = Folder + u'/' + D.OrderCode + QStringLiteral(".xml");
            if (!Order.SaveToFile(FileName))
                qFatal("cannot write %s", qPrintable(FileName));
            A->Codes.append(D.OrderCode);
            A->Files.append(FileName);
        }
        return A;
    }();
    return *Instance;
}

void PerOrder(benchmark::State& State, int64_t Orders)
{
    State.SetItemsProcessed(State.iterations() * Orders);
    State.counters["time_per_order"] = benchmark::Counter(double(State.iterations() * Orders),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_LoadWorkOrders(benchmark::State& State)
{
    TArchive& A = Archive();
    TWorkOrderManager Store;
    Store.SetWorkOrdersPath(A.Path);
    Store.SetPersistentMode(wopm_Archive);
    for (auto _ : State) {
        Store.LoadWorkOrders();
        if (Store.GetCountArchived() != OrderCount)
            State.SkipWithError("not every order loaded");
    }
    PerOrder(State, OrderCount);
}

void BM_BarePugixmlParse(benchmark::State& State)
{
    TArchive& A = Archive();
    std::vector<std::string> Files;
    for (const QString& F : A.Files)
        Files.push_back(QFile::encodeName(F).toStdString());
    for (auto _ : State) {
        for (const std::string& F : Files) {
            pugi::xml_document Doc;
            benchmark::DoNotOptimize(Doc.load_file(F.c_str()));
        }
    }
    PerOrder(State, OrderCount);
}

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
        benchmark::DoNotOptimize(Store.GetValueOrderState(QStringLiteral("missing")));
    }
    PerOrder(State, OrderCount);
}

BENCHMARK(BM_BarePugixmlParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWorkOrders)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupEveryCode)->Unit(benchmark::kMillisecond);

long PeakResidentKiB()
{
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line))
        if (Line.rfind("VmHWM:", 0) == 0)
            return std::stol(Line.substr(6));
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication App(argc, argv);
    benchmark::Initialize(&argc, argv);
    Archive();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("peak resident memory: %ld KiB\n", PeakResidentKiB());
    return 0;
}
