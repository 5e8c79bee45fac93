#pragma once

#include "api/APITypes.h"

#include <QElapsedTimer>

class TAPITCPEngineClient;

// The machine's state records, each asked at most once per the caller's maximum age: the polling tick's
// samplers (history, publishing) share one reading instead of each asking the machine for the same record.
// A record without data is not kept, and a client that is not active forgets everything.
class TAPIMachineSample
{
public:
    explicit TAPIMachineSample(TAPITCPEngineClient& Client) : FClient(Client) {}

    TAPITCPEngineClient& Client() const { return FClient; }
    const TAPICNCInfo& CNCInfo(int64_t MaxAgeMs);
    const TAPIAxesInfo& AxesInfo(int64_t MaxAgeMs);
    const TAPIWorkInfo& WorkInfo(int64_t MaxAgeMs);

private:
    template <typename TRecord> struct TCached
    {
        TRecord Record;
        QElapsedTimer Age;
    };
    template <typename TRecord, typename TRead>
    const TRecord& Read(TCached<TRecord>& Cached, int64_t MaxAgeMs, TRead ReadRecord);

    TAPITCPEngineClient& FClient;
    TCached<TAPICNCInfo> FCNC;
    TCached<TAPIAxesInfo> FAxes;
    TCached<TAPIWorkInfo> FWork;
};
