/*
 * Serves the three machine records from per-record caches, and asks the client again only when a
 * cached record is older than the caller's maximum age.
 */
#include "api/APIMachineSample.h"

#include "api/APITCPEngineClient.h"

template <typename TRecord, typename TRead>
const TRecord& TAPIMachineSample::Read(TCached<TRecord>& Cached, int64_t MaxAgeMs, TRead ReadRecord)
{
    if (!FClient.Active()) {
        // Resetting the entry clears both the record and its timer, so the next active read asks
        // the machine.
        Cached = {};
        return Cached.Record;
    }
    if (Cached.Age.isValid() && Cached.Age.elapsed() < MaxAgeMs)
        return Cached.Record;
    Cached.Record = ReadRecord();
    if (Cached.Record.HasData)
        Cached.Age.start();
    else
        Cached.Age.invalidate();
    return Cached.Record;
}

const TAPICNCInfo& TAPIMachineSample::CNCInfo(int64_t MaxAgeMs)
{
    return Read(FCNC, MaxAgeMs, [this] { return FClient.GetCNCInfo(); });
}

const TAPIAxesInfo& TAPIMachineSample::AxesInfo(int64_t MaxAgeMs)
{
    return Read(FAxes, MaxAgeMs, [this] { return FClient.GetAxesInfo(); });
}

const TAPIWorkInfo& TAPIMachineSample::WorkInfo(int64_t MaxAgeMs)
{
    return Read(FWork, MaxAgeMs, [this] { return FClient.GetWorkInfo(); });
}
