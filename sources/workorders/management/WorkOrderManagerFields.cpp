/*
 * Getters pass a read lambda to ReadOrder and get a per-field default back when the order is not
 * found or a file index is out of range. Setters pass a change lambda to ModifyOrder, which runs
 * it under FLock and, only for a real change, bumps RevisionNumber, saves when the persistent mode
 * is wopm_All and raises woch_WorkOrdersData. SetValueOrderState checks each move against
 * IsTransitionAllowed and keeps FActiveOrderCode and FActiveOrderFileDataIndex in step with the
 * order and its files. LogProgramExecution reads those two fields to log each program start or
 * stop against the active order's file.
 */
#include "workorders/management/WorkOrderManager.h"

// Field access on orders not archived, the life-cycle rules of the order state and the active order,
// and the log of program runs of the active order.

namespace {

// What a field change did: refused (nothing changed), no change (value already there), changed.
enum TSetResult
{
    // Refused makes ModifyOrder return false and Unchanged makes it return true, both without a
    // revision bump, save or notification; only Changed does all three.
    Refused,
    Unchanged,
    Changed
};

// Moves not listed here are refused, so an order must step Released, Ready, Active, Running;
// Released straight to Active returns false. Archived and any state outside the switch have no way
// out. Staying in the same state never reaches this table, because SetValueOrderState answers
// Unchanged first.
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

} // namespace

// Runs Read on the order's data while FLock is held and returns its result. When FindActive finds
// no order, the caller's Default comes back instead, so a missing order looks the same as a field
// that holds that default.
template <typename T, typename TRead>
T TWorkOrderManager::ReadOrder(const QString& OrderCode, T Default, TRead&& Read) const
{
    TSmartCriticalSectionGuard Guard(FLock);
    const TWorkOrder* Order = FindActive(OrderCode);
    return Order != nullptr ? Read(Order->Data) : Default;
}

// Change must return a TSetResult. A missing order or Refused returns false and Unchanged returns
// true; none of the three touches RevisionNumber or raises an event.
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
        // Without wopm_All the change stays in memory only and Ok is true; with it, Ok is whatever
        // SaveOrder returns.
        Ok = FPersistentMode != wopm_All || SaveOrder(*Order);
    } catch (...) {
        Ok = false;
    }
    // Reached after the guard's scope has ended, so listeners run without this call's hold on
    // FLock. It also runs when Change or SaveOrder threw, and false is then returned.
    DoWorkOrderChanges({woch_WorkOrdersData});
    return Ok;
}

namespace {

// Valid slots run from 0 to WorkOrderFileDataCount - 1; the -1 used for no active file fails here.
bool IsFileIndex(int Index)
{
    return Index >= 0 && Index < WorkOrderFileDataCount;
}

// Reads one member of a file slot through a member pointer, or gives Default for an out-of-range
// index, so a bad index and a missing order yield the same value.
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
    // A missing order or a bad index reads as wofs_Closed, the same as a file that really is
    // closed.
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
    // A missing order reads as wopr_Normal, the same as a real normal-priority order.
    return ReadOrder(OrderCode, wopr_Normal, [](const TWorkOrderData& D) { return D.OrderPriority; });
}

TWorkOrderState TWorkOrderManager::GetValueOrderState(const QString& OrderCode) const
{
    // Missing orders report wost_DoNotExist rather than one of the working states.
    return ReadOrder(OrderCode, wost_DoNotExist, [](const TWorkOrderData& D) { return D.OrderState; });
}

int64_t TWorkOrderManager::GetValueTimeForIdle(const QString& OrderCode) const
{
    return ReadOrder(OrderCode, int64_t(0), [](const TWorkOrderData& D) { return D.TimeForIdle; });
}

int64_t TWorkOrderManager::GetValueTimeForSetup(const QString& OrderCode) const
{
    return ReadOrder(OrderCode, int64_t(0), [](const TWorkOrderData& D) { return D.TimeForSetup; });
}

int64_t TWorkOrderManager::GetValueTimeForWork(const QString& OrderCode) const
{
    return ReadOrder(OrderCode, int64_t(0), [](const TWorkOrderData& D) { return D.TimeForWork; });
}

int64_t TWorkOrderManager::GetValueTimeTotal(const QString& OrderCode) const
{
    return ReadOrder(OrderCode, int64_t(0), [](const TWorkOrderData& D) { return D.TimeTotal; });
}

bool TWorkOrderManager::GetValueUseDeadlineDateTime(const QString& OrderCode) const
{
    return ReadOrder(OrderCode, false, [](const TWorkOrderData& D) { return D.UseDeadlineDateTime; });
}

namespace {

// Value is captured by reference, so the returned lambda must run while the caller's argument is
// still alive; each setter ensures this by passing it straight to ModifyOrder. Writing a field's
// own value back gives Unchanged, so it neither bumps the revision nor saves.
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

// An index outside 0 to WorkOrderFileDataCount - 1 is Refused, so the setter returns false and
// nothing is written.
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

// Compares and writes only AsInt64, the raw number the setters receive; Value is captured by copy
// because it is a plain integer.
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

// Only Closed, Open and Running are accepted; any other state is Refused. Log entries and
// FActiveOrderFileDataIndex change only when OrderCode is the active order; other orders just get
// the new state.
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
        // Closing any file of the active order clears the index to -1, whichever slot it pointed
        // at.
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
        // Running points the index at the file without a log entry; program starts are logged
        // through LogProgramExecution.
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

// The same state gives Unchanged before the table is consulted. The lambda captures OrderCode by
// reference and re-enters ModifyOrder through SetValueFileState while FLock is still held, so it
// relies on the same thread being able to take the lock again.
bool TWorkOrderManager::SetValueOrderState(const QString& OrderCode, TWorkOrderState Value)
{
    return ModifyOrder(OrderCode, [&](TWorkOrder& Order) {
        const TWorkOrderState Current = Order.Data.OrderState;
        if (Current == Value)
            return Unchanged;
        if (!IsTransitionAllowed(Current, Value))
            return Refused;
        Order.Data.OrderState = Value;
        // The close must come before FActiveOrderCode is cleared, because SetValueFileState logs
        // and resets the index only for the active order. The close is its own revision: an order
        // at revision 5 with file 2 open goes to 6 for the close, which is saved and reported
        // inside the outer lock, then to 7 for the state change. With no open file the index is
        // -1, and the close is simply Refused.
        if (Value == wost_Ready && OrderCode == FActiveOrderCode) {
            // Put back: close whatever file is open (logged and reported on its own), then deactivate.
            SetValueFileState(OrderCode, FActiveOrderFileDataIndex, wofs_Closed);
            Order.Data.LogAdd(woli_Deactivated, QString(), QString());
            FActiveOrderCode.clear();
            FActiveOrderFileDataIndex = -1;
        }
        // Reached from Ready or Running. Activating overwrites FActiveOrderCode, whichever order
        // held it. Each activation logs woli_Activated, including a return from Running.
        if (Value == wost_Active) {
            // Only the first activation is the beginning of the work.
            if (Order.Data.BeginDateTime.IsNull())
                Order.Data.BeginDateTime.SetToNow();
            FActiveOrderCode = OrderCode;
            Order.Data.LogAdd(woli_Activated, QString(), QString());
        }
        // Every state other than Running and Completed closes all file slots directly, without the
        // per-file log entries that SetValueFileState writes. For the active order this also drops
        // the index set by an earlier open, so a freshly activated order starts with no file.
        if (Value != wost_Running && Value != wost_Completed) {
            for (TWorkOrderFileData& File : Order.Data.FileData)
                File.FileState = wofs_Closed;
            // Another order's files say nothing about the active order's open file, whose runs are logged.
            if (OrderCode == FActiveOrderCode)
                FActiveOrderFileDataIndex = -1;
        }
        return Changed;
    });
}

// Logs LogID with the name of the file at FActiveOrderFileDataIndex. Returns false when no order
// is active, when the index is -1 or out of range, or when something throws. Unlike ModifyOrder,
// it raises no change event.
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

// The result is ignored, so a start with no active order or file leaves no trace.
void TWorkOrderManager::DoWorkOrderProgramExecutionStart()
{
    LogProgramExecution(woli_FileStarted);
}

// cnsr_Aborted logs woli_FileStopped and every other reason logs woli_FileFinished. The handler is
// called only when the entry was logged and a handler is assigned.
void TWorkOrderManager::DoWorkOrderProgramExecutionStopReason(TCNCProgramStopReason Reason)
{
    if (LogProgramExecution(Reason == cnsr_Aborted ? woli_FileStopped : woli_FileFinished) &&
        OnWorkOrderProgramExecutionStopReason)
        OnWorkOrderProgramExecutionStopReason(this, Reason);
}
