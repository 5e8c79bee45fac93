#include "MachineSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

namespace {

bool ParseCount(const QCommandLineParser& Parser, const QString& Name, int& Value)
{
    if (!Parser.isSet(Name))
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
        {QStringLiteral("auto-run"), QStringLiteral("Run released work orders by itself.")},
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
    Parser.process(App);

    TMachineSimulator Simulator(TMachineSimulator::tmCallerThread);
    Simulator.SetAPIVersion(Parser.value(QStringLiteral("api-version")));
    Simulator.SetAutoRun(Parser.isSet(QStringLiteral("auto-run")));
    Simulator.SetVerbose(Parser.isSet(QStringLiteral("verbose")));
    Simulator.SetGarbageReplies(Parser.isSet(QStringLiteral("garbage")));
    Simulator.SetCRLFLineEnds(Parser.isSet(QStringLiteral("crlf")));
    if (Parser.isSet(QStringLiteral("close-on-request")))
        Simulator.SetCloseOnNextRequest(TMachineSimulator::clm_BeforeReply);
    if (Parser.isSet(QStringLiteral("close-mid-reply")))
        Simulator.SetCloseOnNextRequest(TMachineSimulator::clm_MidReply);
    int Delay = 0, LongReply = 0, Port = 0;
    if (!ParseCount(Parser, QStringLiteral("reply-delay"), Delay) ||
        !ParseCount(Parser, QStringLiteral("long-reply"), LongReply) ||
        !ParseCount(Parser, QStringLiteral("port"), Port) || Port > 65535)
        return 2;
    Simulator.SetReplyDelayMs(Delay);
    Simulator.SetLongReplyBytes(LongReply);

    const QString Certificate = Parser.value(QStringLiteral("tls-cert"));
    const QString Key = Parser.value(QStringLiteral("tls-key"));
    QString Error;
    if (Certificate.isEmpty() != Key.isEmpty()) {
        std::fprintf(stderr, "kelvane-machine: --tls-cert and --tls-key go together\n");
        return 2;
    }
    if (!Simulator.SetTLSFiles(Certificate, Key, &Error)) {
        std::fprintf(stderr, "kelvane-machine: %s\n", qPrintable(Error));
        return 2;
    }
    const QHostAddress Address(Parser.value(QStringLiteral("bind")));
    if (Address.isNull()) {
        std::fprintf(stderr, "kelvane-machine: --bind needs an IP address\n");
        return 2;
    }
    if (!Simulator.Listen(Address, quint16(Port), &Error)) {
        std::fprintf(stderr, "kelvane-machine: cannot listen on %s:%d: %s\n", qPrintable(Address.toString()), Port,
                     qPrintable(Error));
        return 1;
    }
    std::printf("kelvane-machine: listening on %s:%u (%s), API version %s\n", qPrintable(Address.toString()),
                unsigned(Simulator.ServerPort()), Certificate.isEmpty() ? "plain TCP" : "TLS 1.2",
                qPrintable(Simulator.APIVersion()));
    std::fflush(stdout);
    return App.exec();
}
