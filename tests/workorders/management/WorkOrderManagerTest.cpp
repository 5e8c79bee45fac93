/*
 * Exercises TWorkOrderManager, which keeps orders in a list of active orders and a list of
 * archived ones, and writes each order to its own folder under the work-orders path according to
 * the persistent mode. Replaced or deleted folders go to a trash under XDG_DATA_HOME, and order
 * codes are escaped into folder names and decoded back on load. The fixture gives every test a
 * temporary root, a private trash, archive-only persistence and a recorder for each change event.
 * Other tests cover sorting, field setters with revision numbers, batched events, the state life
 * cycle, logging on the active order, and the static file listing.
 */
#include "workorders/management/WorkOrderManager.h"
#include "support/FileFaults.h"
#include "support/TestUtils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>

namespace {

// Every file and folder under Root, relative, sorted.
QStringList Tree(const QString& Root)
{
    // Lists every entry below Root, hidden ones included, with each child prefixed by its parent's
    // name and siblings sorted by name, so two snapshots compare equal only when the disk is
    // unchanged.
    QStringList Result;
    const QDir Dir(Root);
    for (const QFileInfo& Info :
         Dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        Result.append(Info.fileName());
        // Recurses into folders, so "A" is followed by "A/A.xml".
        if (Info.isDir())
            for (const QString& Child : Tree(Info.filePath()))
                Result.append(Info.fileName() + u'/' + Child);
    }
    return Result;
}

// Only the code and state are set; every other field keeps the default of a fresh TWorkOrderData.
TWorkOrderData Order(const char* Code, TWorkOrderState State = wost_Draft)
{
    TWorkOrderData D;
    D.OrderCode = Text(Code);
    D.OrderState = State;
    return D;
}

class WorkOrderManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every path below depends on the temporary root, so a failure here stops the test.
        ASSERT_TRUE(Root.isValid());
        // A private trash: the user's own is never touched.
        qputenv("XDG_DATA_HOME", Root.filePath(QStringLiteral("xdg")).toUtf8());
        // The store writes under the temporary root, and archive mode means only archived orders
        // are written to disk.
        Store.SetWorkOrdersPath(WorkOrdersPath());
        Store.SetPersistentMode(wopm_Archive);
        // Records every change event and checks that the store itself is the sender.
        Store.OnWorkOrderChanges = [this](QObject* Sender, TWorkOrderChanges Changes) {
            EXPECT_EQ(Sender, &Store);
            Events.push_back(Changes);
        };
    }

    QString WorkOrdersPath() const { return Root.filePath(QStringLiteral("work-orders")); }
    // Expected layout is work-orders/code/code.xml; this helper is used only with codes that need
    // no escaping.
    QString OrderFile(const char* Code) const
    {
        return WorkOrdersPath() + u'/' + Text(Code) + u'/' + Text(Code) + QStringLiteral(".xml");
    }
    // Uses EXPECT rather than ASSERT, so a missing code reports a failure and returns default data
    // for the test to go on.
    TWorkOrderData Stored(const char* Code) const
    {
        TWorkOrderData D;
        EXPECT_TRUE(Store.GetWorkOrderDataByOrderCode(Text(Code), D)) << Code;
        return D;
    }
    QStringList Codes() const { return Store.GetOrderCodes(); }

    // Declared before Store, so the store is destroyed before the temporary folder is removed.
    QTemporaryDir Root;
    TWorkOrderManager Store;
    std::vector<TWorkOrderChanges> Events;
};

// W marks a change to the lists themselves and D a change to an order's data; events compare as
// sets of these flags.
const TWorkOrderChanges W{woch_WorkOrders};
const TWorkOrderChanges D{woch_WorkOrdersData};

TEST_F(WorkOrderManagerTest, ArchivedOrdersAreWrittenOthersStayInMemory)
{
    // In archive mode the archived order gets a folder and file, while the draft made by Add stays
    // in memory only.
    ASSERT_TRUE(Store.AddWithWorkOrderData(Order("A1", wost_Archived)));
    ASSERT_TRUE(Store.Add(Text("N1")));
    EXPECT_EQ(Events, (std::vector<TWorkOrderChanges>{W, W}));
    EXPECT_EQ(Tree(WorkOrdersPath()), (QStringList{"A1", "A1/A1.xml"}));
    // GetCount counts only the list of orders that are not archived.
    EXPECT_EQ(Store.GetCount(), 1);
    EXPECT_EQ(Store.GetCountArchived(), 1);

    TWorkOrder FromDisk;
    ASSERT_TRUE(FromDisk.LoadFromFile(OrderFile("A1")));
    EXPECT_EQ(FromDisk.Data.OrderState, wost_Archived);

    // A code is unique over both lists, whatever the new order's state.
    Events.clear();
    // Both adds are refused without raising an event, even though one code is archived and the
    // other only in memory.
    EXPECT_FALSE(Store.AddWithWorkOrderData(Order("A1", wost_Draft)));
    EXPECT_FALSE(Store.Add(Text("N1")));
    EXPECT_TRUE(Events.empty());
    EXPECT_EQ(Store.GetCount(), 1);
}

TEST_F(WorkOrderManagerTest, StaleFolderGoesToTheTrash)
{
    // A leftover folder with the same name already exists before the order is added.
    ASSERT_TRUE(WriteAll(WorkOrdersPath() + QStringLiteral("/S1/old.txt"), "stale"));
    ASSERT_TRUE(Store.AddWithWorkOrderData(Order("S1", wost_Archived)));
    EXPECT_EQ(Tree(WorkOrdersPath()), (QStringList{"S1", "S1/S1.xml"}));
    // The old content is moved, not deleted, into the private trash.
    EXPECT_EQ(ReadAll(Root.filePath(QStringLiteral("xdg/Trash/files/S1/old.txt"))), QByteArray("stale"));

    // Deleting an archived order trashes its folder too.
    ASSERT_TRUE(Store.Delete(Text("S1")));
    EXPECT_TRUE(Tree(WorkOrdersPath()).isEmpty());
    EXPECT_EQ(Tree(Root.filePath(QStringLiteral("xdg/Trash/files"))).filter(QStringLiteral("S1.xml")).size(), 1);
}

TEST_F(WorkOrderManagerTest, NoTrashMeansNoRemovalAndNothingLost)
{
    // The data folder cannot be created under a plain file, so there is no trash to move into.
    ASSERT_TRUE(WriteAll(Root.filePath(QStringLiteral("blocker")), "x"));
    // XDG_DATA_HOME now points below a plain file, so the trash folder cannot be created.
    qputenv("XDG_DATA_HOME", Root.filePath(QStringLiteral("blocker/share")).toUtf8());
    const QString OldCwd = QDir::currentPath();
    ASSERT_TRUE(QDir().mkpath(Root.filePath(QStringLiteral("cwd"))));
    // The working folder is an empty one checked at the end, which shows nothing was written
    // relative to it.
    QDir::setCurrent(Root.filePath(QStringLiteral("cwd")));
    ASSERT_TRUE(WriteAll(WorkOrdersPath() + QStringLiteral("/S2/old.txt"), "keep me"));

    const bool Added = Store.AddWithWorkOrderData(Order("S2", wost_Archived));
    // Restored right away so the expectations below run in the original folder.
    QDir::setCurrent(OldCwd);
    EXPECT_FALSE(Added);
    EXPECT_FALSE(Store.ExistOrderCode(Text("S2")));
    // Since the stale folder could not be moved away, the add is refused and the old content is
    // left as it was.
    EXPECT_EQ(Tree(WorkOrdersPath()), (QStringList{"S2", "S2/old.txt"}));
    EXPECT_EQ(ReadAll(WorkOrdersPath() + QStringLiteral("/S2/old.txt")), QByteArray("keep me"));
    EXPECT_EQ(Tree(Root.filePath(QStringLiteral("cwd"))), QStringList());
}

class UnstorableCodeTest : public WorkOrderManagerTest, public ::testing::WithParamInterface<const char*>
{
};

// Empty, "." and ".." have no folder name, so they are refused in both persistent modes and by
// Add, and nothing changes on disk or in memory.
TEST_P(UnstorableCodeTest, NeverReachesTheDisk)
{
    // A snapshot of the whole root, trash included.
    const QStringList Before = Tree(Root.path());
    for (TWorkOrderPersistentMode Mode : {wopm_Archive, wopm_All}) {
        Store.SetPersistentMode(Mode);
        EXPECT_FALSE(Store.AddWithWorkOrderData(Order(GetParam(), wost_Archived)));
    }
    EXPECT_FALSE(Store.Add(Text(GetParam())));
    EXPECT_EQ(Store.GetCount() + Store.GetCountArchived(), 0);
    EXPECT_EQ(Tree(Root.path()), Before);
    EXPECT_TRUE(Events.empty());
}

INSTANTIATE_TEST_SUITE_P(Codes, UnstorableCodeTest, ::testing::Values("", ".", ".."));

TEST(OrderFolderNameTest, EscapesExactlyTheUnsafeCharactersAndDecodesBack)
{
    // Unsafe characters become %XX with upper-case hex, '%' itself is escaped, a leading dot is
    // escaped only in first position ("..." gives "%2E.."), control characters are escaped, and
    // other characters such as accented letters are kept; "", "." and ".." give no name at all.
    const std::pair<const char*, const char*> Cases[] = {
        {"WO-17", "WO-17"},
        {"ordine è 1", "ordine è 1"},
        {"a.b.", "a.b."},
        {"WO/2024/17", "WO%2F2024%2F17"},
        {"a\\b", "a%5Cb"},
        {":*?\"<>|", "%3A%2A%3F%22%3C%3E%7C"},
        {"50%", "50%25"},
        {"%2F", "%252F"},
        {".hidden", "%2Ehidden"},
        {"...", "%2E.."},
        {"../x", "%2E.%2Fx"},
        {"tab\there\n", "tab%09here%0A"},
        {"\x7f\x01", "%7F%01"},
        {"", ""},
        {".", ""},
        {"..", ""},
    };
    for (const auto& [Code, Folder] : Cases) {
        EXPECT_EQ(OrderCodeToFolderName(Text(Code)), Text(Folder)) << Code;
        // The round trip is checked only when a folder name exists.
        if (*Folder != 0) {
            EXPECT_EQ(FolderNameToOrderCode(Text(Folder)), Text(Code)) << Folder;
        }
        // A code is safe exactly when it has a folder name equal to itself, so "a.b." is safe but
        // ".hidden" and "50%" are not.
        EXPECT_EQ(IsSafeOrderCode(Text(Code)), *Folder != 0 && Text(Code) == Text(Folder)) << Code;
    }
    // Names the escaping never writes are nobody's folder: lower-case, broken or needless escapes, hidden
    // and staging folders.
    for (const char* Name : {"%2f", "%2", "%", "%ZZ", "a%2Eb", "%41", "%2E", "%2E%2E", ".hidden", ".new-x1", ""})
        EXPECT_EQ(FolderNameToOrderCode(Text(Name)), QString()) << Name;
}

TEST_F(WorkOrderManagerTest, AnyCodeIsStoredInsideTheStoreAndLoadsBackUnderItself)
{
    Store.SetPersistentMode(wopm_All);
    // Path-like codes, absolute paths, backslashes and existing escapes are all stored and must
    // stay inside the store.
    QStringList Codes = {Text("WO 1"), Text("ordine-è"), Text(".hidden"), Text("../x"), Text("a/b"), Text("a\\b"),
                         Text("/abs"), Text("C:\\x"),    Text("50%"),     Text("a/.."), Text("%2F")};
    for (const QString& Code : Codes)
        EXPECT_TRUE(Store.Add(Code)) << Code.toStdString();
    const QStringList Written = Tree(Root.path());
    // One XML file per code, and no entry anywhere under the root outside the work-orders folder.
    EXPECT_EQ(Written.filter(QStringLiteral(".xml")).size(), Codes.size());
    for (const QString& Entry : Written)
        EXPECT_TRUE(Entry.startsWith(QStringLiteral("work-orders"))) << Entry.toStdString();

    // A fresh manager reading the same folder gets every code back, decoded from the folder names.
    TWorkOrderManager Reloaded;
    Reloaded.SetWorkOrdersPath(WorkOrdersPath());
    Reloaded.SetPersistentMode(wopm_All);
    ASSERT_TRUE(Reloaded.LoadWorkOrders());
    QStringList Loaded = Reloaded.GetOrderCodes();
    Loaded.sort();
    Codes.sort();
    EXPECT_EQ(Loaded, Codes);

    // Deleting trashes that order's folder and nothing else.
    ASSERT_TRUE(Store.Delete(Text("../x")));
    EXPECT_EQ(Tree(WorkOrdersPath()).filter(QStringLiteral(".xml")).size(), Codes.size() - 1);
    // The trashed folder keeps its escaped name.
    EXPECT_EQ(Tree(Root.filePath(QStringLiteral("xdg/Trash/files"))).filter(QStringLiteral(".xml")),
              QStringList{"%2E.%2Fx/%2E.%2Fx.xml"});
}

TEST_F(WorkOrderManagerTest, LoadSkipsBadFilesAndLeavesThemAlone)
{
    // Writes a file named after the folder but holding CodeInFile, and puts the folder name in
    // CustomerCode to show which file was read.
    auto save = [this](const char* Folder, TWorkOrderState State, const char* CodeInFile) {
        TWorkOrder O;
        O.Data = Order(CodeInFile, State);
        O.Data.CustomerCode = Text(Folder);
        ASSERT_TRUE(QDir().mkpath(WorkOrdersPath() + u'/' + Text(Folder)));
        ASSERT_TRUE(O.SaveToFile(OrderFile(Folder)));
    };
    save("A", wost_Archived, "A");
    save("B", wost_Completed, "B");
    // Folder D holds a file whose code is "other"; it loads under "D".
    save("D", wost_Archived, "other");
    save("R", wost_Running, "R");
    // A file cut to its first 300 bytes stands in as unreadable content.
    const QByteArray Corrupt = ReadAll(OrderFile("A")).left(300);
    ASSERT_TRUE(WriteAll(OrderFile("C"), Corrupt));
    // E holds no order file and F.xml sits directly in the work-orders folder; both are skipped.
    ASSERT_TRUE(WriteAll(WorkOrdersPath() + QStringLiteral("/E/readme.txt"), "no order here"));
    ASSERT_TRUE(WriteAll(WorkOrdersPath() + QStringLiteral("/F.xml"), ReadAll(OrderFile("A"))));
    const QStringList Before = Tree(WorkOrdersPath());

    // Loading replaces the lists and raises a single W event; in archive mode only the archived A
    // and D load, and no file on disk is moved or changed.
    ASSERT_TRUE(Store.LoadWorkOrders());
    EXPECT_EQ(Events, (std::vector<TWorkOrderChanges>{W}));
    EXPECT_EQ(Store.GetCount(), 0);
    QStringList Archived;
    for (const TWorkOrderCodeBaseInfo& Info : Store.GetOrderCodesBaseInfoArchived())
        Archived.append(Info.OrderCode);
    Archived.sort();
    // The folder name is the code.
    EXPECT_EQ(Archived, (QStringList{"A", "D"}));
    EXPECT_EQ(Stored("D").CustomerCode, Text("D"));
    EXPECT_EQ(Tree(WorkOrdersPath()), Before);
    EXPECT_EQ(ReadAll(OrderFile("C")), Corrupt);

    // Keeping everything: orders not archived load too, in their reloaded states.
    Store.SetPersistentMode(wopm_All);
    ASSERT_TRUE(Store.LoadWorkOrders());
    EXPECT_EQ(Store.GetCountArchived(), 2);
    EXPECT_EQ(Store.GetCount(), 2);
    // R was saved as Running and comes back as Ready, while Completed stays Completed.
    EXPECT_EQ(Store.GetValueOrderState(Text("R")), wost_Ready);
    EXPECT_EQ(Store.GetValueOrderState(Text("B")), wost_Completed);

    Store.SetPersistentMode(wopm_None);
    // With persistence off, loading yields nothing at all.
    ASSERT_TRUE(Store.LoadWorkOrders());
    EXPECT_EQ(Store.GetCount() + Store.GetCountArchived(), 0);
}

TEST_F(WorkOrderManagerTest, AssignReportsOnlyRealChanges)
{
    ASSERT_TRUE(Store.AddWithWorkOrderData(Order("N", wost_Released)));
    ASSERT_TRUE(Store.AddWithWorkOrderData(Order("A", wost_Archived)));
    Events.clear();

    // Assigning identical data succeeds without raising an event.
    EXPECT_TRUE(Store.AssignWorkOrderDataByOrderCode(Text("N"), Stored("N")));
    EXPECT_TRUE(Events.empty());

    // Moving between the lists is not an assignment.
    EXPECT_FALSE(Store.AssignWorkOrderDataByOrderCode(Text("N"), Order("N", wost_Archived)));
    EXPECT_FALSE(Store.AssignWorkOrderDataByOrderCode(Text("missing"), Order("missing")));
    EXPECT_TRUE(Events.empty());

    TWorkOrderData Changed = Stored("A");
    Changed.ItemCode = Text("new item");
    // A real change to an archived order raises one D event and is written to its file.
    EXPECT_TRUE(Store.AssignWorkOrderDataByOrderCode(Text("A"), Changed));
    EXPECT_EQ(Events, (std::vector<TWorkOrderChanges>{D}));
    TWorkOrder FromDisk;
    ASSERT_TRUE(FromDisk.LoadFromFile(OrderFile("A")));
    EXPECT_EQ(FromDisk.Data.ItemCode, Text("new item"));

    // The code moves with the data, but never onto another order.
    TWorkOrderData Renamed = Stored("N");
    Renamed.OrderCode = Text("A");
    // Renaming onto an existing code is refused; renaming to a free code moves the order and keeps
    // its state.
    EXPECT_FALSE(Store.AssignWorkOrderDataByOrderCode(Text("N"), Renamed));
    Renamed.OrderCode = Text("N2");
    EXPECT_TRUE(Store.AssignWorkOrderDataByOrderCode(Text("N"), Renamed));
    EXPECT_FALSE(Store.ExistOrderCode(Text("N")));
    EXPECT_EQ(Stored("N2").OrderState, wost_Released);
}

TEST_F(WorkOrderManagerTest, DeleteClearAndIndexBounds)
{
    // Deleting an unknown or empty code fails and raises nothing.
    EXPECT_FALSE(Store.Delete(Text("none")));
    EXPECT_FALSE(Store.Delete(QString()));
    EXPECT_TRUE(Events.empty());
    // Clearing raises a W event even when the store is already empty.
    Store.Clear(1);
    EXPECT_EQ(Events, (std::vector<TWorkOrderChanges>{W}));

    ASSERT_TRUE(Store.Add(Text("x")));
    ASSERT_TRUE(Store.Add(Text("y")));
    ASSERT_TRUE(Store.AddWithWorkOrderData(Order("z", wost_Archived)));
    TWorkOrderData Data;
    Data.CustomerCode = Text("untouched");
    // Out-of-range indexes, -1 or equal to the list size, fail and leave Data untouched.
    EXPECT_FALSE(Store.GetWorkOrderDataByIndex(-1, Data));
    EXPECT_FALSE(Store.GetWorkOrderDataByIndex(2, Data));
    EXPECT_FALSE(Store.GetWorkOrderArchivedDataByIndex(1, Data));
    EXPECT_EQ(Data.CustomerCode, Text("untouched"));
    ASSERT_TRUE(Store.GetWorkOrderDataByIndex(1, Data));
    EXPECT_EQ(Data.OrderCode, Text("y"));
    ASSERT_TRUE(Store.GetWorkOrderArchivedDataByIndex(0, Data));
    EXPECT_EQ(Data.OrderCode, Text("z"));

    // Clear(2) empties the archived list only, and neither clear removes files.
    Store.Clear(2);
    EXPECT_EQ(Store.GetCountArchived(), 0);
    EXPECT_EQ(Store.GetCount(), 2);
    // Clearing forgets, it does not delete files.
    EXPECT_TRUE(QFile::exists(OrderFile("z")));
    Store.Clear(0);
    EXPECT_EQ(Store.GetCount(), 0);
    EXPECT_FALSE(Store.ExistOrderCode(Text("x")));
}

TEST_F(WorkOrderManagerTest, BatchedChangesMakeOneEvent)
{
    for (const char* Code : {"a", "b", "c", "d"})
        ASSERT_TRUE(Store.Add(Text(Code)));
    Events.clear();
    // Begin and End nest; changes wait until the outermost EndUpdate.
    Store.BeginUpdate();
    Store.BeginUpdate();
    EXPECT_TRUE(Store.Delete(Text("a")));
    EXPECT_TRUE(Store.Delete(Text("b")));
    EXPECT_TRUE(Store.Delete(Text("c")));
    Store.EndUpdate();
    TWorkOrderData Changed = Stored("d");
    Changed.MaterialCode = Text("steel");
    EXPECT_TRUE(Store.AssignWorkOrderDataByOrderCode(Text("d"), Changed));
    EXPECT_TRUE(Events.empty());
    Store.EndUpdate();
    // The deletions and the data change are merged into one event carrying both flags.
    EXPECT_EQ(Events, (std::vector<TWorkOrderChanges>{TWorkOrderChanges{woch_WorkOrders, woch_WorkOrdersData}}));

    // An empty batch says nothing.
    Store.BeginUpdate();
    Store.EndUpdate();
    // A batch with no change raises no event.
    EXPECT_EQ(Events.size(), 1u);
}

TEST_F(WorkOrderManagerTest, UnbalancedEndUpdateIsAnAssertion)
{
    try {
        // EndUpdate without a matching BeginUpdate throws EAssertionFailed with this message.
        Store.EndUpdate();
        FAIL() << "no assertion";
    } catch (const EAssertionFailed& E) {
        EXPECT_STREQ(E.what(), "Unbalanced Begin End Update on Work Order Manager");
    }
    // The count stayed at 0: a change right after is reported at once.
    ASSERT_TRUE(Store.Add(Text("a")));
    // The count is not left below zero, so the next add reports right away.
    EXPECT_EQ(Events.size(), 1u);
}

TEST_F(WorkOrderManagerTest, ChangesFromAnotherThreadAreDropped)
{
    ASSERT_TRUE(Store.Add(Text("a")));
    Events.clear();
    // The change from the worker thread is applied, but its event is neither raised nor queued for
    // later.
    std::thread Worker([this] {
        TWorkOrderData Changed = Stored("a");
        Changed.ItemCode = Text("from worker");
        EXPECT_TRUE(Store.AssignWorkOrderDataByOrderCode(Text("a"), Changed));
    });
    Worker.join();
    EXPECT_TRUE(Events.empty());
    EXPECT_EQ(Stored("a").ItemCode, Text("from worker"));
    // Not delivered later either.
    ASSERT_TRUE(Store.Add(Text("b")));
    EXPECT_EQ(Events, (std::vector<TWorkOrderChanges>{W}));
}

TEST_F(WorkOrderManagerTest, ArchiveMovesReadyAndCompletedOrdersOnly)
{
    TWorkOrderData Ready = Order("r", wost_Ready);
    Ready.JobOrderCode = Text("job");
    ASSERT_TRUE(Store.AddWithWorkOrderData(Ready));
    ASSERT_TRUE(Store.AddWithWorkOrderData(Order("c", wost_Completed)));
    ASSERT_TRUE(Store.AddWithWorkOrderData(Order("d", wost_Draft)));
    Events.clear();

    // Archiving a Ready order moves it to the archived list, sets its state and archive time,
    // keeps its other fields and writes its file.
    EXPECT_TRUE(Store.Archive(Text("r")));
    EXPECT_EQ(Events, (std::vector<TWorkOrderChanges>{W}));
    const TWorkOrderData Archived = Stored("r");
    EXPECT_EQ(Archived.OrderState, wost_Archived);
    EXPECT_EQ(Archived.JobOrderCode, Text("job"));
    TAPIDateTime Now;
    Now.SetToNow();
    // Within one second (10,000,000 ticks) of now.
    EXPECT_LE(Now.AsInt64 - Archived.ArchivedDateTime.AsInt64, 10000000LL);
    EXPECT_TRUE(QFile::exists(OrderFile("r")));
    // Archiving an order that is already archived succeeds again; a Draft or unknown code is
    // refused.
    EXPECT_TRUE(Store.Archive(Text("r"))); // already there
    EXPECT_TRUE(Store.Archive(Text("c")));
    EXPECT_FALSE(Store.Archive(Text("d")));
    EXPECT_FALSE(Store.Archive(Text("none")));
    EXPECT_EQ(Store.GetOrderCodes(), QStringList{"d"});
    EXPECT_EQ(Store.GetCountArchived(), 2);
}

// Where the archived copy cannot be written: a folder without write permission, or a full disk.
struct ArchiveFault
{
    // Name labels the case in test output, Mode is the persistent mode used, and DiskFull picks
    // the size-limit fault over the read-only folder.
    const char* Name;
    TWorkOrderPersistentMode Mode;
    bool DiskFull;
};

// Lets the test framework print a parameter by its name.
void PrintTo(const ArchiveFault& Fault, std::ostream* Out)
{
    *Out << Fault.Name;
}

class ArchiveFailureTest : public WorkOrderManagerTest, public ::testing::WithParamInterface<ArchiveFault>
{
};

TEST_P(ArchiveFailureTest, LeavesEverythingAsItWas)
{
    // Runs once per persistent mode and fault kind.
    Store.SetPersistentMode(GetParam().Mode);
    TWorkOrderData Ready = Order("r", wost_Completed);
    // Larger than the size limit below.
    Ready.OrderNotes = QString(4000, u'n');
    ASSERT_TRUE(Store.AddWithWorkOrderData(Ready));
    // The folder must exist for it to be locked read-only.
    ASSERT_TRUE(QDir().mkpath(WorkOrdersPath()));
    // Open to the unprivileged user the read-only folder may act as.
    ASSERT_TRUE(QFile::setPermissions(Root.path(), QFile::permissions(Root.path()) | QFileDevice::ReadOther |
                                                       QFileDevice::ExeOther));
    const TWorkOrderData Before = Stored("r");
    const QStringList TreeBefore = Tree(Root.path());
    const QByteArray FileBefore = ReadAll(OrderFile("r"));
    Events.clear();

    // Each fault lives only inside its branch, so the retry at the end runs without it.
    bool Archived = true;
    if (GetParam().DiskFull) {
        FileSizeLimit Limit(1024);
        Archived = Store.Archive(Text("r"));
    } else {
        ReadOnlyFolder Locked(WorkOrdersPath());
        Archived = Store.Archive(Text("r"));
    }
    // A failed archive leaves the lists, data, events, tree and file bytes exactly as before.
    EXPECT_FALSE(Archived);
    EXPECT_EQ(Store.GetOrderCodes(), QStringList{"r"});
    EXPECT_EQ(Store.GetCountArchived(), 0);
    EXPECT_TRUE(Stored("r").IsEqualTo(Before));
    EXPECT_TRUE(Events.empty());
    EXPECT_EQ(Tree(Root.path()), TreeBefore);
    EXPECT_EQ(ReadAll(OrderFile("r")), FileBefore);

    // Once the disk takes it, the same call archives.
    EXPECT_TRUE(Store.Archive(Text("r")));
    EXPECT_EQ(Store.GetCount(), 0);
    EXPECT_EQ(Stored("r").OrderState, wost_Archived);
    TWorkOrder FromDisk;
    ASSERT_TRUE(FromDisk.LoadFromFile(OrderFile("r")));
    EXPECT_EQ(FromDisk.Data.OrderState, wost_Archived);
    EXPECT_EQ(FromDisk.Data.OrderNotes, Ready.OrderNotes);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Faults, ArchiveFailureTest, ::testing::Values(
    ArchiveFault{"ReadOnlyFolderArchiveOnly", wopm_Archive, false},
    ArchiveFault{"ReadOnlyFolderAllOnDisk", wopm_All, false},
    ArchiveFault{"DiskFullArchiveOnly", wopm_Archive, true},
    ArchiveFault{"DiskFullAllOnDisk", wopm_All, true}),
    [](const ::testing::TestParamInfo<ArchiveFault>& Info) { return std::string(Info.param.Name); });
// clang-format on

struct SortOrder
{
    // One order's fields for the sort table; Deadline is a raw tick count, 0 meaning unset.
    const char* Code;
    const char* Job;
    const char* Customer;
    const char* Item;
    TWorkOrderState State;
    TWorkOrderPriority Priority;
    bool UseDeadline;
    int64_t Deadline;
};

struct SortCase
{
    TWorkOrdersSortMode Mode;
    QStringList Expected;
};

class SortModeTest : public WorkOrderManagerTest, public ::testing::WithParamInterface<SortCase>
{
};

TEST_P(SortModeTest, OrdersBothLists)
{
    // Job and customer codes differ only in case across orders, to show ties.
    const SortOrder Orders[] = {{"b", "J2", "c2", "i1", wost_Ready, wopr_High, true, 300},
                                {"A", "j1", "C1", "I2", wost_Draft, wopr_High, false, 50},
                                {"c", "J1", "c3", "i3", wost_Ready, wopr_High, true, 100},
                                {"d", "j2", "c1", "i2", wost_Completed, wopr_Low, true, 0}};
    for (const SortOrder& O : Orders) {
        TWorkOrderData Data = Order(O.Code, O.State);
        Data.JobOrderCode = Text(O.Job);
        Data.CustomerCode = Text(O.Customer);
        Data.ItemCode = Text(O.Item);
        Data.OrderPriority = O.Priority;
        Data.UseDeadlineDateTime = O.UseDeadline;
        Data.DeadlineDateTime.AsInt64 = O.Deadline;
        ASSERT_TRUE(Store.AddWithWorkOrderData(Data));
    }
    // Switched off before adding the archived z and Y, so they stay in memory only.
    Store.SetPersistentMode(wopm_None);
    ASSERT_TRUE(Store.AddWithWorkOrderData(Order("z", wost_Archived)));
    ASSERT_TRUE(Store.AddWithWorkOrderData(Order("Y", wost_Archived)));
    Events.clear();

    // Changing the sort mode reorders both lists and raises a single W event.
    Store.SetWorkOrdersSortMode(GetParam().Mode);
    EXPECT_EQ(Codes(), GetParam().Expected);
    EXPECT_EQ(Events, (std::vector<TWorkOrderChanges>{W}));
    TWorkOrderData First;
    ASSERT_TRUE(Store.GetWorkOrderArchivedDataByIndex(0, First));
    // The archived list follows the same code order.
    if (GetParam().Mode == wssm_OrderCode_Asc) {
        EXPECT_EQ(First.OrderCode, Text("Y"));
    } else if (GetParam().Mode == wssm_OrderCode_Dsc) {
        EXPECT_EQ(First.OrderCode, Text("z"));
    }
}

// For example, job ascending compares without case: j1 and J1 tie, and state ascending puts A
// (Draft) before c (Ready). For deadlines, d has its deadline enabled but 0, so it sorts with A
// after c (100) and b (300).
INSTANTIATE_TEST_SUITE_P(
    Modes, SortModeTest,
    ::testing::Values(
        SortCase{wssm_None, {"b", "A", "c", "d"}}, SortCase{wssm_OrderCode_Asc, {"A", "b", "c", "d"}},
        SortCase{wssm_OrderCode_Dsc, {"d", "c", "b", "A"}},
        // Job order ties: state ascending.
        SortCase{wssm_JobOrderCode_Asc, {"A", "c", "b", "d"}}, SortCase{wssm_JobOrderCode_Dsc, {"b", "d", "A", "c"}},
        SortCase{wssm_CustomerCode_Asc, {"A", "d", "b", "c"}}, SortCase{wssm_CustomerCode_Dsc, {"c", "b", "A", "d"}},
        SortCase{wssm_ItemCode_Asc, {"b", "A", "d", "c"}}, SortCase{wssm_ItemCode_Dsc, {"c", "A", "d", "b"}},
        // State ties: code ascending, in both directions.
        SortCase{wssm_OrderState_Asc, {"A", "b", "c", "d"}}, SortCase{wssm_OrderState_Dsc, {"d", "b", "c", "A"}},
        // Priority ties: state in the same direction, then code ascending.
        SortCase{wssm_OrderPriority_Asc, {"d", "A", "b", "c"}}, SortCase{wssm_OrderPriority_Dsc, {"b", "c", "A", "d"}},
        // Without a deadline (disabled or unset) an order sorts as the latest.
        SortCase{wssm_DeadlineDateTime_Asc, {"c", "b", "A", "d"}},
        SortCase{wssm_DeadlineDateTime_Dsc, {"A", "d", "b", "c"}}));

TEST_F(WorkOrderManagerTest, SettersChangeOnlyWhatDiffers)
{
    // Add gives default fields; each Same call below writes the default back.
    ASSERT_TRUE(Store.Add(Text("o")));
    struct Setter
    {
        const char* Name;
        std::function<bool(TWorkOrderManager&)> Same;
        std::function<bool(TWorkOrderManager&)> Different;
        std::function<bool(TWorkOrderManager&)> Check;
    };
    const QString O = Text("o");
    // Defaults seen here: empty customer code and slot 3 name, one requested piece in slot 7,
    // deadline 0, Normal priority, unlocked, empty notes.
    const std::vector<Setter> Setters = {
        {"CustomerCode", [&](auto& S) { return S.SetValueCustomerCode(O, QString()); },
         [&](auto& S) { return S.SetValueCustomerCode(O, Text("cust")); },
         [&](auto& S) { return S.GetValueCustomerCode(O) == Text("cust"); }},
        {"FileName", [&](auto& S) { return S.SetValueFileName(O, 3, QString()); },
         [&](auto& S) { return S.SetValueFileName(O, 3, Text("p.nc")); },
         [&](auto& S) { return S.GetValueFileName(O, 3) == Text("p.nc"); }},
        {"RequestedPieces", [&](auto& S) { return S.SetValueFileRequestedPieces(O, 7, 1); },
         [&](auto& S) { return S.SetValueFileRequestedPieces(O, 7, 9); },
         [&](auto& S) { return S.GetValueFileRequestedPieces(O, 7) == 9; }},
        {"Deadline", [&](auto& S) { return S.SetValueDeadlineDateTime(O, 0); },
         [&](auto& S) { return S.SetValueDeadlineDateTime(O, 1234); },
         [&](auto& S) { return S.GetValueDeadlineDateTime(O).AsInt64 == 1234; }},
        {"Priority", [&](auto& S) { return S.SetValueOrderPriority(O, wopr_Normal); },
         [&](auto& S) { return S.SetValueOrderPriority(O, wopr_Lowest); },
         [&](auto& S) { return S.GetValueOrderPriority(O) == wopr_Lowest; }},
        {"Locked", [&](auto& S) { return S.SetValueOrderLocked(O, false); },
         [&](auto& S) { return S.SetValueOrderLocked(O, true); }, [&](auto& S) { return S.GetValueOrderLocked(O); }},
        {"OperatorNotes", [&](auto& S) { return S.SetValueOperatorNotes(O, QString()); },
         [&](auto& S) { return S.SetValueOperatorNotes(O, Text("a\r\nb")); },
         [&](auto& S) { return S.GetValueOperatorNotes(O) == Text("a\r\nb"); }},
    };
    // A setter given the current value returns true without a new revision or event; a different
    // value adds exactly one revision and one D event.
    for (const Setter& S : Setters) {
        Events.clear();
        const uint32_t Revision = Stored("o").RevisionNumber;
        EXPECT_TRUE(S.Same(Store)) << S.Name;
        EXPECT_EQ(Stored("o").RevisionNumber, Revision) << S.Name;
        EXPECT_TRUE(Events.empty()) << S.Name;
        EXPECT_TRUE(S.Different(Store)) << S.Name;
        EXPECT_EQ(Stored("o").RevisionNumber, Revision + 1) << S.Name;
        EXPECT_EQ(Events, (std::vector<TWorkOrderChanges>{D})) << S.Name;
        EXPECT_TRUE(S.Check(Store)) << S.Name;
    }
}

TEST_F(WorkOrderManagerTest, FieldAccessIsForOrdersNotArchivedOnly)
{
    ASSERT_TRUE(Store.AddWithWorkOrderData(Order("arch", wost_Archived)));
    const QString A = Text("arch");
    // Archived orders are invisible to the field getters, which report wost_DoNotExist, and every
    // setter on them fails.
    EXPECT_EQ(Store.GetValueOrderState(A), wost_DoNotExist);
    // An unknown code gives defaults: Normal priority and zero pieces.
    EXPECT_EQ(Store.GetValueOrderPriority(Text("unknown")), wopr_Normal);
    EXPECT_EQ(Store.GetValueFileRequestedPieces(Text("unknown"), 0), 0u);
    EXPECT_FALSE(Store.SetValueCustomerCode(A, Text("x")));
    EXPECT_FALSE(Store.SetValueFileName(A, 0, Text("x")));
    EXPECT_FALSE(Store.SetValueOrderState(A, wost_Ready));
    EXPECT_FALSE(Store.SetValueFileState(A, 0, wofs_Open));

    ASSERT_TRUE(Store.Add(Text("o")));
    const QString O = Text("o");
    // Slots run from 0 to 7, so slot 8 reads 0 pieces and slot -1 reads Closed.
    EXPECT_EQ(Store.GetValueFileRequestedPieces(O, 8), 0u);
    EXPECT_EQ(Store.GetValueFileRequestedPieces(O, 7), 1u);
    EXPECT_EQ(Store.GetValueFileState(O, -1), wofs_Closed);
    EXPECT_FALSE(Store.SetValueFileName(O, 8, Text("x")));
    EXPECT_FALSE(Store.SetValueFileState(O, -1, wofs_Open));
    // A file state outside the defined ones is refused.
    EXPECT_FALSE(Store.SetValueFileState(O, 0, TWorkOrderFileState(3)));
    // None of the refused calls added a revision.
    EXPECT_EQ(Stored("o").RevisionNumber, 0u);
}

// Accepted new states for each current state.
const std::vector<std::pair<TWorkOrderState, std::vector<TWorkOrderState>>> Transitions = {
    {wost_Draft, {wost_Edit, wost_Released}},
    {wost_Edit, {wost_Draft}},
    {wost_Released, {wost_Ready}},
    {wost_Ready, {wost_Active}},
    {wost_Active, {wost_Ready, wost_Running}},
    {wost_Running, {wost_Ready, wost_Active, wost_Completed}},
    {wost_Completed, {wost_Ready, wost_Archived}},
};

// The parameter is an index into Transitions.
class TransitionTest : public WorkOrderManagerTest, public ::testing::WithParamInterface<size_t>
{
};

// Every target state, DoNotExist included, is tried on a fresh order at revision 10; the same
// state is accepted without a new revision, listed moves give revision 11, and all others are
// refused.
TEST_P(TransitionTest, OnlyTheLifeCycleIsAccepted)
{
    const auto& [From, Accepted] = Transitions[GetParam()];
    for (int To = wost_Draft; To <= wost_DoNotExist; ++To) {
        const QString Code = QStringLiteral("o%1").arg(To);
        TWorkOrderData Data = Order("", From);
        Data.OrderCode = Code;
        Data.RevisionNumber = 10;
        ASSERT_TRUE(Store.AddWithWorkOrderData(Data));
        const bool Expected = To == From || std::count(Accepted.begin(), Accepted.end(), To) == 1;
        EXPECT_EQ(Store.SetValueOrderState(Code, TWorkOrderState(To)), Expected) << int(From) << "->" << To;
        const bool Moved = Expected && To != From;
        EXPECT_EQ(Store.GetValueOrderState(Code), Moved ? TWorkOrderState(To) : From) << To;
        TWorkOrderData After;
        ASSERT_TRUE(Store.GetWorkOrderDataByOrderCode(Code, After));
        EXPECT_EQ(After.RevisionNumber, Moved ? 11u : 10u) << To;
    }
}

// Seven rows: Archived and DoNotExist have no accepted moves.
INSTANTIATE_TEST_SUITE_P(States, TransitionTest, ::testing::Range<size_t>(0, 7));

TEST_F(WorkOrderManagerTest, ActivationAndDeactivationWithAnOpenFile)
{
    Store.SetPersistentMode(wopm_All);
    TWorkOrderData Data = Order("o", wost_Ready);
    Data.FileData[2].FileName = Text("slot2.nc");
    Data.FileData[4].FileName = Text("slot4.nc");
    ASSERT_TRUE(Store.AddWithWorkOrderData(Data));
    const QString O = Text("o");

    // Activation stamps the begin time and makes the order active, with no file open yet.
    ASSERT_TRUE(Store.SetValueOrderState(O, wost_Active));
    const TAPIDateTime FirstBegin = Stored("o").BeginDateTime;
    EXPECT_FALSE(FirstBegin.IsNull());
    EXPECT_EQ(Store.GetActiveOrderInfo().OrderCode, O);
    EXPECT_EQ(Store.ActiveOrderFileDataIndex(), -1);

    ASSERT_TRUE(Store.SetValueFileState(O, 2, wofs_Open));
    EXPECT_EQ(Store.ActiveOrderFileDataIndex(), 2);
    const uint32_t Revision = Stored("o").RevisionNumber;
    Events.clear();

    // Deactivating with a file open first closes it: two revisions, two D events, and a FileClosed
    // log naming the file before Deactivated.
    ASSERT_TRUE(Store.SetValueOrderState(O, wost_Ready));
    const TWorkOrderData After = Stored("o");
    EXPECT_EQ(After.RevisionNumber, Revision + 2);
    EXPECT_EQ(Events, (std::vector<TWorkOrderChanges>{D, D}));
    ASSERT_EQ(After.LogItems.size(), 4);
    EXPECT_EQ(After.LogItems[0].LogID, woli_Activated);
    EXPECT_EQ(After.LogItems[1].LogID, woli_FileOpened);
    EXPECT_EQ(After.LogItems[2].LogID, woli_FileClosed);
    EXPECT_EQ(After.LogItems[2].LogInfo1, Text("slot2.nc"));
    EXPECT_EQ(After.LogItems[3].LogID, woli_Deactivated);
    EXPECT_EQ(After.FileData[2].FileState, wofs_Closed);
    EXPECT_TRUE(Store.GetActiveOrderInfo().OrderCode.isEmpty());
    EXPECT_EQ(Store.ActiveOrderFileDataIndex(), -1);

    // Written as it happened.
    TWorkOrder FromDisk;
    // With wopm_All each step is written, so the file matches memory.
    ASSERT_TRUE(FromDisk.LoadFromFile(OrderFile("o")));
    EXPECT_EQ(FromDisk.Data.LogItems.size(), 4);
    EXPECT_EQ(FromDisk.Data.RevisionNumber, After.RevisionNumber);

    // The first activation stays the beginning.
    ASSERT_TRUE(Store.SetValueOrderState(O, wost_Active));
    EXPECT_TRUE(Stored("o").BeginDateTime.IsEqualTo(FirstBegin));
    EXPECT_EQ(Stored("o").LogItems.last().LogID, woli_Activated);

    // Files of an order that is not active change without a log.
    ASSERT_TRUE(Store.Add(Text("other")));
    // The other order's file opens without a log entry, and the active order stays the same.
    ASSERT_TRUE(Store.SetValueFileState(Text("other"), 1, wofs_Open));
    EXPECT_EQ(Store.GetValueFileState(Text("other"), 1), wofs_Open);
    EXPECT_TRUE(Stored("other").LogItems.isEmpty());
    EXPECT_TRUE(Store.GetActiveOrderInfo().OrderCode == O);
}

TEST_F(WorkOrderManagerTest, AnotherOrdersStateChangeKeepsTheActiveFileOpen)
{
    TWorkOrderData Active = Order("act", wost_Ready);
    Active.FileData[1].FileName = Text("run.nc");
    ASSERT_TRUE(Store.AddWithWorkOrderData(Active));
    ASSERT_TRUE(Store.AddWithWorkOrderData(Order("other", wost_Draft)));
    ASSERT_TRUE(Store.SetValueOrderState(Text("act"), wost_Active));
    ASSERT_TRUE(Store.SetValueFileState(Text("act"), 1, wofs_Open));

    // Moving another order through states never closes the active order's open file.
    for (TWorkOrderState State : {wost_Edit, wost_Draft, wost_Released, wost_Ready}) {
        ASSERT_TRUE(Store.SetValueOrderState(Text("other"), State)) << int(State);
        EXPECT_EQ(Store.ActiveOrderFileDataIndex(), 1) << int(State);
    }
    // So the run of the active order is still logged.
    Store.DoWorkOrderProgramExecutionStart();
    EXPECT_EQ(Stored("act").LogItems.last().LogID, woli_FileStarted);
    EXPECT_EQ(Stored("act").LogItems.last().LogInfo1, Text("run.nc"));
}

TEST_F(WorkOrderManagerTest, ProgramRunsAreLoggedOnTheActiveOrder)
{
    std::vector<TCNCProgramStopReason> Stops;
    // The stop callback forwards the given reason from the store.
    Store.OnWorkOrderProgramExecutionStopReason = [&](QObject* Sender, TCNCProgramStopReason Reason) {
        EXPECT_EQ(Sender, &Store);
        Stops.push_back(Reason);
    };
    TWorkOrderData Data = Order("o", wost_Ready);
    Data.FileData[1].FileName = Text("run.nc");
    ASSERT_TRUE(Store.AddWithWorkOrderData(Data));
    const QString O = Text("o");

    // No active order: nothing at all.
    Store.DoWorkOrderProgramExecutionStart();
    Store.DoWorkOrderProgramExecutionStopReason(cnsr_Finished);
    EXPECT_TRUE(Stops.empty());
    EXPECT_TRUE(Stored("o").LogItems.isEmpty());

    ASSERT_TRUE(Store.SetValueOrderState(O, wost_Active));
    // Active but no file open: still nothing.
    Store.DoWorkOrderProgramExecutionStart();
    // Active with no file open, the start adds nothing beyond the activation entry.
    EXPECT_EQ(Stored("o").LogItems.size(), 1);
    ASSERT_TRUE(Store.SetValueFileState(O, 1, wofs_Open));
    Events.clear();
    const uint32_t Revision = Stored("o").RevisionNumber;

    // Aborted logs FileStopped, while both Finished and None log FileFinished.
    const std::pair<TCNCProgramStopReason, TWorkOrderLogID> Runs[] = {
        {cnsr_Aborted, woli_FileStopped}, {cnsr_Finished, woli_FileFinished}, {cnsr_None, woli_FileFinished}};
    for (const auto& [Reason, Logged] : Runs) {
        Store.DoWorkOrderProgramExecutionStart();
        EXPECT_EQ(Stored("o").LogItems.last().LogID, woli_FileStarted);
        Store.DoWorkOrderProgramExecutionStopReason(Reason);
        EXPECT_EQ(Stored("o").LogItems.last().LogID, Logged);
        EXPECT_EQ(Stored("o").LogItems.last().LogInfo1, Text("run.nc"));
    }
    EXPECT_EQ(Stops, (std::vector<TCNCProgramStopReason>{cnsr_Aborted, cnsr_Finished, cnsr_None}));
    // Each run adds a start and a stop entry, each with a revision: three runs give six.
    EXPECT_EQ(Stored("o").RevisionNumber, Revision + 6);
    // The file state is not touched and no change event is raised.
    EXPECT_EQ(Store.GetValueFileState(O, 1), wofs_Open);
    EXPECT_TRUE(Events.empty());
}

TEST_F(WorkOrderManagerTest, FailedWriteKeepsTheChangeAndReportsIt)
{
    Store.SetPersistentMode(wopm_All);
    ASSERT_TRUE(Store.Add(Text("o")));
    // Removing the order's folder makes the next write fail.
    ASSERT_TRUE(QDir(WorkOrdersPath() + QStringLiteral("/o")).removeRecursively());
    Events.clear();
    // The setter reports the failed write as false, yet the new value is kept and a D event is
    // still raised.
    EXPECT_FALSE(Store.SetValueItemCode(Text("o"), Text("item")));
    EXPECT_EQ(Store.GetValueItemCode(Text("o")), Text("item"));
    EXPECT_EQ(Events, (std::vector<TWorkOrderChanges>{D}));
}

TEST(WorkOrderFileListTest, ListsFoldersAndMatchingFiles)
{
    QTemporaryDir Root;
    ASSERT_TRUE(WriteAll(Root.filePath(QStringLiteral("progs/a.nc")), "12345"));
    ASSERT_TRUE(WriteAll(Root.filePath(QStringLiteral("progs/B.TXT")), "1"));
    ASSERT_TRUE(WriteAll(Root.filePath(QStringLiteral("progs/noext")), ""));
    ASSERT_TRUE(QDir().mkpath(Root.filePath(QStringLiteral("progs/sub"))));

    auto names = [](const TWorkOrderFileInfoArray& Arr) {
        QStringList Result;
        for (const TWorkOrderFileInfo& Info : Arr)
            Result.append(
                (Info.FileType == woft_Directory ? QStringLiteral("[%1]") : QStringLiteral("%1")).arg(Info.FileName));
        Result.sort();
        return Result;
    };
    const QString Progs = Root.filePath(QStringLiteral("progs"));
    // With no filter every file is listed, and the sub-folder appears as a folder entry.
    EXPECT_EQ(names(TWorkOrderManager::GetFileList(Progs, QString(), QString())),
              (QStringList{"B.TXT", "[sub]", "a.nc", "noext"}));
    // A filter is split at ';' and trimmed, matches without case (B.TXT matches *.txt), and never
    // hides folders; a trailing slash on the base changes nothing.
    EXPECT_EQ(names(TWorkOrderManager::GetFileList(Progs + u'/', QString(), Text(" *.nc ; *.txt"))),
              (QStringList{"B.TXT", "[sub]", "a.nc"}));
    // "*.*" also matches a name without an extension.
    EXPECT_EQ(names(TWorkOrderManager::GetFileList(Progs, QString(), Text("*.*"))),
              (QStringList{"B.TXT", "[sub]", "a.nc", "noext"}));
    // A relative argument is appended, an absolute one replaces the base; "\" reads as "/".
    EXPECT_EQ(names(TWorkOrderManager::GetFileList(Root.path(), Text("progs\\"), Text("a.*"))),
              (QStringList{"[sub]", "a.nc"}));
    // The absolute path replaces "/nowhere", and the empty sub folder yields an empty list.
    EXPECT_EQ(names(TWorkOrderManager::GetFileList(Text("/nowhere"), Progs + QStringLiteral("/sub"), QString())),
              QStringList());
    // Empty or blank paths and a missing folder give an empty list.
    EXPECT_TRUE(TWorkOrderManager::GetFileList(QString(), Text("  "), QString()).isEmpty());
    EXPECT_TRUE(TWorkOrderManager::GetFileList(Root.filePath(QStringLiteral("missing")), {}, {}).isEmpty());

    const TWorkOrderFileInfoArray Files = TWorkOrderManager::GetFileList(Progs, QString(), Text("a.nc"));
    const auto It = std::find_if(Files.begin(), Files.end(), [](const auto& I) { return I.FileType == woft_File; });
    ASSERT_NE(It, Files.end());
    // Size is in bytes and the write time is a tick count, compared with now to within one minute,
    // that is 1/24/60 of a day.
    EXPECT_EQ(It->FileSize, 5);
    TAPIDateTime Written;
    Written.AsInt64 = It->FileLastWriteTime;
    EXPECT_NEAR(Written.GetAsDateTime(), NowAsDateTime(), 1.0 / 24 / 60);
}

} // namespace
