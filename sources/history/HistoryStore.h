#pragma once

#include "history/HistoryTypes.h"

struct THistoryDayUsage;

#include <QString>
#include <optional>

// The machine history on disk: one SQLite file in WAL mode. Writes are collected in memory and
// committed in one transaction at most once per flush period, so a tick never waits on the disk and a
// crash loses at most that period. The interval still running is written too (and rewritten as it grows).
class THistoryStore
{
public:
    enum TOpenResult
    {
        hsor_Opened,
        // The old file was unusable: renamed aside, a fresh one started; Message says where it went.
        hsor_Replaced,
        // No history this run; Message says why.
        hsor_Off
    };

    static constexpr int SchemaVersion = 2;
    static constexpr int64_t DefaultFlushPeriodMs = 1000;

    THistoryStore();
    ~THistoryStore();
    THistoryStore(const THistoryStore&) = delete;
    THistoryStore& operator=(const THistoryStore&) = delete;

    TOpenResult Open(const QString& FileName, QString& Message);
    void Close();
    bool IsOpen() const { return !FConnection.isEmpty(); }
    QString FileName() const { return FFileName; }

    // Queues the closed intervals and the current state of the running one (none: nothing runs).
    void Record(const THistoryIntervals& Closed, const std::optional<THistoryInterval>& Running);
    // Commits what is queued when the flush period has passed since the last commit (or when Force).
    bool Flush(int64_t NowMs, bool Force = false);
    void SetFlushPeriodMs(int64_t Value) { FFlushPeriodMs = Value; }
    // When the last commit happened (the time given to Flush); 0 before the first.
    int64_t LastCommitMs() const { return FLastCommitMs; }

    // Intervals overlapping [FromMs, ToMs), clipped to it; newest first when NewestFirst.
    THistoryIntervals Query(int64_t FromMs, int64_t ToMs, bool StopsOnly, bool NewestFirst) const;
    // Time per category and day for the days bounded by DayBounds, read straight from the file.
    QList<THistoryDayUsage> DailyUsage(const QList<int64_t>& DayBounds) const;
    // Start of the oldest and end of the newest interval; false when the history is empty.
    bool Extent(int64_t& FirstMs, int64_t& LastMs) const;
    // Bulk insert for the demo seeding and benchmarks: one transaction.
    bool InsertBulk(const THistoryIntervals& Intervals);

private:
    bool OpenConnection(const QString& FileName, QString& Error);
    bool Migrate(QString& Error);

    QString FConnection;
    QString FFileName;
    THistoryIntervals FPendingClosed;
    std::optional<THistoryInterval> FPendingRunning;
    bool FRunningDirty = false;
    // Row of the running interval once written, and its start to tell it apart from the next one.
    int64_t FRunningRow = -1;
    int64_t FRunningStart = 0;
    int32_t FRunningState = 0;
    int64_t FLastFlushMs = 0;
    int64_t FLastCommitMs = 0;
    int64_t FFlushPeriodMs = DefaultFlushPeriodMs;
};
