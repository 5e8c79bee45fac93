/*
 * Tests TAPITCPEngineClient's queries and commands against the simulated machine of
 * TLiveMachineTest, which provides the Machine, Client and Files used below. MachineQueries adds
 * helpers: RealReply fetches the machine's unfiltered reply through the test access class, and
 * Answer installs a reply filter that substitutes a canned reply for requests containing a marker.
 * EveryQuery takes each query's real reply and, leaf by leaf, removes the leaf or turns it into an
 * object, expecting HasData to turn false each time. The remaining tests cover how replies map
 * onto record fields, code and file lists, request escaping, truncated replies, 64-bit times, the
 * caching of TAPIMachineSample and the records' initial values.
 */
#include "api/APIMachineSample.h"
#include "api/APITCPEngineClient.h"
#include "api/LiveMachine.h"

#include "MachineSimulator.h"
#include "api/APIClientTestAccess.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace {

using Access = TAPITCPEngineClientTestAccess;
using nlohmann::json;

// A live machine with one work order that has a log, and a client connected to it.
class MachineQueries : public TLiveMachineTest
{
protected:
    // Clears any filter the test installed through Answer or SetReplyFilter.
    void TearDown() override { Machine.SetReplyFilter({}); }

    // The machine's reply to Request, parsed.
    json RealReply(const char* Request)
    {
        // SendRequest returns the reply as a QString. toStdString turns it into UTF-8 for
        // nlohmann, whose parse throws if the reply is not JSON.
        return json::parse(Access::SendRequest(Client, QString::fromLatin1(Request)).toStdString());
    }

    // Replies to requests containing Marker with Reply instead of the machine's answer.
    void Answer(const QByteArray& Marker, const QByteArray& Reply)
    {
        // Marker and Reply are captured by value, so the filter keeps working after Answer
        // returns. Marker is matched as a substring of the whole request, so it must single out
        // one query.
        Machine.SetReplyFilter([Marker, Reply](const QByteArray& Request, const QByteArray& Real) {
            return Request.contains(Marker) ? Reply : Real;
        });
    }

    // Adds an order whose first file is bracket.nc and steps it through the listed states.
    // CodeListsFollowTheMachine relies on this: afterwards the code list reports the order as
    // wost_Ready, and its log holds an activation and a deactivation item.
    void AddOrderWithLog(const QString& Code)
    {
        TWorkOrderFileDataArray FileData;
        FileData[0].FileName = QStringLiteral("bracket.nc");
        // The empty braces leave every other parameter at its default; the file data is passed by
        // pointer.
        ASSERT_TRUE(Client.CmdWorkOrderAdd(Code, {}, {}, {}, {}, {}, {}, {}, {}, {}, &FileData));
        for (uint32_t State : {2u, 3u, 4u, 3u})
            ASSERT_TRUE(Client.SetWorkOrderState(Code, State)) << State;
    }
};

struct TQueryCase
{
    const char* Name;
    // The exact JSON request text. The test takes its characters 7 to 18 as the marker for Answer.
    const char* Request;
    // Runs the query; true when it returned data.
    std::function<bool(TAPITCPEngineClient&)> HasData;
};

void PrintTo(const TQueryCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

// Combines the machine fixture with a TQueryCase parameter.
class EveryQuery : public MachineQueries, public ::testing::WithParamInterface<TQueryCase>
{
};

// Every value the machine sends is required: take any one away, or give it the wrong kind, and the
// query must answer with its initial record.
TEST_P(EveryQuery, AnyMissingOrWrongValueGivesNoData)
{
    // Gives work.order.data a log, so the log items are among the leaves that get probed.
    AddOrderWithLog(QStringLiteral("WO-LOG"));
    // A loaded program gives machining.info a used tool to read.
    ASSERT_TRUE(Client.CmdProgramLoad(QStringLiteral("bracket.nc")));
    const TQueryCase& Case = GetParam();
    // Without a readable real reply, every EXPECT_FALSE below would pass no matter what the reader
    // did.
    ASSERT_TRUE(Case.HasData(Client)) << "the real reply must read";

    const json Real = RealReply(Case.Request);
    const json Flat = Real.flatten();
    // At least two leaves, so the loop probes more than a single value.
    ASSERT_GT(Flat.size(), 1u);
    // For {"get":"system.info"}, mid(7, 12) gives "system.info with its opening quote. For the
    // shorter {"get":"cnc.info"}, mid returns only the 11 bytes that remain.
    const QByteArray Marker = QByteArray(Case.Request).mid(7, 12);
    for (const auto& [Pointer, Leaf] : Flat.items()) {
        const json::json_pointer Path(Pointer);
        json Removed = Real;
        // A reference into the copy, so erasing through it changes Removed.
        json& Parent = Removed[Path.parent_pointer()];
        // A leaf inside an array is probed by dropping the array's last element, which leaves the
        // array one short. Every element of that array therefore yields the same shortened reply.
        if (Parent.is_array())
            Parent.erase(Parent.size() - 1);
        else
            Parent.erase(Path.back());
        Answer(Marker, QByteArray::fromStdString(Removed.dump()));
        EXPECT_FALSE(Case.HasData(Client)) << Case.Name << ": without " << Pointer;

        json WrongKind = Real;
        // An empty object is the wrong kind for every typed reader, as the reader tests show for
        // strings, numbers and booleans alike.
        WrongKind[Path] = json::object();
        Answer(Marker, QByteArray::fromStdString(WrongKind.dump()));
        EXPECT_FALSE(Case.HasData(Client)) << Case.Name << ": object at " << Pointer;
    }
    // A top-level array, a bare string, an invalid byte that repairs into a string "res", text
    // that is not JSON, and a null "res" must all fail.
    for (const char* Bad : {"[1]", "\"res\"", "{\"res\":\"\xff\"}", "not json", "{\"res\":null}"}) {
        Answer(Marker, Bad);
        EXPECT_FALSE(Case.HasData(Client)) << Case.Name << ": " << Bad;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Queries, EveryQuery, ::testing::Values(
    TQueryCase{"SystemInfo", R"({"get":"system.info"})", [](TAPITCPEngineClient& C) { return C.GetSystemInfo().HasData; }},
    TQueryCase{"CNCInfo", R"({"get":"cnc.info"})", [](TAPITCPEngineClient& C) { return C.GetCNCInfo().HasData; }},
    TQueryCase{"AxesInfo", R"({"get":"axes.info"})", [](TAPITCPEngineClient& C) { return C.GetAxesInfo().HasData; }},
    TQueryCase{"CompileInfo", R"({"get":"compile.info"})", [](TAPITCPEngineClient& C) { return C.GetCompileInfo().HasData; }},
    TQueryCase{"EnabledCommands", R"({"get":"enabled.commands"})", [](TAPITCPEngineClient& C) { return C.GetEnabledCommands().HasData; }},
    TQueryCase{"WorkInfo", R"({"get":"work.info"})", [](TAPITCPEngineClient& C) { return C.GetWorkInfo().HasData; }},
    TQueryCase{"AnalogInputs", R"({"get":"analog.inputs"})", [](TAPITCPEngineClient& C) { return C.GetAnalogInputs().HasData; }},
    TQueryCase{"AnalogOutputs", R"({"get":"analog.outputs"})", [](TAPITCPEngineClient& C) { return C.GetAnalogOutputs().HasData; }},
    TQueryCase{"DigitalInputs", R"({"get":"digital.inputs"})", [](TAPITCPEngineClient& C) { return C.GetDigitalInputs().HasData; }},
    TQueryCase{"DigitalOutputs", R"({"get":"digital.outputs"})", [](TAPITCPEngineClient& C) { return C.GetDigitalOutputs().HasData; }},
    TQueryCase{"MachiningInfo", R"({"get":"machining.info"})", [](TAPITCPEngineClient& C) { return C.GetMachiningInfo().HasData; }},
    TQueryCase{"WorkOrderData", R"({"get":"work.order.data","order.code":"WO-LOG"})",
               [](TAPITCPEngineClient& C) { return C.GetWorkOrderData(QStringLiteral("WO-LOG"), 0).HasData; }}),
    [](const ::testing::TestParamInfo<TQueryCase>& Info) { return std::string(Info.param.Name); });
// clang-format on

TEST_F(MachineQueries, RealRepliesFillTheRecords)
{
    // These values are the simulator's state before the test changes anything.
    const TAPICNCInfo CNC = Client.GetCNCInfo();
    ASSERT_TRUE(CNC.HasData);
    EXPECT_EQ(CNC.StateMachine, 5);
    EXPECT_EQ(CNC.AxesMask, 63);
    EXPECT_EQ(CNC.OverrideFeedMax, 150);
    EXPECT_FALSE(CNC.OverridePlasmaVoltageEnabled);
    EXPECT_TRUE(CNC.OverridePlasmaVoltageLocked);
    EXPECT_EQ(CNC.ToolDescription, QStringLiteral("Flat end mill D6"));
    // 18 is not a known state, so it gets the fallback text.
    EXPECT_EQ(APIStateMachineText(CNC.StateMachine), QStringLiteral("IDLE"));
    EXPECT_EQ(APIStateMachineText(18), QStringLiteral("UNKNOWN"));

    ASSERT_TRUE(Client.SetProgramPositionZ(-1.5));
    const TAPIAxesInfo Axes = Client.GetAxesInfo();
    ASSERT_TRUE(Axes.HasData);
    EXPECT_DOUBLE_EQ(Axes.ProgramPosition.Z, -1.5);
    // V and the named axes are two views of the same coordinates, with Z at index 2.
    EXPECT_DOUBLE_EQ(Axes.ProgramPosition.V[2], -1.5);
    EXPECT_EQ(Axes.WorkingWCS, 1u);

    EXPECT_TRUE(Client.SetOverrideFeed(120));
    EXPECT_EQ(Client.GetCNCInfo().OverrideFeed, 120);
    EXPECT_TRUE(Client.SetOverrideFeed(500));
    // 500 is above OverrideFeedMax, which the reply gave as 150, so the machine keeps 150.
    EXPECT_EQ(Client.GetCNCInfo().OverrideFeed, 150) << "the machine keeps an override within its limits";

    TAPIInfoContext Context;
    // Update fills all four records from the client in one call.
    Context.Update(Client);
    EXPECT_TRUE(Context.CNCInfo.HasData && Context.AxesInfo.HasData && Context.CompileInfo.HasData &&
                Context.EnabledCommands.HasData);
    EXPECT_TRUE(Context.EnabledCommands.ProgramLoad);
    Client.SetActive(false);
    // Once the client is inactive, every record in the context loses its data.
    Context.Update(Client);
    EXPECT_FALSE(Context.CNCInfo.HasData || Context.AxesInfo.HasData || Context.CompileInfo.HasData ||
                 Context.EnabledCommands.HasData);
    EXPECT_EQ(Context.CNCInfo.SpindleStatus, 2);
}

TEST_F(MachineQueries, AxesArraysNeedSixNumbersButTakeNumericText)
{
    // Starts from the real reply, so that only the edited values differ.
    json Reply = RealReply(R"({"get":"axes.info"})");
    // Each element may be numeric text, but there must be six of them.
    Reply["res"]["joint.position"] = json::array({"1", "2.5", "-3", "4", "5", "6"});
    Answer("axes.info", QByteArray::fromStdString(Reply.dump()));
    const TAPIAxesInfo Axes = Client.GetAxesInfo();
    ASSERT_TRUE(Axes.HasData);
    EXPECT_DOUBLE_EQ(Axes.JointPosition.Y, 2.5);
    EXPECT_DOUBLE_EQ(Axes.JointPosition.C, 6);

    Reply["res"]["joint.position"] = json::array({1, 2, 3, 4, 5});
    Answer("axes.info", QByteArray::fromStdString(Reply.dump()));
    EXPECT_FALSE(Client.GetAxesInfo().HasData);
    Reply["res"]["joint.position"] = json::array({1, 2, 3, 4, 5, 6});
    Reply["res"]["working.wcs"] = 1.5;
    Answer("axes.info", QByteArray::fromStdString(Reply.dump()));
    // working.wcs is read as a Cardinal, and 1.5 is not a whole number.
    EXPECT_FALSE(Client.GetAxesInfo().HasData) << "a fraction is no Cardinal";
}

TEST_F(MachineQueries, CodeListSkipsBadElementsAndFailsOnNonArrays)
{
    bool Ok = false;
    // Each row needs exactly three elements: code, state and revision. B2's state "x" is not a
    // number, C3 has two elements and D4 has four, so only A1 survives.
    Answer("work.order.code.list", R"({"res":[["A1","3","7"],["B2","x","1"],["C3","4"],["D4",5,"9",1]]})");
    TWorkOrderCodeBaseInfoArray List = Client.GetWorkOrderCodeList(1, Ok);
    EXPECT_TRUE(Ok);
    ASSERT_EQ(List.size(), 1);
    EXPECT_EQ(List[0].OrderCode, QStringLiteral("A1"));
    EXPECT_EQ(List[0].OrderState, wost_Ready);
    EXPECT_EQ(List[0].RevisionNumber, 7u);

    // State and revision may be JSON numbers as well as text.
    Answer("work.order.code.list", R"({"res":[["E5",2,8]]})");
    List = Client.GetWorkOrderCodeList(1, Ok);
    ASSERT_EQ(List.size(), 1);
    EXPECT_EQ(List[0].RevisionNumber, 8u) << "numbers and numeric text alike";

    Answer("work.order.code.list", R"({"res":[]})");
    EXPECT_TRUE(Client.GetWorkOrderCodeList(1, Ok).isEmpty());
    EXPECT_TRUE(Ok) << "an empty list is an answer";

    // A bad row that is an array is only skipped. An element that is no array at all, a "res" that
    // is no array, and a reply that is no object each fail the whole list and set Ok to false.
    for (const char* Bad : {R"({"res":[["A1","3","7"],"oops"]})", R"({"res":{}})", R"([["A1","3","7"]])", "junk"}) {
        Answer("work.order.code.list", Bad);
        EXPECT_TRUE(Client.GetWorkOrderCodeList(1, Ok).isEmpty()) << Bad;
        EXPECT_FALSE(Ok) << Bad;
    }
}

TEST_F(MachineQueries, CodeListsFollowTheMachine)
{
    Machine.ClearReceivedRequests();
    EXPECT_TRUE(Client.GetWorkOrderCodeList(0).isEmpty());
    EXPECT_TRUE(Client.GetWorkOrderCodeList(2).isEmpty());
    // Mode 0 sends no "mode" member; any other mode adds it.
    EXPECT_EQ(Machine.ReceivedRequests(),
              (QList<QByteArray>{R"({"get":"work.order.code.list"})", R"({"get":"work.order.code.list","mode":2})"}));
    AddOrderWithLog(QStringLiteral("WO-1"));
    const TWorkOrderCodeBaseInfoArray Current = Client.GetWorkOrderCodeList(1);
    ASSERT_EQ(Current.size(), 1);
    EXPECT_EQ(Current[0].OrderState, wost_Ready);
    const TAPIWorkOrderData Data = Client.GetWorkOrderData(QStringLiteral("WO-1"), 0);
    ASSERT_TRUE(Data.HasData);
    // The list and the order data agree on the revision.
    EXPECT_EQ(Data.RevisionNumber, Current[0].RevisionNumber);
    ASSERT_EQ(Data.LogItems.size(), 2);
    EXPECT_EQ(Data.LogItems[0].LogID, woli_Activated);
    EXPECT_EQ(Data.LogItems[1].LogID, woli_Deactivated);
    EXPECT_FALSE(Data.LogItems[0].LogDateTime.IsNull());
    EXPECT_FALSE(Data.BeginDateTime.IsNull());
    // Mode 1 asks for archived orders, and this order was never archived.
    EXPECT_FALSE(Client.GetWorkOrderData(QStringLiteral("WO-1"), 1).HasData) << "not archived";
}

TEST_F(MachineQueries, WorkOrderRepliesNeedEightFilesButMayHaveNoLog)
{
    AddOrderWithLog(QStringLiteral("WO-1"));
    json Reply = RealReply(R"({"get":"work.order.data","order.code":"WO-1"})");
    // An empty log is accepted.
    Reply["res"]["log.items"] = json::array();
    Answer("work.order.data", QByteArray::fromStdString(Reply.dump()));
    const TAPIWorkOrderData Data = Client.GetWorkOrderData(QStringLiteral("WO-1"), 0);
    EXPECT_TRUE(Data.HasData);
    EXPECT_TRUE(Data.LogItems.isEmpty());

    // Removing files[7] leaves seven files, one too few.
    Reply["res"]["files"].erase(7);
    Answer("work.order.data", QByteArray::fromStdString(Reply.dump()));
    const TAPIWorkOrderData Seven = Client.GetWorkOrderData(QStringLiteral("WO-1"), 0);
    EXPECT_FALSE(Seven.HasData);
    EXPECT_TRUE(Seven.OrderCode.isEmpty());
    // A failed read leaves the record as Init sets it: an empty code and priority 2.
    EXPECT_EQ(Seven.OrderPriority, 2u);
}

TEST_F(MachineQueries, StrayBytesAreReplacedInsteadOfLosingTheReply)
{
    ASSERT_TRUE(
        Client.CmdWorkOrderAdd(QStringLiteral("WO-U"), {}, {}, {}, {}, {}, {}, QStringLiteral("note ok"), {}, {}));
    // A machine that wrote one byte of a Latin-1 note where UTF-8 was due.
    Machine.SetReplyFilter([](const QByteArray&, const QByteArray& Real) {
        // The filter rewrites every reply. 0xE9 and 0xFF are invalid in UTF-8, so each is read as
        // U+FFFD.
        return QByteArray(Real).replace("note ok", "note \xe9 ok").replace("WO-U", "WO-\xffU");
    });
    const QString Replaced = QString(QChar::ReplacementCharacter);
    const TAPIWorkOrderData Order = Client.GetWorkOrderData(QStringLiteral("WO-U"), 0);
    ASSERT_TRUE(Order.HasData);
    EXPECT_EQ(Order.OrderNotes, QStringLiteral("note ") + Replaced + QStringLiteral(" ok"));
    EXPECT_EQ(Order.OrderCode, QStringLiteral("WO-") + Replaced + u'U');
    const TWorkOrderCodeBaseInfoArray List = Client.GetWorkOrderCodeList(1);
    ASSERT_EQ(List.size(), 1);
    EXPECT_EQ(List[0].OrderCode, QStringLiteral("WO-") + Replaced + u'U');

    // A lone 0xC3 is a UTF-8 lead byte without its continuation byte, and it too must not lose the
    // reply.
    Answer("cnc.start", "{\"res\":true,\"note\":\"\xc3\"}");
    EXPECT_TRUE(Client.CmdCNCStart()) << "a command's answer is read the same way";
}

TEST_F(MachineQueries, EveryExtentLandsInItsOwnField)
{
    ASSERT_TRUE(Client.CmdProgramLoad(QStringLiteral("bracket.nc")));
    json Reply = RealReply(R"({"get":"machining.info"})");
    // Each value tells its group (1 to 4), kind (1 min, 2 max, 3 length) and axis (1 x to 6 c).
    const char* const Groups[] = {"tcp.extents.in.fast", "tcp.extents.in.feed", "joints.in.fast", "joints.in.feed"};
    const char* const Kinds[] = {"min.", "max.", "length."};
    const char* const Axes[] = {"x", "y", "z", "a", "b", "c"};
    // The TCP groups carry x, y and z only; the joint groups carry all six axes.
    for (int G = 0; G < 4; ++G)
        for (int K = 0; K < 3; ++K)
            for (int A = 0; A < (G < 2 ? 3 : 6); ++A) {
                const std::string Key = std::string(Kinds[K]) + Axes[A];
                // Requires the key to be in the real reply, so the test only reassigns existing
                // values and never adds new ones.
                ASSERT_TRUE(Reply["res"][Groups[G]].contains(Key)) << Groups[G] << " " << Key;
                // For example, joints.in.feed, length, z gives G=3, K=2, A=2, so 400+30+3 = 433,
                // which is what JointsInFeedLengthZ must read.
                Reply["res"][Groups[G]][Key] = (G + 1) * 100 + (K + 1) * 10 + (A + 1);
            }
    Answer("machining.info", QByteArray::fromStdString(Reply.dump()));
    const TAPIMachiningInfo Info = Client.GetMachiningInfo();
    ASSERT_TRUE(Info.HasData);
    EXPECT_EQ(Info.TCPExtentsInFastMinX, 111);
    EXPECT_EQ(Info.TCPExtentsInFastMaxY, 122);
    EXPECT_EQ(Info.TCPExtentsInFastLengthZ, 133);
    EXPECT_EQ(Info.TCPExtentsInFeedMinX, 211);
    EXPECT_EQ(Info.TCPExtentsInFeedMaxZ, 223);
    EXPECT_EQ(Info.TCPExtentsInFeedLengthY, 232);
    EXPECT_EQ(Info.JointsInFastMinX, 311);
    EXPECT_EQ(Info.JointsInFastMinC, 316);
    EXPECT_EQ(Info.JointsInFastMaxA, 324);
    EXPECT_EQ(Info.JointsInFastLengthB, 335);
    EXPECT_EQ(Info.JointsInFeedMinB, 415);
    EXPECT_EQ(Info.JointsInFeedMaxX, 421);
    EXPECT_EQ(Info.JointsInFeedLengthC, 436);
    EXPECT_EQ(Info.JointsInFeedLengthZ, 433);
}

TEST_F(MachineQueries, OrderCodesAreEscapedInRequests)
{
    Machine.ClearReceivedRequests();
    Client.GetWorkOrderData(QStringLiteral("A\"B"), 0);
    Client.GetWorkOrderData(QStringLiteral("Ä1"), 1);
    EXPECT_EQ(Machine.ReceivedRequests(),
              (QList<QByteArray>{R"({"get":"work.order.data","order.code":"A\"B"})",
                                 R"({"get":"work.order.data","order.code":"\u00C41","mode":1})"}));
}

TEST_F(MachineQueries, FileListListsTheMachineFolder)
{
    ASSERT_TRUE(QDir(Files.path()).mkdir(QStringLiteral("archive")));
    TAPIWorkOrderFileInfoArray List = Client.GetWorkOrderFileList(QString(), QStringLiteral("*.nc"));
    ASSERT_EQ(List.size(), 3);
    EXPECT_EQ(List[0].FileType, 0u);
    // A folder is listed with FileType 0 even though its name does not match "*.nc".
    EXPECT_EQ(List[0].FileName, QStringLiteral("archive"));
    EXPECT_EQ(List[1].FileName, QStringLiteral("bracket.nc"));
    EXPECT_EQ(List[1].FileType, 1u);
    EXPECT_EQ(List[1].FileSize, QFileInfo(QDir(Files.path()).filePath(QStringLiteral("bracket.nc"))).size());
    EXPECT_FALSE(List[1].FileLastWriteTime.IsNull());
    EXPECT_EQ(Client.GetWorkOrderFileList(QString(), QStringLiteral("*.*")).size(), 4);
    // A path that leaves the machine folder gives an empty list.
    EXPECT_TRUE(Client.GetWorkOrderFileList(QStringLiteral("../.."), QStringLiteral("*.*")).isEmpty());

    Answer("work.order.file.list", R"({"res":[]})");
    EXPECT_TRUE(Client.GetWorkOrderFileList(QString(), QStringLiteral("*")).isEmpty());
    json Reply = json::parse(R"({"res":[{"type":1,"name":"a.nc","size":1,"creation.datetime":1,
        "last.access.datetime":1,"last.write.datetime":1},{"type":1,"name":"b.nc","creation.datetime":1,
        "last.access.datetime":1,"last.write.datetime":1}]})");
    Answer("work.order.file.list", QByteArray::fromStdString(Reply.dump()));
    // A single entry without its size empties the whole list.
    EXPECT_TRUE(Client.GetWorkOrderFileList(QString(), QStringLiteral("*")).isEmpty()) << "one entry lacks its size";
    Reply["res"].erase(1);
    Answer("work.order.file.list", QByteArray::fromStdString(Reply.dump()));
    EXPECT_EQ(Client.GetWorkOrderFileList(QString(), QStringLiteral("*")).size(), 1);
}

TEST_F(MachineQueries, ReservedOperationsSendNothing)
{
    Machine.ClearReceivedRequests();
    // None of these reserved operations sends a request; they answer empty or false.
    EXPECT_TRUE(Client.GetVMGeometryInfo().isEmpty());
    EXPECT_FALSE(Client.SetVMGeometryInfo({}));
    EXPECT_FALSE(Client.CmdCloseControlSoftware());
    EXPECT_TRUE(Machine.ReceivedRequests().isEmpty());
}

TEST_F(MachineQueries, TruncatedRepliesNeverGiveHalfARecord)
{
    AddOrderWithLog(QStringLiteral("WO-CUT"));
    const QByteArray CNC = Access::SendRequest(Client, QStringLiteral(R"({"get":"cnc.info"})")).toUtf8();
    const QByteArray Order =
        Access::SendRequest(Client, QStringLiteral(R"({"get":"work.order.data","order.code":"WO-CUT"})")).toUtf8();
    // The static FromReply functions parse bytes without a client, so every prefix can be tried
    // directly.
    ASSERT_TRUE(TAPITCPEngineClient::CNCInfoFromReply(CNC).HasData);
    ASSERT_TRUE(TAPITCPEngineClient::WorkOrderDataFromReply(Order).HasData);
    // Every proper prefix, from empty to one byte short, must fail and leave the text fields
    // empty.
    for (qsizetype Length = 0; Length < CNC.size(); ++Length) {
        const TAPICNCInfo Info = TAPITCPEngineClient::CNCInfoFromReply(CNC.left(Length));
        ASSERT_FALSE(Info.HasData) << Length;
        ASSERT_EQ(Info.ToolDescription, QString()) << Length;
    }
    for (qsizetype Length = 0; Length < Order.size(); ++Length) {
        const TAPIWorkOrderData Data = TAPITCPEngineClient::WorkOrderDataFromReply(Order.left(Length));
        ASSERT_FALSE(Data.HasData) << Length;
        ASSERT_TRUE(Data.OrderCode.isEmpty() && Data.LogItems.isEmpty()) << Length;
    }
}

TEST_F(MachineQueries, OrderTimesBeyond32BitsAreRead)
{
    AddOrderWithLog(QStringLiteral("WO-LONG"));
    QString Reply = Access::SendRequest(Client, QStringLiteral(R"({"get":"work.order.data","order.code":"WO-LONG"})"));
    // Thirty days of total time in milliseconds does not fit in 32 bits.
    const QRegularExpression Total(QStringLiteral(R"("time\.total"\s*:\s*\d+)"));
    ASSERT_TRUE(Reply.contains(Total));
    // 2592000000 is 30 × 86400 × 1000, which is above 2147483647, the largest value of int32_t.
    Reply.replace(Total, QStringLiteral(R"("time.total":2592000000)"));
    const TAPIWorkOrderData Data = TAPITCPEngineClient::WorkOrderDataFromReply(Reply.toUtf8());
    ASSERT_TRUE(Data.HasData);
    EXPECT_EQ(Data.TimeTotal, int64_t(2592000000));
}

TEST_F(MachineQueries, SharedSampleAsksOncePerMaximumAge)
{
    // The sample asks the client on the test's behalf; the argument to each accessor is a maximum
    // age.
    TAPIMachineSample Sample(Client);
    Machine.ClearReceivedRequests();
    ASSERT_TRUE(Sample.CNCInfo(60000).HasData);
    ASSERT_TRUE(Sample.WorkInfo(60000).HasData);
    // A second sampler within the age reads the same records; a younger maximum age asks again.
    EXPECT_TRUE(Sample.CNCInfo(60000).HasData);
    EXPECT_TRUE(Sample.WorkInfo(60000).HasData);
    // The two records that were asked for first cost one request each; the repeats within the age
    // cost nothing.
    EXPECT_EQ(Machine.ReceivedRequests().size(), 2);
    // An age of 0 treats any earlier reading as too old.
    EXPECT_TRUE(Sample.CNCInfo(0).HasData);
    EXPECT_EQ(Machine.ReceivedRequests().size(), 3);
    // A client that is no longer active gives no data and asks nothing.
    Client.SetActive(false);
    EXPECT_FALSE(Sample.CNCInfo(60000).HasData);
    EXPECT_EQ(Machine.ReceivedRequests().size(), 3);
}

TEST(APIRecords, InitialValues)
{
    TAPIWorkOrderData Order;
    Order.OrderPriority = 4;
    Order.FileData[3].PiecesPerFile = 9;
    // Init restores the initial values, including those of each of the eight file records.
    Order.Init();
    EXPECT_FALSE(Order.HasData);
    EXPECT_EQ(Order.OrderPriority, 2u);
    for (const TAPIWorkOrderFileData& File : Order.FileData) {
        EXPECT_EQ(File.PiecesPerFile, 1u);
        EXPECT_EQ(File.RequestedPieces, 1u);
    }
    TAPIAxesInfo Axes;
    Axes.WorkingWCS = 4;
    Axes.MachinePosition.V[5] = 3;
    Axes.Init();
    EXPECT_EQ(Axes.WorkingWCS, 1u);
    // V[5] and C are the same slot, so Init's reset shows through either name.
    EXPECT_EQ(Axes.MachinePosition.C, 0);
    TAPICNCInfo CNC;
    // Default construction already gives the initial values, without any call to Init.
    EXPECT_EQ(CNC.WorkedTime, QStringLiteral("00:00:00"));
    EXPECT_EQ(CNC.OverrideFeedCustom2Max, 100);
    EXPECT_EQ(CNC.SpindleDirection, 1);
    EXPECT_EQ(TAPIWorkInfo().ActiveWorkOrderFileIndex, -1);
    EXPECT_EQ(TAPIWorkOrderFileInfo().FileType, 1u);
}

TEST(APIRecords, WorkOrderEqualityLooksAtEveryLogText)
{
    TAPIWorkOrderData A;
    // The braces fill LogID, the date and time, and the two texts, in that order.
    A.LogItems.append({1, {}, QStringLiteral("one"), QStringLiteral("two")});
    TAPIWorkOrderData B = A;
    EXPECT_TRUE(A.IsEqualTo(B));
    B.LogItems[0].LogInfo2 = QStringLiteral("TWO");
    EXPECT_FALSE(A.IsEqualTo(B));
    B = A;
    // Equality also looks at each file record, and at HasData below.
    B.FileData[7].DiscardedPieces = 1;
    EXPECT_FALSE(A.IsEqualTo(B));
    B = A;
    B.HasData = true;
    EXPECT_FALSE(A.IsEqualTo(B));
}

} // namespace
