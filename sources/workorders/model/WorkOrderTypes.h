/*
 * Declares the work order model: the ordinal enums stored in files, a bit set of change kinds and
 * the callback types that carry it, the per-slot program file record, and the order record with
 * its event log and derived times. It also declares file-listing entries with their sort, and
 * TWorkOrder, which owns one record and moves it to and from XML. TWorkOrderData behaves as a
 * value: Init, Assign and Clone give independent records, and a default record stamps its creation
 * time.
 */
#pragma once

#include "api/APIDateTime.h"

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>

class QObject;
class IMemento;
using IMementoPtr = QSharedPointer<IMemento>;

// Ordinals are stored in files and exchanged with the machine: never reorder.
enum TWorkOrderState : uint8_t
{
    // On load, Edit becomes Draft and Active or Running becomes Ready. wost_DoNotExist and any
    // higher value fail the load.
    wost_Draft,
    wost_Edit,
    wost_Released,
    wost_Ready,
    wost_Active,
    wost_Running,
    wost_Completed,
    wost_Archived,
    wost_DoNotExist
};

enum TWorkOrderFileState : uint8_t
{
    // A reloaded order always has every slot closed.
    wofs_Closed,
    wofs_Open,
    wofs_Running
};

enum TWorkOrderPriority : uint8_t
{
    // Stored as a byte; a load keeps values above wopr_Highest as they are.
    wopr_Lowest,
    wopr_Low,
    wopr_Normal,
    wopr_High,
    wopr_Highest
};

enum TWorkOrderLogID : uint8_t
{
    // LogEvaluateTimes pairs Activated with Deactivated, FileOpened with FileClosed, and
    // FileStarted with FileStopped or FileFinished. None and Archived leave the times alone.
    woli_None,
    woli_Activated,
    woli_Deactivated,
    woli_FileOpened,
    woli_FileClosed,
    woli_FileStarted,
    woli_FileStopped,
    woli_FileFinished,
    woli_Archived
};

enum TWorkOrderChange : uint8_t
{
    // Each value is a bit index in TWorkOrderChanges, so at most eight values fit in its byte.
    woch_WorkOrders,
    woch_WorkOrdersData,
    woch_ActiveOrderData
};

// A set of TWorkOrderChange, one bit per value.
struct TWorkOrderChanges
{
    // Bit n set means change n is included, e.g. {woch_WorkOrders, woch_ActiveOrderData} is 0b101
    // = 5.
    uint8_t Bits = 0;

    TWorkOrderChanges() = default;
    TWorkOrderChanges(std::initializer_list<TWorkOrderChange> values)
    {
        for (auto v : values)
            Include(v);
    }
    bool Contains(TWorkOrderChange c) const { return (Bits >> c) & 1u; }
    void Include(TWorkOrderChange c) { Bits |= uint8_t(1u << c); }
    void Exclude(TWorkOrderChange c) { Bits &= uint8_t(~(1u << c)); }
    bool IsEmpty() const { return Bits == 0; }
    // Set union.
    TWorkOrderChanges& operator+=(TWorkOrderChanges other)
    {
        Bits |= other.Bits;
        return *this;
    }
    // Equal exactly when the same changes are included.
    bool operator==(const TWorkOrderChanges&) const = default;
};

enum TWorkOrderPersistentMode : uint8_t
{
    wopm_None,
    wopm_Archive,
    wopm_All
};

enum TWorkOrdersSortMode : uint8_t
{
    wssm_None,
    wssm_OrderCode_Asc,
    wssm_OrderCode_Dsc,
    wssm_JobOrderCode_Asc,
    wssm_JobOrderCode_Dsc,
    wssm_CustomerCode_Asc,
    wssm_CustomerCode_Dsc,
    wssm_ItemCode_Asc,
    wssm_ItemCode_Dsc,
    wssm_OrderState_Asc,
    wssm_OrderState_Dsc,
    wssm_OrderPriority_Asc,
    wssm_OrderPriority_Dsc,
    wssm_DeadlineDateTime_Asc,
    wssm_DeadlineDateTime_Dsc
};

enum TWorkOrderFileInfoSortMode : uint8_t
{
    // Used by SortWorkOrderFileInfoArray: names compare case-insensitively, sizes by FileSize,
    // dates by FileLastWriteTime.
    wosm_Name_Asc,
    wosm_Name_Dsc,
    wosm_Size_Asc,
    wosm_Size_Dsc,
    wosm_Date_Asc,
    wosm_Date_Dsc
};

enum TWorkOrderFileType : uint8_t
{
    woft_Directory,
    woft_File
};

enum TWorkOrderViewMode : uint8_t
{
    wovm_Active,
    wovm_List,
    wovm_Archive,
    wovm_Reports
};

enum TCNCProgramStopReason : uint8_t
{
    cnsr_None,
    cnsr_Aborted,
    cnsr_Finished
};

using TOnWorkOrderChanges = std::function<void(QObject* Sender, TWorkOrderChanges Changes)>;
using TOnWorkOrderProgramExecutionStopReason = std::function<void(QObject* Sender, TCNCProgramStopReason Reason)>;
using TOnWorkOrderViewModeChangeRequest = std::function<void(QObject* Sender, TWorkOrderViewMode ViewMode)>;

// Program file slots per order.
constexpr int WorkOrderFileDataCount = 8;

struct TWorkOrderFileData
{
    QString FileName;
    TWorkOrderFileState FileState = wofs_Closed;
    // A new slot asks for one piece at one piece per file. The counts are unsigned 32-bit values.
    uint32_t PiecesPerFile = 1;
    uint32_t RequestedPieces = 1;
    uint32_t ProducedPieces = 0;
    uint32_t DiscardedPieces = 0;

    void Init() { *this = TWorkOrderFileData(); }
    void Assign(const TWorkOrderFileData& Source) { *this = Source; }
    bool IsEqualTo(const TWorkOrderFileData& Data) const;
};

using TWorkOrderFileDataArray = std::array<TWorkOrderFileData, WorkOrderFileDataCount>;

struct TWorkOrderCodeBaseInfo
{
    QString OrderCode;
    TWorkOrderState OrderState = wost_Draft;
    uint32_t RevisionNumber = 0;

    bool IsEqualTo(const TWorkOrderCodeBaseInfo& Data) const
    {
        return OrderCode == Data.OrderCode && OrderState == Data.OrderState && RevisionNumber == Data.RevisionNumber;
    }
};

using TWorkOrderCodeBaseInfoArray = QList<TWorkOrderCodeBaseInfo>;

struct TWorkOrderLogItem
{
    TWorkOrderLogID LogID = woli_None;
    TAPIDateTime LogDateTime;
    QString LogInfo1;
    QString LogInfo2;

    void Init() { *this = TWorkOrderLogItem(); }
    bool IsEqualTo(const TWorkOrderLogItem& Data) const
    {
        return LogID == Data.LogID && LogDateTime.IsEqualTo(Data.LogDateTime) && LogInfo1 == Data.LogInfo1 &&
               LogInfo2 == Data.LogInfo2;
    }
};

// Oldest first.
using TWorkOrderLogItemsArray = QList<TWorkOrderLogItem>;

struct TWorkOrderData
{
    uint32_t RevisionNumber = 0;
    TWorkOrderState OrderState = wost_Draft;
    bool OrderLocked = false;
    // Saved with the order but not read back by a load.
    QString OrderCode;
    TWorkOrderPriority OrderPriority = wopr_Normal;
    QString JobOrderCode;
    QString CustomerCode;
    QString ItemCode;
    QString MaterialCode;
    QString OrderNotes;
    // Always eight slots; an unused slot has a blank FileName.
    TWorkOrderFileDataArray FileData;
    bool UseDeadlineDateTime = false;
    TAPIDateTime CreationDateTime;
    TAPIDateTime DeadlineDateTime;
    TAPIDateTime ReceptionDateTime;
    TAPIDateTime AcceptanceDateTime;
    TAPIDateTime BeginDateTime;
    TAPIDateTime EndDateTime;
    TAPIDateTime ArchivedDateTime;
    // Milliseconds. 64 bits: an order active for a month is over 2^31 ms.
    int64_t TimeForSetup = 0;
    int64_t TimeForIdle = 0;
    int64_t TimeForWork = 0;
    int64_t TimeTotal = 0;
    QString OperatorNotes;
    // Appended to by LogAdd; the source of the four time totals.
    TWorkOrderLogItemsArray LogItems;

    // A new record is already initialised, creation time included.
    TWorkOrderData() { CreationDateTime.SetToNow(); }

    // Resets to a new record, so CreationDateTime takes the current time.
    void Init();
    // Copies are values: the log array is never shared between two records.
    void Assign(const TWorkOrderData& Source);
    TWorkOrderData Clone() const;
    // Empties only the log; every other field keeps its value.
    void Free() { LogItems.clear(); }
    int GetFileNameCount() const;
    bool IsEqualTo(const TWorkOrderData& Data) const;

    // The event log and the time totals derived from it.
    void LogAdd(TWorkOrderLogID ID, const QString& Info1, const QString& Info2);
    void LogClear();
    // Recomputes the totals from LogItems in array order. An overflow anywhere zeroes all four.
    void LogEvaluateTimes();
};

struct TWorkOrderActiveOrderInfo
{
    QString OrderCode;          // empty when no order is active
    // Indexes FileData, so a valid value lies in 0..7.
    int32_t FileDataIndex = -1; // -1 when no program file is open
};

struct TWorkOrderFileInfo
{
    TWorkOrderFileType FileType = woft_File;
    QString FileName;
    int64_t FileSize = 0;
    // File times: 100 ns units since 1601-01-01 UTC.
    int64_t FileCreationTime = 0;
    int64_t FileLastAccessTime = 0;
    int64_t FileLastWriteTime = 0;

    void Assign(const TWorkOrderFileInfo& Source) { *this = Source; }
    // A null Source leaves this entry unchanged.
    void Assign(const TWorkOrderFileInfo* Source)
    {
        if (Source != nullptr)
            *this = *Source;
    }
    bool IsEqualTo(const TWorkOrderFileInfo& Data) const;
};

using PWorkOrderFileInfo = TWorkOrderFileInfo*;
using TWorkOrderFileInfoArray = QList<TWorkOrderFileInfo>;

// Sorts Arr in place (not stable) and returns it.
TWorkOrderFileInfoArray& SortWorkOrderFileInfoArray(TWorkOrderFileInfoArray& Arr, TWorkOrderFileInfoSortMode Mode);

// One work order and its XML file.
class TWorkOrder
{
public:
    TWorkOrderData Data;

    TWorkOrder() = default;
    // Frees only the log as the order goes away.
    ~TWorkOrder() { Data.Free(); }

    // Reinitialises Data, which also stamps a new creation time.
    void Clear() { Data.Init(); }
    // On failure the order is left cleared.
    bool LoadFromFile(const QString& FileName);
    // Clears first and leaves the order cleared on failure, like LoadFromFile, but with no
    // root-name check.
    bool LoadFromMemento(const IMementoPtr& Memento);
    bool SaveToFile(const QString& FileName);
    // Appends a work_order element under Memento; false on any failure, including a null Memento.
    bool SaveToMemento(const IMementoPtr& Memento);
};
