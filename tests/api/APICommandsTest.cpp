/*
 * Tests the JSON the API client sends for each machine command, and what the live test machine
 * does with it. A fixture clears the machine's record of received requests before each test, so
 * every check sees only that test's traffic. ExactRequest compares one request byte for byte
 * against a table of cases. The other tests check that refused values send nothing, that free text
 * survives the trip, and that an added order reads back field by field and can be edited and
 * deleted.
 */
#include "api/APITCPEngineClient.h"
#include "api/LiveMachine.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

class MachineCommands : public TLiveMachineTest
{
protected:
    // Clearing after the base SetUp means the request list starts empty for the test body;
    // ExactRequest's count of exactly one request depends on it.
    void SetUp() override
    {
        TLiveMachineTest::SetUp();
        Machine.ClearReceivedRequests();
    }

    // Gives an empty array when nothing arrived, so the comparison fails cleanly instead of
    // reading past the list.
    QByteArray LastRequest() const
    {
        const QList<QByteArray> Requests = Machine.ReceivedRequests();
        return Requests.isEmpty() ? QByteArray() : Requests.last();
    }
};

// Request holds the exact bytes expected, including spacing: some commands put a space after
// commas and others do not, and the test pins both.
struct TRequestCase
{
    const char* Name;
    std::function<bool(TAPITCPEngineClient&)> Send;
    const char* Request;
};

// gtest finds this overload through argument-dependent lookup and prints the case name instead of
// the raw struct when a case fails.
void PrintTo(const TRequestCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class ExactRequest : public MachineCommands, public ::testing::WithParamInterface<TRequestCase>
{
};

TEST_P(ExactRequest, IsSentAsWritten)
{
    GetParam().Send(Client);
    EXPECT_EQ(LastRequest(), QByteArray(GetParam().Request));
    EXPECT_EQ(Machine.ReceivedRequests().size(), 1);
}

// Only two slots are filled. AddEverything expects every slot to be sent anyway, with slots and
// counts left at their defaults going out as an empty name and pieces 1/1.
TWorkOrderFileDataArray TwoFiles()
{
    TWorkOrderFileDataArray Files;
    Files[0].FileName = QStringLiteral("C:\\nc\\a.nc");
    Files[0].PiecesPerFile = 2;
    Files[0].RequestedPieces = 10;
    Files[1].FileName = QStringLiteral("b.nc");
    return Files;
}

using C = TAPITCPEngineClient;
// One order code shared by the table cases and the tests.
const QString Code = QStringLiteral("W1");

// clang-format off
INSTANTIATE_TEST_SUITE_P(Commands, ExactRequest, ::testing::Values(
    TRequestCase{"CNCContinue", [](C& c) { return c.CmdCNCContinue(); }, R"({"cmd":"cnc.continue"})"},
    TRequestCase{"CNCPause", [](C& c) { return c.CmdCNCPause(); }, R"({"cmd":"cnc.pause"})"},
    TRequestCase{"CNCStart", [](C& c) { return c.CmdCNCStart(); }, R"({"cmd":"cnc.start"})"},
    TRequestCase{"CNCStop", [](C& c) { return c.CmdCNCStop(); }, R"({"cmd":"cnc.stop"})"},
    TRequestCase{"AnalysisAbort", [](C& c) { return c.CmdProgramAnalysisAbort(); }, R"({"cmd":"program.analysis.abort"})"},
    TRequestCase{"GCodeClear", [](C& c) { return c.CmdProgramGCodeClear(); }, R"({"cmd":"program.gcode.clear"})"},
    TRequestCase{"ProgramNew", [](C& c) { return c.CmdProgramNew(); }, R"({"cmd":"program.new"})"},
    TRequestCase{"ProgramSave", [](C& c) { return c.CmdProgramSave(); }, R"({"cmd":"program.save"})"},
    TRequestCase{"ResetAlarms", [](C& c) { return c.CmdResetAlarms(); }, R"({"cmd":"reset.alarms"})"},
    TRequestCase{"ResetAlarmsHistory", [](C& c) { return c.CmdResetAlarmsHistory(); }, R"({"cmd":"reset.alarms.history"})"},
    TRequestCase{"ResetWarnings", [](C& c) { return c.CmdResetWarnings(); }, R"({"cmd":"reset.warnings"})"},
    TRequestCase{"ResetWarningsHistory", [](C& c) { return c.CmdResetWarningsHistory(); }, R"({"cmd":"reset.warnings.history"})"},
    TRequestCase{"Homing", [](C& c) { return c.CmdCNCHoming(7); }, R"({"cmd":"cnc.homing","axes.mask":7})"},
    TRequestCase{"Jog", [](C& c) { return c.CmdCNCJogCommand(4294967295u); }, R"({"cmd":"cnc.jog.command","command":4294967295})"},
    TRequestCase{"MDI", [](C& c) { return c.CmdCNCMDICommand(QStringLiteral("G0 X\"1\"")); }, R"({"cmd":"cnc.mdi.command","command":"G0 X\"1\""})"},
    TRequestCase{"ResumeHere", [](C& c) { return c.CmdCNCResume(0); }, R"({"cmd":"cnc.resume"})"},
    TRequestCase{"ResumeNegative", [](C& c) { return c.CmdCNCResume(-3); }, R"({"cmd":"cnc.resume"})"},
    TRequestCase{"ResumeLine", [](C& c) { return c.CmdCNCResume(25); }, R"({"cmd":"cnc.resume", "line":25})"},
    TRequestCase{"ResumeFromLine", [](C& c) { return c.CmdCNCResumeFromLine(3); }, R"({"cmd":"cnc.resume.from.line", "line":3})"},
    TRequestCase{"ResumeFromPoint", [](C& c) { return c.CmdCNCResumeFromPoint(4); }, R"({"cmd":"cnc.resume.from.point", "line":4})"},
    TRequestCase{"StartFromLine", [](C& c) { return c.CmdCNCStartFromLine(-5); }, R"({"cmd":"cnc.start.from.line", "line":-5})"},
    TRequestCase{"StartFromPoint", [](C& c) { return c.CmdCNCStartFromPoint(6); }, R"({"cmd":"cnc.start.from.point", "line":6})"},
    TRequestCase{"Analysis", [](C& c) { return c.CmdProgramAnalysis(QStringLiteral("fast\"")); }, R"({"cmd":"program.analysis","mode":"fast\""})"},
    TRequestCase{"GCodeAddText", [](C& c) { return c.CmdProgramGCodeAddText(QStringLiteral("G1\nX2")); }, R"({"cmd":"program.gcode.add.text","text":"G1\nX2"})"},
    TRequestCase{"GCodeSetText", [](C& c) { return c.CmdProgramGCodeSetText(QStringLiteral("é")); }, R"({"cmd":"program.gcode.set.text","text":"\u00E9"})"},
    TRequestCase{"ProgramLoad", [](C& c) { return c.CmdProgramLoad(QStringLiteral("a\\b.nc")); }, R"({"cmd":"program.load","name":"a\\b.nc"})"},
    TRequestCase{"ProgramSaveAs", [](C& c) { return c.CmdProgramSaveAs(QStringLiteral("c.nc")); }, R"({"cmd":"program.save.as","file.name":"c.nc"})"},
    TRequestCase{"WorkOrderDelete", [](C& c) { return c.CmdWorkOrderDelete(QStringLiteral("W\"1")); }, R"({"cmd":"work.order.delete","order.code":"W\"1"})"},
    TRequestCase{"OverrideFast", [](C& c) { return c.SetOverrideFast(-1); }, R"({"set":"override", "name":"fast", "value":-1})"},
    TRequestCase{"OverrideFeed", [](C& c) { return c.SetOverrideFeed(120); }, R"({"set":"override", "name":"feed", "value":120})"},
    TRequestCase{"OverrideFeedCustom1", [](C& c) { return c.SetOverrideFeedCustom1(1); }, R"({"set":"override", "name":"feed.custom.1", "value":1})"},
    TRequestCase{"OverrideFeedCustom2", [](C& c) { return c.SetOverrideFeedCustom2(2); }, R"({"set":"override", "name":"feed.custom.2", "value":2})"},
    TRequestCase{"OverrideJog", [](C& c) { return c.SetOverrideJog(3); }, R"({"set":"override", "name":"jog", "value":3})"},
    TRequestCase{"OverrideSpindle", [](C& c) { return c.SetOverrideSpindle(4); }, R"({"set":"override", "name":"spindle", "value":4})"},
    TRequestCase{"PositionX", [](C& c) { return c.SetProgramPositionX(0.1 + 0.2); }, R"({"set":"program.position", "data":{"x":0.3}})"},
    TRequestCase{"PositionY", [](C& c) { return c.SetProgramPositionY(100); }, R"({"set":"program.position", "data":{"y":100}})"},
    TRequestCase{"PositionZ", [](C& c) { return c.SetProgramPositionZ(-1.5); }, R"({"set":"program.position", "data":{"z":-1.5}})"},
    TRequestCase{"PositionA", [](C& c) { return c.SetProgramPositionA(1e-5); }, R"({"set":"program.position", "data":{"a":1e-05}})"},
    TRequestCase{"PositionB", [](C& c) { return c.SetProgramPositionB(2.25); }, R"({"set":"program.position", "data":{"b":2.25}})"},
    TRequestCase{"PositionC", [](C& c) { return c.SetProgramPositionC(-0.0625); }, R"({"set":"program.position", "data":{"c":-0.0625}})"},
    TRequestCase{"WorkOrderState", [](C& c) { return c.SetWorkOrderState(QStringLiteral("%1\\"), 2); }, R"({"set":"work.order.data","order.code":"%1\\","data":{"order.state":2}})"},
    TRequestCase{"AddNothing", [](C& c) { return c.CmdWorkOrderAdd(Code, {}, {}, {}, {}, {}, {}, {}, {}, {}); }, R"({"cmd":"work.order.add","order.code":"W1"})"},
    TRequestCase{"AddLocked", [](C& c) { return c.CmdWorkOrderAdd(Code, true, {}, {}, {}, {}, {}, {}, false, {}); }, R"({"cmd":"work.order.add","order.code":"W1","data":{"order.locked":-1,"use.deadline.datetime":0}})"},
    TRequestCase{"AddUnlocked", [](C& c) { return c.CmdWorkOrderAdd(Code, false, 4, {}, {}, {}, {}, {}, {}, {}); }, R"({"cmd":"work.order.add","order.code":"W1","data":{"order.locked":0,"order.priority":4}})"},
    TRequestCase{"AddEverything", [](C& c) {
        // Files must outlive the call, which receives its address. This case also shows that
        // booleans go out as -1 for true and 0 for false, and that the priority passed as the text
        // "3" is sent as the number 3.
        const TWorkOrderFileDataArray Files = TwoFiles();
        return c.CmdWorkOrderAdd(Code, false, QStringLiteral("3"), QStringLiteral("J"), QStringLiteral("C"), QStringLiteral("I"),
                                 QStringLiteral("M"), QStringLiteral("line\n\"quoted\""), true, qint64(133000000000000000), &Files); },
        R"({"cmd":"work.order.add","order.code":"W1","data":{"order.locked":0,"order.priority":3,"job.order.code":"J",)"
        R"("customer.code":"C","item.code":"I","material.code":"M","order.notes":"line\n\"quoted\"","use.deadline.datetime":-1,)"
        R"("deadline.datetime":133000000000000000,"files":[{"file.name":"C:\\nc\\a.nc","pieces.per.file":2,"requested.pieces":10},)"
        R"({"file.name":"b.nc","pieces.per.file":1,"requested.pieces":1},{"file.name":"","pieces.per.file":1,"requested.pieces":1},)"
        R"({"file.name":"","pieces.per.file":1,"requested.pieces":1},{"file.name":"","pieces.per.file":1,"requested.pieces":1},)"
        R"({"file.name":"","pieces.per.file":1,"requested.pieces":1},{"file.name":"","pieces.per.file":1,"requested.pieces":1},)"
        R"({"file.name":"","pieces.per.file":1,"requested.pieces":1}]}})"},
    TRequestCase{"SetDataStateOnly", [](C& c) { return c.SetWorkOrderData(Code, 1, {}, {}, {}, {}, {}, {}, {}, {}, {}); }, R"({"set":"work.order.data","order.code":"W1","data":{"order.state":1}})"},
    TRequestCase{"SetDataNothing", [](C& c) { return c.SetWorkOrderData(Code, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}); }, R"({"set":"work.order.data","order.code":"W1","data":{}})"},
    TRequestCase{"SetDataText", [](C& c) { return c.SetWorkOrderData(Code, {}, {}, {}, {}, QStringLiteral("Ä"), {}, {}, {}, {}, {}); }, R"({"set":"work.order.data","order.code":"W1","data":{"customer.code":"\u00C4"}})"}),
    [](const ::testing::TestParamInfo<TRequestCase>& Info) { return std::string(Info.param.Name); });
// clang-format on

TEST_F(MachineCommands, BadValuesAndReservedCommandsSendNothing)
{
    // A priority of "high" and a state of "1.5" are not integers and are refused before sending,
    // as is closing the control software.
    EXPECT_FALSE(Client.CmdWorkOrderAdd(Code, {}, QStringLiteral("high"), {}, {}, {}, {}, {}, {}, {}));
    EXPECT_FALSE(Client.SetWorkOrderData(Code, QStringLiteral("1.5"), {}, {}, {}, {}, {}, {}, {}, {}, {}));
    EXPECT_FALSE(Client.CmdCloseControlSoftware());
    EXPECT_TRUE(Machine.ReceivedRequests().isEmpty());
    // Once the client is inactive, even a valid command fails and sends nothing.
    Client.SetActive(false);
    EXPECT_FALSE(Client.CmdCNCStart());
    EXPECT_TRUE(Machine.ReceivedRequests().isEmpty());
}

TEST_F(MachineCommands, NonFiniteNumbersAreRefusedBeforeSending)
{
    using TSetter = bool (TAPITCPEngineClient::*)(double);
    // Every position setter is tried with NaN and both infinities.
    for (const TSetter Setter : {&C::SetProgramPositionX, &C::SetProgramPositionY, &C::SetProgramPositionZ,
                                 &C::SetProgramPositionA, &C::SetProgramPositionB, &C::SetProgramPositionC})
        for (const double Value : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity()})
            EXPECT_FALSE((Client.*Setter)(Value)) << Value;
    EXPECT_FALSE(
        Client.CmdWorkOrderAdd(Code, {}, std::numeric_limits<double>::quiet_NaN(), {}, {}, {}, {}, {}, {}, {}));
    // gtest evaluates the streamed message only when the expectation fails, and the list is then
    // not empty, so first() is only called on a list that has an entry.
    EXPECT_TRUE(Machine.ReceivedRequests().isEmpty()) << Machine.ReceivedRequests().first().constData();
    // Comes last, so the request it sends cannot affect the empty-list check above.
    EXPECT_TRUE(Client.SetProgramPositionX(2.5)) << "finite values still go out";
}

TEST_F(MachineCommands, FreeTextsReachTheMachineUnchanged)
{
    for (const QString& Text :
         {QStringLiteral("G0 X\"1\" \\ Y2"), QStringLiteral("tab\there\r\nline\x01\x1f"), QStringLiteral("Ä€ 😀 end")}) {
        ASSERT_TRUE(Client.CmdCNCMDICommand(Text)) << Text.toStdString();
        // The machine echoes the MDI text in its HUD message, which shows it received the text
        // decoded and unchanged.
        EXPECT_EQ(Client.GetCNCInfo().HUDUserMessage, QStringLiteral("MDI: ") + Text);
        // The same text serves as order code, customer code and notes, so a single lookup by code
        // checks all three.
        ASSERT_TRUE(Client.CmdWorkOrderAdd(Text, {}, {}, {}, Text, {}, {}, Text, {}, {}));
        const TAPIWorkOrderData Order = Client.GetWorkOrderData(Text, 0);
        ASSERT_TRUE(Order.HasData);
        EXPECT_EQ(Order.OrderCode, Text);
        EXPECT_EQ(Order.CustomerCode, Text);
        EXPECT_EQ(Order.OrderNotes, Text);
    }
}

TEST_F(MachineCommands, AddedOrderReadsBackFieldByField)
{
    TWorkOrderFileDataArray Sent = TwoFiles();
    ASSERT_TRUE(Client.CmdWorkOrderAdd(Code, true, 4, QStringLiteral("JOB-7"), QStringLiteral("ACME"),
                                       QStringLiteral("ITEM-1"), QStringLiteral("AL6061"), QStringLiteral("two\nlines"),
                                       true, qint64(133500000000000000), &Sent));
    // A second add with the same code must be refused.
    EXPECT_FALSE(Client.CmdWorkOrderAdd(Code, {}, {}, {}, {}, {}, {}, {}, {}, {})) << "codes are unique";
    const TAPIWorkOrderData Order = Client.GetWorkOrderData(Code, 0);
    ASSERT_TRUE(Order.HasData);
    EXPECT_EQ(Order.OrderCode, Code);
    EXPECT_EQ(Order.OrderState, 0u);
    EXPECT_TRUE(Order.OrderLocked);
    EXPECT_EQ(Order.OrderPriority, 4u);
    EXPECT_EQ(Order.JobOrderCode, QStringLiteral("JOB-7"));
    EXPECT_EQ(Order.CustomerCode, QStringLiteral("ACME"));
    EXPECT_EQ(Order.ItemCode, QStringLiteral("ITEM-1"));
    EXPECT_EQ(Order.MaterialCode, QStringLiteral("AL6061"));
    EXPECT_EQ(Order.OrderNotes, QStringLiteral("two\nlines"));
    EXPECT_TRUE(Order.UseDeadlineDateTime);
    EXPECT_EQ(Order.DeadlineDateTime.AsInt64, 133500000000000000);
    // The machine stamps the creation time itself; the order has not begun, so its begin time
    // stays null.
    EXPECT_FALSE(Order.CreationDateTime.IsNull());
    EXPECT_TRUE(Order.BeginDateTime.IsNull());
    // All eight slots are compared, including the six sent with default values.
    for (std::size_t F = 0; F < 8; ++F) {
        EXPECT_EQ(Order.FileData[F].FileName, Sent[F].FileName) << F;
        EXPECT_EQ(Order.FileData[F].PiecesPerFile, Sent[F].PiecesPerFile) << F;
        EXPECT_EQ(Order.FileData[F].RequestedPieces, Sent[F].RequestedPieces) << F;
        EXPECT_EQ(Order.FileData[F].ProducedPieces, 0u) << F;
    }
    EXPECT_TRUE(Order.LogItems.isEmpty());

    // Editing changes the content and raises the revision; the order stays where it was.
    ASSERT_TRUE(Client.SetWorkOrderState(Code, wost_Edit));
    ASSERT_TRUE(Client.SetWorkOrderData(Code, {}, false, {}, {}, QStringLiteral("OTHER"), {}, {}, {}, {}, {}));
    ASSERT_TRUE(Client.SetWorkOrderState(Code, wost_Draft));
    const TAPIWorkOrderData Edited = Client.GetWorkOrderData(Code, 0);
    EXPECT_EQ(Edited.CustomerCode, QStringLiteral("OTHER"));
    // The false passed to SetWorkOrderData has cleared the lock set when the order was added.
    EXPECT_FALSE(Edited.OrderLocked);
    // The test expects a rise of three, one for each of the three successful changes above.
    EXPECT_EQ(Edited.RevisionNumber, Order.RevisionNumber + 3);
    // The first delete succeeds and removes the data; a second delete of the same code fails.
    EXPECT_TRUE(Client.CmdWorkOrderDelete(Code));
    EXPECT_FALSE(Client.GetWorkOrderData(Code, 0).HasData);
    EXPECT_FALSE(Client.CmdWorkOrderDelete(Code));
}

} // namespace
