// What the simulator does with orders and with the controller, as the other tests rely on it: the order life
// cycle, one active order, automatic production and archiving, run/pause/stop/alarm, and the state file.
#include "api/APITCPEngineClient.h"
#include "api/LiveMachine.h"

#include "MachineSimulator.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <vector>

namespace {

using MachineRules = TLiveMachineTest;
// Code of the single order used by the life-cycle cases.
const QString Code = QStringLiteral("W1");

// One table row: the states set one after another in Path, each of which must be accepted, then
// the state Next and whether it must be accepted.
struct TTransition
{
    std::vector<uint32_t> Path;
    uint32_t Next;
    bool Accepted;
};

// Gives each parameter a readable name in test output: the path states joined by "-", then Next,
// then "-accepted" or "-refused".
void PrintTo(const TTransition& Case, std::ostream* Out)
{
    for (uint32_t State : Case.Path)
        *Out << State << "-";
    *Out << Case.Next << (Case.Accepted ? "-accepted" : "-refused");
}

class OrderStates : public MachineRules, public ::testing::WithParamInterface<TTransition>
{
};

// Adds the order, walks it through Path, takes a snapshot, then tries Next. An accepted move to
// wost_Archived moves the order to list 2, so the order is read back from list 2 in that case and
// from list 1 otherwise.
TEST_P(OrderStates, FollowTheLifeCycle)
{
    ASSERT_TRUE(Client.CmdWorkOrderAdd(Code, {}, {}, {}, {}, {}, {}, {}, {}, {}));
    for (uint32_t State : GetParam().Path)
        ASSERT_TRUE(Client.SetWorkOrderState(Code, State)) << State;
    const TWorkOrderCodeBaseInfoArray Before = Client.GetWorkOrderCodeList(1);
    ASSERT_EQ(Before.size(), 1);
    EXPECT_EQ(Client.SetWorkOrderState(Code, GetParam().Next), GetParam().Accepted);
    const TWorkOrderCodeBaseInfoArray After =
        Client.GetWorkOrderCodeList(GetParam().Accepted && GetParam().Next == wost_Archived ? 2 : 1);
    ASSERT_EQ(After.size(), 1);
    // An accepted move to a new state changes the state and raises the revision number. A refused
    // move, or an accepted move to the state the order already has, must leave the order identical
    // to the snapshot.
    if (GetParam().Accepted && GetParam().Next != Before[0].OrderState) {
        EXPECT_EQ(After[0].OrderState, GetParam().Next);
        EXPECT_GT(After[0].RevisionNumber, Before[0].RevisionNumber);
    } else {
        EXPECT_TRUE(After[0].IsEqualTo(Before[0])) << "a refused or empty change leaves the order alone";
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, OrderStates, ::testing::Values(
    TTransition{{}, wost_Edit, true},
    TTransition{{}, wost_Released, true},
    TTransition{{}, wost_Draft, true},
    TTransition{{}, wost_Ready, false},
    TTransition{{}, wost_Archived, false},
    TTransition{{wost_Edit}, wost_Draft, true},
    TTransition{{wost_Edit}, wost_Released, false},
    TTransition{{wost_Released}, wost_Ready, true},
    TTransition{{wost_Released}, wost_Draft, false},
    TTransition{{wost_Released, wost_Ready}, wost_Active, true},
    TTransition{{wost_Released, wost_Ready}, wost_Running, false},
    TTransition{{wost_Released, wost_Ready, wost_Active}, wost_Running, true},
    TTransition{{wost_Released, wost_Ready, wost_Active}, wost_Ready, true},
    TTransition{{wost_Released, wost_Ready, wost_Active}, wost_Completed, false},
    TTransition{{wost_Released, wost_Ready, wost_Active, wost_Running}, wost_Completed, true},
    TTransition{{wost_Released, wost_Ready, wost_Active, wost_Running}, wost_Draft, false},
    TTransition{{wost_Released, wost_Ready, wost_Active, wost_Running, wost_Completed}, wost_Archived, true},
    TTransition{{wost_Released, wost_Ready, wost_Active, wost_Running, wost_Completed}, wost_Active, false},
    TTransition{{}, 99, false}));
// clang-format on

TEST_F(MachineRules, OnlyOneOrderIsActive)
{
    // Both orders go through Released to Ready, so either one could become active.
    for (const QString& Order : {QStringLiteral("A"), QStringLiteral("B")}) {
        ASSERT_TRUE(Client.CmdWorkOrderAdd(Order, {}, {}, {}, {}, {}, {}, {}, {}, {}));
        ASSERT_TRUE(Client.SetWorkOrderState(Order, wost_Released));
        ASSERT_TRUE(Client.SetWorkOrderState(Order, wost_Ready));
    }
    ASSERT_TRUE(Client.SetWorkOrderState(QStringLiteral("A"), wost_Active));
    EXPECT_EQ(Client.GetWorkInfo().ActiveWorkOrderCode, QStringLiteral("A"));
    // A second order cannot become active while A is active, and the active order cannot be
    // deleted.
    EXPECT_FALSE(Client.SetWorkOrderState(QStringLiteral("B"), wost_Active));
    EXPECT_FALSE(Client.CmdWorkOrderDelete(QStringLiteral("A"))) << "an order in production stays";
    // Moving A back to Ready clears the active code, which then lets B become active.
    ASSERT_TRUE(Client.SetWorkOrderState(QStringLiteral("A"), wost_Ready));
    EXPECT_TRUE(Client.GetWorkInfo().ActiveWorkOrderCode.isEmpty());
    EXPECT_TRUE(Client.SetWorkOrderState(QStringLiteral("B"), wost_Active));
}

TEST_F(MachineRules, AutoRunProducesAReleasedOrderAndArchivesIt)
{
    // 200 ms per piece and 200 ms before archiving keep the automatic run short. Auto-run starts
    // production on its own once the order is released.
    Machine.SetPieceTimeMs(200);
    Machine.SetArchivePauseMs(200);
    Machine.SetAutoRun(true);
    TWorkOrderFileDataArray Sent;
    // Files are placed in slots 0 and 2, leaving slot 1 empty.
    Sent[0] = {QStringLiteral("bracket.nc"), wofs_Closed, 1, 2, 0, 0};
    Sent[2] = {QStringLiteral("flange.nc"), wofs_Closed, 2, 2, 0, 0};
    ASSERT_TRUE(Client.CmdWorkOrderAdd(Code, {}, {}, {}, {}, {}, {}, {}, {}, {}, &Sent));
    ASSERT_TRUE(Client.SetWorkOrderState(Code, wost_Released));

    // Watch it go by as a synchroniser would, collecting every state seen.
    QList<uint32_t> Seen;
    bool SawRunningFile = false;
    // Polls as a synchroniser would. It records a state only when it differs from the last one
    // recorded, notes whether any file of this order was seen running, and stops once the archive
    // list holds the order, or after 20 s.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const TWorkOrderCodeBaseInfoArray Archive = Client.GetWorkOrderCodeList(2);
            const TWorkOrderCodeBaseInfoArray Current = Client.GetWorkOrderCodeList(1);
            if (!Current.isEmpty() && (Seen.isEmpty() || Seen.last() != Current[0].OrderState))
                Seen.append(Current[0].OrderState);
            const TAPIWorkInfo Work = Client.GetWorkInfo();
            SawRunningFile = SawRunningFile || (Work.ActiveWorkOrderCode == Code && Work.ActiveWorkOrderFileIndex >= 0);
            return !Archive.isEmpty();
        },
        20000));
    EXPECT_TRUE(Seen.contains(wost_Running)) << "states seen: " << Seen.size();
    EXPECT_TRUE(SawRunningFile);

    const TAPIWorkOrderData Done = Client.GetWorkOrderData(Code, 1);
    ASSERT_TRUE(Done.HasData);
    EXPECT_EQ(Done.OrderState, uint32_t(wost_Archived));
    EXPECT_EQ(Done.FileData[0].ProducedPieces, 2u);
    EXPECT_EQ(Done.FileData[2].ProducedPieces, 2u);
    EXPECT_FALSE(Done.EndDateTime.IsNull());
    EXPECT_FALSE(Done.ArchivedDateTime.IsNull());
    EXPECT_GT(Done.TimeTotal, 0);
    QList<int32_t> Log;
    for (const TAPIWorkOrderLogItemData& Item : Done.LogItems)
        Log.append(Item.LogID);
    // The log must show the activation, then open, start, finish and close for each of the two
    // files, then the archiving, in that exact order.
    EXPECT_EQ(Log,
              (QList<int32_t>{woli_Activated, woli_FileOpened, woli_FileStarted, woli_FileFinished, woli_FileClosed,
                              woli_FileOpened, woli_FileStarted, woli_FileFinished, woli_FileClosed, woli_Archived}));
    // After archiving, the current list is empty.
    EXPECT_TRUE(Client.GetWorkOrderCodeList(1).isEmpty());
}

TEST_F(MachineRules, ControllerRunsPausesStopsAndAlarms)
{
    // Start is refused before a program is loaded, and loading an unknown file is refused too.
    EXPECT_FALSE(Client.CmdCNCStart()) << "nothing loaded";
    ASSERT_TRUE(Client.CmdProgramLoad(QStringLiteral("bracket.nc")));
    EXPECT_FALSE(Client.CmdProgramLoad(QStringLiteral("missing.nc")));
    ASSERT_TRUE(Client.CmdCNCStart());
    EXPECT_EQ(Client.GetCNCInfo().StateMachine, 8);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Client.GetAxesInfo().ActualVelocity.X != 0; }, 5000)) << "axes move";
    ASSERT_TRUE(Client.CmdCNCPause());
    EXPECT_EQ(Client.GetCNCInfo().StateMachine, 9);
    EXPECT_TRUE(Client.GetEnabledCommands().CNCContinue);
    ASSERT_TRUE(Client.CmdCNCResume(0));
    ASSERT_TRUE(Client.CmdCNCStop());
    EXPECT_EQ(Client.GetCNCInfo().StateMachine, 5);
    // A second stop in a row is refused.
    EXPECT_FALSE(Client.CmdCNCStop());

    // A raised alarm puts its text in the HUD message and blocks start until the alarms are reset.
    Machine.RaiseAlarm(QStringLiteral("door open"));
    const TAPICNCInfo Alarm = Client.GetCNCInfo();
    EXPECT_EQ(Alarm.StateMachine, 4);
    EXPECT_EQ(Alarm.HUDUserMessage, QStringLiteral("door open"));
    EXPECT_FALSE(Client.CmdCNCStart());
    EXPECT_TRUE(Client.CmdResetAlarms());
    EXPECT_EQ(Client.GetCNCInfo().StateMachine, 5);
}

// Orders written to the state file by one simulator must come back, with customer, state and
// revision unchanged, in a new simulator that reads the same file.
TEST(MachineState, OrdersSurviveARestartThroughTheStateFile)
{
    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("state.json"));
    uint32_t Revision = 0;
    {
        // This simulator lives only inside the block, so it is destroyed before the second one
        // reads the file.
        TMachineSimulator Machine;
        ASSERT_TRUE(Machine.SetStateFile(File));
        ASSERT_TRUE(Machine.Listen());
        TAPITCPEngineClient Client;
        Client.SetPort(Machine.ServerPort());
        Client.SetActive(true);
        ASSERT_TRUE(
            Client.CmdWorkOrderAdd(QStringLiteral("KEEP"), {}, 3, {}, QStringLiteral("ACME"), {}, {}, {}, {}, {}));
        ASSERT_TRUE(Client.SetWorkOrderState(QStringLiteral("KEEP"), wost_Released));
        Revision = Client.GetWorkOrderData(QStringLiteral("KEEP"), 0).RevisionNumber;
    }
    TMachineSimulator Machine;
    ASSERT_TRUE(Machine.SetStateFile(File));
    ASSERT_TRUE(Machine.Listen());
    TAPITCPEngineClient Client;
    Client.SetPort(Machine.ServerPort());
    Client.SetActive(true);
    const TAPIWorkOrderData Order = Client.GetWorkOrderData(QStringLiteral("KEEP"), 0);
    ASSERT_TRUE(Order.HasData);
    EXPECT_EQ(Order.CustomerCode, QStringLiteral("ACME"));
    EXPECT_EQ(Order.OrderState, uint32_t(wost_Released));
    // Reloading from the file must not raise the revision number.
    EXPECT_EQ(Order.RevisionNumber, Revision);
}

} // namespace
