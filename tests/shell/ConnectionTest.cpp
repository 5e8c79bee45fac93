/*
 * Drives the main window's connection button against an in-process machine simulator, over plain
 * TCP or TLS, and checks the status text, the button's text and colour, and the captured messages.
 * Building the window loads the settings file, so Open writes host, port and policy into the
 * shared SettingsManager only after the window exists. Port starts at ClosedPort(), so tests that
 * never start the simulator connect to a port with no listener. Tick calls the view's timer
 * handler directly; some tests instead wait for the real timer to fire.
 */
#include "DesktopFixture.h"
#include "api/APITCPEngineClient.h"
#include "controls/AggButtons.h"
#include "controls/DialogUtils.h"
#include "controls/SVGImagesRepository.h"
#include "controls/SVGWorkOrderImagesRepository.h"
#include "settings/SettingsManager.h"
#include "support/TestPeers.h"
#include "support/TestUtils.h"
#include "views/WorkOrderActiveFrame.h"
#include "workorders/management/WorkOrderManager.h"

#include "MachineSimulator.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {
class ConnectionTest : public TDesktopFixture
{
protected:
    // The simulator is closed before the base TearDown destroys the window.
    void TearDown() override
    {
        Machine.Close();
        TDesktopFixture::TearDown();
    }
    // Records in Policy the security the simulator listens with; Open later copies it into the
    // settings. TLS needs the shared test certificate and key to be available.
    void StartMachine(bool tls = false)
    {
        if (tls) {
            ASSERT_TRUE(TTestCertificate::Get().Ok());
            ASSERT_TRUE(
                Machine.SetTLSFiles(TTestCertificate::Get().CertificateFile(), TTestCertificate::Get().KeyFile()));
        }
        ASSERT_TRUE(Machine.Listen());
        Port = Machine.ServerPort();
        Policy = tls ? cnsp_sslvTLSv1_2 : cnsp_None;
    }
    // Start-up reads the settings file, so the connection settings are set once the window exists.
    TDesktopView& Open()
    {
        // The base Open builds a TDesktopView over the temporary program folder.
        TDesktopFixture::Open();
        SettingsManager->MachineControlHostIP = QStringLiteral("127.0.0.1");
        SettingsManager->APIServerListenPort = Port;
        SettingsManager->APIServerSecurityPolicy = Policy;
        View->show();
        return *View;
    }
    // Triggering the action connects or disconnects on the spot: tests read apcs_Connected right
    // after Press, without a tick. The status bar text changes only when the timer handler runs.
    void Press(TDesktopView& view) { view.ConnectionAction->trigger(); }
    void Tick(TDesktopView& view) { view.UpdateTimerTimer(); }

    TMachineSimulator Machine;
    quint16 Port = ClosedPort();
    TConnectionSecurityPolicy Policy = cnsp_None;
};

const QString Prefix = QStringLiteral("Connection with Machine Server : ");
} // namespace

TEST_F(ConnectionTest, StartsDisconnectedWithALightGreyConnectButton)
{
    auto& view = Open();
    EXPECT_EQ(view.StatusText(), Prefix + QStringLiteral("DISCONNECTED"));
    EXPECT_EQ(view.ConnectionAction->text(), QStringLiteral("Connect"));
    EXPECT_EQ(view.ConnectionButton->ImageEnabledColor(), QColor(0xF1, 0xF1, 0xF1));
    EXPECT_EQ(Machine.ClientCount(), 0);
}

// Each pass restarts the simulator and builds a fresh window; View.reset() at the end lets the
// next Open start clean. A TLS connection shows "CONNECTED over TLS".
TEST_F(ConnectionTest, ConnectsPlainAndOverTLS)
{
    for (bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "TLS" : "plain");
        Machine.Close();
        StartMachine(tls);
        auto& view = Open();
        Press(view);
        EXPECT_EQ(view.ConnectionState(), apcs_Connected);
        Tick(view);
        EXPECT_EQ(view.StatusText(),
                  Prefix + (tls ? QStringLiteral("CONNECTED over TLS") : QStringLiteral("CONNECTED")));
        EXPECT_TRUE(Messages.isEmpty());
        // Disconnect returns to the first state.
        Press(view);
        Tick(view);
        EXPECT_EQ(view.StatusText(), Prefix + QStringLiteral("DISCONNECTED"));
        EXPECT_FALSE(view.APIEngineClient()->Active());
        View.reset();
    }
}

// No simulator is started, so the connect goes to ClosedPort(). Exactly one error message appears,
// with no expanded text, and it is sized to its content.
TEST_F(ConnectionTest, NothingListeningShowsTheFailureMessage)
{
    auto& view = Open();
    Press(view);
    Tick(view);
    EXPECT_EQ(view.ConnectionState(), apcs_Disconnected);
    EXPECT_EQ(view.StatusText(), Prefix + QStringLiteral("DISCONNECTED"));
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_EQ(Messages[0].Title, QStringLiteral("Connection Error"));
    EXPECT_EQ(Messages[0].Instruction, QStringLiteral("Press OK button to Abort"));
    EXPECT_EQ(Messages[0].Content,
              QStringLiteral("The connection with the Machine could not be obtained for one of the following reasons:"
                             "\r\n\r\n"
                             " · The Machine's NC Control Software is not running.\r\n"
                             " · The Connection Settings do not match the Machine's Settings.\r\n"
                             " · The Machine is on a different Local Network.\r\n"
                             " · The Firewall of this PC or the Machine is blocking communications."));
    EXPECT_TRUE(Messages[0].ExpandedText.isEmpty());
    EXPECT_TRUE(Messages[0].SizeToContent);
}

// On a first connect, the machine's API version is checked against 1.5.1. "1.5.0" is just below it
// and an empty version also fails. The found version is inserted verbatim, so the empty case shows
// nothing after "Found version: ". Messages are cleared on each pass so the count is per pass.
TEST_F(ConnectionTest, OlderMachineIsRefusedNamingItsVersion)
{
    StartMachine();
    for (const QString& version : {QStringLiteral("1.5.0"), QString()}) {
        SCOPED_TRACE(version.toStdString());
        Messages.clear();
        Machine.SetAPIVersion(version);
        auto& view = Open();
        Press(view);
        EXPECT_EQ(view.ConnectionState(), apcs_Disconnected);
        EXPECT_FALSE(view.APIEngineClient()->Active());
        ASSERT_EQ(Messages.size(), 1);
        EXPECT_EQ(Messages[0].Title, QStringLiteral("Attempted connection with an incompatible Machine"));
        EXPECT_EQ(Messages[0].Content,
                  QStringLiteral("Attention: A discrepancy in the API protocol version between the Kelvane and the NC "
                                 "Control Software has been detected.\r\n\r\n · Required version: ≥ 1.5.1\r\n"
                                 " · Found version: ") +
                      version +
                      QStringLiteral("\r\n\r\nTo resolve this issue, please install a version of Kelvane that is "
                                     "compatible with the version of the NC Control Software in use on the Machine."));
        View.reset();
    }
}

// Once a connection has been lost, pressing the button reconnects without the version check. The
// simulator comes back on the same port with version "1.0.0", which a first connect would refuse,
// and no system.info request reaches it.
TEST_F(ConnectionTest, LostMachineShowsErrorAndReconnectsWithoutVersionCheck)
{
    StartMachine();
    const quint16 port = Machine.ServerPort();
    auto& view = Open();
    Press(view);
    ASSERT_EQ(view.ConnectionState(), apcs_Connected);

    Machine.Close();
    ASSERT_TRUE(WaitFor([&] {
        Tick(view);
        return view.ConnectionState() == apcs_Error;
    }));
    EXPECT_EQ(view.StatusText(), Prefix + QStringLiteral("ERROR"));

    // Back on the same port, now with a version that a first connection would refuse.
    Machine.SetAPIVersion(QStringLiteral("1.0.0"));
    // The settings still hold the old port, so the simulator must listen on that same port again.
    ASSERT_TRUE(Machine.Listen(QHostAddress(QHostAddress::LocalHost), port));
    Machine.ClearReceivedRequests();
    Press(view);
    EXPECT_EQ(view.ConnectionState(), apcs_Connected);
    Tick(view);
    EXPECT_EQ(view.StatusText(), Prefix + QStringLiteral("CONNECTED"));
    EXPECT_TRUE(Messages.isEmpty());
    for (const auto& request : Machine.ReceivedRequests())
        EXPECT_FALSE(request.contains("system.info")) << request.constData();

    // Reconnecting while the machine is still away: connected at once, error on the next tick.
    Machine.Close();
    ASSERT_TRUE(WaitFor([&] {
        Tick(view);
        return view.ConnectionState() == apcs_Error;
    }));
    Press(view);
    EXPECT_EQ(view.ConnectionState(), apcs_Connected);
    Tick(view);
    EXPECT_EQ(view.ConnectionState(), apcs_Error);
}

// Nothing calls the timer handler here, so the real timer alone must turn the button to
// "Disconnect" and green, then to red after the drop.
TEST_F(ConnectionTest, ButtonFollowsTheStateWhileTicksRun)
{
    StartMachine();
    auto& view = Open();
    Press(view);
    ASSERT_EQ(view.ConnectionState(), apcs_Connected);
    // Only the timer drives the update from here.
    EXPECT_TRUE(WaitFor([&] { return view.ConnectionAction->text() == QStringLiteral("Disconnect"); }, 1000));
    EXPECT_EQ(view.ConnectionButton->ImageEnabledColor(), QColor(0x00, 0xAD, 0x14));

    Machine.Close();
    EXPECT_TRUE(WaitFor([&] { return view.ConnectionButton->ImageEnabledColor() == QColor(0xFF, 0x7F, 0x7F); }, 2000));
    EXPECT_EQ(view.ConnectionAction->text(), QStringLiteral("Connect"));
}

// No simulator runs, so the Press fails and opens the error message. OnMessage runs while that
// message is open: it clears the status bar and waits for the timer to write it again, which shows
// ticks continue during the message.
TEST_F(ConnectionTest, TicksGoOnWhileAMessageIsOpen)
{
    auto& view = Open();
    bool rewritten = false;
    OnMessage = [&] {
        // The message's own event loop keeps the timer running: the status bar is written again.
        view.StatusBarText->clear();
        rewritten = WaitFor([&] { return !view.StatusText().isEmpty(); }, 2000);
    };
    Press(view);
    EXPECT_TRUE(rewritten);
}

// A second client adds order WO-31 with one file and a note, releases it, and the simulator is set
// to run orders by itself. The machine page must then show the file, the order code and the notes.
// The file name cell carries a leading space. When the connection drops, orders not archived leave
// the manager's store.
TEST_F(ConnectionTest, TicksBringTheMachinesOrdersToTheMachinePage)
{
    StartMachine();
    auto& view = Open();
    Press(view);
    ASSERT_EQ(view.ConnectionState(), apcs_Connected);

    TAPITCPEngineClient other;
    other.SetPort(Machine.ServerPort());
    other.SetActive(true);
    TWorkOrderFileDataArray files;
    files[0].FileName = QStringLiteral("bracket.nc");
    ASSERT_TRUE(other.CmdWorkOrderAdd(QStringLiteral("WO-31"), {}, {}, {}, {}, {}, {},
                                      QStringLiteral("Check the first piece"), {}, {}, &files));
    ASSERT_TRUE(other.SetWorkOrderState(QStringLiteral("WO-31"), wost_Released));
    Machine.SetAutoRun(true);

    view.ViewMachineAction->trigger();
    auto* page = static_cast<TWorkOrderActiveFrame*>(view.PageFrame(acpg_Machine));
    auto* model = page->FilesModel();
    // The timer alone drives it: synchroniser, store event, page refresh.
    ASSERT_TRUE(WaitFor([&] {
        return model->data(model->index(0, TWorkOrderActiveFilesModel::col_FileName)).toString() ==
               QStringLiteral(" bracket.nc");
    }));
    EXPECT_EQ(page->ActiveOrderCode(), QStringLiteral("WO-31"));
    // Notes follow the order's data changes, which the running machine makes (new revisions).
    EXPECT_TRUE(
        WaitFor([&] { return page->OrderNotesMemo->toPlainText() == QStringLiteral("Check the first piece"); }));
    TWorkOrderData data;
    EXPECT_TRUE(view.WorkOrderManager()->GetWorkOrderDataByOrderCode(QStringLiteral("WO-31"), data));

    // The connection drops: orders not archived leave the store.
    Machine.Close();
    ASSERT_TRUE(WaitFor([&] { return view.ConnectionState() == apcs_Error; }));
    EXPECT_TRUE(WaitFor([&] { return view.WorkOrderManager()->GetCount() == 0; }));
}
