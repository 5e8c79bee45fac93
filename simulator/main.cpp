/*
 * Runs the machine simulator on the main thread's event loop, configured from command-line
 * options. Every behaviour setting is pushed into a TMachineSimulator built with tmCallerThread,
 * after checking the values the simulator itself would clamp or ignore. Then the program folder
 * and state file are prepared, TLS is set and listening starts, before one status line is printed
 * and the event loop takes over. Bad option values end the process with code 2. Failing to write
 * sample programs, load the state file or listen ends it with code 1.
 */
#include "MachineSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

namespace {

// Reads Name as a non-negative int into Value. An empty value leaves Value untouched and succeeds,
// so options without a default keep the caller's initial 0. Input such as "-3", "abc" or a number
// too large for int prints an error and returns false.
bool ParseCount(const QCommandLineParser& Parser, const QString& Name, int& Value)
{
    // Options with a default value are not "set" but still carry it.
    if (Parser.value(Name).isEmpty())
        return true;
    bool Ok = false;
    Value = Parser.value(Name).toInt(&Ok);
    if (!Ok || Value < 0) {
        std::fprintf(stderr, "kelvane-machine: --%s needs a number of 0 or more\n", qPrintable(Name));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication App(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelvane-machine"));

    QCommandLineParser Parser;
    Parser.setApplicationDescription(QStringLiteral(
        "Machine simulator: answers the machine's JSON API (one request line, one reply line) on TCP or TLS 1.2."));
    Parser.addHelpOption();
    Parser.addOptions({
        {QStringLiteral("bind"), QStringLiteral("Address to listen on (default 127.0.0.1)."), QStringLiteral("address"),
         QStringLiteral("127.0.0.1")},
        {QStringLiteral("port"), QStringLiteral("TCP port to listen on; 0 picks a free one (default 8000)."),
         QStringLiteral("port"), QStringLiteral("8000")},
        {QStringLiteral("tls-cert"), QStringLiteral("PEM certificate: serve TLS 1.2 (needs --tls-key)."),
         QStringLiteral("file")},
        {QStringLiteral("tls-key"), QStringLiteral("PEM private key of --tls-cert."), QStringLiteral("file")},
        {QStringLiteral("api-version"), QStringLiteral("Version reported as api.server.version (default 1.5.1)."),
         QStringLiteral("version"), QStringLiteral("1.5.1")},
        {QStringLiteral("auto-run"), QStringLiteral("Run released work orders by itself: ready, active, each program "
                                                    "file until its pieces are made, completed, then archived.")},
        {QStringLiteral("speed"), QStringLiteral("Machine time runs this many times faster (default 1)."),
         QStringLiteral("factor"), QStringLiteral("1")},
        {QStringLiteral("piece-time"), QStringLiteral("Machine milliseconds for one program run (default 4000)."),
         QStringLiteral("ms"), QStringLiteral("4000")},
        {QStringLiteral("archive-pause"),
         QStringLiteral("Machine milliseconds a completed order waits before it is archived (default 10000)."),
         QStringLiteral("ms"), QStringLiteral("10000")},
        {QStringLiteral("files"),
         QStringLiteral("Folder of program files served by work.order.file.list (default: a folder of sample "
                        "programs in the temporary folder)."),
         QStringLiteral("dir")},
        {QStringLiteral("state"), QStringLiteral("JSON file that keeps the work orders between runs."),
         QStringLiteral("file")},
        {QStringLiteral("simulator-mode"), QStringLiteral("Report the SIMULATOR controller state instead of IDLE.")},
        {QStringLiteral("alarm-every"),
         QStringLiteral("Raise an alarm every N machine minutes; it clears by itself after a tenth of that "
                        "(at least 5 s)."),
         QStringLiteral("minutes")},
        {QStringLiteral("reply-delay"), QStringLiteral("Fault: delay every reply by this many milliseconds."),
         QStringLiteral("ms")},
        {QStringLiteral("garbage"), QStringLiteral("Fault: answer every request with a line that is not JSON.")},
        {QStringLiteral("long-reply"), QStringLiteral("Fault: answer every request with a line of N+1 bytes."),
         QStringLiteral("N")},
        {QStringLiteral("close-on-request"), QStringLiteral("Fault: drop the connection at the first request.")},
        {QStringLiteral("close-mid-reply"),
         QStringLiteral("Fault: send half of the first reply, then drop the connection.")},
        {QStringLiteral("crlf"), QStringLiteral("End replies with CR LF instead of LF.")},
        {QStringLiteral("verbose"), QStringLiteral("Log connections, requests and replies to stderr.")},
    });
    // process itself prints help or the error for an unknown option, and exits there.
    Parser.process(App);

    // The server lives on this thread and is served by App.exec below, so none of the calls here
    // wait on another thread.
    TMachineSimulator Simulator(TMachineSimulator::tmCallerThread);
    QString Error;
    Simulator.SetAPIVersion(Parser.value(QStringLiteral("api-version")));
    Simulator.SetAutoRun(Parser.isSet(QStringLiteral("auto-run")));
    Simulator.SetVerbose(Parser.isSet(QStringLiteral("verbose")));
    Simulator.SetGarbageReplies(Parser.isSet(QStringLiteral("garbage")));
    Simulator.SetCRLFLineEnds(Parser.isSet(QStringLiteral("crlf")));
    // When both close options are given, mid-reply wins because it is set last.
    if (Parser.isSet(QStringLiteral("close-on-request")))
        Simulator.SetCloseOnNextRequest(TMachineSimulator::clm_BeforeReply);
    if (Parser.isSet(QStringLiteral("close-mid-reply")))
        Simulator.SetCloseOnNextRequest(TMachineSimulator::clm_MidReply);
    int Delay = 0, LongReply = 0, Port = 0;
    // The checks run left to right and stop at the first failure, so only that option's error is
    // printed. A port above 65535 passes ParseCount and is turned away here, so --port 70000 ends
    // with code 2.
    if (!ParseCount(Parser, QStringLiteral("reply-delay"), Delay) ||
        !ParseCount(Parser, QStringLiteral("long-reply"), LongReply) ||
        !ParseCount(Parser, QStringLiteral("port"), Port) || Port > 65535)
        return 2;
    Simulator.SetReplyDelayMs(Delay);
    int PieceTime = 0, ArchivePause = 0;
    // A value of 0 is accepted here; SetPieceTimeMs then raises a piece time of 0 to 1 ms.
    if (!ParseCount(Parser, QStringLiteral("piece-time"), PieceTime) ||
        !ParseCount(Parser, QStringLiteral("archive-pause"), ArchivePause))
        return 2;
    Simulator.SetPieceTimeMs(PieceTime);
    Simulator.SetArchivePauseMs(ArchivePause);
    bool SpeedOk = false;
    // Speed is checked here because SetSpeed would silently turn 0 or a negative factor into 1.
    // For example, "2.5" passes, while "0" or "fast" ends with code 2.
    const double Speed = Parser.value(QStringLiteral("speed")).toDouble(&SpeedOk);
    if (!SpeedOk || Speed <= 0) {
        std::fprintf(stderr, "kelvane-machine: --speed needs a number above 0\n");
        return 2;
    }
    Simulator.SetSpeed(Speed);
    Simulator.SetSimulatorMode(Parser.isSet(QStringLiteral("simulator-mode")));
    // Only when the option is given; otherwise the period keeps its default of 0, meaning never.
    // Minutes become machine milliseconds: 0.5 gives 30000 and 2 gives 120000.
    if (Parser.isSet(QStringLiteral("alarm-every"))) {
        bool AlarmOk = false;
        const double AlarmMinutes = Parser.value(QStringLiteral("alarm-every")).toDouble(&AlarmOk);
        if (!AlarmOk || AlarmMinutes <= 0) {
            std::fprintf(stderr, "kelvane-machine: --alarm-every needs a number of minutes above 0\n");
            return 2;
        }
        Simulator.SetAlarmEveryMs(static_cast<int64_t>(AlarmMinutes * 60000.0));
    }
    QString Files = Parser.value(QStringLiteral("files"));
    // Without --files, a fixed folder under the temporary folder is filled with the sample
    // programs. A folder given with --files must already exist and is not created.
    if (Files.isEmpty()) {
        Files = QDir::temp().filePath(QStringLiteral("kelvane-machine-files"));
        if (!TMachineSimulator::WriteSamplePrograms(Files)) {
            std::fprintf(stderr, "kelvane-machine: cannot write sample programs to %s\n", qPrintable(Files));
            return 1;
        }
    } else if (!QDir(Files).exists()) {
        std::fprintf(stderr, "kelvane-machine: --files: no folder %s\n", qPrintable(Files));
        return 2;
    }
    Simulator.SetFilesFolder(Files);
    Simulator.SetLongReplyBytes(LongReply);

    // The state file is set before listening, so the stored state is in place before any client
    // connects.
    if (Parser.isSet(QStringLiteral("state")) &&
        !Simulator.SetStateFile(Parser.value(QStringLiteral("state")), &Error)) {
        std::fprintf(stderr, "kelvane-machine: %s\n", qPrintable(Error));
        return 1;
    }

    const QString Certificate = Parser.value(QStringLiteral("tls-cert"));
    const QString Key = Parser.value(QStringLiteral("tls-key"));
    // Giving exactly one of the two is an error. If both are empty, they are still passed on
    // below, and the status line then reports plain TCP.
    if (Certificate.isEmpty() != Key.isEmpty()) {
        std::fprintf(stderr, "kelvane-machine: --tls-cert and --tls-key go together\n");
        return 2;
    }
    if (!Simulator.SetTLSFiles(Certificate, Key, &Error)) {
        std::fprintf(stderr, "kelvane-machine: %s\n", qPrintable(Error));
        return 2;
    }
    // QHostAddress takes only a literal IPv4 or IPv6 address. A host name such as localhost gives
    // a null address and code 2.
    const QHostAddress Address(Parser.value(QStringLiteral("bind")));
    if (Address.isNull()) {
        std::fprintf(stderr, "kelvane-machine: --bind needs an IP address\n");
        return 2;
    }
    // With --port 0 the system picks the port, which is why the status line reports ServerPort
    // rather than Port.
    if (!Simulator.Listen(Address, quint16(Port), &Error)) {
        std::fprintf(stderr, "kelvane-machine: cannot listen on %s:%d: %s\n", qPrintable(Address.toString()), Port,
                     qPrintable(Error));
        return 1;
    }
    std::printf("kelvane-machine: listening on %s:%u (%s), API version %s, programs in %s%s\n",
                qPrintable(Address.toString()), unsigned(Simulator.ServerPort()),
                Certificate.isEmpty() ? "plain TCP" : "TLS 1.2", qPrintable(Simulator.APIVersion()), qPrintable(Files),
                Simulator.AutoRun() ? ", auto-run" : "");
    // stdout is buffered when it goes to a pipe or file, and App.exec does not return until the
    // process quits, so without this flush a script waiting for the line would not see it.
    std::fflush(stdout);
    return App.exec();
}
