#include "workorders/management/WorkOrderManager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <filesystem>
#include <limits>

namespace {

// What a field change did: refused (nothing changed), no change (value already there), changed.
enum TSetResult
{
    Refused,
    Unchanged,
    Changed
};

const char* const UnbalancedUpdateMessage = "Unbalanced Begin End Update on Work Order Manager";

bool IsMainThread()
{
    const QCoreApplication* App = QCoreApplication::instance();
    return App != nullptr && QThread::currentThread() == App->thread();
}

// Text order ignoring the case of ASCII letters only, as the lists have always been sorted.
int CompareTextASCII(const QString& L, const QString& R)
{
    const qsizetype N = std::min(L.size(), R.size());
    for (qsizetype I = 0; I < N; ++I) {
        char16_t A = L.at(I).unicode();
        char16_t B = R.at(I).unicode();
        if (A >= u'a' && A <= u'z')
            A = char16_t(A - 32);
        if (B >= u'a' && B <= u'z')
            B = char16_t(B - 32);
        if (A != B)
            return A < B ? -1 : 1;
    }
    return L.size() == R.size() ? 0 : (L.size() < R.size() ? -1 : 1);
}

int CompareOrdinal(int L, int R)
{
    return L == R ? 0 : (L < R ? -1 : 1);
}

int CompareInt64(int64_t L, int64_t R)
{
    return L == R ? 0 : (L < R ? -1 : 1);
}

// Orders without a deadline sort as if it were infinitely far away.
int64_t DeadlineKey(const TWorkOrderData& Data)
{
    return Data.UseDeadlineDateTime && !Data.DeadlineDateTime.IsNull() ? Data.DeadlineDateTime.AsInt64
                                                                       : std::numeric_limits<int64_t>::max();
}

int CompareOrders(const TWorkOrderData& L, const TWorkOrderData& R, TWorkOrdersSortMode Mode)
{
    int C = 0;
    auto byCode = [&] { return CompareTextASCII(L.OrderCode, R.OrderCode); };
    auto byStateAsc = [&] { return CompareOrdinal(L.OrderState, R.OrderState); };
    switch (Mode) {
    case wssm_OrderCode_Asc:
        return byCode();
    case wssm_OrderCode_Dsc:
        return CompareTextASCII(R.OrderCode, L.OrderCode);
    case wssm_JobOrderCode_Asc:
        C = CompareTextASCII(L.JobOrderCode, R.JobOrderCode);
        return C != 0 ? C : byStateAsc();
    case wssm_JobOrderCode_Dsc:
        C = CompareTextASCII(R.JobOrderCode, L.JobOrderCode);
        return C != 0 ? C : byStateAsc();
    case wssm_CustomerCode_Asc:
        C = CompareTextASCII(L.CustomerCode, R.CustomerCode);
        break;
    case wssm_CustomerCode_Dsc:
        C = CompareTextASCII(R.CustomerCode, L.CustomerCode);
        break;
    case wssm_ItemCode_Asc:
        C = CompareTextASCII(L.ItemCode, R.ItemCode);
        break;
    case wssm_ItemCode_Dsc:
        C = CompareTextASCII(R.ItemCode, L.ItemCode);
        break;
    case wssm_OrderState_Asc:
        C = byStateAsc();
        return C != 0 ? C : byCode();
    case wssm_OrderState_Dsc:
        C = CompareOrdinal(R.OrderState, L.OrderState);
        return C != 0 ? C : byCode();
    case wssm_OrderPriority_Asc:
        C = CompareOrdinal(L.OrderPriority, R.OrderPriority);
        if (C == 0)
            C = byStateAsc();
        return C != 0 ? C : byCode();
    case wssm_OrderPriority_Dsc:
        C = CompareOrdinal(R.OrderPriority, L.OrderPriority);
        if (C == 0)
            C = CompareOrdinal(R.OrderState, L.OrderState);
        return C != 0 ? C : byCode();
    case wssm_DeadlineDateTime_Asc:
        C = CompareInt64(DeadlineKey(L), DeadlineKey(R));
        return C != 0 ? C : byCode();
    case wssm_DeadlineDateTime_Dsc:
        C = CompareInt64(DeadlineKey(R), DeadlineKey(L));
        return C != 0 ? C : byCode();
    case wssm_None:
        return 0;
    }
    // Customer and item code modes: ties by state, then by code.
    if (C == 0)
        C = byStateAsc();
    return C != 0 ? C : byCode();
}

bool IsTransitionAllowed(TWorkOrderState From, TWorkOrderState To)
{
    switch (From) {
    case wost_Draft:
        return To == wost_Edit || To == wost_Released;
    case wost_Edit:
        return To == wost_Draft;
    case wost_Released:
        return To == wost_Ready;
    case wost_Ready:
        return To == wost_Active;
    case wost_Active:
        return To == wost_Ready || To == wost_Running;
    case wost_Running:
        return To == wost_Ready || To == wost_Active || To == wost_Completed;
    case wost_Completed:
        return To == wost_Ready || To == wost_Archived;
    default:
        return false;
    }
}

int64_t ToFileTime(const QDateTime& Value)
{
    TAPIDateTime Result;
    Result.SetFromQDateTime(Value);
    return Result.AsInt64;
}

// Drops one trailing separator and surrounding blanks, with "\" read as "/".
QString CleanListPath(const QString& Path)
{
    QString Result = Path.trimmed();
    Result.replace(u'\\', u'/');
    if (Result.size() > 1 && Result.endsWith(u'/'))
        Result.chop(1);
    return Result;
}

bool IsTrashFilesFolder(const QString& Folder)
{
    const QDir Files(Folder);
    if (Files.dirName() != QStringLiteral("files"))
        return false;
    QDir Trash = Files;
    if (!Trash.cdUp())
        return false;
    const QString TrashName = Trash.dirName();
    if (TrashName == QStringLiteral("Trash") || TrashName.startsWith(QStringLiteral(".Trash-")))
        return true;
    // <topdir>/.Trash/<uid>/files
    return Trash.cdUp() && Trash.dirName() == QStringLiteral(".Trash");
}

} // namespace

bool IsSafeOrderCode(const QString& Code)
{
    if (Code.isEmpty() || Code == QStringLiteral(".") || Code == QStringLiteral(".."))
        return false;
    for (const QChar C : Code) {
        const char16_t U = C.unicode();
        if (U < 0x20 || U == 0x7F)
            return false;
        switch (U) {
        case u'/':
        case u'\\':
        case u':':
        case u'*':
        case u'?':
        case u'"':
        case u'<':
        case u'>':
        case u'|':
            return false;
        default:
            break;
        }
    }
    return true;
}

bool MoveToTrash(const QString& Path, QString* PathInTrash)
{
    // Without its data folder the trash cannot be set up, and the item would land in "files/" under
    // the current directory while the move still reports success.
    QString DataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (DataHome.isEmpty())
        DataHome = QDir::homePath() + QStringLiteral("/.local/share");
    QDir().mkpath(DataHome);

    QString InTrash;
    if (!QFile::moveToTrash(Path, &InTrash))
        return false;
    if (QDir::isAbsolutePath(InTrash) && IsTrashFilesFolder(QFileInfo(InTrash).absolutePath())) {
        if (PathInTrash != nullptr)
            *PathInTrash = InTrash;
        return true;
    }
    // Not a trash: put it back, so nothing is lost, and take away the bookkeeping left beside it.
    QDir().rename(InTrash, Path);
    const QFileInfo Moved(InTrash);
    QDir TrashRoot = Moved.dir();
    if (TrashRoot.cdUp()) {
        QFile::remove(TrashRoot.filePath(QStringLiteral("info/") + Moved.fileName() + QStringLiteral(".trashinfo")));
        TrashRoot.rmdir(QStringLiteral("info"));
        TrashRoot.rmdir(QStringLiteral("files"));
    }
    return false;
}

TWorkOrderManager::TWorkOrderManager(QObject* Parent) : QObject(Parent) {}

TWorkOrderManager::~TWorkOrderManager()
{
    OnWorkOrderChanges = nullptr;
    OnWorkOrderProgramExecutionStopReason = nullptr;
    Clear(0);
}

void TWorkOrderManager::SetWorkOrdersPath(const QString& Value)
{
    FWorkOrdersPath = Value.isEmpty() ? QString() : NormalizeDirectoryPath(Value);
}

QString TWorkOrderManager::GetWorkOrderFileName(const QString& OrderCode) const
{
    return FWorkOrdersPath + OrderCode + u'/' + OrderCode + QStringLiteral(".xml");
}

TWorkOrder* TWorkOrderManager::Find(const TWorkOrderIndex& Index, const QString& OrderCode) const
{
    TSmartCriticalSectionGuard Guard(FLock);
    if (OrderCode.isEmpty())
        return nullptr;
    return Index.value(OrderCode, nullptr);
}

void TWorkOrderManager::Append(TWorkOrderList& List, TWorkOrderIndex& Index, std::unique_ptr<TWorkOrder> Order)
{
    if (!Order->Data.OrderCode.isEmpty())
        Index.insert(Order->Data.OrderCode, Order.get());
    List.push_back(std::move(Order));
}

bool TWorkOrderManager::RemoveFrom(TWorkOrderList& List, TWorkOrderIndex& Index, const QString& OrderCode)
{
    TWorkOrder* Order = Find(Index, OrderCode);
    if (Order == nullptr)
        return false;
    Index.remove(OrderCode);
    const auto It = std::find_if(List.begin(), List.end(), [Order](const auto& Item) { return Item.get() == Order; });
    if (It != List.end())
        List.erase(It);
    return true;
}

void TWorkOrderManager::ClearList(TWorkOrderList& List, TWorkOrderIndex& Index)
{
    Index.clear();
    List.clear();
}

bool TWorkOrderManager::PrepareFolder(const QString& OrderCode)
{
    if (!UsesDisk())
        return true;
    if (FWorkOrdersPath.isEmpty() || !IsSafeOrderCode(OrderCode))
        return false;
    if (!RemoveFolder(OrderCode))
        return false;
    return QDir().mkpath(FWorkOrdersPath + OrderCode);
}

bool TWorkOrderManager::RemoveFolder(const QString& OrderCode)
{
    if (!UsesDisk())
        return true;
    // Never touch anything outside the store's own folder.
    if (FWorkOrdersPath.isEmpty() || !IsSafeOrderCode(OrderCode))
        return false;
    const QString Folder = FWorkOrdersPath + OrderCode;
    if (!QFileInfo(Folder).isDir())
        return true;
    return MoveToTrash(Folder);
}

bool TWorkOrderManager::SaveOrder(TWorkOrder& Order)
{
    const QString& Code = Order.Data.OrderCode;
    if (FWorkOrdersPath.isEmpty() || !IsSafeOrderCode(Code))
        return false;
    return Order.SaveToFile(GetWorkOrderFileName(Code));
}

void TWorkOrderManager::DoWorkOrderChanges(TWorkOrderChanges Changes)
{
    TWorkOrderChanges Pending;
    {
        TSmartCriticalSectionGuard Guard(FLock);
        if (FUpdateChanges.IsEmpty() && Changes.IsEmpty())
            return;
        FUpdateChanges += Changes;
        if (FUpdateCount > 0)
            return;
        Pending = FUpdateChanges;
        // Emptied whether or not anybody hears about it: changes made off the UI thread are dropped.
        FUpdateChanges = TWorkOrderChanges();
    }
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
        if (FUpdateCount <= 0)
            throw EAssertionFailed(UnbalancedUpdateMessage);
        --FUpdateCount;
        Report = FUpdateCount == 0 && !FUpdateChanges.IsEmpty();
    }
    if (Report)
        DoWorkOrderChanges(TWorkOrderChanges());
}

namespace {

// Sub-folder names in file-system order. The entry type comes with the listing itself, so a large
// archive is not stat-ed twice.
QStringList SubFolderNames(const QString& Path)
{
    QStringList Names;
    std::error_code Error;
    std::filesystem::directory_iterator It(std::filesystem::path(QFile::encodeName(Path).toStdString()), Error);
    if (Error)
        return Names;
    for (const std::filesystem::directory_iterator End; It != End; It.increment(Error)) {
        if (Error)
            return {};
        std::error_code TypeError;
        if (It->is_directory(TypeError))
            Names.append(QFile::decodeName(QByteArray::fromStdString(It->path().filename().native())));
    }
    return Names;
}

} // namespace

bool TWorkOrderManager::LoadWorkOrders()
{
    Clear(0);
    try {
        const QStringList Names = FWorkOrdersPath.isEmpty() ? QStringList() : SubFolderNames(FWorkOrdersPath);
        TSmartCriticalSectionGuard Guard(FLock);
        FWorkOrdersArchivedIndex.reserve(Names.size());
        if (FPersistentMode == wopm_All)
            FWorkOrdersIndex.reserve(Names.size());
        for (const QString& Code : Names) {
            if (Find(FWorkOrdersIndex, Code) != nullptr)
                continue;
            auto Order = std::make_unique<TWorkOrder>();
            // A missing file or one that does not load is skipped, and stays on disk untouched.
            if (!Order->LoadFromFile(GetWorkOrderFileName(Code)))
                continue;
            // The folder name wins over whatever code the file holds.
            Order->Data.OrderCode = Code;
            const bool Archived = Order->Data.OrderState == wost_Archived;
            if (FPersistentMode == wopm_Archive && Archived)
                Append(FWorkOrdersArchived, FWorkOrdersArchivedIndex, std::move(Order));
            else if (FPersistentMode == wopm_All)
                Append(Archived ? FWorkOrdersArchived : FWorkOrders,
                       Archived ? FWorkOrdersArchivedIndex : FWorkOrdersIndex, std::move(Order));
        }
        return true;
    } catch (...) {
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
        const bool Persist = Archived ? UsesDisk() : FPersistentMode == wopm_All;
        if (Persist && (FWorkOrdersPath.isEmpty() || !IsSafeOrderCode(Code)))
            return false;

        auto Order = std::make_unique<TWorkOrder>();
        Order->Data.Assign(Data);
        TWorkOrder* Added = Order.get();
        TWorkOrderList& List = Archived ? FWorkOrdersArchived : FWorkOrders;
        TWorkOrderIndex& Index = Archived ? FWorkOrdersArchivedIndex : FWorkOrdersIndex;
        Append(List, Index, std::move(Order));
        Ok = !Persist || (PrepareFolder(Code) && SaveOrder(*Added));
        if (!Ok) {
            RemoveFrom(List, Index, Code);
            RemoveFolder(Code);
        }
    } catch (...) {
        Ok = false;
    }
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
        TWorkOrderIndex& Index = Archived ? FWorkOrdersArchivedIndex : FWorkOrdersIndex;
        TWorkOrder* Order = Find(Index, OrderCode);
        if (Order == nullptr)
            return false;
        if (Order->Data.IsEqualTo(Data))
            return true;
        if (Data.OrderCode != OrderCode) {
            // A code may move with the data, but never onto another order's code.
            if (!Data.OrderCode.isEmpty() && ExistOrderCode(Data.OrderCode))
                return false;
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
    DoWorkOrderChanges({woch_WorkOrdersData});
    return Ok;
}

bool TWorkOrderManager::Archive(const QString& OrderCode)
{
    // Delete and re-add are one change to whoever listens.
    BeginUpdate();
    bool Ok = false;
    try {
        TSmartCriticalSectionGuard Guard(FLock);
        if (Find(FWorkOrdersArchivedIndex, OrderCode) != nullptr) {
            Ok = true;
        } else if (const TWorkOrder* Order = FindActive(OrderCode);
                   Order != nullptr &&
                   (Order->Data.OrderState == wost_Ready || Order->Data.OrderState == wost_Completed)) {
            TWorkOrderData Copy = Order->Data.Clone();
            Copy.OrderState = wost_Archived;
            Copy.ArchivedDateTime.SetToNow();
            Ok = Delete(OrderCode) && AddWithWorkOrderData(Copy);
        }
    } catch (...) {
        Ok = false;
    }
    EndUpdate();
    return Ok;
}

bool TWorkOrderManager::Delete(const QString& OrderCode)
{
    bool Removed = false;
    try {
        TSmartCriticalSectionGuard Guard(FLock);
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
        if (Mode != 2)
            ClearList(FWorkOrders, FWorkOrdersIndex);
        if (Mode != 1)
            ClearList(FWorkOrdersArchived, FWorkOrdersArchivedIndex);
    }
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

void TWorkOrderManager::SortList(TWorkOrderList& List) const
{
    if (List.size() < 2 || FWorkOrdersSortMode == wssm_None)
        return;
    const TWorkOrdersSortMode Mode = FWorkOrdersSortMode;
    try {
        std::sort(List.begin(), List.end(),
                  [Mode](const auto& L, const auto& R) { return CompareOrders(L->Data, R->Data, Mode) < 0; });
    } catch (...) {
        // An unsorted list is still a complete one.
    }
}

void TWorkOrderManager::SetWorkOrdersSortMode(TWorkOrdersSortMode Value)
{
    FWorkOrdersSortMode = Value;
    {
        TSmartCriticalSectionGuard Guard(FLock);
        SortList(FWorkOrders);
        SortList(FWorkOrdersArchived);
    }
    DoWorkOrderChanges({woch_WorkOrders});
}

TWorkOrderFileInfoArray TWorkOrderManager::GetFileList(const QString& APath, const QString& AArgPath,
                                                       const QString& ArgFileFilter)
{
    TWorkOrderFileInfoArray Result;
    try {
        const bool Network = APath.trimmed().startsWith(QStringLiteral("\\\\"));
        QString Path = CleanListPath(APath);
        const QString ArgPath = CleanListPath(AArgPath);
        if (!ArgPath.isEmpty())
            Path = QDir::isAbsolutePath(ArgPath) ? ArgPath : Path + u'/' + ArgPath;
        if (Path.isEmpty())
            return Result;
        while (Path.contains(QStringLiteral("//")))
            Path.replace(QStringLiteral("//"), QStringLiteral("/"));
        if (Network && Path.startsWith(u'/'))
            Path.prepend(u'/');

        QList<QRegularExpression> Masks;
        const QStringList Parts = ArgFileFilter.split(u';', Qt::SkipEmptyParts);
        for (const QString& Part : Parts) {
            QString Mask = Part.trimmed();
            if (Mask.isEmpty())
                continue;
            // "*.*" also takes names without a dot, as users expect from it.
            if (Mask == QStringLiteral("*.*"))
                Mask = QStringLiteral("*");
            Masks.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(Mask),
                                            QRegularExpression::CaseInsensitiveOption));
        }

        const QDir Dir(Path);
        if (!Dir.exists())
            return Result;
        const QFileInfoList Entries =
            Dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
        for (const QFileInfo& Entry : Entries) {
            TWorkOrderFileInfo Info;
            if (Entry.isDir()) {
                Info.FileType = woft_Directory;
            } else if (Entry.isFile()) {
                const QString Name = Entry.fileName();
                if (!Masks.isEmpty() && std::none_of(Masks.cbegin(), Masks.cend(),
                                                     [&Name](const auto& Mask) { return Mask.match(Name).hasMatch(); }))
                    continue;
                Info.FileType = woft_File;
            } else {
                continue;
            }
            Info.FileName = Entry.fileName();
            Info.FileSize = Info.FileType == woft_File ? Entry.size() : 0;
            Info.FileCreationTime = ToFileTime(Entry.birthTime());
            Info.FileLastAccessTime = ToFileTime(Entry.lastRead());
            Info.FileLastWriteTime = ToFileTime(Entry.lastModified());
            Result.append(Info);
        }
    } catch (...) {
        Result.clear();
    }
    return Result;
}

template <typename T, typename TRead>
T TWorkOrderManager::ReadOrder(const QString& OrderCode, T Default, TRead&& Read) const
{
    TSmartCriticalSectionGuard Guard(FLock);
    const TWorkOrder* Order = FindActive(OrderCode);
    return Order != nullptr ? Read(Order->Data) : Default;
}

template <typename TChange> bool TWorkOrderManager::ModifyOrder(const QString& OrderCode, TChange&& Change)
{
    bool Ok = false;
    try {
        TSmartCriticalSectionGuard Guard(FLock);
        TWorkOrder* Order = FindActive(OrderCode);
        if (Order == nullptr)
            return false;
        const TSetResult Result = Change(*Order);
        if (Result == Refused)
            return false;
        if (Result == Unchanged)
            return true;
        ++Order->Data.RevisionNumber;
        Ok = FPersistentMode != wopm_All || SaveOrder(*Order);
    } catch (...) {
        Ok = false;
    }
    DoWorkOrderChanges({woch_WorkOrdersData});
    return Ok;
}

namespace {

bool IsFileIndex(int Index)
{
    return Index >= 0 && Index < WorkOrderFileDataCount;
}

template <typename T> T FileValue(const TWorkOrderData& Data, int Index, T TWorkOrderFileData::*Field, T Default)
{
    return IsFileIndex(Index) ? Data.FileData[size_t(Index)].*Field : Default;
}

} // namespace

TAPIDateTime TWorkOrderManager::GetValueCreationDateTime(const QString& OrderCode) const
{
    return ReadOrder(OrderCode, TAPIDateTime(), [](const TWorkOrderData& D) { return D.CreationDateTime; });
}

QString TWorkOrderManager::GetValueCustomerCode(const QString& OrderCode) const
{
    return ReadOrder(OrderCode, QString(), [](const TWorkOrderData& D) { return D.CustomerCode; });
}

TAPIDateTime TWorkOrderManager::GetValueDeadlineDateTime(const QString& OrderCode) const
{
    return ReadOrder(OrderCode, TAPIDateTime(), [](const TWorkOrderData& D) { return D.DeadlineDateTime; });
}

uint32_t TWorkOrderManager::GetValueFileDiscardedPieces(const QString& OrderCode, int Index) const
{
    return ReadOrder(OrderCode, 0u, [Index](const TWorkOrderData& D) {
        return FileValue(D, Index, &TWorkOrderFileData::DiscardedPieces, 0u);
    });
}

QString TWorkOrderManager::GetValueFileName(const QString& OrderCode, int Index) const
{
    return ReadOrder(OrderCode, QString(), [Index](const TWorkOrderData& D) {
        return FileValue(D, Index, &TWorkOrderFileData::FileName, QString());
    });
}

uint32_t TWorkOrderManager::GetValueFilePiecesPerFile(const QString& OrderCode, int Index) const
{
    return ReadOrder(OrderCode, 0u, [Index](const TWorkOrderData& D) {
        return FileValue(D, Index, &TWorkOrderFileData::PiecesPerFile, 0u);
    });
}

uint32_t TWorkOrderManager::GetValueFileProducedPieces(const QString& OrderCode, int Index) const
{
    return ReadOrder(OrderCode, 0u, [Index](const TWorkOrderData& D) {
        return FileValue(D, Index, &TWorkOrderFileData::ProducedPieces, 0u);
    });
}

uint32_t TWorkOrderManager::GetValueFileRequestedPieces(const QString& OrderCode, int Index) const
{
    return ReadOrder(OrderCode, 0u, [Index](const TWorkOrderData& D) {
        return FileValue(D, Index, &TWorkOrderFileData::RequestedPieces, 0u);
    });
}

TWorkOrderFileState TWorkOrderManager::GetValueFileState(const QString& OrderCode, int Index) const
{
    return ReadOrder(OrderCode, wofs_Closed, [Index](const TWorkOrderData& D) {
        return FileValue(D, Index, &TWorkOrderFileData::FileState, wofs_Closed);
    });
}

QString TWorkOrderManager::GetValueItemCode(const QString& OrderCode) const
{
    return ReadOrder(OrderCode, QString(), [](const TWorkOrderData& D) { return D.ItemCode; });
}

QString TWorkOrderManager::GetValueJobOrderCode(const QString& OrderCode) const
{
    return ReadOrder(OrderCode, QString(), [](const TWorkOrderData& D) { return D.JobOrderCode; });
}

QString TWorkOrderManager::GetValueMaterialCode(const QString& OrderCode) const
{
    return ReadOrder(OrderCode, QString(), [](const TWorkOrderData& D) { return D.MaterialCode; });
}

QString TWorkOrderManager::GetValueOperatorNotes(const QString& OrderCode) const
{
    return ReadOrder(OrderCode, QString(), [](const TWorkOrderData& D) { return D.OperatorNotes; });
}

bool TWorkOrderManager::GetValueOrderLocked(const QString& OrderCode) const
{
    return ReadOrder(OrderCode, false, [](const TWorkOrderData& D) { return D.OrderLocked; });
}

QString TWorkOrderManager::GetValueOrderNotes(const QString& OrderCode) const
{
    return ReadOrder(OrderCode, QString(), [](const TWorkOrderData& D) { return D.OrderNotes; });
}

TWorkOrderPriority TWorkOrderManager::GetValueOrderPriority(const QString& OrderCode) const
{
    return ReadOrder(OrderCode, wopr_Normal, [](const TWorkOrderData& D) { return D.OrderPriority; });
}

TWorkOrderState TWorkOrderManager::GetValueOrderState(const QString& OrderCode) const
{
    return ReadOrder(OrderCode, wost_DoNotExist, [](const TWorkOrderData& D) { return D.OrderState; });
}

int32_t TWorkOrderManager::GetValueTimeForIdle(const QString& OrderCode) const
{
    return ReadOrder(OrderCode, int32_t(0), [](const TWorkOrderData& D) { return D.TimeForIdle; });
}

int32_t TWorkOrderManager::GetValueTimeForSetup(const QString& OrderCode) const
{
    return ReadOrder(OrderCode, int32_t(0), [](const TWorkOrderData& D) { return D.TimeForSetup; });
}

int32_t TWorkOrderManager::GetValueTimeForWork(const QString& OrderCode) const
{
    return ReadOrder(OrderCode, int32_t(0), [](const TWorkOrderData& D) { return D.TimeForWork; });
}

int32_t TWorkOrderManager::GetValueTimeTotal(const QString& OrderCode) const
{
    return ReadOrder(OrderCode, int32_t(0), [](const TWorkOrderData& D) { return D.TimeTotal; });
}

bool TWorkOrderManager::GetValueUseDeadlineDateTime(const QString& OrderCode) const
{
    return ReadOrder(OrderCode, false, [](const TWorkOrderData& D) { return D.UseDeadlineDateTime; });
}

namespace {

template <typename T> auto SetField(T TWorkOrderData::*Field, const T& Value)
{
    return [Field, &Value](TWorkOrder& Order) {
        T& Stored = Order.Data.*Field;
        if (Stored == Value)
            return Unchanged;
        Stored = Value;
        return Changed;
    };
}

template <typename T> auto SetFileField(int Index, T TWorkOrderFileData::*Field, const T& Value)
{
    return [Index, Field, &Value](TWorkOrder& Order) {
        if (!IsFileIndex(Index))
            return Refused;
        T& Stored = Order.Data.FileData[size_t(Index)].*Field;
        if (Stored == Value)
            return Unchanged;
        Stored = Value;
        return Changed;
    };
}

auto SetDateTimeField(TAPIDateTime TWorkOrderData::*Field, int64_t Value)
{
    return [Field, Value](TWorkOrder& Order) {
        TAPIDateTime& Stored = Order.Data.*Field;
        if (Stored.AsInt64 == Value)
            return Unchanged;
        Stored.AsInt64 = Value;
        return Changed;
    };
}

} // namespace

bool TWorkOrderManager::SetValueAcceptanceDateTime(const QString& OrderCode, int64_t Value)
{
    return ModifyOrder(OrderCode, SetDateTimeField(&TWorkOrderData::AcceptanceDateTime, Value));
}

bool TWorkOrderManager::SetValueCustomerCode(const QString& OrderCode, const QString& Value)
{
    return ModifyOrder(OrderCode, SetField(&TWorkOrderData::CustomerCode, Value));
}

bool TWorkOrderManager::SetValueDeadlineDateTime(const QString& OrderCode, int64_t Value)
{
    return ModifyOrder(OrderCode, SetDateTimeField(&TWorkOrderData::DeadlineDateTime, Value));
}

bool TWorkOrderManager::SetValueFileDiscardedPieces(const QString& OrderCode, int Index, uint32_t Value)
{
    return ModifyOrder(OrderCode, SetFileField(Index, &TWorkOrderFileData::DiscardedPieces, Value));
}

bool TWorkOrderManager::SetValueFileName(const QString& OrderCode, int Index, const QString& Value)
{
    return ModifyOrder(OrderCode, SetFileField(Index, &TWorkOrderFileData::FileName, Value));
}

bool TWorkOrderManager::SetValueFilePiecesPerFile(const QString& OrderCode, int Index, uint32_t Value)
{
    return ModifyOrder(OrderCode, SetFileField(Index, &TWorkOrderFileData::PiecesPerFile, Value));
}

bool TWorkOrderManager::SetValueFileProducedPieces(const QString& OrderCode, int Index, uint32_t Value)
{
    return ModifyOrder(OrderCode, SetFileField(Index, &TWorkOrderFileData::ProducedPieces, Value));
}

bool TWorkOrderManager::SetValueFileRequestedPieces(const QString& OrderCode, int Index, uint32_t Value)
{
    return ModifyOrder(OrderCode, SetFileField(Index, &TWorkOrderFileData::RequestedPieces, Value));
}

bool TWorkOrderManager::SetValueItemCode(const QString& OrderCode, const QString& Value)
{
    return ModifyOrder(OrderCode, SetField(&TWorkOrderData::ItemCode, Value));
}

bool TWorkOrderManager::SetValueJobOrderCode(const QString& OrderCode, const QString& Value)
{
    return ModifyOrder(OrderCode, SetField(&TWorkOrderData::JobOrderCode, Value));
}

bool TWorkOrderManager::SetValueMaterialCode(const QString& OrderCode, const QString& Value)
{
    return ModifyOrder(OrderCode, SetField(&TWorkOrderData::MaterialCode, Value));
}

bool TWorkOrderManager::SetValueOperatorNotes(const QString& OrderCode, const QString& Value)
{
    return ModifyOrder(OrderCode, SetField(&TWorkOrderData::OperatorNotes, Value));
}

bool TWorkOrderManager::SetValueOrderLocked(const QString& OrderCode, bool Value)
{
    return ModifyOrder(OrderCode, SetField(&TWorkOrderData::OrderLocked, Value));
}

bool TWorkOrderManager::SetValueOrderNotes(const QString& OrderCode, const QString& Value)
{
    return ModifyOrder(OrderCode, SetField(&TWorkOrderData::OrderNotes, Value));
}

bool TWorkOrderManager::SetValueOrderPriority(const QString& OrderCode, TWorkOrderPriority Value)
{
    return ModifyOrder(OrderCode, SetField(&TWorkOrderData::OrderPriority, Value));
}

bool TWorkOrderManager::SetValueReceptionDateTime(const QString& OrderCode, int64_t Value)
{
    return ModifyOrder(OrderCode, SetDateTimeField(&TWorkOrderData::ReceptionDateTime, Value));
}

bool TWorkOrderManager::SetValueUseDeadlineDateTime(const QString& OrderCode, bool Value)
{
    return ModifyOrder(OrderCode, SetField(&TWorkOrderData::UseDeadlineDateTime, Value));
}

bool TWorkOrderManager::SetValueFileState(const QString& OrderCode, int Index, TWorkOrderFileState Value)
{
    return ModifyOrder(OrderCode, [&](TWorkOrder& Order) {
        if (!IsFileIndex(Index))
            return Refused;
        TWorkOrderFileData& File = Order.Data.FileData[size_t(Index)];
        if (File.FileState == Value)
            return Unchanged;
        const bool IsActiveOrder = OrderCode == FActiveOrderCode;
        switch (Value) {
        case wofs_Closed:
            if (IsActiveOrder) {
                Order.Data.LogAdd(woli_FileClosed, File.FileName, QString());
                FActiveOrderFileDataIndex = -1;
            }
            break;
        case wofs_Open:
            if (IsActiveOrder) {
                Order.Data.LogAdd(woli_FileOpened, File.FileName, QString());
                FActiveOrderFileDataIndex = Index;
            }
            break;
        case wofs_Running:
            if (IsActiveOrder)
                FActiveOrderFileDataIndex = Index;
            break;
        default:
            return Refused;
        }
        File.FileState = Value;
        return Changed;
    });
}

bool TWorkOrderManager::SetValueOrderState(const QString& OrderCode, TWorkOrderState Value)
{
    return ModifyOrder(OrderCode, [&](TWorkOrder& Order) {
        const TWorkOrderState Current = Order.Data.OrderState;
        if (Current == Value)
            return Unchanged;
        if (!IsTransitionAllowed(Current, Value))
            return Refused;
        Order.Data.OrderState = Value;
        if (Value == wost_Ready && OrderCode == FActiveOrderCode) {
            // Put back: close whatever file is open (logged and reported on its own), then deactivate.
            SetValueFileState(OrderCode, FActiveOrderFileDataIndex, wofs_Closed);
            Order.Data.LogAdd(woli_Deactivated, QString(), QString());
            FActiveOrderCode.clear();
            FActiveOrderFileDataIndex = -1;
        }
        if (Value == wost_Active) {
            // Only the first activation is the beginning of the work.
            if (Order.Data.BeginDateTime.IsNull())
                Order.Data.BeginDateTime.SetToNow();
            FActiveOrderCode = OrderCode;
            Order.Data.LogAdd(woli_Activated, QString(), QString());
        }
        if (Value != wost_Running && Value != wost_Completed) {
            for (TWorkOrderFileData& File : Order.Data.FileData)
                File.FileState = wofs_Closed;
            FActiveOrderFileDataIndex = -1;
        }
        return Changed;
    });
}

bool TWorkOrderManager::LogProgramExecution(TWorkOrderLogID LogID)
{
    try {
        TSmartCriticalSectionGuard Guard(FLock);
        TWorkOrder* Order = FindActive(FActiveOrderCode);
        if (Order == nullptr || !IsFileIndex(FActiveOrderFileDataIndex))
            return false;
        Order->Data.LogAdd(LogID, Order->Data.FileData[size_t(FActiveOrderFileDataIndex)].FileName, QString());
        ++Order->Data.RevisionNumber;
        // The run happened whether or not the file could be written.
        if (FPersistentMode == wopm_All)
            SaveOrder(*Order);
        return true;
    } catch (...) {
        return false;
    }
}

void TWorkOrderManager::DoWorkOrderProgramExecutionStart()
{
    LogProgramExecution(woli_FileStarted);
}

void TWorkOrderManager::DoWorkOrderProgramExecutionStopReason(TCNCProgramStopReason Reason)
{
    if (LogProgramExecution(Reason == cnsr_Aborted ? woli_FileStopped : woli_FileFinished) &&
        OnWorkOrderProgramExecutionStopReason)
        OnWorkOrderProgramExecutionStopReason(this, Reason);
}
