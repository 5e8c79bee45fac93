// One polling tick of the main window on the machine page, connected to the simulator with an order running,
// next to a bare blocking socket sending exactly the same request lines to the same simulator.
// Prints both medians and the median of the per-tick ratios. Usage: kelvane_bench_machine_page [ticks]
#include "api/APITCPEngineClient.h"
#include "controls/AggButtons.h"
#include "controls/DialogUtils.h"
#include "controls/SVGImagesRepository.h"
#include "controls/SVGWorkOrderImagesRepository.h"
#include "settings/SettingsManager.h"
#include "shell/DesktopView.h"
#include "support/TestUtils.h"
#include "views/MachineInfoFrame.h"
#include "views/WorkOrderActiveFrame.h"

#include "MachineSimulator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {
// The plainest possible client: write a line, read up to the line end, nothing else.
class TBareClient
{
public:
    // Connects to the loopback address at once; Connected reports the outcome, and Exchange is
    // only meaningful when it is true.
    explicit TBareClient(quint16 Port)
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(Port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Nagle off, so each short request line is sent immediately.
        const int one = 1;
        ::setsockopt(FSocket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        FConnected = ::connect(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    // Closes the socket whether or not the connection succeeded.
    ~TBareClient() { ::close(FSocket); }
    bool Connected() const { return FConnected; }

    // True once a reply has arrived, whose text is thrown away; false when the send is short or
    // the peer closes or fails.
    bool Exchange(const QByteArray& Request)
    {
        const std::string line = Request.toStdString() + "\r\n";
        if (::send(FSocket, line.data(), line.size(), 0) != ssize_t(line.size()))
            return false;
        // 64 KiB per read; a longer reply simply takes several reads.
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::recv(FSocket, buffer, sizeof buffer, 0);
            if (n <= 0)
                return false;
            // A reply is taken as complete when a read ends on a newline.
            if (buffer[n - 1] == '\n')
                return true;
        }
    }

private:
    int FSocket = -1;
    bool FConnected = false;
};

// Sorts a copy. For an even count it returns the upper of the two middle values: with 4 values,
// index 2. Empty input gives 0.
double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    return Values.empty() ? 0 : Values[Values.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is built, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // At least 10 ticks when a count is given ("5" runs 10); 300 otherwise.
    const int ticks = argc > 1 ? std::max(10, atoi(argv[1])) : 300;

    // Every message is answered with 100 at once, so no dialog can block the run.
    SetMessagePresenter([](const TMessageRequest&) { return 100; });
    // Created before the view and destroyed only after the view's scope has closed.
    CreateSVGImagesRepository();
    CreateSVGWorkOrderImagesRepository();
    TMachineSimulator machine;
    machine.SetAutoRun(true);
    // Long pieces: the order stays running and its revision steady for the whole measurement.
    machine.SetPieceTimeMs(3600000);
    if (!machine.Listen()) {
        std::fprintf(stderr, "cannot start the simulator\n");
        return 1;
    }
    QTemporaryDir folder;
    int result = 0;
    {
        TDesktopView view(folder.path());
        // Stopped so ticks happen only when the loop calls UpdateTimerTimer, one at a time and
        // timed.
        view.UpdateTimer->stop();
        // The view must point at the simulator before its connection is triggered.
        SettingsManager->APIServerListenPort = machine.ServerPort();
        view.ConnectionAction->trigger();
        // A second client adds and releases the order, so the view learns of it only through its
        // own polling.
        TAPITCPEngineClient other;
        other.SetPort(machine.ServerPort());
        other.SetActive(true);
        TWorkOrderFileDataArray files;
        files[0].FileName = QStringLiteral("bracket.nc");
        other.CmdWorkOrderAdd(QStringLiteral("WO-BENCH"), {}, {}, {}, {}, {}, {}, QStringLiteral("Bench"), {}, {},
                              &files);
        // Released; with auto run on, the simulator starts it.
        other.SetWorkOrderState(QStringLiteral("WO-BENCH"), wost_Released);
        view.ViewMachineAction->trigger();
        auto* page = static_cast<TWorkOrderActiveFrame*>(view.PageFrame(acpg_Machine));
        // Drives ticks by hand for up to 10 s until the page shows the machine running WO-BENCH.
        const bool running = WaitFor(
            [&] {
                view.UpdateTimerTimer();
                return page->MachineInfoFrame()->MachineStateValue->text() == QStringLiteral("RUN") &&
                       page->ActiveOrderCode() == QStringLiteral("WO-BENCH");
            },
            10000);
        TBareClient bare(machine.ServerPort());
        // All three must hold, otherwise the loop below would time something other than a running
        // machine page.
        if (!running || view.ConnectionState() != apcs_Connected || !bare.Connected()) {
            std::fprintf(stderr, "the machine page is not running against the simulator\n");
            return 1;
        }

        std::vector<double> tickTimes, bareTimes, ratios;
        int requestsPerTick = 0;
        QElapsedTimer clock;
        for (int i = 0; i < ticks; ++i) {
            // Cleared before each tick, so ReceivedRequests holds only this tick's requests.
            machine.ClearReceivedRequests();
            clock.start();
            view.UpdateTimerTimer();
            // Nanoseconds to microseconds.
            const double tick = double(clock.nsecsElapsed()) / 1000.0;
            const QList<QByteArray> requests = machine.ReceivedRequests();
            // Only the last tick's count survives the loop and is printed.
            requestsPerTick = int(requests.size());

            clock.start();
            // Replays the same lines on the bare socket, trimmed because Exchange adds its own
            // "\r\n"; a failed exchange sets the exit code but the loop goes on.
            for (const QByteArray& request : requests)
                if (!bare.Exchange(request.trimmed()))
                    result = 1;
            const double plain = double(clock.nsecsElapsed()) / 1000.0;
            tickTimes.push_back(tick);
            bareTimes.push_back(plain);
            // A ratio per tick, so both sides of each ratio met the same moment's load; e.g. 1,300
            // us against 1,000 us gives 1.30.
            ratios.push_back(tick / plain);
        }
        std::printf("machine page tick: %d requests per tick, %d ticks\n", requestsPerTick, ticks);
        std::printf("  tick through the program   median %9.1f us\n", Median(tickTimes));
        std::printf("  same requests, bare socket median %9.1f us\n", Median(bareTimes));
        std::printf("  ratio (median of per-tick ratios) %.2fx (target <= 1.30x)\n", Median(ratios));
    }
    // Reached after the view's scope has ended, so the view is gone before the repositories are.
    DestroySVGWorkOrderImagesRepository();
    DestroySVGImagesRepository();
    return result;
}
