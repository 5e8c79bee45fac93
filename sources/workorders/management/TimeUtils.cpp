/*
 * Records named time stamps read from one process-wide elapsed timer, so stamps from different
 * lists share one origin. Add re-stamps a name it already holds or appends a new heap entry; the
 * list owns its entries and frees them in Clear. FormatElapsedTime turns a millisecond count into
 * hours, minutes and seconds.
 */
#include "workorders/management/TimeUtils.h"

#include <QElapsedTimer>

namespace {

// One reference point for every reading, so readings of different lists compare.
const QElapsedTimer& ReferenceTimer()
{
    static const QElapsedTimer Timer = [] {
        QElapsedTimer T;
        T.start();
        return T;
    }();
    return Timer;
}

} // namespace

TTimingsList::TTimingsList()
{
    // A coarse clock would make sub-millisecond stamps meaningless: fall back to milliseconds then.
    FFrequency = QElapsedTimer::clockType() == QElapsedTimer::MonotonicClock ? 1000000000 : 1000;
    ReferenceTimer();
}

TTimingsList::~TTimingsList()
{
    Clear();
}

int64_t TTimingsList::ReadCounter() const
{
    // A reading is in milliseconds when FFrequency is 1000, and in nanoseconds otherwise.
    return FFrequency == 1000 ? ReferenceTimer().elapsed() : ReferenceTimer().nsecsElapsed();
}

int TTimingsList::Add(const QString& Name)
{
    const int64_t Now = ReadCounter();
    for (qsizetype I = 0; I < FList.size(); ++I) {
        if (FList.at(I)->Name == Name) {
            FList.at(I)->Time = Now;
            return int(I);
        }
    }
    FList.append(new TTimingsInfo{Name, Now});
    return int(FList.size() - 1);
}

PTimingsInfo TTimingsList::GetItem(const QString& Name) const
{
    for (PTimingsInfo Info : FList)
        if (Info->Name == Name)
            return Info;
    return nullptr;
}

void TTimingsList::Clear()
{
    qDeleteAll(FList);
    FList.clear();
}

TTimingsList& TimingsList()
{
    static TTimingsList Instance;
    return Instance;
}

QString FormatElapsedTime(int64_t Milliseconds)
{
    const long long Hours = Milliseconds / 3600000;
    const long long Minutes = (Milliseconds % 3600000) / 60000;
    const long long Seconds = (Milliseconds % 60000) / 1000;
    // Each field is padded to at least two digits: 3725000 ms gives "01:02:05", and 90000000 ms
    // gives "25:00:00".
    return QString::asprintf("%.2lld:%.2lld:%.2lld", Hours, Minutes, Seconds);
}
