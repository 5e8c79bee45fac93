#pragma once

#include "controls/SysUtils.h"
#include "workorders/management/WorkOrderFolders.h"
#include "workorders/model/WorkOrderTypes.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <memory>
#include <stdexcept>
#include <vector>

// A programming error in the caller (an unbalanced EndUpdate): never caught by the store.
class EAssertionFailed : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// Every work order known to the program: orders not archived and archived orders, the archived ones
// (or all, by PersistentMode) mirrored to WorkOrdersPath/<folder>/<folder>.xml, where <folder> is the
// code made safe for the file system (WorkOrderFolders.h). Callers get copies.
//
// The class is spread over files by what they hold: WorkOrderManager.cpp the lists, the disk and the
// change reports; WorkOrderManagerFields.cpp field access, state rules and the run log of the active
// order; WorkOrderManagerSorting.cpp the order of the lists; WorkOrderFolders.cpp the folder listing.
class TWorkOrderManager : public QObject
{
    Q_OBJECT

public:
    explicit TWorkOrderManager(QObject* Parent = nullptr);
    ~TWorkOrderManager() override;

    // Plain fields, set once before use.
    TWorkOrderPersistentMode PersistentMode() const { return FPersistentMode; }
    void SetPersistentMode(TWorkOrderPersistentMode Value) { FPersistentMode = Value; }
    const QString& WorkOrdersPath() const { return FWorkOrdersPath; }
    // Stored with a trailing "/".
    void SetWorkOrdersPath(const QString& Value);

    // Called on the UI thread only; changes reported from other threads are dropped.
    TOnWorkOrderChanges OnWorkOrderChanges;
    // Called on the thread that ended the run.
    TOnWorkOrderProgramExecutionStopReason OnWorkOrderProgramExecutionStopReason;

    // For callers that need several operations to be atomic; the lock is re-entrant.
    TSmartCriticalSection& WorkOrdersLock() { return FLock; }

    bool LoadWorkOrders();
    bool Add(const QString& OrderCode);
    bool AddWithWorkOrderData(const TWorkOrderData& Data);
    bool AssignWorkOrderDataByOrderCode(const QString& OrderCode, const TWorkOrderData& Data);
    bool Archive(const QString& OrderCode);
    bool Delete(const QString& OrderCode);
    // 1: orders not archived; 2: archived orders; anything else: both. Files stay on disk.
    void Clear(int Mode);

    bool ExistOrderCode(const QString& OrderCode) const;
    int GetCount() const;
    int GetCountArchived() const;
    int Count() const { return GetCount(); }
    int CountArchived() const { return GetCountArchived(); }
    bool GetWorkOrderDataByIndex(int Index, TWorkOrderData& Data) const;
    bool GetWorkOrderArchivedDataByIndex(int Index, TWorkOrderData& Data) const;
    bool GetWorkOrderDataByOrderCode(const QString& OrderCode, TWorkOrderData& Data) const;
    QStringList GetOrderCodes() const;
    TWorkOrderCodeBaseInfoArray GetOrderCodesBaseInfo() const;
    TWorkOrderCodeBaseInfoArray GetOrderCodesBaseInfoArchived() const;

    TWorkOrderActiveOrderInfo GetActiveOrderInfo() const;
    QString ActiveOrderCode() const;
    int ActiveOrderFileDataIndex() const;

    // Changes between the two are reported once, at the outermost EndUpdate. An EndUpdate without
    // BeginUpdate throws EAssertionFailed.
    void BeginUpdate();
    void EndUpdate();

    TWorkOrdersSortMode WorkOrdersSortMode() const { return FWorkOrdersSortMode; }
    void SetWorkOrdersSortMode(TWorkOrdersSortMode Value);

    // One folder listing. ArgFileFilter: masks separated by ";" (empty: every file).
    static TWorkOrderFileInfoArray GetFileList(const QString& APath, const QString& AArgPath,
                                               const QString& ArgFileFilter);

    // Field access on orders not archived. Getters give the default for an unknown code or slot.
    TAPIDateTime GetValueCreationDateTime(const QString& OrderCode) const;
    QString GetValueCustomerCode(const QString& OrderCode) const;
    TAPIDateTime GetValueDeadlineDateTime(const QString& OrderCode) const;
    uint32_t GetValueFileDiscardedPieces(const QString& OrderCode, int Index) const;
    QString GetValueFileName(const QString& OrderCode, int Index) const;
    uint32_t GetValueFilePiecesPerFile(const QString& OrderCode, int Index) const;
    uint32_t GetValueFileProducedPieces(const QString& OrderCode, int Index) const;
    uint32_t GetValueFileRequestedPieces(const QString& OrderCode, int Index) const;
    TWorkOrderFileState GetValueFileState(const QString& OrderCode, int Index) const;
    QString GetValueItemCode(const QString& OrderCode) const;
    QString GetValueJobOrderCode(const QString& OrderCode) const;
    QString GetValueMaterialCode(const QString& OrderCode) const;
    QString GetValueOperatorNotes(const QString& OrderCode) const;
    bool GetValueOrderLocked(const QString& OrderCode) const;
    QString GetValueOrderNotes(const QString& OrderCode) const;
    TWorkOrderPriority GetValueOrderPriority(const QString& OrderCode) const;
    TWorkOrderState GetValueOrderState(const QString& OrderCode) const;
    int64_t GetValueTimeForIdle(const QString& OrderCode) const;
    int64_t GetValueTimeForSetup(const QString& OrderCode) const;
    int64_t GetValueTimeForWork(const QString& OrderCode) const;
    int64_t GetValueTimeTotal(const QString& OrderCode) const;
    bool GetValueUseDeadlineDateTime(const QString& OrderCode) const;

    // Setters: an unchanged value gives true and nothing else; a change raises the revision, is
    // written with wopm_All and reported as woch_WorkOrdersData.
    bool SetValueAcceptanceDateTime(const QString& OrderCode, int64_t Value);
    bool SetValueCustomerCode(const QString& OrderCode, const QString& Value);
    bool SetValueDeadlineDateTime(const QString& OrderCode, int64_t Value);
    bool SetValueFileDiscardedPieces(const QString& OrderCode, int Index, uint32_t Value);
    bool SetValueFileName(const QString& OrderCode, int Index, const QString& Value);
    bool SetValueFilePiecesPerFile(const QString& OrderCode, int Index, uint32_t Value);
    bool SetValueFileProducedPieces(const QString& OrderCode, int Index, uint32_t Value);
    bool SetValueFileRequestedPieces(const QString& OrderCode, int Index, uint32_t Value);
    bool SetValueFileState(const QString& OrderCode, int Index, TWorkOrderFileState Value);
    bool SetValueItemCode(const QString& OrderCode, const QString& Value);
    bool SetValueJobOrderCode(const QString& OrderCode, const QString& Value);
    bool SetValueMaterialCode(const QString& OrderCode, const QString& Value);
    bool SetValueOperatorNotes(const QString& OrderCode, const QString& Value);
    bool SetValueOrderLocked(const QString& OrderCode, bool Value);
    bool SetValueOrderNotes(const QString& OrderCode, const QString& Value);
    bool SetValueOrderPriority(const QString& OrderCode, TWorkOrderPriority Value);
    bool SetValueOrderState(const QString& OrderCode, TWorkOrderState Value);
    bool SetValueReceptionDateTime(const QString& OrderCode, int64_t Value);
    bool SetValueUseDeadlineDateTime(const QString& OrderCode, bool Value);

    // Log the start / end of a program run of the active order's open slot.
    void DoWorkOrderProgramExecutionStart();
    void DoWorkOrderProgramExecutionStopReason(TCNCProgramStopReason Reason);

    // WorkOrdersPath/<folder>/<folder>.xml for the code's folder name; empty for a code that never
    // touches the disk ("", ".", "..") or without a WorkOrdersPath.
    QString GetWorkOrderFileName(const QString& OrderCode) const;

private:
    using TWorkOrderList = std::vector<std::unique_ptr<TWorkOrder>>;
    using TWorkOrderIndex = QHash<QString, TWorkOrder*>;

    TWorkOrder* Find(const TWorkOrderIndex& Index, const QString& OrderCode) const;
    TWorkOrder* FindActive(const QString& OrderCode) const { return Find(FWorkOrdersIndex, OrderCode); }
    void Append(TWorkOrderList& List, TWorkOrderIndex& Index, std::unique_ptr<TWorkOrder> Order);
    bool RemoveFrom(TWorkOrderList& List, TWorkOrderIndex& Index, const QString& OrderCode);
    void ClearList(TWorkOrderList& List, TWorkOrderIndex& Index);
    void SortList(TWorkOrderList& List) const;

    bool UsesDisk() const { return FPersistentMode == wopm_Archive || FPersistentMode == wopm_All; }
    // Gives the order a fresh folder holding its file; on failure the disk is as it was.
    bool WriteOrderFolder(TWorkOrder& Order);
    bool RemoveFolder(const QString& OrderCode);
    // Rewrites the file in the order's existing folder.
    bool SaveOrder(TWorkOrder& Order);

    // Applies Change to the order under the lock; a change raises the revision, saves with
    // wopm_All and is reported.
    template <typename TChange> bool ModifyOrder(const QString& OrderCode, TChange&& Change);
    template <typename T, typename TRead> T ReadOrder(const QString& OrderCode, T Default, TRead&& Read) const;

    void DoWorkOrderChanges(TWorkOrderChanges Changes);
    bool LogProgramExecution(TWorkOrderLogID LogID);

    QString FActiveOrderCode;
    int FActiveOrderFileDataIndex = -1;
    mutable TSmartCriticalSection FLock;
    TWorkOrderPersistentMode FPersistentMode = wopm_None;
    TWorkOrderChanges FUpdateChanges;
    int FUpdateCount = 0;
    TWorkOrderList FWorkOrders;
    TWorkOrderList FWorkOrdersArchived;
    // Code -> order, one per list, so lookups do not walk the lists.
    TWorkOrderIndex FWorkOrdersIndex;
    TWorkOrderIndex FWorkOrdersArchivedIndex;
    QString FWorkOrdersPath;
    TWorkOrdersSortMode FWorkOrdersSortMode = wssm_OrderState_Asc;
};
