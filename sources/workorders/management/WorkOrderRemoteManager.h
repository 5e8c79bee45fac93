#pragma once

#include "api/APITypes.h"
#include "workorders/model/WorkOrderTypes.h"

class TAPITCPEngineClient;
class TWorkOrderManager;

// A machine record as the store keeps it: enumerations from the low byte of the machine's numbers,
// date-times as the same file-time values, the log rebuilt item by item.
TWorkOrderData ConvertAPIWorkOrderData(const TAPIWorkOrderData& Source);

// Keeps the store equal to the machine's work orders: compares the machine's light code lists
// (code, state, revision) with the last ones adopted and fetches full records only where they differ.
// The store is written inside one BeginUpdate/EndUpdate, so a pass raises at most one change event
// (plus one for clearing the list of orders not archived when the pass fails).
class TWorkOrderRemoteManager
{
public:
    TWorkOrderRemoteManager(TWorkOrderManager& AWorkOrderManager, TAPITCPEngineClient& AAPIEngineClient);
    TWorkOrderRemoteManager(const TWorkOrderRemoteManager&) = delete;
    TWorkOrderRemoteManager& operator=(const TWorkOrderRemoteManager&) = delete;

    // One pass; false when it failed (not connected, or a code list could not be read). ChangedList
    // and ChangedData are always set.
    bool UpdateWorkOrderManager(bool& ChangedList, bool& ChangedData);

    // The machine's lists as last adopted.
    const TWorkOrderCodeBaseInfoArray& APIWorkOrderNormalCodeList() const { return FAPIWorkOrderNormalCodeList; }
    const TWorkOrderCodeBaseInfoArray& APIWorkOrderArchivedCodeList() const { return FAPIWorkOrderArchivedCodeList; }

private:
    // Brings one list of the store in step with the adopted machine list MachineList.
    void UpdateList(TWorkOrderCodeBaseInfoArray& MachineList, bool Archived, bool& DataFlag, bool& ListFlag);
    // Empties the cached list of orders not archived and the store's list; the archive stays.
    void DoFailure(bool& ChangedList, bool& ChangedData);

    TAPITCPEngineClient& FAPIEngineClient;
    TWorkOrderCodeBaseInfoArray FAPIWorkOrderArchivedCodeList;
    TWorkOrderCodeBaseInfoArray FAPIWorkOrderNormalCodeList;
    TWorkOrderManager& FWorkOrderManager;
};
