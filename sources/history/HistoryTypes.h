#pragma once

#include <QList>
#include <QString>
#include <cstdint>

// The controller state recorded while the machine could not be reached.
constexpr int32_t HistoryStateDisconnected = -1;

// What one polling tick saw of the machine.
struct THistorySnapshot
{
    bool Connected = false;
    int32_t ControllerState = 0;
    QString OrderCode;
    QString FileName;
    bool SpindleOn = false;
};

// One stretch of time in which the observed machine did not change; times are UTC milliseconds.
struct THistoryInterval
{
    int64_t StartMs = 0;
    int64_t EndMs = 0;
    int32_t State = HistoryStateDisconnected;
    QString OrderCode;
    QString FileName;
    bool SpindleOn = false;

    int64_t DurationMs() const { return EndMs > StartMs ? EndMs - StartMs : 0; }
    bool SameObservation(const THistoryInterval& Other) const
    {
        return State == Other.State && SpindleOn == Other.SpindleOn && OrderCode == Other.OrderCode &&
               FileName == Other.FileName;
    }
};

using THistoryIntervals = QList<THistoryInterval>;

// How the reports group the controller states.
enum THistoryCategory : uint8_t
{
    hcat_Run,
    hcat_Other,
    hcat_Stop,
    hcat_Disconnected
};

THistoryCategory HistoryCategoryOf(int32_t State);
// ALARM, LIMIT, SAFETY, WAIT MAIN POWER and lost connections: the periods the alarms page lists.
inline bool IsHistoryStopState(int32_t State)
{
    const THistoryCategory category = HistoryCategoryOf(State);
    return category == hcat_Stop || category == hcat_Disconnected;
}
// The controller's own name of a state; DISCONNECTED for a lost connection.
QString HistoryStateText(int32_t State);
