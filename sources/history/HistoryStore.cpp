/*
 * Keeps the machine history in one SQLite file through Qt's SQL module, with a newly named
 * connection for each open. Open checks the driver and the folder, then opens the file in WAL
 * mode, verifies it with quick_check and brings its schema up to SchemaVersion through Migrate. An
 * existing file that cannot be opened this way is renamed aside together with its -wal and -shm
 * files, and a new one is created. Record only queues intervals in memory; Flush writes the queue
 * in one transaction, inserting new rows and moving the end of the row that holds the running
 * interval. Query, DailyUsage and Extent read committed rows, so anything still queued stays
 * invisible until a flush.
 */
#include "history/HistoryStore.h"

#include "history/HistoryReports.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <atomic>

namespace {

// Suffix for connection names: each OpenConnection call takes a new one, so a fresh connection
// never reuses a name that Qt still has registered.
std::atomic<int> ConnectionSerial{0};

// Spliced straight into the SQL text of Query when StopsOnly is set; -1 is
// HistoryStateDisconnected, and the rest are values of the state column.
QString StopStatesList()
{
    return QStringLiteral("(-1, 4, 10, 15, 16)");
}

// Schema steps: entry N brings a file from user_version N to N + 1.
const char* const MigrationSteps[] = {
    "CREATE TABLE intervals (id INTEGER PRIMARY KEY, start_ms INTEGER NOT NULL, end_ms INTEGER NOT NULL, "
    "state INTEGER NOT NULL, order_code TEXT NOT NULL DEFAULT '', file_name TEXT NOT NULL DEFAULT '', "
    "spindle INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX intervals_end ON intervals (end_ms);",
    // Reports read only times and states: a covering index spares them the table.
    "CREATE INDEX intervals_span ON intervals (end_ms, start_ms, state);"
    "DROP INDEX intervals_end;",
};
// Ties the number of steps to SchemaVersion: raising the version without adding a step, or the
// reverse, fails to compile.
static_assert(std::size(MigrationSteps) == THistoryStore::SchemaVersion);

// On failure the driver's error text is copied into Error; on success Query keeps its result rows
// for the caller's next().
bool Exec(QSqlQuery& Query, const QString& Text, QString& Error)
{
    if (Query.exec(Text))
        return true;
    Error = Query.lastError().text();
    return false;
}

// A null text binds as SQL NULL; the columns hold empty texts instead.
QString NotNull(const QString& Text)
{
    return Text.isNull() ? QStringLiteral("") : Text;
}

// The inner scope ends the handle's life before removeDatabase, because Qt expects no QSqlDatabase
// object for the name to remain when it is removed; the false argument avoids opening a closed
// connection just to close it.
void RemoveConnection(const QString& Name)
{
    {
        QSqlDatabase db = QSqlDatabase::database(Name, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(Name);
}

} // namespace

THistoryStore::THistoryStore() = default;

THistoryStore::~THistoryStore()
{
    Close();
}

bool THistoryStore::OpenConnection(const QString& FileName, QString& Error)
{
    const QString name = QStringLiteral("kelvane-history-%1").arg(ConnectionSerial.fetch_add(1));
    {
        // The handle lives only inside this block, so the RemoveConnection call at the end can
        // drop the name whenever the open, the checks or the migration fail.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(FileName);
        if (!db.open()) {
            Error = db.lastError().text();
        } else {
            QSqlQuery query(db);
            // The first statement reads the header: a file that is not a database fails here.
            if (Exec(query, QStringLiteral("PRAGMA journal_mode=WAL"), Error) && query.next() &&
                query.value(0).toString().compare(QStringLiteral("wal"), Qt::CaseInsensitive) == 0 &&
                Exec(query, QStringLiteral("PRAGMA synchronous=NORMAL"), Error) &&
                Exec(query, QStringLiteral("PRAGMA quick_check"), Error) && query.next()) {
                // quick_check returns a single row reading ok, or one row per problem found, of
                // which only the first is read.
                const QString check = query.value(0).toString();
                // An open statement would lock the schema against the migration.
                query.finish();
                if (check == QStringLiteral("ok")) {
                    // FConnection is set before Migrate because Migrate looks the connection up by
                    // this name; it is cleared again on failure so IsOpen stays false.
                    FConnection = name;
                    if (Migrate(Error))
                        return true;
                    FConnection.clear();
                } else {
                    Error = check;
                }
            } else if (Error.isEmpty()) {
                Error = QStringLiteral("journal mode WAL refused");
            }
        }
    }
    RemoveConnection(name);
    return false;
}

bool THistoryStore::Migrate(QString& Error)
{
    // Reads user_version and applies each missing step in its own transaction together with the
    // version bump, so a failure rolls back only that step and leaves the file at the last
    // complete version. Example: a file at version 1 runs only MigrationSteps[1] and ends at 2; a
    // new file starts at 0 and runs both steps.
    QSqlDatabase db = QSqlDatabase::database(FConnection, false);
    QSqlQuery query(db);
    if (!Exec(query, QStringLiteral("PRAGMA user_version"), Error) || !query.next())
        return false;
    const int version = query.value(0).toInt();
    // Finishing the read releases the statement before the schema changes.
    query.finish();
    if (version > SchemaVersion) {
        // The newer file is not touched here, but OpenConnection then fails and Open renames it
        // aside like any other unusable file.
        Error = QStringLiteral("written by a newer program (schema %1)").arg(version);
        return false;
    }
    for (int step = version; step < SchemaVersion; ++step) {
        if (!db.transaction()) {
            Error = db.lastError().text();
            return false;
        }
        bool ok = true;
        // Each step is split at every semicolon and run one statement at a time, so no statement
        // may hold a semicolon of its own; the empty part after the trailing semicolon is skipped.
        for (const QString& statement :
             QString::fromLatin1(MigrationSteps[step]).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            if (!Exec(query, statement, Error)) {
                ok = false;
                break;
            }
        }
        ok = ok && Exec(query, QStringLiteral("PRAGMA user_version=%1").arg(step + 1), Error);
        // Error keeps the failing statement's text; only a failed commit falls back to the
        // database's own error.
        if (!ok || !db.commit()) {
            if (Error.isEmpty())
                Error = db.lastError().text();
            db.rollback();
            return false;
        }
    }
    return true;
}

THistoryStore::TOpenResult THistoryStore::Open(const QString& FileName, QString& Message)
{
    // Any previous file is flushed and closed first, so calling Open on an open store switches
    // files.
    Close();
    Message.clear();
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        Message = QStringLiteral("The SQLite driver of Qt is not installed.");
        return hsor_Off;
    }
    const QFileInfo info(FileName);
    const QFileInfo folder(info.absolutePath());
    // The folder must be writable, not just the file: SQLite creates the -wal and -shm files
    // beside it.
    if (!folder.isDir() || !folder.isWritable()) {
        Message = QStringLiteral("The folder %1 cannot be written.").arg(QDir::toNativeSeparators(folder.filePath()));
        return hsor_Off;
    }
    QString error;
    if (OpenConnection(FileName, error)) {
        FFileName = FileName;
        return hsor_Opened;
    }
    // Only an existing file is set aside; a file that could not even be created leaves history
    // off.
    if (!info.exists()) {
        Message = QStringLiteral("%1 cannot be created: %2").arg(QDir::toNativeSeparators(FileName), error);
        return hsor_Off;
    }
    // Unusable: keep it for inspection and start again.
    const QString aside = FileName + QStringLiteral(".broken-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The aside name appends .broken- and the local time as yyyyMMdd-HHmmss, so failures in
    // different seconds keep separate copies.
    if (!QFile::rename(FileName, aside)) {
        Message =
            QStringLiteral("%1 is unusable (%2) and cannot be renamed.").arg(QDir::toNativeSeparators(FileName), error);
        return hsor_Off;
    }
    // The WAL side files move with the main file, so the new database is not paired with the old
    // one's leftover journal.
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")})
        if (QFile::exists(FileName + suffix))
            QFile::rename(FileName + suffix, aside + suffix);
    QString freshError;
    if (!OpenConnection(FileName, freshError)) {
        Message = QStringLiteral("%1 cannot be created: %2").arg(QDir::toNativeSeparators(FileName), freshError);
        return hsor_Off;
    }
    FFileName = FileName;
    Message = QStringLiteral("%1 was unusable (%2); it was renamed to %3 and a new history was started.")
                  .arg(QDir::toNativeSeparators(FileName), error, QDir::toNativeSeparators(aside));
    return hsor_Replaced;
}

void THistoryStore::Close()
{
    if (FConnection.isEmpty())
        return;
    // Commits whatever is still queued before the connection goes; FRunningRow is reset because
    // its row id belongs to the closed file.
    Flush(0, true);
    RemoveConnection(FConnection);
    FConnection.clear();
    FRunningRow = -1;
}

void THistoryStore::Record(const THistoryIntervals& Closed, const std::optional<THistoryInterval>& Running)
{
    // The running interval is replaced rather than queued, since only its latest state matters;
    // FRunningDirty is set on every call, so the next due Flush opens a transaction even when
    // nothing closed.
    if (!Closed.isEmpty())
        FPendingClosed.append(Closed);
    FPendingRunning = Running;
    FRunningDirty = true;
}

bool THistoryStore::Flush(int64_t NowMs, bool Force)
{
    if (FConnection.isEmpty() || (!FRunningDirty && FPendingClosed.isEmpty()))
        return true;
    // Skips until FFlushPeriodMs has passed since the last flush attempt. Example with a period of
    // 1000: last flush at 5000, now 5400 waits and now 6000 flushes; a clock that went back (now
    // 4000) flushes at once instead of waiting.
    if (!Force && NowMs - FLastFlushMs < FFlushPeriodMs && NowMs >= FLastFlushMs)
        return true;
    // Set before the writes, so after a failed commit the kept queue is tried again only one
    // period later.
    FLastFlushMs = NowMs;

    QSqlDatabase db = QSqlDatabase::database(FConnection, false);
    if (!db.transaction())
        return false;
    QSqlQuery insert(db), update(db);
    insert.prepare(QStringLiteral("INSERT INTO intervals (start_ms, end_ms, state, order_code, file_name, spindle) "
                                  "VALUES (?, ?, ?, ?, ?, ?)"));
    update.prepare(QStringLiteral("UPDATE intervals SET end_ms = ? WHERE id = ?"));
    bool ok = true;
    // Writes one interval and returns its row id. An interval with the running row's start and
    // state is the running interval grown, so only its end_ms is updated; anything else becomes a
    // new row. Once a statement fails, ok stays false, later statements are skipped and inserts
    // return -1.
    const auto write = [&](const THistoryInterval& Interval) -> int64_t {
        if (FRunningRow >= 0 && Interval.StartMs == FRunningStart && Interval.State == FRunningState) {
            update.bindValue(0, qint64(Interval.EndMs));
            update.bindValue(1, qint64(FRunningRow));
            ok = ok && update.exec();
            return FRunningRow;
        }
        insert.bindValue(0, qint64(Interval.StartMs));
        insert.bindValue(1, qint64(Interval.EndMs));
        insert.bindValue(2, Interval.State);
        insert.bindValue(3, NotNull(Interval.OrderCode));
        insert.bindValue(4, NotNull(Interval.FileName));
        insert.bindValue(5, Interval.SpindleOn ? 1 : 0);
        ok = ok && insert.exec();
        return ok ? insert.lastInsertId().toLongLong() : -1;
    };
    // Closed intervals go first. When one of them updates the running row, that row is now
    // finished, so FRunningRow is cleared and the next running interval gets a row of its own.
    for (const THistoryInterval& interval : std::as_const(FPendingClosed)) {
        const int64_t row = write(interval);
        if (row == FRunningRow)
            FRunningRow = -1;
    }
    // Without a pending running interval, the known row is kept as it is.
    int64_t runningRow = FRunningRow;
    if (FPendingRunning)
        runningRow = write(*FPendingRunning);
    if (!ok || !db.commit()) {
        db.rollback();
        return false;
    }
    // The running row's identity is taken over only after the commit, so a rolled-back insert is
    // never later updated by its id.
    if (FPendingRunning) {
        FRunningRow = runningRow;
        FRunningStart = FPendingRunning->StartMs;
        FRunningState = FPendingRunning->State;
    }
    FPendingClosed.clear();
    FRunningDirty = false;
    FLastCommitMs = NowMs;
    return true;
}

// Overlap test on both ends, then clipping: with [1000, 2000) a row from 900 to 1500 comes back as
// 1000 to 1500, and a row starting at 2000 is not returned. A closed store, an empty or reversed
// range, or a failed query give an empty list.
THistoryIntervals THistoryStore::Query(int64_t FromMs, int64_t ToMs, bool StopsOnly, bool NewestFirst) const
{
    THistoryIntervals result;
    if (FConnection.isEmpty() || ToMs <= FromMs)
        return result;
    QSqlQuery query(QSqlDatabase::database(FConnection, false));
    query.setForwardOnly(true);
    QString text = QStringLiteral("SELECT start_ms, end_ms, state, order_code, file_name, spindle FROM intervals "
                                  "WHERE end_ms > ? AND start_ms < ?");
    if (StopsOnly)
        text += QStringLiteral(" AND state IN ") + StopStatesList();
    text += NewestFirst ? QStringLiteral(" ORDER BY start_ms DESC") : QStringLiteral(" ORDER BY start_ms");
    query.prepare(text);
    query.bindValue(0, qint64(FromMs));
    query.bindValue(1, qint64(ToMs));
    if (!query.exec())
        return result;
    while (query.next()) {
        THistoryInterval interval;
        interval.StartMs = qMax<int64_t>(query.value(0).toLongLong(), FromMs);
        interval.EndMs = qMin<int64_t>(query.value(1).toLongLong(), ToMs);
        interval.State = query.value(2).toInt();
        interval.OrderCode = query.value(3).toString();
        interval.FileName = query.value(4).toString();
        interval.SpindleOn = query.value(5).toInt() != 0;
        result.append(interval);
    }
    return result;
}

QList<THistoryDayUsage> THistoryStore::DailyUsage(const QList<int64_t>& DayBounds) const
{
    // The zeroed days come first, so the result holds one entry per day even when the store is
    // closed or the query fails.
    QList<THistoryDayUsage> days = AccumulateDays({}, DayBounds);
    if (FConnection.isEmpty() || DayBounds.size() < 2)
        return days;
    QSqlQuery query(QSqlDatabase::database(FConnection, false));
    query.setForwardOnly(true);
    // Reads only the three columns held in intervals_span, so SQLite can answer from the index.
    query.prepare(QStringLiteral("SELECT start_ms, end_ms, state FROM intervals WHERE end_ms > ? AND start_ms < ?"));
    query.bindValue(0, qint64(DayBounds.first()));
    query.bindValue(1, qint64(DayBounds.last()));
    if (!query.exec())
        return days;
    while (query.next())
        AccumulateInterval(days, DayBounds, query.value(0).toLongLong(), query.value(1).toLongLong(),
                           query.value(2).toInt());
    return days;
}

bool THistoryStore::Extent(int64_t& FirstMs, int64_t& LastMs) const
{
    if (FConnection.isEmpty())
        return false;
    QSqlQuery query(QSqlDatabase::database(FConnection, false));
    // MIN and MAX give NULL on an empty table, which would read as 0; COUNT tells an empty history
    // apart.
    if (!query.exec(QStringLiteral("SELECT MIN(start_ms), MAX(end_ms), COUNT(*) FROM intervals")) || !query.next() ||
        query.value(2).toLongLong() == 0)
        return false;
    FirstMs = query.value(0).toLongLong();
    LastMs = query.value(1).toLongLong();
    return true;
}

// Writes every interval in one transaction, all or none: the first failed insert rolls back the
// rest. The queue and the running-row tracking are left untouched.
bool THistoryStore::InsertBulk(const THistoryIntervals& Intervals)
{
    if (FConnection.isEmpty())
        return false;
    QSqlDatabase db = QSqlDatabase::database(FConnection, false);
    if (!db.transaction())
        return false;
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO intervals (start_ms, end_ms, state, order_code, file_name, spindle) "
                                  "VALUES (?, ?, ?, ?, ?, ?)"));
    for (const THistoryInterval& interval : Intervals) {
        insert.bindValue(0, qint64(interval.StartMs));
        insert.bindValue(1, qint64(interval.EndMs));
        insert.bindValue(2, interval.State);
        insert.bindValue(3, NotNull(interval.OrderCode));
        insert.bindValue(4, NotNull(interval.FileName));
        insert.bindValue(5, interval.SpindleOn ? 1 : 0);
        if (!insert.exec()) {
            db.rollback();
            return false;
        }
    }
    return db.commit();
}
