/*
 * Keeps every work order in two owning lists, one for orders not archived and one for archived
 * orders, each paired with a code-to-order hash that points into that list. Each order is mirrored
 * to its own folder under the store path. Mutations take the re-entrant lock, write to disk before
 * changing the lists when the persistent mode asks for it, and then report a change set through
 * DoWorkOrderChanges. BeginUpdate and EndUpdate nest a counter, so changes pile up in
 * FUpdateChanges and are reported once, at the outermost EndUpdate. Readers copy data out under
 * the lock.
 */
#include "workorders/management/WorkOrderManager.h"

#include "workorders/management/WorkOrderFolders.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

namespace {

const char* const UnbalancedUpdateMessage = "Unbalanced Begin End Update on Work Order Manager";

// Without a QCoreApplication no thread counts as the main one, so DoWorkOrderChanges then never
// calls the handler.
bool IsMainThread()
{
    const QCoreApplication* App = QCoreApplication::instance();
    return App != nullptr && QThread::currentThread() == App->thread();
}

} // namespace

TWorkOrderManager::TWorkOrderManager(QObject* Parent) : QObject(Parent) {}

TWorkOrderManager::~TWorkOrderManager()
{
    // The handlers are cleared first, so the report that Clear(0) makes calls no handler on an
    // object that is being destroyed.
    OnWorkOrderChanges = nullptr;
    OnWorkOrderProgramExecutionStopReason = nullptr;
    Clear(0);
}

void TWorkOrderManager::SetWorkOrdersPath(const QString& Value)
{
    // An empty value stays empty, and GetWorkOrderFileName and RemoveFolder read that as "no
    // disk". The paths below are built by plain concatenation, so any other value must end with
    // "/".
    FWorkOrdersPath = Value.isEmpty() ? QString() : NormalizeDirectoryPath(Value);
}

QString TWorkOrderManager::GetWorkOrderFileName(const QString& OrderCode) const
{
    const QString Folder = OrderCodeToFolderName(OrderCode);
    if (FWorkOrdersPath.isEmpty() || Folder.isEmpty())
        return QString();
    // Example: path "/data/wo/" and code "WO/2024/17" give
    // "/data/wo/WO%2F2024%2F17/WO%2F2024%2F17.xml".
    return FWorkOrdersPath + Folder + u'/' + Folder + QStringLiteral(".xml");
}

TWorkOrder* TWorkOrderManager::Find(const TWorkOrderIndex& Index, const QString& OrderCode) const
{
    TSmartCriticalSectionGuard Guard(FLock);
    // Append never indexes an empty code, so searching for one could only miss.
    if (OrderCode.isEmpty())
        return nullptr;
    return Index.value(OrderCode, nullptr);
}

void TWorkOrderManager::Append(TWorkOrderList& List, TWorkOrderIndex& Index, std::unique_ptr<TWorkOrder> Order)
{
    // An order with an empty code is still owned by the list but cannot be found by code.
    if (!Order->Data.OrderCode.isEmpty())
        Index.insert(Order->Data.OrderCode, Order.get());
    List.push_back(std::move(Order));
}

bool TWorkOrderManager::RemoveFrom(TWorkOrderList& List, TWorkOrderIndex& Index, const QString& OrderCode)
{
    TWorkOrder* Order = Find(Index, OrderCode);
    if (Order == nullptr)
        return false;
    // The key is dropped first, then the owning entry is found by pointer. Erasing it destroys the
    // order, so Order must not be used after this point.
    Index.remove(OrderCode);
    const auto It = std::find_if(List.begin(), List.end(), [Order](const auto& Item) { return Item.get() == Order; });
    if (It != List.end())
        List.erase(It);
    return true;
}

void TWorkOrderManager::ClearList(TWorkOrderList& List, TWorkOrderIndex& Index)
{
    // The hash is emptied before the list, so it never holds pointers to orders that are already
    // destroyed.
    Index.clear();
    List.clear();
}

bool TWorkOrderManager::WriteOrderFolder(TWorkOrder& Order)
{
    // ReplaceOrderFolder swaps the folder in only when the file is complete, so a failed save
    // leaves the old folder in place.
    return ReplaceOrderFolder(FWorkOrdersPath, OrderCodeToFolderName(Order.Data.OrderCode),
                              [&Order](const QString& FileName) { return Order.SaveToFile(FileName); });
}

bool TWorkOrderManager::RemoveFolder(const QString& OrderCode)
{
    // In wopm_None there is nothing on disk, and that counts as success.
    if (!UsesDisk())
        return true;
    // Never touch anything outside the store's own folder.
    const QString Folder = OrderCodeToFolderName(OrderCode);
    if (FWorkOrdersPath.isEmpty() || Folder.isEmpty())
        return false;
    const QString Path = FWorkOrdersPath + Folder;
    // An order that never had a folder leaves nothing to remove, which also counts as success.
    if (!QFileInfo(Path).isDir())
        return true;
    // The folder goes to the trash and is never deleted outright.
    return MoveToTrash(Path);
}

bool TWorkOrderManager::SaveOrder(TWorkOrder& Order)
{
    const QString FileName = GetWorkOrderFileName(Order.Data.OrderCode);
    // The file is rewritten in place, inside the existing folder. There is no name without a path,
    // or for a code that has no folder name, and then the call fails.
    return !FileName.isEmpty() && Order.SaveToFile(FileName);
}

void TWorkOrderManager::DoWorkOrderChanges(TWorkOrderChanges Changes)
{
    TWorkOrderChanges Pending;
    {
        TSmartCriticalSectionGuard Guard(FLock);
        // With nothing new and nothing pending, the call returns without reaching the handler.
        if (FUpdateChanges.IsEmpty() && Changes.IsEmpty())
            return;
        FUpdateChanges += Changes;
        // While an update is open, the changes are only merged into FUpdateChanges and kept for
        // later.
        if (FUpdateCount > 0)
            return;
        Pending = FUpdateChanges;
        // Emptied whether or not anybody hears about it: changes made off the UI thread are dropped.
        FUpdateChanges = TWorkOrderChanges();
    }
    // The handler runs outside the lock, with its own copy of the pending set.
    if (OnWorkOrderChanges && IsMainThread())
        OnWorkOrderChanges(this, Pending);
}

void TWorkOrderManager::BeginUpdate()
{
    TSmartCriticalSectionGuard Guard(FLock);
    ++FUpdateCount;
}

void TWorkOrderManager::EndUpdate()
{
    bool Report = false;
    {
        TSmartCriticalSectionGuard Guard(FLock);
        // An EndUpdate without a matching BeginUpdate throws and leaves the counter at zero.
        if (FUpdateCount <= 0)
            throw EAssertionFailed(UnbalancedUpdateMessage);
        --FUpdateCount;
        // Example: Begin, Begin, Add, End gives a count of 1 and no report; the second End gives
        // 0, and woch_WorkOrders is reported once, flushed by an empty change set.
        Report = FUpdateCount == 0 && !FUpdateChanges.IsEmpty();
    }
    if (Report)
        DoWorkOrderChanges(TWorkOrderChanges());
}

namespace {

// Sub-folder names in file-system order. The entry type mostly comes with the listing itself, so a
// large archive is not stat-ed entry by entry; links and file systems that give no type are asked, and
// a link counts by what it points to. An error part way through gives no names at all.
QStringList SubFolderNames(const QString& Path)
{
    QStringList Names;
    const QByteArray Folder = QFile::encodeName(Path);
    DIR* Dir = opendir(Folder.constData());
    if (Dir == nullptr)
        return Names;
    const int Fd = dirfd(Dir);
    for (;;) {
        // errno is reset before each readdir, so a null result can tell an error (names dropped)
        // from the end of the listing.
        errno = 0;
        const dirent* Entry = readdir(Dir);
        if (Entry == nullptr) {
            if (errno != 0)
                Names.clear();
            break;
        }
        const char* Name = Entry->d_name;
        // Skips "." and ".." but keeps other names that start with a dot; FolderNameToOrderCode
        // later turns those away.
        if (Name[0] == '.' && (Name[1] == '\0' || (Name[1] == '.' && Name[2] == '\0')))
            continue;
        bool IsFolder = Entry->d_type == DT_DIR;
        if (Entry->d_type == DT_LNK || Entry->d_type == DT_UNKNOWN) {
            struct stat Status;
            // fstatat with flags 0 follows links, so a link to a folder counts as a folder. A
            // failed stat counts as not a folder.
            IsFolder = fstatat(Fd, Name, &Status, 0) == 0 && S_ISDIR(Status.st_mode);
        }
        if (IsFolder)
            Names.append(QFile::decodeName(Name));
    }
    closedir(Dir);
    return Names;
}

} // namespace

bool TWorkOrderManager::LoadWorkOrders()
{
    // Both lists are emptied, and this is reported, before anything is read.
    Clear(0);
    try {
        // The folder is listed before the lock is taken.
        const QStringList Names = FWorkOrdersPath.isEmpty() ? QStringList() : SubFolderNames(FWorkOrdersPath);
        TSmartCriticalSectionGuard Guard(FLock);
        // The list of orders not archived is loaded only in wopm_All, so only then is room
        // reserved for it.
        FWorkOrdersArchivedIndex.reserve(Names.size());
        if (FPersistentMode == wopm_All)
            FWorkOrdersIndex.reserve(Names.size());
        for (const QString& Folder : Names) {
            // Folders of other names (staging folders, anything foreign) are not orders: left alone.
            const QString Code = FolderNameToOrderCode(Folder);
            if (Code.isEmpty() || Find(FWorkOrdersIndex, Code) != nullptr)
                continue;
            auto Order = std::make_unique<TWorkOrder>();
            // A missing file or one that does not load is skipped, and stays on disk untouched.
            // The folder is the code's own folder name (FolderNameToOrderCode gives a code only then), so
            // the file name is made from it without encoding the code again.
            if (!Order->LoadFromFile(FWorkOrdersPath + Folder + u'/' + Folder + QStringLiteral(".xml")))
                continue;
            // The folder name (decoded) wins over whatever code the file holds.
            Order->Data.OrderCode = Code;
            const bool Archived = Order->Data.OrderState == wost_Archived;
            // In wopm_Archive, orders that are not archived are read and then discarded. In
            // wopm_None no order is kept.
            if (FPersistentMode == wopm_Archive && Archived)
                Append(FWorkOrdersArchived, FWorkOrdersArchivedIndex, std::move(Order));
            else if (FPersistentMode == wopm_All)
                Append(Archived ? FWorkOrdersArchived : FWorkOrders,
                       Archived ? FWorkOrdersArchivedIndex : FWorkOrdersIndex, std::move(Order));
        }
        return true;
    } catch (...) {
        // Any exception leaves both lists empty rather than half loaded.
        Clear(0);
        return false;
    }
}

bool TWorkOrderManager::AddWithWorkOrderData(const TWorkOrderData& Data)
{
    bool Ok = false;
    try {
        TSmartCriticalSectionGuard Guard(FLock);
        const QString Code = Data.OrderCode;
        // An order without a code could never be found (nor removed) again.
        if (Code.isEmpty() || ExistOrderCode(Code))
            return false;
        const bool Archived = Data.OrderState == wost_Archived;
        auto Order = std::make_unique<TWorkOrder>();
        Order->Data.Assign(Data);
        // On disk first: a failed write leaves nothing to undo, and a stale folder stays where it was.
        const bool Persist = Archived ? UsesDisk() : FPersistentMode == wopm_All;
        if (Persist && !WriteOrderFolder(*Order))
            return false;
        if (Archived)
            Append(FWorkOrdersArchived, FWorkOrdersArchivedIndex, std::move(Order));
        else
            Append(FWorkOrders, FWorkOrdersIndex, std::move(Order));
        Ok = true;
    } catch (...) {
        Ok = false;
    }
    // The report is made after the lock is released, and only on success.
    if (Ok)
        DoWorkOrderChanges({woch_WorkOrders});
    return Ok;
}

bool TWorkOrderManager::Add(const QString& OrderCode)
{
    TWorkOrderData Data;
    Data.OrderCode = OrderCode;
    return AddWithWorkOrderData(Data);
}

bool TWorkOrderManager::AssignWorkOrderDataByOrderCode(const QString& OrderCode, const TWorkOrderData& Data)
{
    bool Ok = false;
    try {
        TSmartCriticalSectionGuard Guard(FLock);
        const bool Archived = Data.OrderState == wost_Archived;
        // The state in Data picks the list that is searched. An order whose data moves across the
        // archived boundary is not found, and the call returns false.
        TWorkOrderIndex& Index = Archived ? FWorkOrdersArchivedIndex : FWorkOrdersIndex;
        TWorkOrder* Order = Find(Index, OrderCode);
        if (Order == nullptr)
            return false;
        // Data that is already equal gives true with no write and no report, because the return
        // leaves before DoWorkOrderChanges.
        if (Order->Data.IsEqualTo(Data))
            return true;
        if (Data.OrderCode != OrderCode) {
            // A code may move with the data, but never onto another order's code.
            if (!Data.OrderCode.isEmpty() && ExistOrderCode(Data.OrderCode))
                return false;
            // The hash is re-keyed to the new code; an empty new code leaves the order with no
            // key.
            Index.remove(OrderCode);
            if (!Data.OrderCode.isEmpty())
                Index.insert(Data.OrderCode, Order);
        }
        Order->Data.Assign(Data);
        const bool Persist = Archived ? UsesDisk() : FPersistentMode == wopm_All;
        Ok = !Persist || SaveOrder(*Order);
    } catch (...) {
        Ok = false;
    }
    // Reached after any change in memory, whether or not the save worked, and also after an
    // exception.
    DoWorkOrderChanges({woch_WorkOrdersData});
    return Ok;
}

bool TWorkOrderManager::Archive(const QString& OrderCode)
{
    bool Moved = false;
    try {
        TSmartCriticalSectionGuard Guard(FLock);
        // An order that is already archived gives true, with no change and no report.
        if (Find(FWorkOrdersArchivedIndex, OrderCode) != nullptr)
            return true;
        const TWorkOrder* Order = FindActive(OrderCode);
        // Only orders in the Ready or Completed state may be archived.
        if (Order == nullptr || (Order->Data.OrderState != wost_Ready && Order->Data.OrderState != wost_Completed))
            return false;
        auto Archived = std::make_unique<TWorkOrder>();
        Archived->Data.Assign(Order->Data);
        Archived->Data.OrderState = wost_Archived;
        Archived->Data.ArchivedDateTime.SetToNow();
        // The archived copy is written first; only then does the order leave the list of orders not
        // archived. Its folder, if it had one, was swapped for the copy's (the old one is in the trash).
        if (UsesDisk() && !WriteOrderFolder(*Archived))
            return false;
        // The copy is appended before the original is removed. RemoveFrom destroys the original,
        // so Order is not used afterwards.
        Append(FWorkOrdersArchived, FWorkOrdersArchivedIndex, std::move(Archived));
        RemoveFrom(FWorkOrders, FWorkOrdersIndex, OrderCode);
        Moved = true;
    } catch (...) {
        return false;
    }
    if (Moved)
        DoWorkOrderChanges({woch_WorkOrders});
    return Moved;
}

bool TWorkOrderManager::Delete(const QString& OrderCode)
{
    bool Removed = false;
    try {
        TSmartCriticalSectionGuard Guard(FLock);
        // Both lists are tried. The result of RemoveFolder is not checked, so the order leaves
        // memory even when its folder stays on disk.
        if (RemoveFrom(FWorkOrders, FWorkOrdersIndex, OrderCode)) {
            Removed = true;
            RemoveFolder(OrderCode);
        }
        if (RemoveFrom(FWorkOrdersArchived, FWorkOrdersArchivedIndex, OrderCode)) {
            Removed = true;
            RemoveFolder(OrderCode);
        }
    } catch (...) {
        return false;
    }
    if (Removed)
        DoWorkOrderChanges({woch_WorkOrders});
    return Removed;
}

void TWorkOrderManager::Clear(int Mode)
{
    {
        TSmartCriticalSectionGuard Guard(FLock);
        // Example: Mode 1 clears only the orders not archived, 2 only the archived ones, and 0
        // clears both.
        if (Mode != 2)
            ClearList(FWorkOrders, FWorkOrdersIndex);
        if (Mode != 1)
            ClearList(FWorkOrdersArchived, FWorkOrdersArchivedIndex);
    }
    // The report is made even when the lists were already empty.
    DoWorkOrderChanges({woch_WorkOrders});
}

bool TWorkOrderManager::ExistOrderCode(const QString& OrderCode) const
{
    TSmartCriticalSectionGuard Guard(FLock);
    return Find(FWorkOrdersIndex, OrderCode) != nullptr || Find(FWorkOrdersArchivedIndex, OrderCode) != nullptr;
}

int TWorkOrderManager::GetCount() const
{
    TSmartCriticalSectionGuard Guard(FLock);
    return int(FWorkOrders.size());
}

int TWorkOrderManager::GetCountArchived() const
{
    TSmartCriticalSectionGuard Guard(FLock);
    return int(FWorkOrdersArchived.size());
}

bool TWorkOrderManager::GetWorkOrderDataByIndex(int Index, TWorkOrderData& Data) const
{
    TSmartCriticalSectionGuard Guard(FLock);
    // An out-of-range index gives false and leaves Data as it was.
    if (Index < 0 || size_t(Index) >= FWorkOrders.size())
        return false;
    Data.Assign(FWorkOrders[size_t(Index)]->Data);
    return true;
}

bool TWorkOrderManager::GetWorkOrderArchivedDataByIndex(int Index, TWorkOrderData& Data) const
{
    TSmartCriticalSectionGuard Guard(FLock);
    if (Index < 0 || size_t(Index) >= FWorkOrdersArchived.size())
        return false;
    Data.Assign(FWorkOrdersArchived[size_t(Index)]->Data);
    return true;
}

bool TWorkOrderManager::GetWorkOrderDataByOrderCode(const QString& OrderCode, TWorkOrderData& Data) const
{
    TSmartCriticalSectionGuard Guard(FLock);
    // The orders not archived are searched first, then the archived ones.
    const TWorkOrder* Order = Find(FWorkOrdersIndex, OrderCode);
    if (Order == nullptr)
        Order = Find(FWorkOrdersArchivedIndex, OrderCode);
    if (Order == nullptr)
        return false;
    Data.Assign(Order->Data);
    return true;
}

QStringList TWorkOrderManager::GetOrderCodes() const
{
    TSmartCriticalSectionGuard Guard(FLock);
    QStringList Codes;
    Codes.reserve(qsizetype(FWorkOrders.size()));
    for (const auto& Order : FWorkOrders)
        Codes.append(Order->Data.OrderCode);
    return Codes;
}

namespace {

// Copies code, state and revision of each order, in list order.
template <typename TList> TWorkOrderCodeBaseInfoArray BaseInfoOf(const TList& List)
{
    TWorkOrderCodeBaseInfoArray Result;
    Result.reserve(qsizetype(List.size()));
    for (const auto& Order : List)
        Result.append({Order->Data.OrderCode, Order->Data.OrderState, Order->Data.RevisionNumber});
    return Result;
}

} // namespace

TWorkOrderCodeBaseInfoArray TWorkOrderManager::GetOrderCodesBaseInfo() const
{
    TSmartCriticalSectionGuard Guard(FLock);
    return BaseInfoOf(FWorkOrders);
}

TWorkOrderCodeBaseInfoArray TWorkOrderManager::GetOrderCodesBaseInfoArchived() const
{
    TSmartCriticalSectionGuard Guard(FLock);
    return BaseInfoOf(FWorkOrdersArchived);
}

TWorkOrderActiveOrderInfo TWorkOrderManager::GetActiveOrderInfo() const
{
    TSmartCriticalSectionGuard Guard(FLock);
    // Both fields are read under one lock, so the pair always belongs together.
    return {FActiveOrderCode, FActiveOrderFileDataIndex};
}

QString TWorkOrderManager::ActiveOrderCode() const
{
    TSmartCriticalSectionGuard Guard(FLock);
    return FActiveOrderCode;
}

int TWorkOrderManager::ActiveOrderFileDataIndex() const
{
    TSmartCriticalSectionGuard Guard(FLock);
    return FActiveOrderFileDataIndex;
}
