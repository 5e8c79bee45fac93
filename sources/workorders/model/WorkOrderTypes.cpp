/*
 * Keeps a work order's record: value-copy and comparison helpers, an event log whose start and
 * stop pairs are summed into setup, idle, work and total times, a sort for file listings, and the
 * XML round trip. Saving builds a work_order element under the given memento, with data, file,
 * notes and logs children, and lets no exception out: every failure becomes false. Loading clears
 * the order and reads through one template that runs either on an XML tree reader or on a generic
 * memento wrapper. It moves transient states back to stable ones and clears the order again if any
 * required value is missing.
 */
#include "workorders/model/WorkOrderTypes.h"

#include "workorders/model/XMLMemento.h"

#include <algorithm>
#include <limits>

namespace {

// The only version a load accepts. ReadWorkOrder rejects any other value, so raising it makes
// older files unreadable unless the reader is taught both.
constexpr int32_t WorkOrderFileVersion = 1;
// A span between two log stamps is divided by this to give milliseconds, the unit of the time
// totals.
constexpr int64_t FileTimeTicksPerMSec = 10000;

// Blanks and control characters are what a trim removes.
bool IsBlankOrControl(QChar C)
{
    // Covers U+0000 through U+0020, so a space, tab or NUL counts as blank; U+00A0 and other
    // Unicode spaces do not.
    return C.unicode() <= 0x20;
}

bool IsBlankText(const QString& Text)
{
    // True for an empty string too, since all_of over no characters holds.
    return std::all_of(Text.cbegin(), Text.cend(), IsBlankOrControl);
}

// Checked 64-bit arithmetic: stamps from a damaged file may lie anywhere in the range.
bool AddChecked(int64_t A, int64_t B, int64_t& Result)
{
    // Tests against the bound before adding, so the overflow itself never happens. E.g. A =
    // INT64_MAX - 5 with B = 10 gives false and leaves Result untouched.
    if ((B > 0 && A > std::numeric_limits<int64_t>::max() - B) ||
        (B < 0 && A < std::numeric_limits<int64_t>::min() - B))
        return false;
    Result = A + B;
    return true;
}

bool SubtractChecked(int64_t A, int64_t B, int64_t& Result)
{
    // Mirror of AddChecked: subtracting a negative B moves up and a positive B moves down, and
    // each direction is checked against its bound first.
    if ((B < 0 && A > std::numeric_limits<int64_t>::max() + B) ||
        (B > 0 && A < std::numeric_limits<int64_t>::min() + B))
        return false;
    Result = A - B;
    return true;
}

// The file keeps each total as an Integer attribute, which every reader of the format takes as 32 bits.
// A total beyond that range is written there capped, with the exact value in "<name>_64" beside it; a
// reader that knows the second attribute prefers it.
void PutTime(const IMementoPtr& Node, const QString& Name, int64_t Value)
{
    // E.g. 3,000,000,000 ms is written as 2,147,483,647 under Name and as 3,000,000,000 under
    // Name_64. A value of 5,000 is written once, with no _64 attribute.
    const int32_t Capped =
        int32_t(std::clamp<int64_t>(Value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    Node->PutInteger(Name, Capped);
    if (Capped != Value)
        Node->PutInt64(Name + QStringLiteral("_64"), Value);
}

} // namespace

bool TWorkOrderFileData::IsEqualTo(const TWorkOrderFileData& Data) const
{
    // Field by field; file names compare case-sensitively.
    return FileName == Data.FileName && FileState == Data.FileState && PiecesPerFile == Data.PiecesPerFile &&
           RequestedPieces == Data.RequestedPieces && ProducedPieces == Data.ProducedPieces &&
           DiscardedPieces == Data.DiscardedPieces;
}

// Assigning a fresh record resets every field, and the constructor stamps CreationDateTime with
// the current time, so a cleared record is not all zeros.
void TWorkOrderData::Init()
{
    *this = TWorkOrderData();
}

void TWorkOrderData::Assign(const TWorkOrderData& Source)
{
    if (this == &Source)
        return;
    *this = Source;
    // A copy of its own, so a change to one record's log never shows in the other's.
    LogItems.detach();
}

TWorkOrderData TWorkOrderData::Clone() const
{
    TWorkOrderData Result;
    // Goes through Assign so the clone's log is detached as well.
    Result.Assign(*this);
    return Result;
}

int TWorkOrderData::GetFileNameCount() const
{
    // Counts the slots whose name holds any character above U+0020; an empty or all-blank name
    // marks an unused slot.
    return int(std::count_if(FileData.cbegin(), FileData.cend(),
                             [](const TWorkOrderFileData& File) { return !IsBlankText(File.FileName); }));
}

bool TWorkOrderData::IsEqualTo(const TWorkOrderData& Data) const
{
    // Compared in groups, returning false at the first difference.
    if (RevisionNumber != Data.RevisionNumber || OrderState != Data.OrderState || OrderLocked != Data.OrderLocked ||
        OrderCode != Data.OrderCode || OrderPriority != Data.OrderPriority || JobOrderCode != Data.JobOrderCode ||
        CustomerCode != Data.CustomerCode || ItemCode != Data.ItemCode || MaterialCode != Data.MaterialCode ||
        OrderNotes != Data.OrderNotes)
        return false;
    // FileData has a fixed size, so every slot takes part, used or not.
    for (int I = 0; I < WorkOrderFileDataCount; ++I)
        if (!FileData[I].IsEqualTo(Data.FileData[I]))
            return false;
    if (UseDeadlineDateTime != Data.UseDeadlineDateTime || !CreationDateTime.IsEqualTo(Data.CreationDateTime) ||
        !DeadlineDateTime.IsEqualTo(Data.DeadlineDateTime) || !ReceptionDateTime.IsEqualTo(Data.ReceptionDateTime) ||
        !AcceptanceDateTime.IsEqualTo(Data.AcceptanceDateTime) || !BeginDateTime.IsEqualTo(Data.BeginDateTime) ||
        !EndDateTime.IsEqualTo(Data.EndDateTime) || !ArchivedDateTime.IsEqualTo(Data.ArchivedDateTime))
        return false;
    if (TimeForSetup != Data.TimeForSetup || TimeForIdle != Data.TimeForIdle || TimeForWork != Data.TimeForWork ||
        TimeTotal != Data.TimeTotal || OperatorNotes != Data.OperatorNotes)
        return false;
    // Logs must match in length and then item by item in the same order.
    if (LogItems.size() != Data.LogItems.size())
        return false;
    for (qsizetype I = 0; I < LogItems.size(); ++I)
        if (!LogItems.at(I).IsEqualTo(Data.LogItems.at(I)))
            return false;
    return true;
}

void TWorkOrderData::LogAdd(TWorkOrderLogID ID, const QString& Info1, const QString& Info2)
{
    TWorkOrderLogItem Item;
    Item.LogID = ID;
    // LogEvaluateTimes pairs events by their position in the array, not by their stamps, so
    // appending with the current time keeps the pairing in time order.
    Item.LogDateTime.SetToNow();
    Item.LogInfo1 = Info1;
    Item.LogInfo2 = Info2;
    LogItems.append(Item);
    // Every add recomputes the totals over the whole log, so the cost grows with its length and
    // the totals always match the log.
    LogEvaluateTimes();
}

void TWorkOrderData::LogClear()
{
    // Clears the log and zeroes the totals, the same totals LogEvaluateTimes gives for an empty
    // log.
    LogItems.clear();
    TimeForSetup = 0;
    TimeForIdle = 0;
    TimeForWork = 0;
    TimeTotal = 0;
}

void TWorkOrderData::LogEvaluateTimes()
{
    // For each kind of span, one variable holds the start stamp of the span now open (0 means
    // none) and another holds the millisecond sum.
    int64_t Activated = 0;
    int64_t Opened = 0;
    int64_t Started = 0;
    int64_t Active = 0;
    int64_t Open = 0;
    int64_t Run = 0;
    // False when the span does not fit: the log is then unusable as a whole.
    auto addSpan = [](int64_t& Sum, int64_t& Since, int64_t Now) {
        // A stop with no open start adds nothing. A start stamp of exactly 0 also reads as no
        // start.
        if (Since == 0)
            return true;
        int64_t Span = 0;
        // Dividing by 10,000 truncates toward zero, so the sub-millisecond part of each span is
        // dropped. Stamps out of order give a negative span, which is summed as it is.
        if (!SubtractChecked(Now, Since, Span) || !AddChecked(Sum, Span / FileTimeTicksPerMSec, Sum))
            return false;
        // Closing the span makes a repeated stop add nothing. A repeated start simply moves the
        // start stamp forward.
        Since = 0;
        return true;
    };
    // Example in stamp units of 10,000 per millisecond: Activated 10,000,000, FileOpened
    // 20,000,000, FileStarted 30,000,000, FileFinished 80,000,000, FileClosed 90,000,000,
    // Deactivated 110,000,000. This gives Run 5,000 ms, Open 7,000 ms and Active 10,000 ms.
    bool Ok = true;
    for (const TWorkOrderLogItem& Item : std::as_const(LogItems)) {
        const int64_t T = Item.LogDateTime.AsInt64;
        switch (Item.LogID) {
        case woli_Activated:
            Activated = T;
            break;
        case woli_Deactivated:
            Ok = addSpan(Active, Activated, T);
            break;
        case woli_FileOpened:
            Opened = T;
            break;
        case woli_FileClosed:
            Ok = addSpan(Open, Opened, T);
            break;
        case woli_FileStarted:
            Started = T;
            break;
        case woli_FileStopped:
        // Both Stopped and Finished close a run span.
        case woli_FileFinished:
            Ok = addSpan(Run, Started, T);
            break;
        // Other IDs (None, Archived, unknown bytes) leave the times alone.
        default:
            break;
        }
        // Each closing event overwrites Ok, so the loop stops at the first span that does not fit.
        if (!Ok)
            break;
    }
    // Spans still open at the end of the log are not counted. For the example above, Idle = 10,000
    // - 7,000 = 3,000 and Setup = 7,000 - 5,000 = 2,000.
    int64_t Idle = 0;
    int64_t Setup = 0;
    // Any overflow zeroes all four totals together rather than leaving a partial result.
    if (!Ok || !SubtractChecked(Active, Open, Idle) || !SubtractChecked(Open, Run, Setup)) {
        TimeTotal = TimeForIdle = TimeForSetup = TimeForWork = 0;
        return;
    }
    TimeTotal = Active;
    // Idle and Setup are floored at 0; for instance, a file left open across a deactivation can
    // make Open exceed Active. Work and Total are kept as summed.
    TimeForIdle = std::max<int64_t>(Idle, 0);
    TimeForSetup = std::max<int64_t>(Setup, 0);
    TimeForWork = Run;
}

bool TWorkOrderFileInfo::IsEqualTo(const TWorkOrderFileInfo& Data) const
{
    return FileType == Data.FileType && FileName == Data.FileName && FileSize == Data.FileSize &&
           FileCreationTime == Data.FileCreationTime && FileLastAccessTime == Data.FileLastAccessTime &&
           FileLastWriteTime == Data.FileLastWriteTime;
}

TWorkOrderFileInfoArray& SortWorkOrderFileInfoArray(TWorkOrderFileInfoArray& Arr, TWorkOrderFileInfoSortMode Mode)
{
    auto less = [Mode](const TWorkOrderFileInfo& L, const TWorkOrderFileInfo& R) {
        switch (Mode) {
        case wosm_Name_Asc:
            // Case-insensitive, so "a.nc" and "A.NC" compare equal, and std::sort does not keep
            // their input order.
            return L.FileName.compare(R.FileName, Qt::CaseInsensitive) < 0;
        case wosm_Name_Dsc:
            return L.FileName.compare(R.FileName, Qt::CaseInsensitive) > 0;
        case wosm_Size_Asc:
            return L.FileSize < R.FileSize;
        case wosm_Size_Dsc:
            return L.FileSize > R.FileSize;
        case wosm_Date_Asc:
            return L.FileLastWriteTime < R.FileLastWriteTime;
        case wosm_Date_Dsc:
            return L.FileLastWriteTime > R.FileLastWriteTime;
        }
        // A Mode outside the enum makes every pair compare equal, so the sort imposes no order.
        return false;
    };
    std::sort(Arr.begin(), Arr.end(), less);
    return Arr;
}

bool TWorkOrder::SaveToMemento(const IMementoPtr& Memento)
{
    // The Put calls throw EMementoError on failure, and the catch turns that into false. Elements
    // already appended stay in Memento.
    try {
        if (Memento.isNull())
            return false;
        // CreateChild appends, so saving twice into the same memento gives two work_order
        // elements, and a load takes only the first.
        IMementoPtr WorkOrder = Memento->CreateChild(QStringLiteral("work_order"));
        if (WorkOrder.isNull())
            return false;
        // order_code is written here, but ReadWorkOrder does not read it back.
        WorkOrder->PutInteger(QStringLiteral("version"), WorkOrderFileVersion);
        WorkOrder->PutString(QStringLiteral("order_code"), Data.OrderCode);

        IMementoPtr DataNode = WorkOrder->CreateChild(QStringLiteral("data"));
        if (DataNode.isNull())
            return false;
        DataNode->PutCardinal(QStringLiteral("revision_number"), Data.RevisionNumber);
        DataNode->PutCardinal(QStringLiteral("order_state"), Data.OrderState);
        DataNode->PutBoolean(QStringLiteral("order_locked"), Data.OrderLocked);
        DataNode->PutCardinal(QStringLiteral("order_priority"), Data.OrderPriority);
        DataNode->PutString(QStringLiteral("job_order_code"), Data.JobOrderCode);
        DataNode->PutString(QStringLiteral("customer_code"), Data.CustomerCode);
        DataNode->PutString(QStringLiteral("item_code"), Data.ItemCode);
        DataNode->PutString(QStringLiteral("material_code"), Data.MaterialCode);
        DataNode->PutBoolean(QStringLiteral("use_deadline_datetime"), Data.UseDeadlineDateTime);
        // Each date is stored as its raw 64-bit value and read back with GetInt64 straight into
        // AsInt64.
        DataNode->PutInt64(QStringLiteral("creation_datetime"), Data.CreationDateTime.AsInt64);
        DataNode->PutInt64(QStringLiteral("deadline_datetime"), Data.DeadlineDateTime.AsInt64);
        DataNode->PutInt64(QStringLiteral("reception_datetime"), Data.ReceptionDateTime.AsInt64);
        DataNode->PutInt64(QStringLiteral("acceptance_datetime"), Data.AcceptanceDateTime.AsInt64);
        DataNode->PutInt64(QStringLiteral("begin_datetime"), Data.BeginDateTime.AsInt64);
        DataNode->PutInt64(QStringLiteral("end_datetime"), Data.EndDateTime.AsInt64);
        DataNode->PutInt64(QStringLiteral("archived_datetime"), Data.ArchivedDateTime.AsInt64);
        // Totals go through PutTime so that 32-bit readers still find a value.
        PutTime(DataNode, QStringLiteral("time_for_setup"), Data.TimeForSetup);
        PutTime(DataNode, QStringLiteral("time_for_idle"), Data.TimeForIdle);
        PutTime(DataNode, QStringLiteral("time_for_work"), Data.TimeForWork);
        PutTime(DataNode, QStringLiteral("time_total"), Data.TimeTotal);

        // All eight slots are written, unused ones included, each tagged with its index as id.
        for (int I = 0; I < WorkOrderFileDataCount; ++I) {
            const TWorkOrderFileData& File = Data.FileData[I];
            IMementoPtr FileNode = DataNode->CreateChild(QStringLiteral("file"));
            if (FileNode.isNull())
                return false;
            FileNode->PutInteger(QStringLiteral("id"), I);
            FileNode->PutString(QStringLiteral("file_name"), File.FileName);
            // The state is stored, but a load always resets it to closed.
            FileNode->PutInteger(QStringLiteral("file_state"), File.FileState);
            FileNode->PutCardinal(QStringLiteral("pieces_per_file"), File.PiecesPerFile);
            FileNode->PutCardinal(QStringLiteral("requested_pieces"), File.RequestedPieces);
            FileNode->PutCardinal(QStringLiteral("produced_pieces"), File.ProducedPieces);
            FileNode->PutCardinal(QStringLiteral("discarded_pieces"), File.DiscardedPieces);
        }

        // Notes are stored as element text rather than attributes, so multi-line text survives.
        IMementoPtr OrderNotes = DataNode->CreateChild(QStringLiteral("order_notes"));
        if (OrderNotes.isNull())
            return false;
        OrderNotes->PutTextData(Data.OrderNotes);
        IMementoPtr OperatorNotes = DataNode->CreateChild(QStringLiteral("operator_notes"));
        if (OperatorNotes.isNull())
            return false;
        OperatorNotes->PutTextData(Data.OperatorNotes);

        // logs is a sibling of data under work_order, not a child of data.
        IMementoPtr Logs = WorkOrder->CreateChild(QStringLiteral("logs"));
        if (Logs.isNull())
            return false;
        for (const TWorkOrderLogItem& Item : std::as_const(Data.LogItems)) {
            IMementoPtr Log = Logs->CreateChild(QStringLiteral("log"));
            if (Log.isNull())
                return false;
            Log->PutInteger(QStringLiteral("log_id"), Item.LogID);
            Log->PutInt64(QStringLiteral("log_datetime"), Item.LogDateTime.AsInt64);
            Log->PutString(QStringLiteral("log_info_1"), Item.LogInfo1);
            Log->PutString(QStringLiteral("log_info_2"), Item.LogInfo2);
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool TWorkOrder::SaveToFile(const QString& FileName)
{
    try {
        // This is the root name LoadFromFile checks for.
        IMementoPtr Document = CreateMementoDocument(QStringLiteral("work_order_root"));
        if (Document.isNull() || !SaveToMemento(Document))
            return false;
        IPersistablePtr Persistable = AsPersistable(Document);
        // Written as indented UTF-8, not scrambled. A null persistence interface fails the save.
        return !Persistable.isNull() && Persistable->SaveToFile(FileName, xmf_UTF8, false);
    } catch (...) {
        return false;
    }
}

namespace {

// The memento's reads with ASCII names, for mementos other than XML ones: the same walk as the
// direct reader of an XML tree.
class TMementoReader
{
public:
    // Holds a possibly null memento. Callers test IsNull before any other member, since every
    // other member dereferences it.
    explicit TMementoReader(IMementoPtr Memento) : FMemento(std::move(Memento)) {}

    bool IsNull() const { return FMemento.isNull(); }
    // A missing child gives a reader whose IsNull is true.
    TMementoReader GetChild(const char* Name) const { return TMementoReader(FMemento->GetChild(Text(Name))); }
    // Stops at the first Visit that returns false and reports false. No matching children means
    // true.
    template <typename TVisit> bool ForEachChild(const char* Name, TVisit&& Visit) const
    {
        const IMementoArray Children = FMemento->GetChildren(Text(Name));
        for (const IMementoPtr& Child : Children) {
            TMementoReader Reader(Child);
            if (!Visit(Reader))
                return false;
        }
        return true;
    }
    bool GetBoolean(const char* Name, bool& Value) { return FMemento->GetBoolean(Text(Name), Value); }
    bool GetCardinal(const char* Name, uint32_t& Value) { return FMemento->GetCardinal(Text(Name), Value); }
    bool GetInt64(const char* Name, int64_t& Value) { return FMemento->GetInt64(Text(Name), Value); }
    bool GetInteger(const char* Name, int32_t& Value) { return FMemento->GetInteger(Text(Name), Value); }
    bool GetString(const char* Name, QString& Value) { return FMemento->GetString(Text(Name), Value); }
    bool GetTextData(QString& Value) const { return FMemento->GetTextData(Value); }

private:
    // Names are ASCII literals, so a Latin-1 conversion keeps them as written.
    static QString Text(const char* Name) { return QString::fromLatin1(Name); }

    IMementoPtr FMemento;
};

template <typename TReader> bool GetTime(TReader& Node, const char* Name, const char* ExactName, int64_t& Value)
{
    // Only the capped attribute is required. When ExactName is present it overrides, so
    // 2,147,483,647 with a time_total_64 of 3,000,000,000 reads as 3,000,000,000.
    if (!Node.GetInt64(Name, Value))
        return false;
    int64_t Exact = 0;
    if (Node.GetInt64(ExactName, Exact))
        Value = Exact;
    return true;
}

// Reads an order into Data; false at the first missing or unreadable value.
template <typename TReader> bool ReadWorkOrder(const TReader& Memento, TWorkOrderData& Data)
{
    // TReader must offer IsNull, GetChild, ForEachChild and the Get reads with char* names; both
    // readers passed in below do.
    if (Memento.IsNull())
        return false;
    TReader WorkOrder = Memento.GetChild("work_order");
    if (WorkOrder.IsNull())
        return false;
    int32_t Version = 0;
    // A missing or different version fails the whole read.
    if (!WorkOrder.GetInteger("version", Version) || Version != WorkOrderFileVersion)
        return false;
    TReader DataNode = WorkOrder.GetChild("data");
    if (DataNode.IsNull())
        return false;

    // State and priority are read wide and narrowed below, e.g. a stored 259 yields ordinal 3.
    uint32_t State = 0;
    uint32_t Priority = 0;
    int64_t Creation = 0, Deadline = 0, Reception = 0, Acceptance = 0, Begin = 0, End = 0, Archived = 0;
    // Short-circuit: reading stops at the first missing value, and fields already read stay
    // written in Data. The callers clear the record on failure.
    const bool Ok =
        DataNode.GetCardinal("revision_number", Data.RevisionNumber) && DataNode.GetCardinal("order_state", State) &&
        DataNode.GetBoolean("order_locked", Data.OrderLocked) && DataNode.GetCardinal("order_priority", Priority) &&
        DataNode.GetString("job_order_code", Data.JobOrderCode) &&
        DataNode.GetString("customer_code", Data.CustomerCode) && DataNode.GetString("item_code", Data.ItemCode) &&
        DataNode.GetString("material_code", Data.MaterialCode) &&
        DataNode.GetBoolean("use_deadline_datetime", Data.UseDeadlineDateTime) &&
        DataNode.GetInt64("creation_datetime", Creation) && DataNode.GetInt64("deadline_datetime", Deadline) &&
        DataNode.GetInt64("reception_datetime", Reception) && DataNode.GetInt64("acceptance_datetime", Acceptance) &&
        DataNode.GetInt64("begin_datetime", Begin) && DataNode.GetInt64("end_datetime", End) &&
        DataNode.GetInt64("archived_datetime", Archived) &&
        GetTime(DataNode, "time_for_setup", "time_for_setup_64", Data.TimeForSetup) &&
        GetTime(DataNode, "time_for_idle", "time_for_idle_64", Data.TimeForIdle) &&
        GetTime(DataNode, "time_for_work", "time_for_work_64", Data.TimeForWork) &&
        GetTime(DataNode, "time_total", "time_total_64", Data.TimeTotal);
    if (!Ok)
        return false;
    // The low byte is the ordinal; out-of-range priorities are kept as stored.
    Data.OrderState = TWorkOrderState(uint8_t(State));
    Data.OrderPriority = TWorkOrderPriority(uint8_t(Priority));
    Data.CreationDateTime.AsInt64 = Creation;
    Data.DeadlineDateTime.AsInt64 = Deadline;
    Data.ReceptionDateTime.AsInt64 = Reception;
    Data.AcceptanceDateTime.AsInt64 = Acceptance;
    Data.BeginDateTime.AsInt64 = Begin;
    Data.EndDateTime.AsInt64 = End;
    Data.ArchivedDateTime.AsInt64 = Archived;

    // The code is the owner's business (the folder name), and file states never survive a reload.
    const bool FilesRead = DataNode.ForEachChild("file", [&Data](TReader& FileNode) {
        int32_t Id = 0;
        // A file node without an id fails the whole read.
        if (!FileNode.GetInteger("id", Id))
            return false;
        // An id outside 0..7 is skipped, not treated as an error. A repeated id overwrites the
        // slot filled earlier.
        if (Id < 0 || Id >= WorkOrderFileDataCount)
            return true;
        // A fresh default, so a slot takes only the values of its own node.
        TWorkOrderFileData File;
        if (!FileNode.GetString("file_name", File.FileName) ||
            !FileNode.GetCardinal("pieces_per_file", File.PiecesPerFile) ||
            !FileNode.GetCardinal("requested_pieces", File.RequestedPieces) ||
            !FileNode.GetCardinal("produced_pieces", File.ProducedPieces) ||
            !FileNode.GetCardinal("discarded_pieces", File.DiscardedPieces))
            return false;
        File.FileState = wofs_Closed;
        Data.FileData[Id] = File;
        return true;
    });
    if (!FilesRead)
        return false;

    TReader OrderNotes = DataNode.GetChild("order_notes");
    // Both notes elements are required; an element with no text reads as empty.
    if (OrderNotes.IsNull() || !OrderNotes.GetTextData(Data.OrderNotes))
        return false;
    TReader OperatorNotes = DataNode.GetChild("operator_notes");
    if (OperatorNotes.IsNull() || !OperatorNotes.GetTextData(Data.OperatorNotes))
        return false;

    // A reload moves Edit back to Draft and Active or Running to Ready. Any other value outside
    // the listed states, wost_DoNotExist included, fails the read.
    switch (Data.OrderState) {
    case wost_Edit:
        Data.OrderState = wost_Draft;
        break;
    case wost_Active:
    case wost_Running:
        Data.OrderState = wost_Ready;
        break;
    case wost_Draft:
    case wost_Released:
    case wost_Ready:
    case wost_Completed:
    case wost_Archived:
        break;
    default:
        return false;
    }

    TReader Logs = WorkOrder.GetChild("logs");
    if (Logs.IsNull())
        return false;
    // Log items are appended in file order. The stored totals are kept as read and are not
    // recomputed from the log.
    return Logs.ForEachChild("log", [&Data](TReader& LogNode) {
        TWorkOrderLogItem Item;
        int32_t LogID = 0;
        int64_t LogDateTime = 0;
        if (!LogNode.GetInteger("log_id", LogID) || !LogNode.GetInt64("log_datetime", LogDateTime) ||
            !LogNode.GetString("log_info_1", Item.LogInfo1) || !LogNode.GetString("log_info_2", Item.LogInfo2))
            return false;
        // Only the low byte is kept, so an unknown id survives as its byte value.
        Item.LogID = TWorkOrderLogID(uint8_t(LogID));
        Item.LogDateTime.AsInt64 = LogDateTime;
        Data.LogItems.append(Item);
        return true;
    });
}

// An XML memento is read straight on its tree: no handle per element and no name conversion per value.
bool ReadWorkOrder(const IMementoPtr& Memento, TWorkOrderData& Data)
{
    // When Of yields a non-null tree reader, the template runs on it. Otherwise the generic
    // wrapper is used, and a null memento fails.
    const TXMLElementReader Tree = TXMLElementReader::Of(Memento);
    if (!Tree.IsNull())
        return ReadWorkOrder(Tree, Data);
    return !Memento.isNull() && ReadWorkOrder(TMementoReader(Memento), Data);
}

} // namespace

bool TWorkOrder::LoadFromMemento(const IMementoPtr& Memento)
{
    // Clearing first means slots and log start from defaults, so the read fills only what the
    // memento holds.
    Clear();
    bool Ok = false;
    try {
        Ok = ReadWorkOrder(Memento, Data);
    } catch (...) {
        Ok = false;
    }
    // Clears again so that a half-read record never remains.
    if (!Ok)
        Clear();
    return Ok;
}

bool TWorkOrder::LoadFromFile(const QString& FileName)
{
    Clear();
    bool Ok = false;
    try {
        IMementoPtr Document = CreateMementoFromFile(FileName);
        // Read here rather than through LoadFromMemento: the record was cleared just above.
        Ok = !Document.isNull() && Document->GetName() == QStringLiteral("work_order_root") &&
             ReadWorkOrder(Document, Data);
    } catch (...) {
        Ok = false;
    }
    if (!Ok)
        Clear();
    return Ok;
}
