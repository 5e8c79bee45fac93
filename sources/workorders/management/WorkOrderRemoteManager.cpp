#include "workorders/management/WorkOrderRemoteManager.h"

#include "api/APITCPEngineClient.h"
#include "workorders/management/WorkOrderManager.h"

#include <QHash>
#include <QSet>

namespace {

// ListFlag: the lists (or the store) differ in length; otherwise DataFlag: some entry differs.
void CompareCodeLists(const TWorkOrderCodeBaseInfoArray& NewList, const TWorkOrderCodeBaseInfoArray& CachedList,
                      int StoreCount, bool& ListFlag, bool& DataFlag)
{
    const qsizetype N = CachedList.size();
    ListFlag = NewList.size() != N || StoreCount != N;
    DataFlag = false;
    if (ListFlag)
        return;
    for (qsizetype I = 0; I < N; ++I)
        if (!NewList.at(I).IsEqualTo(CachedList.at(I))) {
            DataFlag = true;
            return;
        }
}

} // namespace

TWorkOrderData ConvertAPIWorkOrderData(const TAPIWorkOrderData& Source)
{
    TWorkOrderData Data;
    Data.RevisionNumber = Source.RevisionNumber;
    // The machine sends plain numbers; the record keeps their low byte, as the file format does.
    Data.OrderState = TWorkOrderState(uint8_t(Source.OrderState));
    Data.OrderLocked = Source.OrderLocked;
    Data.OrderCode = Source.OrderCode;
    Data.OrderPriority = TWorkOrderPriority(uint8_t(Source.OrderPriority));
    Data.JobOrderCode = Source.JobOrderCode;
    Data.CustomerCode = Source.CustomerCode;
    Data.ItemCode = Source.ItemCode;
    Data.MaterialCode = Source.MaterialCode;
    Data.OrderNotes = Source.OrderNotes;
    for (int I = 0; I < WorkOrderFileDataCount; ++I) {
        const TAPIWorkOrderFileData& From = Source.FileData[std::size_t(I)];
        TWorkOrderFileData& To = Data.FileData[std::size_t(I)];
        To.FileName = From.FileName;
        To.FileState = TWorkOrderFileState(uint8_t(From.FileState));
        To.PiecesPerFile = From.PiecesPerFile;
        To.RequestedPieces = From.RequestedPieces;
        To.ProducedPieces = From.ProducedPieces;
        To.DiscardedPieces = From.DiscardedPieces;
    }
    Data.UseDeadlineDateTime = Source.UseDeadlineDateTime;
    Data.CreationDateTime = Source.CreationDateTime;
    Data.DeadlineDateTime = Source.DeadlineDateTime;
    Data.ReceptionDateTime = Source.ReceptionDateTime;
    Data.AcceptanceDateTime = Source.AcceptanceDateTime;
    Data.BeginDateTime = Source.BeginDateTime;
    Data.EndDateTime = Source.EndDateTime;
    Data.ArchivedDateTime = Source.ArchivedDateTime;
    Data.TimeForSetup = Source.TimeForSetup;
    Data.TimeForIdle = Source.TimeForIdle;
    Data.TimeForWork = Source.TimeForWork;
    Data.TimeTotal = Source.TimeTotal;
    Data.OperatorNotes = Source.OperatorNotes;
    Data.LogItems.clear();
    Data.LogItems.reserve(Source.LogItems.size());
    for (const TAPIWorkOrderLogItemData& From : Source.LogItems) {
        TWorkOrderLogItem To;
        To.LogID = TWorkOrderLogID(uint8_t(From.LogID));
        To.LogDateTime = From.LogDateTime;
        To.LogInfo1 = From.LogInfo1;
        To.LogInfo2 = From.LogInfo2;
        Data.LogItems.append(To);
    }
    return Data;
}

TWorkOrderRemoteManager::TWorkOrderRemoteManager(TWorkOrderManager& AWorkOrderManager,
                                                 TAPITCPEngineClient& AAPIEngineClient)
    : FAPIEngineClient(AAPIEngineClient), FWorkOrderManager(AWorkOrderManager)
{}

bool TWorkOrderRemoteManager::UpdateWorkOrderManager(bool& ChangedList, bool& ChangedData)
{
    ChangedList = false;
    ChangedData = false;
    try {
        if (!FAPIEngineClient.Active()) {
            DoFailure(ChangedList, ChangedData);
            return false;
        }

        // A list that could not be read is not an empty machine: deleting the archive on the strength
        // of a time-out would send every local archived order to the trash.
        bool Succeeded = false;
        const TWorkOrderCodeBaseInfoArray NormalList = FAPIEngineClient.GetWorkOrderCodeList(1, Succeeded);
        if (!Succeeded) {
            DoFailure(ChangedList, ChangedData);
            return false;
        }
        bool NormalListFlag = false, NormalDataFlag = false;
        CompareCodeLists(NormalList, FAPIWorkOrderNormalCodeList, FWorkOrderManager.GetCount(), NormalListFlag,
                         NormalDataFlag);

        const TWorkOrderCodeBaseInfoArray ArchivedList = FAPIEngineClient.GetWorkOrderCodeList(2, Succeeded);
        if (!Succeeded) {
            DoFailure(ChangedList, ChangedData);
            return false;
        }
        bool ArchivedListFlag = false, ArchivedDataFlag = false;
        CompareCodeLists(ArchivedList, FAPIWorkOrderArchivedCodeList, FWorkOrderManager.GetCountArchived(),
                         ArchivedListFlag, ArchivedDataFlag);

        if (!NormalListFlag && !NormalDataFlag && !ArchivedListFlag && !ArchivedDataFlag)
            return true;

        // One bracket, so an order moving to the archive (deleted here, added there) is one event.
        FWorkOrderManager.BeginUpdate();
        try {
            if (NormalListFlag || NormalDataFlag) {
                FAPIWorkOrderNormalCodeList = NormalList;
                UpdateList(FAPIWorkOrderNormalCodeList, false, NormalDataFlag, NormalListFlag);
            }
            if (ArchivedListFlag || ArchivedDataFlag) {
                FAPIWorkOrderArchivedCodeList = ArchivedList;
                UpdateList(FAPIWorkOrderArchivedCodeList, true, ArchivedDataFlag, ArchivedListFlag);
            }
        } catch (...) {
            FWorkOrderManager.EndUpdate();
            throw;
        }
        FWorkOrderManager.EndUpdate();

        ChangedList = NormalListFlag || ArchivedListFlag;
        ChangedData = NormalDataFlag || ArchivedDataFlag;
        return true;
    } catch (...) {
        try {
            DoFailure(ChangedList, ChangedData);
        } catch (...) {
        }
        return false;
    }
}

void TWorkOrderRemoteManager::UpdateList(TWorkOrderCodeBaseInfoArray& MachineList, bool Archived, bool& DataFlag,
                                         bool& ListFlag)
{
    // Nobody may change the list between our reads and our writes; requests are made with the lock held.
    TSmartCriticalSectionGuard Lock(FWorkOrderManager.WorkOrdersLock());
    const int32_t Mode = Archived ? 1 : 0;
    const auto ReadStoreList = [this, Archived] {
        return Archived ? FWorkOrderManager.GetOrderCodesBaseInfoArchived() : FWorkOrderManager.GetOrderCodesBaseInfo();
    };

    // The first machine entry of each code, as a walk from the start would find it, without the walk.
    QHash<QString, qsizetype> MachineIndex;
    MachineIndex.reserve(MachineList.size());
    for (qsizetype I = 0; I < MachineList.size(); ++I)
        if (!MachineIndex.contains(MachineList.at(I).OrderCode))
            MachineIndex.insert(MachineList.at(I).OrderCode, I);

    for (const TWorkOrderCodeBaseInfo& Local : ReadStoreList()) {
        const auto Found = MachineIndex.constFind(Local.OrderCode);
        if (Found == MachineIndex.cend()) {
            FWorkOrderManager.Delete(Local.OrderCode);
            continue;
        }
        TWorkOrderCodeBaseInfo& Remote = MachineList[*Found];
        if (Remote.RevisionNumber == Local.RevisionNumber)
            continue;
        const TAPIWorkOrderData Record = FAPIEngineClient.GetWorkOrderData(Local.OrderCode, Mode);
        if (Record.HasData) {
            ListFlag = true;
            FWorkOrderManager.AssignWorkOrderDataByOrderCode(Local.OrderCode, ConvertAPIWorkOrderData(Record));
        } else {
            DataFlag = true;
            // Remember the revision we still hold, so the next pass sees a difference and asks again
            // instead of keeping stale data until the machine changes the order once more.
            Remote.RevisionNumber = Local.RevisionNumber;
        }
    }

    const TWorkOrderCodeBaseInfoArray StoreList = ReadStoreList();
    if (StoreList.size() == MachineList.size())
        return;
    QSet<QString> Held;
    Held.reserve(StoreList.size());
    for (const TWorkOrderCodeBaseInfo& Local : StoreList)
        Held.insert(Local.OrderCode);
    for (const TWorkOrderCodeBaseInfo& Remote : std::as_const(MachineList)) {
        if (Held.contains(Remote.OrderCode))
            continue;
        // A code listed twice is asked once.
        Held.insert(Remote.OrderCode);
        // A record that does not arrive leaves the order out; the count then differs, so the next pass
        // asks again.
        const TAPIWorkOrderData Record = FAPIEngineClient.GetWorkOrderData(Remote.OrderCode, Mode);
        if (Record.HasData)
            FWorkOrderManager.AddWithWorkOrderData(ConvertAPIWorkOrderData(Record));
    }
}

void TWorkOrderRemoteManager::DoFailure(bool& ChangedList, bool& ChangedData)
{
    // The next successful pass rebuilds the list from scratch; the archive stays as it is.
    FAPIWorkOrderNormalCodeList.clear();
    const bool HadOrders = FWorkOrderManager.GetCount() != 0;
    if (HadOrders)
        FWorkOrderManager.Clear(1);
    ChangedList = HadOrders;
    ChangedData = HadOrders;
}
