/*
 * Exercises the work-order record, its XML file form and its log-time arithmetic through gtest
 * cases. FullRecord and ValidFile build a record or a file in which every field holds a boundary
 * or awkward value. The file tests save that data, reload it through TWorkOrder or
 * TWorkOrderManager, and compare the result with IsEqualTo. A forwarding memento wraps the XML
 * memento so each load can also run through the generic memento interface, and
 * ExpectBothRoutesAgree requires the same outcome from both routes. Parameterised suites feed
 * damaged files to three loaders and log sequences to LogEvaluateTimes, with expected totals given
 * in milliseconds.
 */
#include "workorders/model/WorkOrderTypes.h"
#include "support/TestUtils.h"
#include "workorders/management/TimeUtils.h"
#include "workorders/management/WorkOrderManager.h"
#include "workorders/model/XMLMemento.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>

namespace {

TWorkOrderData FullRecord()
{
    TWorkOrderData D;
    D.RevisionNumber = 42;
    D.OrderState = wost_Running;
    D.OrderLocked = true;
    D.OrderCode = Text("WO-1");
    D.OrderPriority = wopr_High;
    D.JobOrderCode = Text("JOB <7>");
    D.CustomerCode = Text("CUST & \"co\"");
    D.ItemCode = Text("ITEM è");
    D.MaterialCode = Text("AL6061");
    D.OrderNotes = Text("first line\r\nsecond line");
    for (int I = 0; I < WorkOrderFileDataCount; ++I) {
        D.FileData[I].FileName = QStringLiteral("prog%1.nc").arg(I);
        D.FileData[I].FileState = I == 2 ? wofs_Running : wofs_Open;
        D.FileData[I].PiecesPerFile = uint32_t(I + 2);
        D.FileData[I].RequestedPieces = uint32_t(100 + I);
        D.FileData[I].ProducedPieces = uint32_t(50 + I);
        // For I = 0 this is 4294967295, the largest uint32_t, so any narrower or signed handling
        // on save or load shows up as a mismatch.
        D.FileData[I].DiscardedPieces = 4294967295u - uint32_t(I);
    }
    D.UseDeadlineDateTime = true;
    D.CreationDateTime.AsInt64 = 133000000000000001LL;
    D.DeadlineDateTime.AsInt64 = 133000000000000002LL;
    D.ReceptionDateTime.AsInt64 = 133000000000000003LL;
    D.AcceptanceDateTime.AsInt64 = 133000000000000004LL;
    D.BeginDateTime.AsInt64 = 133000000000000005LL;
    D.EndDateTime.AsInt64 = 0;
    D.ArchivedDateTime.AsInt64 = 133000000000000007LL;
    D.TimeForSetup = 1;
    D.TimeForIdle = -2;
    D.TimeForWork = 3;
    D.TimeTotal = 2147483647;
    D.OperatorNotes = Text("operator");
    // The first entry has empty info strings, so the saved file carries log_info_2="" for the
    // LogWithoutInfo case to remove. Each stamp is set after append because the braced initialiser
    // leaves the stamp default-built.
    D.LogItems.append({woli_Activated, {}, Text(""), Text("")});
    D.LogItems.last().LogDateTime.AsInt64 = 133000000000000100LL;
    D.LogItems.append({woli_FileOpened, {}, Text("prog2.nc"), Text("x\ty")});
    D.LogItems.last().LogDateTime.AsInt64 = 133000000000000200LL;
    return D;
}

// A memento of another kind: forwards to an XML one, so loading cannot take the direct route on
// the XML tree and goes through the interface.
class TForwardingMemento final : public IMemento
{
public:
    // Null stays null, so a missing child found through the wrapper reads exactly like one found
    // on the XML tree, and the loader's null checks take the same branches.
    static IMementoPtr Wrap(const IMementoPtr& Inner)
    {
        return Inner ? IMementoPtr(new TForwardingMemento(Inner)) : IMementoPtr();
    }

    // Every navigation call wraps its result, so the whole tree the loader sees, parents and
    // copies included, stays of the forwarding kind; value getters and setters pass straight
    // through.
    IMementoPtr CreateChild(const QString& Name) override { return Wrap(FInner->CreateChild(Name)); }
    IMementoPtr GetOrCreateChild(const QString& Name) override { return Wrap(FInner->GetOrCreateChild(Name)); }
    IMementoPtr GetChild(const QString& Name) const override { return Wrap(FInner->GetChild(Name)); }
    IMementoArray GetChildren(const QString& Name) const override { return WrapAll(FInner->GetChildren(Name)); }
    IMementoPtr SelectChild(const QString& XPath) const override { return Wrap(FInner->SelectChild(XPath)); }
    IMementoArray SelectChildren(const QString& XPath) const override { return WrapAll(FInner->SelectChildren(XPath)); }
    bool GetBoolean(const QString& Name, bool& Value) const override { return FInner->GetBoolean(Name, Value); }
    bool GetCardinal(const QString& Name, uint32_t& Value) const override { return FInner->GetCardinal(Name, Value); }
    bool GetHex(const QString& Name, int32_t& Value) const override { return FInner->GetHex(Name, Value); }
    bool GetDateTime(const QString& Name, TDateTime& Value) const override { return FInner->GetDateTime(Name, Value); }
    bool GetDouble(const QString& Name, double& Value) const override { return FInner->GetDouble(Name, Value); }
    bool GetByte(const QString& Name, uint8_t& Value) const override { return FInner->GetByte(Name, Value); }
    bool GetGUID(const QString& Name, QUuid& Value) const override { return FInner->GetGUID(Name, Value); }
    bool GetInt64(const QString& Name, int64_t& Value) const override { return FInner->GetInt64(Name, Value); }
    bool GetInteger(const QString& Name, int32_t& Value) const override { return FInner->GetInteger(Name, Value); }
    bool GetString(const QString& Name, QString& Value) const override { return FInner->GetString(Name, Value); }
    bool GetTextData(QString& Value) const override { return FInner->GetTextData(Value); }
    QString GetName() const override { return FInner->GetName(); }
    IMementoPtr GetParent() const override { return Wrap(FInner->GetParent()); }
    IMementoPtr GetCopy() const override { return Wrap(FInner->GetCopy()); }
    void PutBoolean(const QString& Name, bool Value) override { FInner->PutBoolean(Name, Value); }
    void PutCardinal(const QString& Name, uint32_t Value) override { FInner->PutCardinal(Name, Value); }
    void PutHex(const QString& Name, int32_t Value) override { FInner->PutHex(Name, Value); }
    void PutDateTime(const QString& Name, TDateTime Value) override { FInner->PutDateTime(Name, Value); }
    void PutDouble(const QString& Name, double Value) override { FInner->PutDouble(Name, Value); }
    void PutByte(const QString& Name, uint8_t Value) override { FInner->PutByte(Name, Value); }
    void PutGUID(const QString& Name, const QUuid& Value) override { FInner->PutGUID(Name, Value); }
    void PutInt64(const QString& Name, int64_t Value) override { FInner->PutInt64(Name, Value); }
    void PutInteger(const QString& Name, int32_t Value) override { FInner->PutInteger(Name, Value); }
    void PutString(const QString& Name, const QString& Value) override { FInner->PutString(Name, Value); }
    void PutTextData(const QString& Value) override { FInner->PutTextData(Value); }

private:
    explicit TForwardingMemento(IMementoPtr Inner) : FInner(std::move(Inner)) {}
    // Wraps each element in order, keeping the count and position of every child.
    static IMementoArray WrapAll(const IMementoArray& Inner)
    {
        IMementoArray Result;
        for (const IMementoPtr& M : Inner)
            Result.append(Wrap(M));
        return Result;
    }

    // Shared handle to the XML memento that does the real work.
    IMementoPtr FInner;
};

// Loads Doc through the XML memento and through the forwarding one; both must agree on the outcome
// and on every field.
void ExpectBothRoutesAgree(const IMementoPtr& Doc, bool ExpectLoaded)
{
    TWorkOrder Direct;
    TWorkOrder Forwarded;
    // Both records start full, so a refused load must actively reset them; comparing only the
    // return value would miss a route that fails but keeps old data.
    Direct.Data = FullRecord();
    Forwarded.Data = FullRecord();
    EXPECT_EQ(Direct.LoadFromMemento(Doc), ExpectLoaded);
    EXPECT_EQ(Forwarded.LoadFromMemento(TForwardingMemento::Wrap(Doc)), ExpectLoaded);
    // A cleared record is stamped with the time of clearing.
    if (!ExpectLoaded)
        Forwarded.Data.CreationDateTime = Direct.Data.CreationDateTime;
    // Compares every field, so both routes must also parse numbers, text and slots identically,
    // not just agree on success.
    EXPECT_TRUE(Forwarded.Data.IsEqualTo(Direct.Data));
}

TEST(WorkOrderDataTest, InitialValues)
{
    TWorkOrderData D;
    EXPECT_EQ(D.OrderState, wost_Draft);
    EXPECT_EQ(D.OrderPriority, wopr_Normal);
    // Slot 7 is the last file slot; a default slot asks for one requested piece and one piece per
    // file.
    EXPECT_EQ(D.FileData[7].PiecesPerFile, 1u);
    EXPECT_EQ(D.FileData[7].RequestedPieces, 1u);
    // Creation time is "now".
    TAPIDateTime Now;
    Now.SetToNow();
    // The tolerance of 10,000,000 units is one second in the stamp's units, allowing for the time
    // between construction and this check.
    EXPECT_LE(Now.AsInt64 - D.CreationDateTime.AsInt64, 10000000LL);
    EXPECT_TRUE(D.DeadlineDateTime.IsNull());

    D = FullRecord();
    // Init on a full record must clear the log list, the text fields and the file names, not only
    // reset the enums.
    D.Init();
    EXPECT_TRUE(D.LogItems.isEmpty());
    EXPECT_TRUE(D.OrderCode.isEmpty());
    EXPECT_EQ(D.FileData[3].FileName, QString());
}

TEST(WorkOrderDataTest, EqualityCoversEveryPart)
{
    const TWorkOrderData A = FullRecord();
    EXPECT_TRUE(A.Clone().IsEqualTo(A));
    // Each change touches one part a partial comparison could skip: the last file slot, a log
    // string that differs only in letter case, the log count, the archive stamp, operator text
    // differing by case alone, and the 64-bit total.
    std::vector<std::function<void(TWorkOrderData&)>> Changes = {
        [](TWorkOrderData& D) { D.FileData[7].DiscardedPieces = 0; },
        [](TWorkOrderData& D) { D.LogItems[1].LogInfo2 = Text("x\tY"); },
        [](TWorkOrderData& D) { D.LogItems.removeLast(); },
        [](TWorkOrderData& D) { D.ArchivedDateTime.AsInt64 += 1; },
        [](TWorkOrderData& D) { D.OperatorNotes = Text("Operator"); },
        [](TWorkOrderData& D) { D.TimeTotal = 0; },
    };
    for (size_t I = 0; I < Changes.size(); ++I) {
        TWorkOrderData B;
        // Starts from a fresh record and copies A with Assign, so each case alters its own copy
        // and A stays intact for the next case.
        B.Assign(A);
        Changes[I](B);
        EXPECT_FALSE(B.IsEqualTo(A)) << "change " << I;
    }
}

TEST(WorkOrderDataTest, FileNameCountIgnoresBlankNames)
{
    TWorkOrderData D;
    D.FileData[0].FileName = Text("a.nc");
    D.FileData[5].FileName = Text(" b.nc\t");
    D.FileData[2].FileName = Text(" \t\r\n ");
    // Slots 0 and 5 count, the latter despite its leading space and trailing tab; slot 2 holds
    // only space, tab, CR and LF and is not counted, giving 2.
    EXPECT_EQ(D.GetFileNameCount(), 2);
}

// The file as written: element and attribute names and their order are the format.
const char* const ExpectedXML = R"(<?xml version="1.0" encoding="utf-8"?>
<work_order_root>
	<work_order version="1" order_code="WO-9">
		<data revision_number="7" order_state="2" order_locked="false" order_priority="4" job_order_code="J" customer_code="C" item_code="I" material_code="M" use_deadline_datetime="true" creation_datetime="100" deadline_datetime="200" reception_datetime="0" acceptance_datetime="0" begin_datetime="0" end_datetime="0" archived_datetime="0" time_for_setup="1" time_for_idle="2" time_for_work="3" time_total="6">
			<file id="0" file_name="a.nc" file_state="1" pieces_per_file="1" requested_pieces="5" produced_pieces="0" discarded_pieces="0" />
			<file id="1" file_name="" file_state="0" pieces_per_file="1" requested_pieces="1" produced_pieces="0" discarded_pieces="0" />
			<file id="2" file_name="" file_state="0" pieces_per_file="1" requested_pieces="1" produced_pieces="0" discarded_pieces="0" />
			<file id="3" file_name="" file_state="0" pieces_per_file="1" requested_pieces="1" produced_pieces="0" discarded_pieces="0" />
			<file id="4" file_name="" file_state="0" pieces_per_file="1" requested_pieces="1" produced_pieces="0" discarded_pieces="0" />
			<file id="5" file_name="" file_state="0" pieces_per_file="1" requested_pieces="1" produced_pieces="0" discarded_pieces="0" />
			<file id="6" file_name="" file_state="0" pieces_per_file="1" requested_pieces="1" produced_pieces="0" discarded_pieces="0" />
			<file id="7" file_name="" file_state="0" pieces_per_file="1" requested_pieces="1" produced_pieces="0" discarded_pieces="0" />
			<order_notes>notes</order_notes>
			<operator_notes></operator_notes>
		</data>
		<logs>
			<log log_id="1" log_datetime="300" log_info_1="" log_info_2="" />
		</logs>
	</work_order>
</work_order_root>
)";

TEST(WorkOrderFileTest, WritesTheDocumentedLayout)
{
    QTemporaryDir Dir;
    TWorkOrder Order;
    TWorkOrderData& D = Order.Data;
    D.RevisionNumber = 7;
    D.OrderState = wost_Released;
    D.OrderCode = Text("WO-9");
    D.OrderPriority = wopr_Highest;
    D.JobOrderCode = Text("J");
    D.CustomerCode = Text("C");
    D.ItemCode = Text("I");
    D.MaterialCode = Text("M");
    D.OrderNotes = Text("notes");
    // The brace order is name, state, pieces per file, requested, produced, discarded; the
    // expected text shows them as file_state="1", pieces_per_file="1" and requested_pieces="5" on
    // file id 0.
    D.FileData[0] = {Text("a.nc"), wofs_Open, 1, 5, 0, 0};
    D.UseDeadlineDateTime = true;
    D.CreationDateTime.AsInt64 = 100;
    D.DeadlineDateTime.AsInt64 = 200;
    D.TimeForSetup = 1;
    D.TimeForIdle = 2;
    D.TimeForWork = 3;
    // The expected text shows time_total="6", so the totals set here are what gets written, even
    // with a log of a single activation.
    D.TimeTotal = 6;
    D.LogItems.append({woli_Activated, {}, {}, {}});
    D.LogItems.last().LogDateTime.AsInt64 = 300;
    const QString FileName = Dir.filePath(QStringLiteral("wo.xml"));
    ASSERT_TRUE(Order.SaveToFile(FileName));
    // Compares the whole text, so tab indentation, attribute order, self-closing file tags and the
    // trailing newline must all match.
    EXPECT_EQ(ReadAll(FileName).toStdString(), std::string(ExpectedXML));
}

TEST(WorkOrderFileTest, RoundTripKeepsEverythingButCodeFileStatesAndTransientStates)
{
    QTemporaryDir Dir;
    const QString FileName = Dir.filePath(QStringLiteral("wo.xml"));
    const struct
    {
        TWorkOrderState Saved;
        TWorkOrderState Loaded;
    } States[] = {{wost_Draft, wost_Draft},         {wost_Edit, wost_Draft},       {wost_Released, wost_Released},
                  {wost_Ready, wost_Ready},         {wost_Active, wost_Ready},     {wost_Running, wost_Ready},
                  {wost_Completed, wost_Completed}, {wost_Archived, wost_Archived}};
    for (const auto& S : States) {
        TWorkOrder Saved;
        Saved.Data = FullRecord();
        Saved.Data.OrderState = S.Saved;
        ASSERT_TRUE(Saved.SaveToFile(FileName));

        TWorkOrder Loaded;
        ASSERT_TRUE(Loaded.LoadFromFile(FileName)) << int(S.Saved);
        // The expected record is the saved one minus what loading does not restore: the order code
        // is cleared and every slot's state becomes Closed.
        TWorkOrderData Expected = Saved.Data.Clone();
        Expected.OrderCode.clear();
        Expected.OrderState = S.Loaded;
        for (TWorkOrderFileData& File : Expected.FileData)
            File.FileState = wofs_Closed;
        EXPECT_TRUE(Loaded.Data.IsEqualTo(Expected)) << int(S.Saved);
    }
}

TEST(WorkOrderFileTest, TotalsBeyond32BitsSurviveAndStayReadableAsIntegers)
{
    QTemporaryDir Dir;
    const QString FileName = Dir.filePath(QStringLiteral("wo.xml"));
    TWorkOrder Saved;
    // 2592000000 ms is 30 days and exceeds the int32 maximum of 2147483647; -3000000000 lies below
    // the int32 minimum, so both sides of the 32-bit range are covered.
    Saved.Data.TimeTotal = 2592000000;
    Saved.Data.TimeForIdle = 2147483647;
    Saved.Data.TimeForSetup = -3000000000;
    Saved.Data.TimeForWork = 7;
    ASSERT_TRUE(Saved.SaveToFile(FileName));

    TWorkOrder Loaded;
    ASSERT_TRUE(Loaded.LoadFromFile(FileName));
    EXPECT_EQ(Loaded.Data.TimeTotal, 2592000000);
    EXPECT_EQ(Loaded.Data.TimeForIdle, 2147483647);
    EXPECT_EQ(Loaded.Data.TimeForSetup, -3000000000);
    EXPECT_EQ(Loaded.Data.TimeForWork, 7);

    // A reader that takes the totals as 32-bit integers still reads the file (capped values).
    IMementoPtr Doc = CreateMementoFromFile(FileName);
    ASSERT_TRUE(Doc);
    IMementoPtr Data = Doc->SelectChild(QStringLiteral("work_order/data"));
    ASSERT_TRUE(Data);
    // Per these expectations, GetInteger caps out-of-range values at the int32 limits: 2592000000
    // reads as 2147483647 and -3000000000 as -2147483648. The minimum is written as -2147483647 -
    // 1 because the literal 2147483648 does not fit an int. In-range values read exactly.
    const std::pair<const char*, int32_t> Stored[] = {{"time_total", 2147483647},
                                                      {"time_for_idle", 2147483647},
                                                      {"time_for_setup", -2147483647 - 1},
                                                      {"time_for_work", 7}};
    for (const auto& [Name, Value] : Stored) {
        int32_t Read = 0;
        EXPECT_TRUE(Data->GetInteger(Text(Name), Read)) << Name;
        EXPECT_EQ(Read, Value) << Name;
    }
}

TEST(WorkOrderFileTest, AnotherKindOfMementoLoadsAlike)
{
    // One total that fits in 32 bits and one that does not, so the route through the interface
    // must read the 64-bit value the same way the XML route does.
    for (const int64_t Total : {int64_t(5), int64_t(2592000000)}) {
        TWorkOrder Saved;
        Saved.Data = FullRecord();
        Saved.Data.TimeTotal = Total;
        IMementoPtr Doc = CreateMementoDocument(QStringLiteral("work_order_root"));
        ASSERT_TRUE(Saved.SaveToMemento(Doc));
        ExpectBothRoutesAgree(Doc, true);
    }
    // A null document must fail on both routes and leave both records reset alike.
    ExpectBothRoutesAgree(IMementoPtr(), false);
}

// A valid file to take apart.
QByteArray ValidFile()
{
    TWorkOrder Order;
    Order.Data = FullRecord();
    // Completed is written as order_state="6", the text the archive test swaps for 7 to make the
    // order archived.
    Order.Data.OrderState = wost_Completed;
    QString Xml;
    IMementoPtr Doc = CreateMementoDocument(QStringLiteral("work_order_root"));
    EXPECT_TRUE(Order.SaveToMemento(Doc));
    // The XML is rendered to a string and UTF-8 encoded, so the bad-file cases can edit plain
    // bytes.
    EXPECT_TRUE(AsPersistable(Doc)->SaveToString(Xml, xmf_UTF8));
    return Xml.toUtf8();
}

QByteArray Replace(QByteArray Bytes, const char* From, const char* To)
{
    // A From text that is absent fails the test here, so a case whose edit did nothing cannot pass
    // as a refused load.
    EXPECT_TRUE(Bytes.contains(From)) << From;
    return Bytes.replace(From, To);
}

// The scrambling scheme with a different starting key: a file from some other program.
QByteArray ScrambleWithOtherKey(const QByteArray& Plain)
{
    QByteArray Out(Plain.size(), Qt::Uninitialized);
    uint16_t Key = 0x1234;
    // Each output byte is the input byte XOR the key's high byte, and the key then advances from
    // that output byte, so a different start key changes every byte of the output.
    for (qsizetype I = 0; I < Plain.size(); ++I) {
        const uint8_t C = uint8_t(Plain[I]) ^ uint8_t(Key >> 8);
        Out[I] = char(C);
        Key = uint16_t((uint32_t(C) + Key) * 0xA0B5u + 0x5C1Eu);
    }
    return Out;
}

struct BadFileCase
{
    // Becomes the test-name suffix through the naming lambda at the end of the suite
    // instantiation.
    const char* Name;
    // Takes a valid file and returns the damaged bytes to write.
    std::function<QByteArray(const QByteArray&)> Make;
};

class WorkOrderBadFileTest : public ::testing::TestWithParam<BadFileCase>
{
};

TEST_P(WorkOrderBadFileTest, DoesNotLoadAndLeavesTheOrderInitial)
{
    QTemporaryDir Dir;
    const QString FileName = Dir.filePath(QStringLiteral("wo.xml"));
    ASSERT_TRUE(WriteAll(FileName, GetParam().Make(ValidFile())));
    TWorkOrder Order;
    Order.Data = FullRecord();
    EXPECT_FALSE(Order.LoadFromFile(FileName));
    // A refused load must reset the record rather than keep FullRecord's values: revision 0, no
    // logs, empty customer, and slot 0 back to one requested piece.
    EXPECT_EQ(Order.Data.RevisionNumber, 0u);
    EXPECT_TRUE(Order.Data.LogItems.isEmpty());
    EXPECT_TRUE(Order.Data.CustomerCode.isEmpty());
    EXPECT_EQ(Order.Data.FileData[0].RequestedPieces, 1u);
}

TEST_P(WorkOrderBadFileTest, AnotherKindOfMementoRefusesItAlike)
{
    QTemporaryDir Dir;
    const QString FileName = Dir.filePath(QStringLiteral("wo.xml"));
    ASSERT_TRUE(WriteAll(FileName, GetParam().Make(ValidFile())));
    IMementoPtr Doc = CreateMementoFromFile(FileName);
    // A document under another root name is refused by the file load only.
    const bool Loads = Doc && Doc->GetName() != QStringLiteral("work_order_root");
    ExpectBothRoutesAgree(Doc, Loads);
}

TEST_P(WorkOrderBadFileTest, ArchiveLoadSkipsItKeepsItAndLoadsTheRest)
{
    QTemporaryDir Dir;
    const QString Path = Dir.filePath(QStringLiteral("work-orders"));
    // The order is first made archived by swapping state 6 for 7 so archive mode picks it up; the
    // damage is then applied to that archived text.
    const QByteArray Archived = Replace(ValidFile(), "order_state=\"6\"", "order_state=\"7\"");
    const QByteArray Bad = GetParam().Make(Archived);
    // Each order sits in a folder of its own name under the store path.
    ASSERT_TRUE(QDir().mkpath(Path + QStringLiteral("/GOOD")) && QDir().mkpath(Path + QStringLiteral("/BAD")));
    ASSERT_TRUE(WriteAll(Path + QStringLiteral("/GOOD/GOOD.xml"), Archived));
    ASSERT_TRUE(WriteAll(Path + QStringLiteral("/BAD/BAD.xml"), Bad));

    TWorkOrderManager Store;
    Store.SetWorkOrdersPath(Path);
    Store.SetPersistentMode(wopm_Archive);
    // LoadWorkOrders still reports success with one bad file among the orders.
    ASSERT_TRUE(Store.LoadWorkOrders());
    TWorkOrderData Data;
    // The good order is found under GOOD, its folder and file name; the WO-1 code stored inside
    // the file is cleared on load.
    EXPECT_TRUE(Store.GetWorkOrderDataByOrderCode(Text("GOOD"), Data));
    EXPECT_FALSE(Store.ExistOrderCode(Text("BAD")));
    // Only one archived order is counted; the bad file is neither loaded nor counted.
    EXPECT_EQ(Store.GetCountArchived(), 1);
    // The damaged file stays on disk byte for byte after the load.
    EXPECT_EQ(ReadAll(Path + QStringLiteral("/BAD/BAD.xml")), Bad);
}

// Each case damages one thing a loader must check: structure, version, a required attribute, a
// slot id, the range of state or revision, a required child element, the root name, or the
// scrambling key.
INSTANTIATE_TEST_SUITE_P(
    Files, WorkOrderBadFileTest,
    ::testing::Values(
        BadFileCase{"Truncated", [](const QByteArray& B) { return B.left(B.size() / 2); }},
        BadFileCase{"NotXML", [](const QByteArray&) { return QByteArray("order WO-1, 3 pieces\n"); }},
        BadFileCase{"Empty", [](const QByteArray&) { return QByteArray(); }},
        BadFileCase{"Version2", [](const QByteArray& B) { return Replace(B, "version=\"1\"", "version=\"2\""); }},
        BadFileCase{"VersionNotANumber",
                    [](const QByteArray& B) { return Replace(B, "version=\"1\"", "version=\"one\""); }},
        BadFileCase{"MissingTimeTotal",
                    [](const QByteArray& B) { return Replace(B, "time_total=\"2147483647\"", ""); }},
        BadFileCase{"MissingPiecesInASlot",
                    [](const QByteArray& B) { return Replace(B, "produced_pieces=\"53\"", ""); }},
        BadFileCase{"FileWithoutId", [](const QByteArray& B) { return Replace(B, "file id=\"4\"", "file"); }},
        BadFileCase{"OrderState8",
                    [](const QByteArray& B) {
                        // The file holds either 6 or, in the archive test, 7, so both are
                        // replaced; plain replace is used because only one of them is present.
                        QByteArray R = B;
                        return R.replace("order_state=\"6\"", "order_state=\"8\"")
                            .replace("order_state=\"7\"", "order_state=\"8\"");
                    }},
        BadFileCase{"NegativeRevision",
                    [](const QByteArray& B) { return Replace(B, "revision_number=\"42\"", "revision_number=\"-1\""); }},
        BadFileCase{"NoLogsElement",
                    [](const QByteArray& B) {
                        QByteArray R = B;
                        const qsizetype From = R.indexOf("<logs>");
                        // 7 is the length of "</logs>", so the removed range runs from the opening
                        // tag through the end of the closing tag.
                        const qsizetype To = R.indexOf("</logs>") + 7;
                        return R.remove(From, To - From);
                    }},
        BadFileCase{"LogWithoutInfo", [](const QByteArray& B) { return Replace(B, "log_info_2=\"\"", ""); }},
        BadFileCase{"NoOperatorNotes",
                    [](const QByteArray& B) { return Replace(B, "<operator_notes>operator</operator_notes>", ""); }},
        BadFileCase{"OtherRoot",
                    [](const QByteArray& B) {
                        // Both tags are renamed so the XML stays well formed and only the root
                        // name differs.
                        return Replace(Replace(B, "<work_order_root>", "<settings_root>"), "</work_order_root>",
                                       "</settings_root>");
                    }},
        BadFileCase{"ScrambledWithAnotherKey", [](const QByteArray& B) { return ScrambleWithOtherKey(B); }}),
    [](const ::testing::TestParamInfo<BadFileCase>& Info) { return std::string(Info.param.Name); });

TEST(WorkOrderFileTest, ScrambledFileOfOurOwnLoads)
{
    QTemporaryDir Dir;
    const QString FileName = Dir.filePath(QStringLiteral("wo.xml"));
    // Output of ScrambleDocument is accepted by LoadFromFile; the revision of 42 confirms the
    // content was read, not just that the load succeeded.
    ASSERT_TRUE(WriteAll(FileName, ScrambleDocument(ValidFile())));
    TWorkOrder Order;
    EXPECT_TRUE(Order.LoadFromFile(FileName));
    EXPECT_EQ(Order.Data.RevisionNumber, 42u);
}

TEST(WorkOrderFileTest, SlotRules)
{
    // Stored state 1 with priority 9. The elements with ids 9 and -1 are skipped even though they
    // lack the count attributes a valid slot needs. The slot-3 elements have no file_state and are
    // still accepted.
    const char* const Xml = R"(<?xml version="1.0" encoding="utf-8"?>
<work_order_root><work_order version="1" order_code="ignored">
<data revision_number="1" order_state="1" order_locked="false" order_priority="9" job_order_code="" customer_code="" item_code="" material_code="" use_deadline_datetime="false" creation_datetime="5" deadline_datetime="0" reception_datetime="0" acceptance_datetime="0" begin_datetime="0" end_datetime="0" archived_datetime="0" time_for_setup="0" time_for_idle="0" time_for_work="0" time_total="0">
<file id="3" file_name="first.nc" pieces_per_file="2" requested_pieces="3" produced_pieces="4" discarded_pieces="5"/>
<file id="9" file_name="ignored.nc"/>
<file id="-1" file_name="ignored.nc"/>
<file id="0" file_name="zero.nc" file_state="2" pieces_per_file="1" requested_pieces="1" produced_pieces="0" discarded_pieces="0"/>
<file id="3" file_name="second.nc" pieces_per_file="6" requested_pieces="7" produced_pieces="8" discarded_pieces="9"/>
<order_notes/><operator_notes/></data><logs/></work_order></work_order_root>)";
    QTemporaryDir Dir;
    const QString FileName = Dir.filePath(QStringLiteral("wo.xml"));
    ASSERT_TRUE(WriteAll(FileName, QByteArray(Xml)));
    TWorkOrder Order;
    ASSERT_TRUE(Order.LoadFromFile(FileName));
    const TWorkOrderData& D = Order.Data;
    EXPECT_TRUE(D.OrderCode.isEmpty());
    EXPECT_EQ(D.OrderState, wost_Draft);
    EXPECT_EQ(int(D.OrderPriority), 9); // kept as stored
    EXPECT_EQ(D.CreationDateTime.AsInt64, 5);
    // An empty logs element loads as no entries, whereas the NoLogsElement case shows a missing
    // one is refused.
    EXPECT_TRUE(D.LogItems.isEmpty());
    EXPECT_EQ(D.FileData[0].FileName, Text("zero.nc"));
    EXPECT_EQ(D.FileData[0].FileState, wofs_Closed);
    // A later element for the same slot wins.
    EXPECT_TRUE(D.FileData[3].IsEqualTo({Text("second.nc"), wofs_Closed, 6, 7, 8, 9}));
    // Slots with no element keep the default, equal to a freshly built TWorkOrderFileData.
    for (int I : {1, 2, 4, 5, 6, 7})
        EXPECT_TRUE(D.FileData[I].IsEqualTo(TWorkOrderFileData())) << I;
}

TEST(WorkOrderFileTest, SaveFailures)
{
    TWorkOrder Order;
    // Saving to a null memento fails.
    EXPECT_FALSE(Order.SaveToMemento(IMementoPtr()));
    QTemporaryDir Dir;
    // SaveToFile does not create missing folders; it reports failure.
    EXPECT_FALSE(Order.SaveToFile(Dir.filePath(QStringLiteral("missing/folder/wo.xml"))));
    EXPECT_FALSE(Order.LoadFromFile(Dir.filePath(QStringLiteral("missing.xml"))));
}

TEST(WorkOrderFileInfoTest, SortsInPlaceByEveryMode)
{
    auto Entry = [](const char* Name, int64_t Size, int64_t Written) {
        TWorkOrderFileInfo Info;
        Info.FileName = QString::fromUtf8(Name);
        Info.FileSize = Size;
        Info.FileLastWriteTime = Written;
        return Info;
    };
    // Names, sizes and write times are in different orders, so each mode gives its own sequence:
    // by size A(10), c(20), b(30); by time c(1), b(2), A(3).
    const TWorkOrderFileInfoArray Source = {Entry("b.nc", 30, 2), Entry("A.nc", 10, 3), Entry("c.nc", 20, 1)};
    const struct
    {
        TWorkOrderFileInfoSortMode Mode;
        QStringList Names;
    } Cases[] = {{wosm_Name_Asc, {"A.nc", "b.nc", "c.nc"}}, {wosm_Name_Dsc, {"c.nc", "b.nc", "A.nc"}},
                 {wosm_Size_Asc, {"A.nc", "c.nc", "b.nc"}}, {wosm_Size_Dsc, {"b.nc", "c.nc", "A.nc"}},
                 {wosm_Date_Asc, {"c.nc", "b.nc", "A.nc"}}, {wosm_Date_Dsc, {"A.nc", "b.nc", "c.nc"}}};
    for (const auto& C : Cases) {
        TWorkOrderFileInfoArray Arr = Source;
        TWorkOrderFileInfoArray& Result = SortWorkOrderFileInfoArray(Arr, C.Mode);
        // The array passed in is sorted in place and returned by reference, which the address
        // comparison checks.
        EXPECT_EQ(&Result, &Arr);
        QStringList Names;
        for (const TWorkOrderFileInfo& Info : Arr)
            Names.append(Info.FileName);
        EXPECT_EQ(Names, C.Names) << int(C.Mode);
    }
}

// 10:00 on some day, in file-time units, plus minutes.
TAPIDateTime Minute(int M)
{
    TAPIDateTime T;
    T.SetFromDateTime(EncodeDateTime(QDate(2026, 3, 2), QTime(10, 0)), false);
    // Stamps count 10,000,000 units per second, so one minute adds 600,000,000 units; the computed
    // totals are in milliseconds, 60,000 per minute.
    T.AsInt64 += int64_t(M) * 60 * 10000000;
    return T;
}

struct LogCase
{
    const char* Name;
    // Pairs of event and minute offset from Minute(0).
    std::vector<std::pair<TWorkOrderLogID, int>> Log;
    int64_t Total, Idle, Setup, Work;
};

class LogEvaluateTimesTest : public ::testing::TestWithParam<LogCase>
{
};

TEST_P(LogEvaluateTimesTest, Totals)
{
    TWorkOrderData D;
    D.TimeTotal = 99; // stale totals are replaced
    for (const auto& [ID, M] : GetParam().Log)
        D.LogItems.append({ID, Minute(M), {}, {}});
    // LongOpenFile: 26 days is 37440 minutes, total 2246400000. The file is open 36720 minutes,
    // less 1668 running, leaving 35052 minutes of setup, 2103120000. Running gives 100080000. The
    // 720 active minutes with no open file are idle, 43200000.
    D.LogEvaluateTimes();
    EXPECT_EQ(D.TimeTotal, GetParam().Total);
    EXPECT_EQ(D.TimeForIdle, GetParam().Idle);
    EXPECT_EQ(D.TimeForSetup, GetParam().Setup);
    EXPECT_EQ(D.TimeForWork, GetParam().Work);
}

// OneRun spans minutes 0 to 10, 600000. Setup is open-to-start 1..2 plus finish-to-close 5..6,
// 120000. Work is 2..5, 180000. The other five minutes are idle, 300000. In StillActiveAtTheEnd
// only the closed span 0..1 counts. In CloseWithoutOpen all four minutes are idle. In
// SecondStartReplacesTheFirst the start at 4 replaces the one at 0, so work is 4..5 while total
// stays 0 with no activation.
INSTANTIATE_TEST_SUITE_P(
    Logs, LogEvaluateTimesTest,
    ::testing::Values(
        LogCase{"OneRun",
                {{woli_Activated, 0},
                 {woli_FileOpened, 1},
                 {woli_FileStarted, 2},
                 {woli_FileFinished, 5},
                 {woli_FileClosed, 6},
                 {woli_Deactivated, 10}},
                600000,
                300000,
                120000,
                180000},
        LogCase{"StillActiveAtTheEnd",
                {{woli_Activated, 0}, {woli_Deactivated, 1}, {woli_Activated, 2}},
                60000,
                60000,
                0,
                0},
        LogCase{"CloseWithoutOpen",
                {{woli_Activated, 0}, {woli_FileClosed, 3}, {woli_Deactivated, 4}},
                240000,
                240000,
                0,
                0},
        LogCase{"SecondStartReplacesTheFirst",
                {{woli_FileStarted, 0}, {woli_FileStarted, 4}, {woli_FileStopped, 5}, {woli_Archived, 6}},
                0,
                0,
                0,
                60000},
        LogCase{"Empty", {}, 0, 0, 0, 0},
        // Beyond what 32 bits hold: 30 days active.
        LogCase{"ThirtyDays", {{woli_Activated, 0}, {woli_Deactivated, 30 * 1440}}, 2592000000, 2592000000, 0, 0},
        // 26 days active, a file open for 25.5 days of them, 27.8 hours running.
        LogCase{"LongOpenFile",
                {{woli_Activated, 0},
                 {woli_FileOpened, 10},
                 {woli_FileStarted, 20},
                 {woli_FileFinished, 20 + 1668},
                 {woli_FileClosed, 10 + 36720},
                 {woli_Deactivated, 26 * 1440}},
                2246400000,
                43200000,
                2103120000,
                100080000}),
    [](const ::testing::TestParamInfo<LogCase>& Info) { return std::string(Info.param.Name); });

TEST(WorkOrderLogTest, StampsTooFarApartGiveZeroTotals)
{
    // Stamps from a damaged file: their distance does not fit in 64 bits.
    const int64_t Far = std::numeric_limits<int64_t>::max() - 1;
    // Each log pairs stamps near opposite ends of int64, so their difference overflows 64 bits;
    // the second log nests such a pair inside a one-unit activation.
    const std::vector<std::vector<std::pair<TWorkOrderLogID, int64_t>>> Logs = {
        {{woli_Activated, -Far}, {woli_Deactivated, Far - 1000000000}},
        {{woli_Activated, 1}, {woli_FileOpened, Far}, {woli_FileClosed, -Far}, {woli_Deactivated, 2}},
        {{woli_FileStarted, Far}, {woli_FileFinished, -Far}},
    };
    for (size_t I = 0; I < Logs.size(); ++I) {
        TWorkOrderData D;
        // Nonzero starting totals show that LogEvaluateTimes writes the zeros rather than leaving
        // old values.
        D.TimeTotal = D.TimeForIdle = D.TimeForSetup = D.TimeForWork = 5;
        for (const auto& [ID, T] : Logs[I]) {
            D.LogItems.append({ID, {}, {}, {}});
            D.LogItems.last().LogDateTime.AsInt64 = T;
        }
        D.LogEvaluateTimes();
        EXPECT_EQ(D.TimeTotal, 0) << I;
        EXPECT_EQ(D.TimeForIdle, 0) << I;
        EXPECT_EQ(D.TimeForSetup, 0) << I;
        EXPECT_EQ(D.TimeForWork, 0) << I;
    }
}

TEST(WorkOrderLogTest, ThirtyDaysShowAs720Hours)
{
    TWorkOrderData D;
    D.LogItems.append({woli_Activated, Minute(0), {}, {}});
    // 30 days plus one minute; hours are not folded into days, giving 720:01:00.
    D.LogItems.append({woli_Deactivated, Minute(30 * 1440 + 1), {}, {}});
    D.LogEvaluateTimes();
    EXPECT_EQ(FormatElapsedTime(D.TimeTotal), Text("720:01:00"));
}

TEST(WorkOrderLogTest, AddStampsNowAndClearResetsTotals)
{
    TWorkOrderData D;
    D.LogAdd(woli_Activated, Text("a"), Text("b"));
    D.LogAdd(woli_Deactivated, {}, {});
    ASSERT_EQ(D.LogItems.size(), 2);
    EXPECT_EQ(D.LogItems[0].LogInfo1, Text("a"));
    TAPIDateTime Now;
    Now.SetToNow();
    // LogAdd stamps each entry with the current time, checked to within one second.
    EXPECT_LE(Now.AsInt64 - D.LogItems[1].LogDateTime.AsInt64, 10000000LL);
    EXPECT_GE(D.TimeTotal, 0);
    D.TimeTotal = 5;
    // LogClear empties the list and zeroes TimeTotal.
    D.LogClear();
    EXPECT_TRUE(D.LogItems.isEmpty());
    EXPECT_EQ(D.TimeTotal, 0);
}

TEST(TimeUtilsTest, FormatElapsedTime)
{
    // Milliseconds are shown as hours:minutes:seconds; leftover milliseconds are dropped, so 59999
    // gives 00:00:59. Hours keep at least two digits and grow past 99 without a limit.
    const std::pair<int64_t, const char*> Cases[] = {{0, "00:00:00"},
                                                     {59999, "00:00:59"},
                                                     {3661000, "01:01:01"},
                                                     {25LL * 3600000, "25:00:00"},
                                                     {100LL * 3600000 + 59 * 60000, "100:59:00"},
                                                     {597LL * 3600000 + 1000, "597:00:01"},
                                                     {100000LL * 3600000, "100000:00:00"}};
    for (const auto& [Ms, Expected] : Cases)
        EXPECT_EQ(FormatElapsedTime(Ms), Text(Expected)) << Ms;
}

TEST(TimeUtilsTest, TimingsListKeepsOneEntryPerName)
{
    TTimingsList List;
    // Add returns the entry's index; adding a name again returns its existing index, keeps a
    // single entry, and leaves a time not earlier than before.
    const int First = List.Add(Text("poll"));
    const int64_t FirstTime = List.GetItem(Text("poll"))->Time;
    EXPECT_EQ(List.Add(Text("other")), First + 1);
    EXPECT_EQ(List.Add(Text("poll")), First);
    EXPECT_EQ(List.Count(), 2);
    EXPECT_GE(List.GetItem(Text("poll"))->Time, FirstTime);
    // Lookup is case-sensitive, and Clear removes every entry.
    EXPECT_EQ(List.GetItem(Text("Poll")), nullptr);
    List.Clear();
    EXPECT_EQ(List.GetItem(Text("poll")), nullptr);
}

} // namespace
