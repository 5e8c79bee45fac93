/*
 * Runs TWorkOrderRemoteManager against a TMachineSimulator through a real TCP client and checks
 * what lands in a TWorkOrderManager kept in a temporary folder. Each WorkOrderSync test writes a
 * JSON state file for the machine, connects the client, then calls Pass, which runs one
 * UpdateWorkOrderManager and fills ChangedList and ChangedData. After a pass the tests look at
 * three things: the store's current and archived orders and which records sit on disk, the change
 * events the store reports through OnWorkOrderChanges, and the exact requests the simulator
 * received. Reply filters on the simulator replace, delay or cut replies to provoke failures, and
 * a standalone test checks the plain record conversion.
 */
#include "workorders/management/WorkOrderRemoteManager.h"

#include "api/APITCPEngineClient.h"
#include "support/TestUtils.h"
#include "workorders/management/WorkOrderManager.h"

#include "MachineSimulator.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

// One order as the machine's state file holds it.
QJsonObject MachineOrder(const char* Code, int Revision, int State, const char* Notes = "")
{
    // The single file entry comes back in slot 0 of the stored record; the first test reads its
    // name and produced count from FileData[0].
    QJsonArray Files;
    Files.append(QJsonObject{{QStringLiteral("file.name"), QStringLiteral("bracket.nc")},
                             {QStringLiteral("pieces.per.file"), 2},
                             {QStringLiteral("requested.pieces"), 10},
                             {QStringLiteral("produced.pieces"), 4}});
    // Only orders built with state 7 carry this log; the first test expects it back as one
    // woli_Archived item with the same date value.
    QJsonArray Log;
    Log.append(QJsonObject{{QStringLiteral("log.id"), 8},
                           {QStringLiteral("log.datetime"), QStringLiteral("133500000000000000")},
                           {QStringLiteral("log.info.1"), QStringLiteral("archived")}});
    // State 7 also gets a non-zero archive date, while other states get "0" and an empty log.
    return QJsonObject{
        {QStringLiteral("order.code"), Text(Code)},
        {QStringLiteral("revision.number"), Revision},
        {QStringLiteral("order.state"), State},
        {QStringLiteral("order.priority"), 3},
        {QStringLiteral("order.notes"), Text(Notes)},
        {QStringLiteral("customer.code"), QStringLiteral("CUST-7")},
        {QStringLiteral("creation.datetime"), QStringLiteral("133400000000000000")},
        {QStringLiteral("archived.datetime"), State == 7 ? QStringLiteral("133500000000000000") : QStringLiteral("0")},
        {QStringLiteral("files"), Files},
        {QStringLiteral("log.items"), State == 7 ? Log : QJsonArray()}};
}

// Counts requests that contain Part at least once, so a request holding the text twice still
// counts as one.
int CountContaining(const QList<QByteArray>& Requests, const char* Part)
{
    int Count = 0;
    for (const QByteArray& Request : Requests)
        Count += Request.contains(Part) ? 1 : 0;
    return Count;
}

// The store on a temporary folder, a machine holding the orders the test gives it, a connected client.
class WorkOrderSync : public ::testing::Test
{
protected:
    // A fatal failure here stops the test before its body runs.
    void SetUp() override
    {
        ASSERT_TRUE(Root.isValid());
        // A private trash: the user's own is never touched.
        ASSERT_TRUE(QDir().mkpath(Root.filePath(QStringLiteral("xdg"))));
        // Pointing XDG_DATA_HOME into Root puts the trash under Root/xdg/Trash, which Trash()
        // lists.
        qputenv("XDG_DATA_HOME", Root.filePath(QStringLiteral("xdg")).toUtf8());
        Store.SetWorkOrdersPath(Root.filePath(QStringLiteral("work-orders")));
        // With wopm_Archive only archived orders get files: the first test expects A1 on disk and
        // N1 not.
        Store.SetPersistentMode(wopm_Archive);
        // Every change notice is kept in Events so tests can count them; SyncOnce clears the list
        // after the first pass.
        Store.OnWorkOrderChanges = [this](QObject*, TWorkOrderChanges Changes) { Events.push_back(Changes); };
    }

    // Orders and Archive as state-file arrays; then the client connects.
    void StartMachine(const QJsonArray& Orders, const QJsonArray& Archive)
    {
        // The file holds two arrays, orders and archive, which the machine serves as its current
        // and archived code lists.
        const QString StateFile = Root.filePath(QStringLiteral("machine.json"));
        QFile File(StateFile);
        ASSERT_TRUE(File.open(QIODevice::WriteOnly));
        File.write(QJsonDocument(QJsonObject{{QStringLiteral("orders"), Orders}, {QStringLiteral("archive"), Archive}})
                       .toJson());
        File.close();
        ASSERT_TRUE(Machine.SetStateFile(StateFile));
        ASSERT_TRUE(Machine.Listen());
        // The client follows whatever port Listen picked. The 3000 ms time-out leaves room for
        // normal replies; FailedCodeList shortens it to provoke a time-out.
        Client.SetPort(Machine.ServerPort());
        Client.SetRequestTimeout(3000);
        Client.SetActive(true);
        ASSERT_TRUE(Client.Active());
    }

    // A first pass that adopts the machine's lists, then a clean slate for what the test looks at.
    void SyncOnce()
    {
        // Without this reset, the first pass's events and requests would mix into what each test
        // checks.
        ASSERT_TRUE(Pass());
        Events.clear();
        Machine.ClearReceivedRequests();
    }

    // Tests expect true when both code lists were read, false when the client is down or a list
    // fails; ChangedList and ChangedData are filled by the call.
    bool Pass() { return Sync.UpdateWorkOrderManager(ChangedList, ChangedData); }

    // On a missing code the EXPECT fails naming the code, and a default record is returned, so
    // later checks fail rather than stop the test.
    TWorkOrderData Stored(const char* Code) const
    {
        TWorkOrderData Data;
        EXPECT_TRUE(Store.GetWorkOrderDataByOrderCode(Text(Code), Data)) << Code;
        return Data;
    }

    // True when the store's file for the code exists, that is when the record was persisted.
    bool FileOnDisk(const char* Code) const { return QFile::exists(Store.GetWorkOrderFileName(Text(Code))); }

    // Lists what the store moved to the private trash set up in SetUp.
    QStringList Trash() const
    {
        return QDir(Root.filePath(QStringLiteral("xdg/Trash/files")))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    // Root is declared first, so it is destroyed last, after the store and machine that use its
    // folders.
    QTemporaryDir Root;
    TWorkOrderManager Store;
    TMachineSimulator Machine;
    TAPITCPEngineClient Client;
    // Sync is declared after Store and Client, so both are constructed before it takes them.
    TWorkOrderRemoteManager Sync{Store, Client};
    std::vector<TWorkOrderChanges> Events;
    // Both start true, so a test expecting false only passes if the call itself cleared them.
    bool ChangedList = true, ChangedData = true;
};

TEST(ConvertAPIWorkOrderData, KeepsLowByteOfEnumerationsAndEveryValue)
{
    TAPIWorkOrderData Source;
    Source.HasData = true;
    // 4000000000 is above the signed 32-bit range, so this checks that the revision stays unsigned
    // end to end.
    Source.RevisionNumber = 4000000000u;
    // Only the low byte counts: 0x107 becomes 7 and is expected as wost_Archived. Priority 0x204,
    // file state 0x302 and log id 0x105 are cut the same way.
    Source.OrderState = 0x107;
    Source.OrderLocked = true;
    Source.OrderCode = QStringLiteral("W\u00e91");
    Source.OrderPriority = 0x204;
    Source.JobOrderCode = QStringLiteral("J");
    Source.CustomerCode = QStringLiteral("C");
    Source.ItemCode = QStringLiteral("I");
    Source.MaterialCode = QStringLiteral("M");
    Source.OrderNotes = QStringLiteral("notes");
    // Using slot 7 instead of 0 shows that every file slot is copied, not only the first.
    Source.FileData[7].FileName = QStringLiteral("last.nc");
    Source.FileData[7].FileState = 0x302;
    Source.FileData[7].PiecesPerFile = 3;
    Source.FileData[7].RequestedPieces = 30;
    Source.FileData[7].ProducedPieces = 12;
    Source.FileData[7].DiscardedPieces = 1;
    Source.UseDeadlineDateTime = true;
    Source.CreationDateTime.AsInt64 = 1;
    Source.DeadlineDateTime.AsInt64 = 2;
    Source.ReceptionDateTime.AsInt64 = 3;
    Source.AcceptanceDateTime.AsInt64 = 4;
    Source.BeginDateTime.AsInt64 = 5;
    Source.EndDateTime.AsInt64 = 6;
    Source.ArchivedDateTime.AsInt64 = 0;
    // A negative time checks that signed fields pass through unchanged.
    Source.TimeForSetup = -1;
    Source.TimeForIdle = 2;
    Source.TimeForWork = 3;
    Source.TimeTotal = 6;
    Source.OperatorNotes = QStringLiteral("op");
    Source.LogItems.append({0x105, {}, QStringLiteral("a"), QStringLiteral("b")});
    Source.LogItems.back().LogDateTime.AsInt64 = 99;
    // A log item with id 1 and no text must still appear, as woli_Activated.
    Source.LogItems.append({1, {}, {}, {}});

    const TWorkOrderData Data = ConvertAPIWorkOrderData(Source);

    // HasData has no counterpart in the expected record; every other field is filled.
    TWorkOrderData Expected;
    Expected.RevisionNumber = 4000000000u;
    Expected.OrderState = wost_Archived;
    Expected.OrderLocked = true;
    Expected.OrderCode = QStringLiteral("W\u00e91");
    Expected.OrderPriority = wopr_Highest;
    Expected.JobOrderCode = QStringLiteral("J");
    Expected.CustomerCode = QStringLiteral("C");
    Expected.ItemCode = QStringLiteral("I");
    Expected.MaterialCode = QStringLiteral("M");
    Expected.OrderNotes = QStringLiteral("notes");
    Expected.FileData[7] = {QStringLiteral("last.nc"), wofs_Running, 3, 30, 12, 1};
    Expected.UseDeadlineDateTime = true;
    Expected.CreationDateTime.AsInt64 = 1;
    Expected.DeadlineDateTime.AsInt64 = 2;
    Expected.ReceptionDateTime.AsInt64 = 3;
    Expected.AcceptanceDateTime.AsInt64 = 4;
    Expected.BeginDateTime.AsInt64 = 5;
    Expected.EndDateTime.AsInt64 = 6;
    Expected.ArchivedDateTime.AsInt64 = 0;
    Expected.TimeForSetup = -1;
    Expected.TimeForIdle = 2;
    Expected.TimeForWork = 3;
    Expected.TimeTotal = 6;
    Expected.OperatorNotes = QStringLiteral("op");
    TWorkOrderLogItem Item;
    Item.LogID = woli_FileStarted;
    Item.LogDateTime.AsInt64 = 99;
    Item.LogInfo1 = QStringLiteral("a");
    Item.LogInfo2 = QStringLiteral("b");
    Expected.LogItems.append(Item);
    Item = TWorkOrderLogItem();
    Item.LogID = woli_Activated;
    Expected.LogItems.append(Item);
    // IsEqualTo compares whole records, so any field the conversion skipped shows up here.
    EXPECT_TRUE(Data.IsEqualTo(Expected));

    // No machine log means an empty log, not the creation entry of a fresh record.
    Source.LogItems.clear();
    EXPECT_TRUE(ConvertAPIWorkOrderData(Source).LogItems.isEmpty());
}

TEST_F(WorkOrderSync, FirstPassMirrorsBothListsAndWritesOnlyTheArchive)
{
    // N1 and N2 are current with states 0 and 2; A1 sits in the archive with state 7.
    StartMachine({MachineOrder("N1", 3, 0, "first"), MachineOrder("N2", 1, 2)}, {MachineOrder("A1", 9, 7, "done")});

    // Adopting new orders counts as a list change only: ChangedList is set, ChangedData is not,
    // and one event carries woch_WorkOrders.
    EXPECT_TRUE(Pass());
    EXPECT_TRUE(ChangedList);
    EXPECT_FALSE(ChangedData);
    ASSERT_EQ(Events.size(), 1u);
    EXPECT_TRUE(Events[0].Contains(woch_WorkOrders));
    // GetOrderCodes holds only current orders, in the machine's order; A1 is counted among the
    // archived.
    EXPECT_EQ(Store.GetOrderCodes(), QStringList({QStringLiteral("N1"), QStringLiteral("N2")}));
    ASSERT_EQ(Store.GetCountArchived(), 1);

    const TWorkOrderData N1 = Stored("N1");
    EXPECT_EQ(N1.RevisionNumber, 3u);
    EXPECT_EQ(N1.OrderNotes, QStringLiteral("first"));
    // Priority 3 from MachineOrder comes out as wopr_High.
    EXPECT_EQ(N1.OrderPriority, wopr_High);
    EXPECT_EQ(N1.FileData[0].FileName, QStringLiteral("bracket.nc"));
    EXPECT_EQ(N1.FileData[0].ProducedPieces, 4u);
    // A non-archived order gets no log from the helper, and the conversion adds none.
    EXPECT_TRUE(N1.LogItems.isEmpty());
    EXPECT_EQ(Stored("N2").OrderState, wost_Released);

    // The archived record is asked for as archived, and lands on disk; the others do not.
    const QList<QByteArray> Requests = Machine.ReceivedRequests();
    // The archived record is requested with "mode":1 after its code; the current one is requested
    // without a mode.
    EXPECT_EQ(CountContaining(Requests, R"("order.code":"A1","mode":1)"), 1);
    EXPECT_EQ(CountContaining(Requests, R"({"get":"work.order.data","order.code":"N1"})"), 1);
    const TWorkOrderData A1 = Stored("A1");
    EXPECT_EQ(A1.OrderState, wost_Archived);
    ASSERT_EQ(A1.LogItems.size(), 1);
    EXPECT_EQ(A1.LogItems[0].LogID, woli_Archived);
    EXPECT_EQ(A1.LogItems[0].LogDateTime.AsInt64, 133500000000000000);
    EXPECT_TRUE(FileOnDisk("A1"));
    EXPECT_FALSE(FileOnDisk("N1"));
}

TEST_F(WorkOrderSync, AgreementFetchesNothingAndReportsNothing)
{
    StartMachine({MachineOrder("N1", 3, 0), MachineOrder("N2", 1, 0)}, {MachineOrder("A1", 9, 7)});
    SyncOnce();

    // Two rounds show that the first pass leaves no work for the second.
    for (int Round = 0; Round < 2; ++Round) {
        EXPECT_TRUE(Pass());
        EXPECT_FALSE(ChangedList);
        EXPECT_FALSE(ChangedData);
    }
    EXPECT_TRUE(Events.empty());
    // Each pass sends exactly the current list (mode 1) and then the archive list (mode 2), and no
    // record requests.
    EXPECT_EQ(Machine.ReceivedRequests(),
              QList<QByteArray>(
                  {R"({"get":"work.order.code.list","mode":1})", R"({"get":"work.order.code.list","mode":2})",
                   R"({"get":"work.order.code.list","mode":1})", R"({"get":"work.order.code.list","mode":2})"}));
}

TEST_F(WorkOrderSync, RevisionRiseFetchesExactlyThatOrder)
{
    StartMachine({MachineOrder("N1", 3, 0), MachineOrder("N2", 1, 0), MachineOrder("N3", 5, 0)}, {});
    SyncOnce();
    // Writing notes through the client makes the machine raise N2's revision from 1 to 2, which
    // the pass sees in the code list.
    ASSERT_TRUE(
        Client.SetWorkOrderData(QStringLiteral("N2"), {}, {}, {}, {}, {}, {}, {}, QStringLiteral("changed"), {}, {}));
    // Clears the write request itself, so only the pass's traffic is counted.
    Machine.ClearReceivedRequests();

    EXPECT_TRUE(Pass());
    EXPECT_TRUE(ChangedList);
    EXPECT_TRUE(ChangedData);
    const QList<QByteArray> Requests = Machine.ReceivedRequests();
    EXPECT_EQ(CountContaining(Requests, R"("get":"work.order.data")"), 1);
    EXPECT_EQ(CountContaining(Requests, R"({"get":"work.order.data","order.code":"N2"})"), 1);
    ASSERT_EQ(Events.size(), 1u);
    // The refresh alone is reported as woch_WorkOrdersData without woch_WorkOrders, even though
    // ChangedList is still set.
    EXPECT_EQ(Events[0], TWorkOrderChanges({woch_WorkOrdersData}));
    EXPECT_EQ(Stored("N2").OrderNotes, QStringLiteral("changed"));
    EXPECT_EQ(Stored("N2").RevisionNumber, 2u);
    // The refreshed record keeps its place in the code order.
    EXPECT_EQ(Store.GetOrderCodes(), QStringList({QStringLiteral("N1"), QStringLiteral("N2"), QStringLiteral("N3")}));
}

TEST_F(WorkOrderSync, StateChangeWithoutNewRevisionIsNotFetched)
{
    StartMachine({MachineOrder("N1", 3, 0)}, {});
    SyncOnce();
    // The machine reports another state under the same revision.
    Machine.SetReplyFilter([](const QByteArray& Request, const QByteArray& Reply) {
        // The list entry keeps revision 3 from the state file but gives "2" in place of state 0.
        return Request.contains("code.list\",\"mode\":1") ? QByteArray(R"({"res":[["N1","2","3"]]})") : Reply;
    });

    // The pass marks data as changed but fetches nothing and emits no event, so the stored state
    // stays wost_Draft.
    EXPECT_TRUE(Pass());
    EXPECT_FALSE(ChangedList);
    EXPECT_TRUE(ChangedData);
    EXPECT_EQ(CountContaining(Machine.ReceivedRequests(), R"("get":"work.order.data")"), 0);
    EXPECT_TRUE(Events.empty());
    EXPECT_EQ(Stored("N1").OrderState, wost_Draft);
}

TEST_F(WorkOrderSync, DeletedOnTheMachineLeavesTheStore)
{
    StartMachine({MachineOrder("N1", 3, 0), MachineOrder("N2", 1, 0)}, {});
    SyncOnce();
    // Deleting through the client removes N1 from the machine's list.
    ASSERT_TRUE(Client.CmdWorkOrderDelete(QStringLiteral("N1")));
    Machine.ClearReceivedRequests();

    EXPECT_TRUE(Pass());
    EXPECT_TRUE(ChangedList);
    EXPECT_FALSE(ChangedData);
    // A vanished order is dropped without any record request and reported as a list change only.
    EXPECT_EQ(CountContaining(Machine.ReceivedRequests(), R"("get":"work.order.data")"), 0);
    ASSERT_EQ(Events.size(), 1u);
    EXPECT_EQ(Events[0], TWorkOrderChanges({woch_WorkOrders}));
    EXPECT_EQ(Store.GetOrderCodes(), QStringList({QStringLiteral("N2")}));
}

TEST_F(WorkOrderSync, OrderArchivedOnTheMachineMovesInOneEvent)
{
    StartMachine({MachineOrder("N1", 3, 0), MachineOrder("N2", 1, 0)}, {});
    SyncOnce();
    // Through production to the archive, as the machine would take it.
    for (uint32_t State : {wost_Released, wost_Ready, wost_Active, wost_Running, wost_Completed, wost_Archived})
        ASSERT_TRUE(Client.SetWorkOrderState(QStringLiteral("N1"), State)) << State;

    // Leaving the current list and entering the archive arrive together in one event, and the
    // archived record is written to disk.
    EXPECT_TRUE(Pass());
    EXPECT_TRUE(ChangedList);
    ASSERT_EQ(Events.size(), 1u);
    EXPECT_TRUE(Events[0].Contains(woch_WorkOrders));
    EXPECT_EQ(Store.GetOrderCodes(), QStringList({QStringLiteral("N2")}));
    ASSERT_EQ(Store.GetCountArchived(), 1);
    EXPECT_EQ(Stored("N1").OrderState, wost_Archived);
    EXPECT_TRUE(FileOnDisk("N1"));
}

TEST_F(WorkOrderSync, ArchiveFollowsTheMachine)
{
    // A local archived order the machine no longer lists, and one the machine lists that the store lacks.
    TWorkOrderData Old;
    Old.OrderCode = QStringLiteral("OLD");
    Old.OrderState = wost_Archived;
    // Under wopm_Archive, adding an archived order writes its file at once.
    ASSERT_TRUE(Store.AddWithWorkOrderData(Old));
    ASSERT_TRUE(FileOnDisk("OLD"));
    StartMachine({}, {MachineOrder("A1", 9, 7, "done")});

    EXPECT_TRUE(Pass());
    // The machine's archived A1 is fetched once, with "mode":1.
    EXPECT_EQ(CountContaining(Machine.ReceivedRequests(), R"({"get":"work.order.data","order.code":"A1","mode":1})"),
              1);
    ASSERT_EQ(Store.GetCountArchived(), 1);
    EXPECT_EQ(Stored("A1").OrderNotes, QStringLiteral("done"));
    EXPECT_TRUE(FileOnDisk("A1"));
    // OLD is gone from the store and from work-orders, and it sits in the private trash under the
    // same name.
    EXPECT_FALSE(Store.ExistOrderCode(QStringLiteral("OLD")));
    EXPECT_FALSE(QDir(Root.filePath(QStringLiteral("work-orders/OLD"))).exists());
    EXPECT_EQ(Trash(), QStringList({QStringLiteral("OLD")}));

    // What was written is what a restart loads.
    TWorkOrderManager Reloaded;
    // A second store on the same folder knows only what was written to disk, so equality shows the
    // file holds the full record.
    Reloaded.SetWorkOrdersPath(Store.WorkOrdersPath());
    Reloaded.SetPersistentMode(wopm_Archive);
    ASSERT_TRUE(Reloaded.LoadWorkOrders());
    TWorkOrderData Loaded;
    ASSERT_TRUE(Reloaded.GetWorkOrderDataByOrderCode(QStringLiteral("A1"), Loaded));
    EXPECT_TRUE(Loaded.IsEqualTo(Stored("A1")));
}

TEST_F(WorkOrderSync, CodesThatCannotNameAFolderAreArchivedOnceAndKeepTheirCode)
{
    // Each code holds a path separator, a character some file systems reject, a percent sign, a
    // leading dot or a tab.
    const char* const Codes[] = {"WO/2024/17", "a\\b:c*?", "<x>|\"y\"", "50%", ".hidden", "tab\there"};
    QJsonArray Archive;
    for (const char* Code : Codes)
        Archive.append(MachineOrder(Code, 2, 7, Code));
    StartMachine({}, Archive);

    EXPECT_TRUE(Pass());
    EXPECT_EQ(Store.GetCountArchived(), int(std::size(Codes)));
    // Lookup by the raw code must still work whatever folder name was made from it.
    for (const char* Code : Codes) {
        EXPECT_EQ(Stored(Code).OrderNotes, Text(Code));
        EXPECT_TRUE(FileOnDisk(Code)) << Code;
    }
    // Every order sits in a folder of its own directly in the store's folder.
    EXPECT_EQ(QDir(Store.WorkOrdersPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
              qsizetype(std::size(Codes)));

    // Nothing changed on the machine: a tick asks the two lists and nothing else.
    Machine.ClearReceivedRequests();
    Events.clear();
    // Both rounds match the lists exactly, so the stored codes compare equal to the machine's
    // despite their characters.
    for (int Round = 0; Round < 2; ++Round) {
        EXPECT_TRUE(Pass());
        EXPECT_FALSE(ChangedList);
        EXPECT_FALSE(ChangedData);
    }
    EXPECT_TRUE(Events.empty());
    EXPECT_EQ(Machine.ReceivedRequests(),
              QList<QByteArray>(
                  {R"({"get":"work.order.code.list","mode":1})", R"({"get":"work.order.code.list","mode":2})",
                   R"({"get":"work.order.code.list","mode":1})", R"({"get":"work.order.code.list","mode":2})"}));

    // A restart shows them under their real codes.
    TWorkOrderManager Reloaded;
    Reloaded.SetWorkOrdersPath(Store.WorkOrdersPath());
    Reloaded.SetPersistentMode(wopm_Archive);
    ASSERT_TRUE(Reloaded.LoadWorkOrders());
    // The reloaded store must hold all six records under their raw codes.
    EXPECT_EQ(Reloaded.GetCountArchived(), int(std::size(Codes)));
    for (const char* Code : Codes) {
        TWorkOrderData Loaded;
        ASSERT_TRUE(Reloaded.GetWorkOrderDataByOrderCode(Text(Code), Loaded)) << Code;
        EXPECT_TRUE(Loaded.IsEqualTo(Stored(Code))) << Code;
    }
}

// Where the connection goes: before the pass, or while one of the code lists is asked.
struct TDrop
{
    // Shown as the parameter's name in test output.
    const char* Name;
    // Empty: the machine closes before the pass.
    const char* AtRequest;
    // Passed to SetCloseOnNextRequest; unused when AtRequest is empty.
    TMachineSimulator::TCloseMode Mode;
};

// Lets gtest print the case by its name instead of raw bytes.
void PrintTo(const TDrop& Drop, std::ostream* Out)
{
    *Out << Drop.Name;
}

// The same fixture, run once for each TDrop.
class ConnectionDrop : public WorkOrderSync, public ::testing::WithParamInterface<TDrop>
{
};

TEST_P(ConnectionDrop, ClearsOrdersButKeepsTheArchive)
{
    StartMachine({MachineOrder("N1", 1, 0), MachineOrder("N2", 1, 0), MachineOrder("N3", 1, 0)},
                 {MachineOrder("A1", 1, 7), MachineOrder("A2", 1, 7)});
    SyncOnce();
    ASSERT_EQ(Store.GetCount(), 3);
    ASSERT_EQ(Store.GetCountArchived(), 2);

    // An empty AtRequest closes the machine now; otherwise a filter arms the close once a request
    // containing that text is handled.
    const QByteArray Part = GetParam().AtRequest;
    if (Part.isEmpty()) {
        Machine.Close();
    } else {
        const TMachineSimulator::TCloseMode Mode = GetParam().Mode;
        // The filter captures this to reach the fixture's Machine; Part and Mode are copied in.
        Machine.SetReplyFilter([this, Part, Mode](const QByteArray& Request, const QByteArray& Reply) {
            if (Request.contains(Part))
                Machine.SetCloseOnNextRequest(Mode);
            return Reply;
        });
    }
    // A lost connection fails the pass and clears every current order in one woch_WorkOrders
    // event, while the archive and its files stay and nothing goes to the trash.
    EXPECT_FALSE(Pass());
    EXPECT_TRUE(ChangedList);
    EXPECT_TRUE(ChangedData);
    ASSERT_EQ(Events.size(), 1u);
    EXPECT_TRUE(Events[0].Contains(woch_WorkOrders));
    EXPECT_EQ(Store.GetCount(), 0);
    EXPECT_EQ(Store.GetCountArchived(), 2);
    EXPECT_TRUE(FileOnDisk("A1"));
    EXPECT_TRUE(FileOnDisk("A2"));
    EXPECT_TRUE(Trash().isEmpty());
    // The client ends inactive, which is why the next pass sends nothing.
    EXPECT_FALSE(Client.Active());

    // Still disconnected: nothing more to clear, nothing reported.
    Events.clear();
    // With the store already empty and the client down, the second pass changes nothing and leaves
    // both flags false.
    EXPECT_FALSE(Pass());
    EXPECT_FALSE(ChangedList);
    EXPECT_FALSE(ChangedData);
    EXPECT_TRUE(Events.empty());
    EXPECT_EQ(Store.GetCountArchived(), 2);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Drops, ConnectionDrop, ::testing::Values(
    TDrop{"MachineGone", "", TMachineSimulator::clm_None},
    TDrop{"AtCurrentList", R"("mode":1})", TMachineSimulator::clm_BeforeReply},
    TDrop{"MidArchiveList", R"("mode":2})", TMachineSimulator::clm_MidReply}),
    [](const ::testing::TestParamInfo<TDrop>& Info) { return std::string(Info.param.Name); });
// clang-format on

TEST_F(WorkOrderSync, NeverConnectedSendsNothing)
{
    StartMachine({MachineOrder("N1", 1, 0)}, {});
    // The machine still listens, but the client is switched off before any pass.
    Client.SetActive(false);
    Machine.ClearReceivedRequests();

    // An inactive client makes the pass fail before any request, and with nothing adopted there is
    // nothing to clear.
    EXPECT_FALSE(Pass());
    EXPECT_FALSE(ChangedList);
    EXPECT_FALSE(ChangedData);
    EXPECT_TRUE(Events.empty());
    EXPECT_TRUE(Machine.ReceivedRequests().isEmpty());
}

TEST_F(WorkOrderSync, StoreIsLockedWhileAskingTheMachineButNotWhileReporting)
{
    StartMachine({MachineOrder("N1", 1, 0)}, {});
    // Every reader thread is kept here so all of them are joined after the pass.
    std::vector<std::thread> Readers;
    // Whether another thread gets into the store within a short while; the reader is joined at the end, as
    // it may have to wait for the pass.
    const auto OtherThreadGetsIn = [this, &Readers] {
        // The flag is shared, so a thread still blocked when the wait gives up keeps it alive.
        auto Done = std::make_shared<std::atomic<bool>>(false);
        Readers.emplace_back([this, Done] {
            Store.GetCount();
            *Done = true;
        });
        // The wait is 300 ms, polled every 5 ms; a reader not done by then is taken as held out by
        // the store's lock.
        QDeadlineTimer Deadline(300);
        while (!*Done && !Deadline.hasExpired())
            QThread::msleep(5);
        return Done->load();
    };
    // -1 means the filter never saw a record request.
    std::atomic<int> InDuringFetch = -1;
    // Runs inside the simulator while it answers N1's record request, that is while the pass waits
    // on the machine.
    Machine.SetReplyFilter([&](const QByteArray& Request, const QByteArray& Reply) {
        if (Request.contains(R"("get":"work.order.data")"))
            InDuringFetch = OtherThreadGetsIn() ? 1 : 0;
        return Reply;
    });
    int InDuringEvent = -1;
    // Runs when the store reports the change; a reader getting in here shows the lock is already
    // released.
    Store.OnWorkOrderChanges = [&](QObject*, TWorkOrderChanges) { InDuringEvent = OtherThreadGetsIn() ? 1 : 0; };

    // A reader blocked during the fetch finishes once the pass lets go of the store, so the joins
    // come after the pass.
    EXPECT_TRUE(Pass());
    for (std::thread& Reader : Readers)
        Reader.join();
    EXPECT_EQ(InDuringFetch, 0);
    EXPECT_EQ(InDuringEvent, 1);
    EXPECT_EQ(Store.GetCount(), 1);
}

// Replies to requests holding Part are replaced by Replacement the first Times times.
class TFailingReplies
{
public:
    // With Times 0 or less nothing is replaced; an empty Replacement gives the client an empty
    // reply.
    TFailingReplies(const char* Part, int Times, QByteArray Replacement = {})
        : FPart(Part), FLeft(std::make_shared<std::atomic<int>>(Times)), FReplacement(std::move(Replacement))
    {}
    QByteArray operator()(const QByteArray& Request, const QByteArray& Reply) const
    {
        // fetch_sub returns the value before the decrease: with Times 2, the first two matches see
        // 2 and 1 and are replaced, and the third sees 0 and passes through.
        if (Request.contains(FPart) && FLeft->fetch_sub(1) > 0)
            return FReplacement;
        return Reply;
    }

private:
    QByteArray FPart;
    // Shared, so every copy the filter makes counts down one counter.
    std::shared_ptr<std::atomic<int>> FLeft;
    QByteArray FReplacement;
};

TEST_F(WorkOrderSync, NewOrderIsAskedAgainUntilItsRecordArrives)
{
    StartMachine({MachineOrder("N1", 1, 0), MachineOrder("N2", 4, 0)}, {});
    // N2's record request gets {"res":false} twice, then the real reply.
    Machine.SetReplyFilter(TFailingReplies(R"("order.code":"N2")", 2, R"({"res":false})"));

    // The two failing passes still succeed overall and leave N2 out of the store.
    for (int Round = 0; Round < 2; ++Round) {
        EXPECT_TRUE(Pass());
        EXPECT_EQ(Store.GetOrderCodes(), QStringList({QStringLiteral("N1")})) << Round;
    }
    // On the third pass N2 gets its record, with revision 4.
    EXPECT_TRUE(Pass());
    EXPECT_EQ(Store.GetOrderCodes(), QStringList({QStringLiteral("N1"), QStringLiteral("N2")}));
    EXPECT_EQ(Stored("N2").RevisionNumber, 4u);
    // N2 is asked once per pass, three times in all, and N1 only on the first pass: an adopted
    // order is not asked again.
    EXPECT_EQ(CountContaining(Machine.ReceivedRequests(), R"("order.code":"N2")"), 3);
    EXPECT_EQ(CountContaining(Machine.ReceivedRequests(), R"("order.code":"N1")"), 1);

    Machine.ClearReceivedRequests();
    // With both orders stored at their revisions, no record request goes out.
    EXPECT_TRUE(Pass());
    EXPECT_FALSE(ChangedList);
    EXPECT_EQ(CountContaining(Machine.ReceivedRequests(), R"("get":"work.order.data")"), 0);
}

TEST_F(WorkOrderSync, FailedRefreshKeepsOldDataAndIsAskedAgain)
{
    StartMachine({MachineOrder("N1", 1, 0, "old")}, {});
    SyncOnce();
    ASSERT_TRUE(
        Client.SetWorkOrderData(QStringLiteral("N1"), {}, {}, {}, {}, {}, {}, {}, QStringLiteral("new"), {}, {}));
    // Replaces the first record reply with an empty one.
    Machine.SetReplyFilter(TFailingReplies(R"("get":"work.order.data")", 1));

    // The failed fetch keeps the old record and emits no event, yet ChangedData shows that a
    // change was seen.
    EXPECT_TRUE(Pass());
    EXPECT_FALSE(ChangedList);
    EXPECT_TRUE(ChangedData);
    EXPECT_TRUE(Events.empty());
    EXPECT_EQ(Stored("N1").OrderNotes, QStringLiteral("old"));

    // The stored record was not updated, so the next pass asks again and adopts "new"; two record
    // requests in all.
    EXPECT_TRUE(Pass());
    EXPECT_TRUE(ChangedList);
    EXPECT_EQ(Stored("N1").OrderNotes, QStringLiteral("new"));
    EXPECT_EQ(CountContaining(Machine.ReceivedRequests(), R"("get":"work.order.data")"), 2);
}

// A code list that cannot be read: which list, and how it fails.
struct TListFault
{
    const char* Name;
    // 1 for the current list, 2 for the archive list.
    int Mode;
    // Sleeps past the client's time-out instead of replacing the reply.
    bool TimeOut;
    // Used as the replacement reply when TimeOut is false.
    const char* Reply;
};

void PrintTo(const TListFault& Fault, std::ostream* Out)
{
    *Out << Fault.Name;
}

class FailedCodeList : public WorkOrderSync, public ::testing::WithParamInterface<TListFault>
{
};

TEST_P(FailedCodeList, KeepsEveryArchivedFile)
{
    const TListFault& Fault = GetParam();
    StartMachine({MachineOrder("N1", 1, 0), MachineOrder("N2", 1, 0)},
                 {MachineOrder("A1", 1, 7), MachineOrder("A2", 1, 7), MachineOrder("A3", 1, 7)});
    SyncOnce();
    ASSERT_EQ(Store.GetCountArchived(), 3);

    // Matches the request text for the chosen list; with Mode 2 that is
    // "work.order.code.list","mode":2.
    const QByteArray Part = QByteArray(R"("work.order.code.list","mode":)") + QByteArray::number(Fault.Mode);
    constexpr int TimeOutMs = 500;
    if (Fault.TimeOut) {
        Client.SetRequestTimeout(TimeOutMs);
        // Only the first matching request sleeps; Left is shared for the same reason as in
        // TFailingReplies.
        auto Left = std::make_shared<std::atomic<int>>(1);
        Machine.SetReplyFilter([Part, Left](const QByteArray& Request, const QByteArray& Reply) {
            if (Request.contains(Part) && Left->fetch_sub(1) > 0)
                QThread::msleep(3 * TimeOutMs);
            return Reply;
        });
    } else {
        Machine.SetReplyFilter(TFailingReplies(Part.constData(), 1, Fault.Reply));
    }

    // Any unreadable list fails the pass and empties the current orders, but the archive keeps all
    // three records and files, and nothing goes to the trash.
    EXPECT_FALSE(Pass());
    EXPECT_TRUE(ChangedList);
    EXPECT_TRUE(ChangedData);
    EXPECT_EQ(Store.GetCount(), 0);
    EXPECT_EQ(Store.GetCountArchived(), 3);
    for (const char* Code : {"A1", "A2", "A3"})
        EXPECT_TRUE(FileOnDisk(Code)) << Code;
    EXPECT_TRUE(Trash().isEmpty());
    // After a failed first list the archive is not even asked.
    EXPECT_EQ(CountContaining(Machine.ReceivedRequests(), R"("mode":2)"), Fault.Mode == 2 ? 1 : 0);

    // The time-out closed the connection, so the late reply lands nowhere; the user reconnects and the machine
    // answers again.
    if (Fault.TimeOut) {
        EXPECT_FALSE(Client.Active());
        // Waits out the sleeping reply before reconnecting.
        QThread::msleep(3 * TimeOutMs);
        Client.SetActive(true);
    }
    // Back to 3000 ms so the recovery pass is not cut short.
    Client.SetRequestTimeout(3000);
    Machine.ClearReceivedRequests();
    EXPECT_TRUE(Pass());
    EXPECT_EQ(Store.GetCount(), 2);
    EXPECT_EQ(Store.GetCountArchived(), 3);
    // Only the two current orders are fetched: the archive still matches its last adopted list.
    EXPECT_EQ(CountContaining(Machine.ReceivedRequests(), R"("get":"work.order.data")"), 2);
    EXPECT_EQ(CountContaining(Machine.ReceivedRequests(), R"("order.code":"A)"), 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Faults, FailedCodeList, ::testing::Values(
    TListFault{"ArchiveTimeOut", 2, true, ""},
    TListFault{"ArchiveEmptyReply", 2, false, ""},
    TListFault{"ArchiveGarbage", 2, false, "{not json"},
    TListFault{"ArchiveResNotAList", 2, false, R"({"res":false,"error":"busy"})"},
    TListFault{"ArchiveElementNotAList", 2, false, R"({"res":[["A1","7","1"],"A2"]})"},
    TListFault{"CurrentTimeOut", 1, true, ""},
    TListFault{"CurrentGarbage", 1, false, "{not json"}),
    [](const ::testing::TestParamInfo<TListFault>& Info) { return std::string(Info.param.Name); });
// clang-format on

} // namespace
