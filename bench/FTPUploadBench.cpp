// A 100 MB upload to a local pyftpdlib through the upload worker, against the curl tool (curl -T) sending the
// same file to the same server. Prints both throughputs (medians) and their ratio.
#include "MedianReporter.h"
#include "transfer/FTPUploader.h"
#include "transfer/TestFTPServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// 100 MiB: main writes it as 100 blocks of 1 MiB, and the summary divides by 1024 * 1024 to get
// 100 MB.
constexpr qint64 FileSize = 100LL * 1024 * 1024;
// The upload source, set in main before the benchmarks run; both sides send this same file.
QString LocalFile;
// The test server's port, known only after it has started.
quint16 Port = 0;

void Worker(benchmark::State& State)
{
    TFTPUploadSettings Settings;
    Settings.Port = Port;
    Settings.Username = QLatin1String(TTestFTPServer::User);
    Settings.Password = QLatin1String(TTestFTPServer::Password);
    for (auto _ : State) {
        // A new uploader per upload, so each timed iteration includes its setup.
        TFTPUploader Uploader(Settings);
        // The page's progress callbacks, without a window to hop to.
        int64_t Pushes = 0;
        // Counting the callbacks keeps their cost in the measurement; DoNotOptimize below keeps
        // the counter alive.
        Uploader.OnCurrentFileProgress = [&Pushes](int64_t, int64_t) { ++Pushes; };
        Uploader.OnTotalFilesProgress = [&Pushes](int64_t, int64_t) { ++Pushes; };
        const TFTPUploadResult Result = Uploader.Run({LocalFile});
        // Exactly one sent file is expected for the one local file; anything else aborts the
        // repetition with the uploader's own failure text.
        if (Result.Failed() || Result.SentFiles.size() != 1) {
            State.SkipWithError(qPrintable(Result.FailureText));
            break;
        }
        benchmark::DoNotOptimize(Pushes);
    }
    // Lets the report show bytes per second: with one iteration per repetition, each run counts
    // 100 MiB.
    State.SetBytesProcessed(State.iterations() * FileSize);
}

void CurlTool(benchmark::State& State)
{
    // Both sides write upload.bin on the server, so each upload overwrites the previous one.
    const QString Url = QStringLiteral("ftp://%1:%2@127.0.0.1:%3/upload.bin")
                            .arg(QLatin1String(TTestFTPServer::User), QLatin1String(TTestFTPServer::Password))
                            .arg(Port);
    for (auto _ : State) {
        QProcess Curl;
        // -s hides the progress meter, -S still prints errors, -T uploads the local file to the
        // URL.
        Curl.start(QStringLiteral("curl"),
                   {QStringLiteral("-s"), QStringLiteral("-S"), QStringLiteral("-T"), LocalFile, Url});
        // Two minutes per upload; a timeout or a non-zero exit code skips the repetition.
        if (!Curl.waitForFinished(120000) || Curl.exitCode() != 0) {
            State.SkipWithError("curl -T failed");
            break;
        }
    }
    State.SetBytesProcessed(State.iterations() * FileSize);
}
} // namespace

// One upload per repetition, seven repetitions, timed in real time, since curl's work runs in
// another process whose CPU time the benchmark thread never sees.
BENCHMARK(Worker)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->UseRealTime()
    ->ReportAggregatesOnly(true);
BENCHMARK(CurlTool)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->UseRealTime()
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    QCoreApplication App(argc, argv);
    QTemporaryDir Local, Remote;
    if (!Local.isValid() || !Remote.isValid())
        return 1;
    LocalFile = Local.filePath(QStringLiteral("upload.bin"));
    {
        QFile File(LocalFile);
        if (!File.open(QIODevice::WriteOnly))
            return 1;
        QByteArray Block(1024 * 1024, 0);
        // Varying bytes in each block rather than one repeated value.
        for (int I = 0; I < Block.size(); ++I)
            Block[I] = char(I * 7 + I / 256);
        for (qint64 Written = 0; Written < FileSize; Written += Block.size())
            File.write(Block);
    }
    TTestFTPServer Server;
    if (!Server.Start(Remote.path(), {})) {
        std::fprintf(stderr, "cannot start pyftpdlib (/usr/bin/python3 with python3-pyftpdlib)\n");
        return 1;
    }
    Port = Server.Port();

    // Interleaved, so load from other processes falls on both alike.
    std::vector<char*> Arguments(argv, argv + argc);
    std::string Interleave = "--benchmark_enable_random_interleaving=true";
    Arguments.insert(Arguments.begin() + 1, Interleave.data());
    int Count = int(Arguments.size());
    benchmark::Initialize(&Count, Arguments.data());
    TMedianReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();

    const auto Worker = Reporter.Medians.find("Worker");
    const auto Tool = Reporter.Medians.find("CurlTool");
    // Without both medians there is no ratio; exit code 1 marks the run as failed.
    if (Worker == Reporter.Medians.end() || Tool == Reporter.Medians.end() || Worker->second <= 0)
        return 1;
    // Medians are in milliseconds.
    const double Megabytes = double(FileSize) / (1024 * 1024);
    // E.g. a 500 ms median gives 100 / 0.5 = 200 MB/s.
    const double WorkerRate = Megabytes / (Worker->second / 1000), ToolRate = Megabytes / (Tool->second / 1000);
    std::printf("\n100 MB upload to a local pyftpdlib, median of 7:\n");
    std::printf("  upload worker  %8.1f MB/s\n", WorkerRate);
    std::printf("  curl -T        %8.1f MB/s\n", ToolRate);
    std::printf("  ratio %.2f (target >= 0.95)\n", WorkerRate / ToolRate);
    return 0;
}
