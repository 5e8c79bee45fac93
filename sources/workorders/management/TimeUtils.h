#pragma once

#include <QList>
#include <QString>
#include <cstdint>

struct TTimingsInfo
{
    QString Name;
    int64_t Time = 0; // a counter reading
};

using PTimingsInfo = TTimingsInfo*;

// Named time stamps. Not locked: callers on several threads share one instance at their own risk.
class TTimingsList
{
public:
    TTimingsList();
    ~TTimingsList();
    TTimingsList(const TTimingsList&) = delete;
    TTimingsList& operator=(const TTimingsList&) = delete;

    // Stamps Name with the current counter reading and returns its index; a known name is re-stamped.
    int Add(const QString& Name);
    // The first entry named Name, or nullptr.
    PTimingsInfo GetItem(const QString& Name) const;
    void Clear();
    int Count() const { return int(FList.size()); }

    // Counter ticks per second (nanoseconds with a high-resolution clock, milliseconds without one).
    int64_t Frequency() const { return FFrequency; }

private:
    int64_t ReadCounter() const;

    QList<PTimingsInfo> FList;
    int64_t FFrequency = 0;
};

// The program-wide instance, created on first use and freed at exit.
TTimingsList& TimingsList();

// "hh:mm:ss" of a millisecond count; hours do not wrap at 24.
QString FormatElapsedTime(int64_t Milliseconds);
