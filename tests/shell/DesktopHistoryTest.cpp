/*
 * Checks the main window's use of history.sqlite in its program folder. A damaged file is renamed
 * aside, one message is shown, and start-up continues. While connected, ticks record history
 * intervals, and destroying the window ends the last one.
 */
#include "DesktopFixture.h"
#include "controls/AggButtons.h"
#include "history/HistoryStore.h"
#include "settings/SettingsManager.h"
#include "support/TestUtils.h"

#include "MachineSimulator.h"

#include <QDir>
#include <QStatusBar>
#include <gtest/gtest.h>

namespace {

class DesktopHistoryTest : public TDesktopFixture
{
protected:
    QString HistoryFile() const { return QDir(Folder.path()).filePath(QStringLiteral("history.sqlite")); }
};

// Exactly one file matching history.sqlite.broken-* must remain, and the window's timer handler
// must still run normally.
TEST_F(DesktopHistoryTest, ADamagedHistoryIsSetAsideWithOneMessageAndTheWindowStarts)
{
    ASSERT_TRUE(WriteAll(HistoryFile(), QByteArray("not a database at all\n").repeated(100)));
    auto& view = Open();
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_EQ(Messages[0].Title, QStringLiteral("Machine history"));
    EXPECT_EQ(QDir(Folder.path()).entryList({QStringLiteral("history.sqlite.broken-*")}).size(), 1);
    view.UpdateTimerTimer();
    EXPECT_EQ(view.StatusText(), QStringLiteral("Connection with Machine Server : DISCONNECTED"));
}

// The 300 ms wait lets ticks record while connected. The first interval must start no more than 2
// s before the connection was seen, and the last must end no more than 400 ms before the window
// closed.
TEST_F(DesktopHistoryTest, TheTickRecordsTheConnectedMachineAndExitEndsTheInterval)
{
    TMachineSimulator machine;
    ASSERT_TRUE(machine.Listen());
    auto& view = Open();
    EXPECT_TRUE(Messages.isEmpty());
    SettingsManager->MachineControlHostIP = QStringLiteral("127.0.0.1");
    SettingsManager->APIServerListenPort = machine.ServerPort();
    view.ConnectionAction->trigger();
    ASSERT_TRUE(WaitFor([&] { return view.ConnectionState() == apcs_Connected; }, 5000));
    const int64_t connectedAt = QDateTime::currentMSecsSinceEpoch();
    WaitFor([] { return false; }, 300);
    View.reset();
    const int64_t closedAt = QDateTime::currentMSecsSinceEpoch();

    THistoryStore store;
    QString message;
    ASSERT_EQ(store.Open(HistoryFile(), message), THistoryStore::hsor_Opened);
    const auto intervals = store.Query(0, closedAt + 1, false, false);
    ASSERT_FALSE(intervals.isEmpty());
    EXPECT_GE(intervals.first().StartMs, connectedAt - 2000);
    // The machine starts in INIT and turns IDLE; either way connected, not a stop.
    for (const THistoryInterval& interval : intervals)
        EXPECT_FALSE(IsHistoryStopState(interval.State)) << interval.State;
    EXPECT_GE(intervals.last().EndMs, closedAt - 400);
}

} // namespace
