/*
 * Tests TMachineHistory and its THistoryStore against a real SQLite file in a temporary folder. It
 * covers commit pacing, the growing row of the running interval, range queries, reopening after
 * shutdown, recovery from damaged or non-database files, an unusable path, schema migration, a
 * writer process killed mid-write, and CSV round-trips. Open must succeed before Feed writes
 * anything. Scalar reads the file through its own Qt SQL connection, so each check sees only what
 * has actually reached the file.
 */
#include "history/HistoryReports.h"
#include "history/MachineHistory.h"
#include "support/TestUtils.h"

#include "support/CsvReader.h"
#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// A connected snapshot with no file. The spindle is on exactly when the state is 8, the run state
// used throughout.
THistorySnapshot Seen(int32_t State, const char* Order = "")
{
    return {true, State, Text(Order), QString(), State == 8};
}

// Reads one value straight from the file, past our store.
QVariant Scalar(const QString& FileName, const QString& Sql)
{
    QVariant value;
    {
        // A named connection kept apart from the store's own, so reading the file does not disturb
        // it.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
        db.setDatabaseName(FileName);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(Sql) && query.next())
                value = query.value(0);
        }
        db.close();
    }
    // Called only after the block has destroyed db. QSqlDatabase warns, and leaves the connection
    // in use, if a handle to it still lives.
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));
    return value;
}

class HistoryStoreTest : public ::testing::Test
{
protected:
    // Removed together with its contents when each test ends.
    QTemporaryDir Dir;
    QString File() const { return Dir.filePath(QStringLiteral("history.sqlite")); }
};

TEST_F(HistoryStoreTest, FlushesAtMostOncePerPeriodAndTheRunningIntervalIsKeptAsOneRow)
{
    TMachineHistory history;
    QString message;
    ASSERT_EQ(history.Open(File(), message), THistoryStore::hsor_Opened) << message.toStdString();
    EXPECT_TRUE(message.isEmpty());
    // The store is expected to switch the file to WAL mode and stamp its schema version in
    // user_version.
    EXPECT_EQ(Scalar(File(), QStringLiteral("PRAGMA journal_mode")).toString(), Text("wal"));
    EXPECT_EQ(Scalar(File(), QStringLiteral("PRAGMA user_version")).toInt(), THistoryStore::SchemaVersion);

    const int64_t t0 = 1'700'000'000'000;
    history.Feed(Seen(5), t0);            // first commit
    history.Feed(Seen(8, "A"), t0 + 300); // queued
    history.Feed(Seen(8, "A"), t0 + 600); // queued
    // The two RUN snapshots within the period are not written yet, so the last commit is still the
    // first feed.
    EXPECT_EQ(history.Store().LastCommitMs(), t0);
    EXPECT_EQ(Scalar(File(), QStringLiteral("SELECT COUNT(*) FROM intervals")).toInt(), 1);
    history.Feed(Seen(8, "A"), t0 + 1000); // period over: commit
    history.Feed(Seen(8, "A"), t0 + 2500); // the running RUN row grows, no new row
    EXPECT_EQ(Scalar(File(), QStringLiteral("SELECT COUNT(*) FROM intervals")).toInt(), 2);
    // The open RUN row is written with its end so far and rewritten as it grows. The row count
    // stays at 2 while end_ms reaches t0+2500.
    EXPECT_EQ(Scalar(File(), QStringLiteral("SELECT MAX(end_ms) FROM intervals")).toLongLong(), t0 + 2500);
    history.Feed(Seen(4, "A"), t0 + 4000);
    // Forces out anything still queued, so the queries below see every interval.
    history.Store().Flush(0, true);

    // Oldest first: Idle, then one RUN row from t0+300 to t0+4000 that spanned several commits,
    // then the alarm that starts at t0+4000.
    const auto all = history.Store().Query(t0, t0 + 10000, false, false);
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].State, 5);
    EXPECT_EQ(all[1].State, 8);
    EXPECT_EQ(all[1].StartMs, t0 + 300);
    EXPECT_EQ(all[1].EndMs, t0 + 4000);
    EXPECT_EQ(all[1].OrderCode, Text("A"));
    EXPECT_TRUE(all[1].SpindleOn);
    EXPECT_EQ(all[2].State, 4);

    // Stops only, newest first, clipped to the range.
    const auto stops = history.Store().Query(t0 + 200, t0 + 4000 + 50, true, true);
    ASSERT_EQ(stops.size(), 1);
    EXPECT_EQ(stops[0].State, 4);
    // The alarm row has grown no further than the last feed, so it ends at t0+4000, not at the
    // range end of t0+4050.
    EXPECT_EQ(stops[0].EndMs, t0 + 4000);
    const auto clipped = history.Store().Query(t0 + 1000, t0 + 2000, false, true);
    ASSERT_EQ(clipped.size(), 1);
    // The RUN row from t0+300 to t0+4000 comes back cut to the requested window.
    EXPECT_EQ(clipped[0].StartMs, t0 + 1000);
    EXPECT_EQ(clipped[0].EndMs, t0 + 2000);
}

TEST_F(HistoryStoreTest, ReopenedHistoryContinuesWithoutLosingTheEndedInterval)
{
    // A base in real time, because Shutdown ends the open interval at the current clock, about 10
    // s past t0; the last check depends on this.
    const int64_t t0 = QDateTime::currentMSecsSinceEpoch() - 10000;
    {
        TMachineHistory history;
        QString message;
        ASSERT_EQ(history.Open(File(), message), THistoryStore::hsor_Opened);
        history.Feed(Seen(8, "A"), t0);
        history.Feed(Seen(8, "A"), t0 + 100); // not yet committed
        history.Shutdown();                   // exit mid-interval: ended now and committed
    }
    TMachineHistory again;
    QString message;
    ASSERT_EQ(again.Open(File(), message), THistoryStore::hsor_Opened);
    int64_t first = 0, last = 0;
    ASSERT_TRUE(again.Store().Extent(first, last));
    EXPECT_EQ(first, t0);
    // An end of at least t0+10000 shows the interval was closed at shutdown time, not at the last
    // feed at t0+100.
    EXPECT_GE(last, t0 + 10000);
}

TEST_F(HistoryStoreTest, UnusableFilesAreRenamedAsideAndAFreshHistoryStarts)
{
    // A valid history whose table pages were overwritten, and a file that never was a database.
    {
        TMachineHistory history;
        QString message;
        ASSERT_EQ(history.Open(File(), message), THistoryStore::hsor_Opened);
        THistoryIntervals many;
        // 5000 rows make the file larger than 16 pages of 4096 bytes, so the overwrite below falls
        // on table data.
        for (int i = 0; i < 5000; ++i)
            many.append({i * 1000LL, i * 1000LL + 900, 8, Text("ORDER"), Text("file.nc"), true});
        ASSERT_TRUE(history.Store().InsertBulk(many));
        history.Store().Close();
        // Fold the WAL in so the damage below hits the data.
        ASSERT_TRUE(Scalar(File(), QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")).isValid());
    }
    QByteArray bytes = ReadAll(File());
    ASSERT_GT(bytes.size(), 16 * 4096);
    // Bytes 8192 to 65535 are overwritten; the file header in the first page is left intact.
    for (int i = 8192; i < 16 * 4096; ++i)
        bytes[i] = char(0xA5);
    const QByteArray damaged = bytes;
    const QByteArray notADatabase = QByteArray("this was never a database\n").repeated(200);

    // Each content is written alone into an emptied folder, so the single broken-* file found must
    // be that content.
    for (const QByteArray& content : {damaged, notADatabase}) {
        QDir(Dir.path()).removeRecursively();
        ASSERT_TRUE(WriteAll(File(), content));
        TMachineHistory history;
        QString message;
        // The store keeps the unusable file byte for byte under a history.sqlite.broken-* name,
        // starts a new one, and says so in the message.
        EXPECT_EQ(history.Open(File(), message), THistoryStore::hsor_Replaced);
        EXPECT_TRUE(message.contains(Text("renamed"))) << message.toStdString();
        const QStringList aside = QDir(Dir.path()).entryList({QStringLiteral("history.sqlite.broken-*")});
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(ReadAll(Dir.filePath(aside.first())), content);
        history.Feed(Seen(4), 1000);
        history.Feed(Seen(5), 3000);
        history.Store().Flush(0, true);
        // The alarm from 1000 to 3000 is the only stop, which shows the fresh store accepts
        // writes.
        EXPECT_EQ(history.Store().Query(0, 5000, true, true).size(), 1);
    }
}

TEST_F(HistoryStoreTest, UnopenableLocationTurnsHistoryOff)
{
    // A folder that is really a file: nothing can be created in it, whoever runs the test.
    ASSERT_TRUE(WriteAll(Dir.filePath(QStringLiteral("not-a-folder")), "x"));
    TMachineHistory history;
    QString message;
    EXPECT_EQ(history.Open(Dir.filePath(QStringLiteral("not-a-folder/history.sqlite")), message),
              THistoryStore::hsor_Off);
    EXPECT_FALSE(message.isEmpty());
    // A failed Open leaves history disabled, but Feed and Shutdown must still be callable.
    EXPECT_FALSE(history.Enabled());
    history.Feed(Seen(5), 1000); // harmless while off
    history.Shutdown();
}

TEST_F(HistoryStoreTest, OlderSchemaIsMigrated)
{
    // Version 0: a file some earlier build created without our table.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        db.setDatabaseName(File());
        ASSERT_TRUE(db.open());
        // A foreign table with SQLite's default user_version of 0 makes this an older schema.
        QSqlQuery(db).exec(QStringLiteral("CREATE TABLE notes (text TEXT)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old"));
    TMachineHistory history;
    QString message;
    ASSERT_EQ(history.Open(File(), message), THistoryStore::hsor_Opened) << message.toStdString();
    history.Store().Close();
    // Read after Close, so the store's connection no longer holds the file.
    EXPECT_EQ(Scalar(File(), QStringLiteral("PRAGMA user_version")).toInt(), THistoryStore::SchemaVersion);
    EXPECT_EQ(Scalar(File(), QStringLiteral("SELECT COUNT(*) FROM intervals")).toInt(), 0);
    EXPECT_EQ(Scalar(File(), QStringLiteral("SELECT COUNT(*) FROM notes")).toInt(), 0);
}

TEST_F(HistoryStoreTest, KillNineMidWriteLosesAtMostTheLastCommitPeriod)
{
    QProcess writer;
    // A helper program beside the test binary writes to the file and prints lines of the form
    // "committed <ms>", which are parsed below.
    writer.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/history_kill_writer"));
    writer.setArguments({File()});
    writer.start();
    ASSERT_TRUE(writer.waitForStarted(5000));
    int64_t lastCommitted = 0;
    int commits = 0;
    QByteArray pending;
    // Output arrives in arbitrary pieces. pending holds a partial line until its newline comes,
    // and mid(10) skips the ten characters of "committed ". Only the latest time and the count are
    // kept.
    const auto readCommits = [&] {
        pending += writer.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line.startsWith("committed ")) {
                lastCommitted = line.mid(10).toLongLong();
                ++commits;
            }
        }
    };
    ASSERT_TRUE(WaitFor(
        [&] {
            writer.waitForReadyRead(50);
            readCommits();
            // Four reported commits show the writer is well under way before the kill.
            return commits >= 4;
        },
        20000));
    // Half-way through a commit period, with hundreds of rows queued.
    QThread::msleep(500);
    writer.kill(); // SIGKILL
    const int64_t killedAt = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(writer.waitForFinished(5000));
    // Picks up lines that were written before the process died, so lastCommitted is the final
    // report.
    readCommits();
    EXPECT_EQ(writer.exitStatus(), QProcess::CrashExit);

    TMachineHistory history;
    QString message;
    ASSERT_EQ(history.Open(File(), message), THistoryStore::hsor_Opened) << message.toStdString();
    int64_t first = 0, last = 0;
    ASSERT_TRUE(history.Store().Extent(first, last));
    // Nothing reported as committed is lost, and the loss is bounded by the commit period
    // (plus scheduling slack on a busy machine).
    EXPECT_GE(last, lastCommitted);
    // With a flush period P, the newest stored end may be no older than the kill time minus P,
    // minus 1 s of slack.
    EXPECT_GE(last, killedAt - THistoryStore::DefaultFlushPeriodMs - 1000);
    // SQLite's integrity_check returns the single text "ok" when no damage is found.
    EXPECT_EQ(Scalar(File(), QStringLiteral("PRAGMA integrity_check")).toString(), Text("ok"));
}

TEST(HistoryCsv, FieldsSurviveARoundTrip)
{
    // Commas, quotes, a line break, an empty field and non-ASCII text are the cases a CSV writer
    // must quote or escape.
    const QList<QStringList> rows = {{Text("plain"), Text("with,comma"), Text("with \"quote\"")},
                                     {Text("line\nbreak"), QString(), Text("àèì, ünïcode")}};
    QString csv;
    for (const QStringList& row : rows)
        csv += CsvLine(row);
    // Parsed from UTF-8 bytes, so non-ASCII text must also survive the encoding.
    const QList<QStringList> parsed = ParseCsv(csv.toUtf8());
    EXPECT_EQ(parsed, rows);
}

} // namespace
