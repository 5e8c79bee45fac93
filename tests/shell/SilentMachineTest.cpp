#include "DesktopFixture.h"
#include "api/APITCPEngineClient.h"
#include "controls/AggButtons.h"
#include "settings/SettingsManager.h"
#include "support/TestUtils.h"

#include "MachineSimulator.h"

#include <QAction>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class SilentMachineTest : public TDesktopFixture
{
protected:
    void TearDown() override
    {
        Machine.Close();
        TDesktopFixture::TearDown();
    }

    TMachineSimulator Machine;
};

const QString Prefix = QStringLiteral("Connection with Machine Server : ");

} // namespace

// The machine's software hangs with the connection still open. The window must say so within one time-out and
// go on answering the user, instead of staying frozen and "CONNECTED" for the whole outage.
TEST_F(SilentMachineTest, ShowsErrorWithinOneTimeoutAndKeepsAnswering)
{
    ASSERT_TRUE(Machine.Listen());
    auto& view = Open();
    SettingsManager->MachineControlHostIP = QStringLiteral("127.0.0.1");
    SettingsManager->APIServerListenPort = Machine.ServerPort();
    SettingsManager->APIServerSecurityPolicy = cnsp_None;
    view.show();
    // The machine page asks the most of the machine on every tick.
    view.ViewMachineAction->trigger();
    view.ConnectionAction->trigger();
    ASSERT_EQ(view.ConnectionState(), apcs_Connected);
    // Shorter than the program's 6 s to keep the test quick; nothing below depends on the value.
    const int Timeout = 1500;
    view.APIEngineClient()->SetRequestTimeout(Timeout);
    ASSERT_TRUE(WaitFor([&] { return view.StatusText() == Prefix + QStringLiteral("CONNECTED"); }));

    Machine.SetStopAnswering(true);
    QElapsedTimer Clock;
    Clock.start();
    // Only the timer drives it: the tick that meets the silence waits one time-out, the next one shows the loss.
    EXPECT_TRUE(WaitFor([&] { return view.StatusText() == Prefix + QStringLiteral("ERROR"); }, 3 * Timeout));
    const qint64 Elapsed = Clock.elapsed();
    // The aim is one time-out plus a tick; the rest of the margin is for a loaded machine.
    EXPECT_LT(Elapsed, Timeout + 1500) << "ERROR after " << Elapsed << " ms";
    // Actions are refreshed every 250 ms.
    EXPECT_TRUE(WaitFor([&] { return view.ConnectionButton->ImageEnabledColor() == QColor(0xFF, 0x7F, 0x7F); }, 1000));

    // A click on another page waits in the queue like any user input: it is handled at once.
    QElapsedTimer Click;
    Click.start();
    QTimer::singleShot(0, view.ViewWorkOrderListAction, &QAction::trigger);
    EXPECT_TRUE(WaitFor([&] { return view.ActivePage() == acpg_WorkOrderList; }, 3 * Timeout));
    EXPECT_LT(Click.elapsed(), 1000) << "the click waited " << Click.elapsed() << " ms";

    // The machine is back: the user reconnects as after any loss.
    Machine.SetStopAnswering(false);
    view.ConnectionAction->trigger();
    EXPECT_TRUE(WaitFor([&] { return view.StatusText() == Prefix + QStringLiteral("CONNECTED"); }));
    EXPECT_TRUE(view.APIEngineClient()->GetSystemInfo().HasData);
}
