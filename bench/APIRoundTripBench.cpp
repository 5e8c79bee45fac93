// One system.info exchange through TAPITCPEngineClient next to a bare blocking POSIX socket sending the same
// line to the same simulator; prints both medians and their ratio.
#include "MachineSimulator.h"
#include "api/APIClientTestAccess.h"
#include "api/APITCPEngineClient.h"

#include "MedianReporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Set once in main before any benchmark runs; every benchmark reads the simulator's port through
// it.
TMachineSimulator* Simulator = nullptr;
// The same request text serves all three benchmarks; the bare socket sends it with "\r\n"
// appended.
const QString Request = QStringLiteral(R"({"get":"system.info"})");

// Returns whether the client came up; on failure it has already marked the benchmark as skipped,
// so callers only need to return.
bool Connect(TAPITCPEngineClient& Client, benchmark::State& State)
{
    Client.SetPort(Simulator->ServerPort());
    // Five seconds per request: a stalled simulator fails the run instead of hanging it.
    Client.SetRequestTimeout(5000);
    Client.SetActive(true);
    if (!Client.Active())
        State.SkipWithError("cannot connect");
    return Client.Active();
}

// The whole client path: request, reply and the reading of the reply into a TAPISystemInfo record.
void ClientGetSystemInfo(benchmark::State& State)
{
    TAPITCPEngineClient Client;
    if (!Connect(Client, State))
        return;
    for (auto _ : State) {
        const TAPISystemInfo Info = Client.GetSystemInfo();
        if (!Info.HasData) {
            State.SkipWithError("no system info");
            return;
        }
        benchmark::DoNotOptimize(Info);
    }
}

// Only the text exchange, through the test access hook, with no record built from the reply; the
// gap to ClientGetSystemInfo is the cost of reading the reply.
void ClientSendRequest(benchmark::State& State)
{
    TAPITCPEngineClient Client;
    if (!Connect(Client, State))
        return;
    for (auto _ : State) {
        const QString Reply = TAPITCPEngineClientTestAccess::SendRequest(Client, Request);
        if (Reply.isEmpty()) {
            State.SkipWithError("no reply");
            return;
        }
        benchmark::DoNotOptimize(Reply);
    }
}

void BareSocket(benchmark::State& State)
{
    const int Socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_port = htons(Simulator->ServerPort());
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Nagle's algorithm off, so the short request line goes out at once instead of waiting to be
    // coalesced with later data.
    const int One = 1;
    ::setsockopt(Socket, IPPROTO_TCP, TCP_NODELAY, &One, sizeof One);
    if (::connect(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0) {
        State.SkipWithError("cannot connect");
        ::close(Socket);
        return;
    }
    // Built once outside the loop so no string work is timed.
    const std::string Line = Request.toStdString() + "\r\n";
    std::string Reply;
    char Buffer[4096];
    for (auto _ : State) {
        ::send(Socket, Line.data(), Line.size(), 0);
        Reply.clear();
        // A reply may arrive in several chunks; reading stops at the first chunk holding a
        // newline, which is taken as the end of the reply.
        for (;;) {
            const ssize_t Got = ::recv(Socket, Buffer, sizeof Buffer, 0);
            // Zero means the peer closed and negative a socket error; either ends the benchmark.
            if (Got <= 0) {
                State.SkipWithError("connection lost");
                ::close(Socket);
                return;
            }
            Reply.append(Buffer, size_t(Got));
            if (std::memchr(Buffer, '\n', size_t(Got)))
                break;
        }
        benchmark::DoNotOptimize(Reply);
    }
    ::close(Socket);
}

} // namespace

// Fifteen repetitions with aggregates only, so the reporter receives the median rows it records.
BENCHMARK(ClientGetSystemInfo)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(ClientSendRequest)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BareSocket)->Unit(benchmark::kMicrosecond)->Repetitions(15)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    QCoreApplication App(argc, argv);
    TMachineSimulator Machine;
    if (!Machine.Listen()) {
        std::fprintf(stderr, "cannot start the simulator\n");
        return 1;
    }
    Simulator = &Machine;

    // Interleave the repetitions so load from other processes falls on all three alike.
    std::vector<char*> Arguments(argv, argv + argc);
    std::string Interleave = "--benchmark_enable_random_interleaving=true";
    // Inserted after argv[0] so the program name stays first; the vector holds a pointer into
    // Interleave, which must live until Initialize has parsed it.
    Arguments.insert(Arguments.begin() + 1, Interleave.data());
    int Count = int(Arguments.size());
    benchmark::Initialize(&Count, Arguments.data());
    TMedianReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();

    const auto Bare = Reporter.Medians.find("BareSocket");
    // No baseline median (filtered out or failed) leaves nothing to compare, so no summary is
    // printed.
    if (Bare == Reporter.Medians.end() || Bare->second <= 0)
        return 0;
    std::printf("\nsystem.info round trip, median per request:\n");
    std::printf("  bare POSIX socket             %9.2f us\n", Bare->second);
    // Each ratio is to the bare socket: e.g. 65 us against 50 us prints 1.30x, right at the
    // target.
    for (const char* Name : {"ClientSendRequest", "ClientGetSystemInfo"}) {
        const auto It = Reporter.Medians.find(Name);
        if (It != Reporter.Medians.end())
            std::printf("  %-29s %9.2f us  ratio %.2fx (target <= 1.30x)\n", Name, It->second,
                        It->second / Bare->second);
    }
    return 0;
}
