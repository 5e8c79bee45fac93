/*
 * Drives the alarms page and the work-order reports page end to end against real data. One source
 * is a machine simulator whose samples reach a history store through a TCP client; the other is a
 * history database and an archive of work orders written directly by the test. Each test checks
 * what the page shows (which widget of its stack is current, grid columns, labels, chart series)
 * and then what its exports write, reading CSV back with ParseCsv and counting PDF pages with
 * PdfPageCount. The reports fixture opens a fresh history database in a temporary folder before
 * each test and points the work-order store at that same folder.
 */
#include "api/APIMachineSample.h"
#include "api/APITCPEngineClient.h"
#include "controls/HTMLUtils.h"
#include "history/HistoryReports.h"
#include "history/MachineHistory.h"
#include "support/TestUtils.h"
#include "views/AlarmsFrame.h"
#include "views/WorkOrderReportsFrame.h"
#include "workorders/management/WorkOrderManager.h"

#include "MachineSimulator.h"

#include "support/CsvReader.h"
#include <QAbstractItemModelTester>
#include <QBarSet>
#include <QChartView>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Counts page objects by finding each "/Type /Page" marker and skipping those followed by "s",
// which are "/Type /Pages" tree nodes. The marker is 11 bytes long, so the byte at at + 11 is the
// one that tells the two apart.
int PdfPageCount(const QByteArray& Pdf)
{
    int count = 0;
    for (qsizetype at = Pdf.indexOf("/Type /Page"); at >= 0; at = Pdf.indexOf("/Type /Page", at + 1))
        if (Pdf.mid(at + 11, 1) != "s")
            ++count;
    return count;
}

// Reads one column as display text, row by row in the order the view's model holds now, so after
// sortByColumn the list comes out sorted.
QStringList Column(QTableView* Grid, int Column)
{
    QStringList values;
    for (int row = 0; row < Grid->model()->rowCount(); ++row)
        values.append(Grid->model()->index(row, Column).data().toString());
    return values;
}

TEST(AlarmsPage, ShowsTheSimulatorsAlarmsAndTheLostConnectionNewestFirst)
{
    QTemporaryDir dir;
    TMachineSimulator machine;
    // One alarm every machine minute at twenty times the speed: every 3 s, held 6 machine seconds.
    machine.SetSpeed(20);
    machine.SetAlarmEveryMs(60000);
    // The simulator must be listening before the client can be pointed at its port and made
    // active.
    ASSERT_TRUE(machine.Listen());
    TAPITCPEngineClient client;
    client.SetPort(machine.ServerPort());
    client.SetRequestTimeout(3000);
    client.SetActive(true);
    ASSERT_TRUE(client.Active());
    TAPIMachineSample sample(client);

    TMachineHistory history;
    QString message;
    ASSERT_EQ(history.Open(dir.filePath(QStringLiteral("history.sqlite")), message), THistoryStore::hsor_Opened);
    history.SetSamplePeriodMs(40);

    TAlarmsFrame page(nullptr, &history);
    page.resize(1055, 552);
    page.show();
    // The tester is parented to the page, so it lives as long as the page and checks every model
    // change that Reload and the date edits cause.
    new QAbstractItemModelTester(page.AlarmsGrid->model(), &page);
    // Nothing observed yet: the notice, no grid.
    EXPECT_EQ(page.PagesStack->currentWidget(), page.ViewNoticeLabel);
    EXPECT_TRUE(page.ViewNoticeLabel->HTMLText().contains(QStringLiteral("NO STOP PERIOD OBSERVED")));

    // Two alarms seen start to end, then the connection lost for a moment.
    const auto ended = [&] {
        int count = 0;
        for (const THistoryInterval& i : history.Store().Query(0, INT64_MAX / 2, true, false))
            count += i.State == 4;
        return count;
    };
    // Ticks while connected and flushes each time, until two alarm intervals are stored and the
    // open interval is not an alarm. This keeps the disconnection below from cutting an alarm
    // short. The wait gives up after 20 s.
    ASSERT_TRUE(WaitFor(
        [&] {
            history.Tick(sample, true);
            history.FlushNow();
            return ended() >= 2 && history.Recorder().OpenInterval()->State != 4;
        },
        20000));
    // A tick that reports no connection, a pause longer than the 40 ms sample period, then a
    // connected tick: together they should close one short disconnected interval, which FlushNow
    // writes before the page reads it.
    history.Tick(sample, false);
    QThread::msleep(60);
    history.Tick(sample, true);
    history.FlushNow();

    // Reload queries the store again; now that periods exist, the grid replaces the notice in the
    // stack.
    page.Reload();
    ASSERT_EQ(page.PagesStack->currentWidget(), page.AlarmsGrid);
    const QStringList states = Column(page.AlarmsGrid, 3);
    ASSERT_GE(states.size(), 3);
    // Newest first, so the disconnection, the last event, heads column 3.
    EXPECT_EQ(states.first(), QStringLiteral("DISCONNECTED"));
    EXPECT_GE(states.count(QStringLiteral("ALARM")), 2);
    for (qsizetype i = 1; i < page.Periods().size(); ++i)
        EXPECT_GE(page.Periods()[i - 1].StartMs, page.Periods()[i].StartMs);
    for (const THistoryInterval& period : page.Periods())
        EXPECT_GT(period.DurationMs(), 0);
    EXPECT_TRUE(page.SummaryLabel->text().contains(QStringLiteral("ALARM")));
    EXPECT_TRUE(page.SummaryLabel->text().contains(QStringLiteral("DISCONNECTED")));

    // CSV parsed back: the header and one record per period, as shown.
    const QString csv = dir.filePath(QStringLiteral("alarms.csv"));
    ASSERT_TRUE(page.ExportCSV(csv));
    const auto rows = ParseCsv(ReadAll(csv));
    // One header row plus one record per period. Each record has six fields, its state matches the
    // grid row and its duration is HistoryDurationText of the period, so the file and the grid
    // agree row for row.
    ASSERT_EQ(rows.size(), page.Periods().size() + 1);
    EXPECT_EQ(rows[0][3], QStringLiteral("State"));
    for (qsizetype i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 6);
        EXPECT_EQ(rows[i][3], states[i - 1]);
        EXPECT_EQ(rows[i][2], HistoryDurationText(page.Periods()[i - 1].DurationMs()));
    }

    // A range without stops says so.
    page.FromDateEdit->setDate(QDate::currentDate().addDays(1));
    page.ToDateEdit->setDate(QDate::currentDate().addDays(2));
    EXPECT_TRUE(page.Periods().isEmpty());
    EXPECT_EQ(page.PagesStack->currentWidget(), page.ViewNoticeLabel);
}

TEST(AlarmsPage, SaysWhenHistoryIsOff)
{
    // With no history object the page shows the off notice and keeps CSV export disabled.
    TAlarmsFrame page(nullptr, nullptr);
    EXPECT_TRUE(page.ViewNoticeLabel->HTMLText().contains(QStringLiteral("MACHINE HISTORY IS OFF")));
    EXPECT_FALSE(page.ExportCSVButton->isEnabled());
}

// Converts a Qt time into the API time type that work-order fields hold.
TAPIDateTime FileTime(const QDateTime& Value)
{
    TAPIDateTime result;
    result.SetFromQDateTime(Value);
    return result;
}

class ReportsPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        QString message;
        ASSERT_EQ(History.Open(Dir.filePath(QStringLiteral("history.sqlite")), message), THistoryStore::hsor_Opened);
        Store.SetPersistentMode(wopm_None);
        Store.SetWorkOrdersPath(Dir.path());
    }

    // Builds an archived order with one file whose requested count equals its produced count. The
    // total time is split half work, a quarter setup and a quarter idle by integer division, so
    // 3600000 gives 1800000, 900000 and 900000. End and archive time are the same, and a deadline
    // is set only when one is valid. An ASSERT failure here returns only from this helper.
    void AddArchived(const QString& Code, const QString& Customer, uint32_t Produced, uint32_t Discarded, int TotalMs,
                     const QDateTime& End, const QDateTime& Deadline)
    {
        TWorkOrderData order;
        order.OrderCode = Code;
        order.OrderState = wost_Archived;
        order.CustomerCode = Customer;
        order.ItemCode = QStringLiteral("ITEM-") + Code;
        order.FileData[0].FileName = QStringLiteral("part.nc");
        order.FileData[0].RequestedPieces = Produced;
        order.FileData[0].ProducedPieces = Produced;
        order.FileData[0].DiscardedPieces = Discarded;
        order.TimeTotal = TotalMs;
        order.TimeForWork = TotalMs / 2;
        order.TimeForSetup = TotalMs / 4;
        order.TimeForIdle = TotalMs / 4;
        order.EndDateTime = FileTime(End);
        order.ArchivedDateTime = FileTime(End);
        if (Deadline.isValid()) {
            order.UseDeadlineDateTime = true;
            order.DeadlineDateTime = FileTime(Deadline);
        }
        ASSERT_TRUE(Store.AddWithWorkOrderData(order));
    }

    QTemporaryDir Dir;
    TMachineHistory History;
    TWorkOrderManager Store;
};

TEST_F(ReportsPageTest, ChartTableAndExportsFollowTheHistoryAndTheArchive)
{
    const QDateTime today = QDate::currentDate().startOfDay();
    const QDateTime yesterday = today.addDays(-1);
    const int64_t h = 3600 * 1000;
    const int64_t y0 = yesterday.toMSecsSinceEpoch();
    // Yesterday: 6 h RUN, 2 h IDLE, 1 h ALARM, 1 h disconnected.
    ASSERT_TRUE(History.Store().InsertBulk({{y0 + 8 * h, y0 + 14 * h, 8, {}, {}, true},
                                            {y0 + 14 * h, y0 + 16 * h, 5, {}, {}, false},
                                            {y0 + 16 * h, y0 + 17 * h, 4, {}, {}, false},
                                            {y0 + 17 * h, y0 + 18 * h, HistoryStateDisconnected, {}, {}, false}}));
    // WO-2 has a deadline two days away, so it is met. WO-3 has no pieces, no time and no
    // deadline, so its derived columns show a dash.
    AddArchived(QStringLiteral("WO-1"), QStringLiteral("ACME"), 9, 1, 3600000, yesterday.addSecs(11 * 3600),
                yesterday.addSecs(10 * 3600)); // an hour late
    AddArchived(QStringLiteral("WO-2"), QStringLiteral("Bolt, Inc."), 20, 0, 7200000, yesterday.addSecs(15 * 3600),
                yesterday.addDays(2));
    AddArchived(QStringLiteral("WO-3"), QStringLiteral("ACME"), 0, 0, 0, yesterday.addSecs(16 * 3600), QDateTime());
    // WO-OLD ends forty days back, outside the range set below, so the table holds three orders.
    AddArchived(QStringLiteral("WO-OLD"), QStringLiteral("ACME"), 5, 0, 1000, today.addDays(-40), QDateTime());

    TWorkOrderReportsFrame page(nullptr, &History, &Store);
    page.resize(1055, 552);
    page.show();
    new QAbstractItemModelTester(page.OrdersGrid->model(), &page);
    page.FromDateEdit->setDate(yesterday.date());
    page.ToDateEdit->setDate(today.date());

    // The chart: one day per category column, hours stacked.
    ASSERT_EQ(page.Days().size(), 2);
    EXPECT_EQ(page.Days()[0].Ms[hcat_Run], 6 * h);
    EXPECT_EQ(page.Days()[0].Ms[hcat_Stop], h);
    ASSERT_TRUE(page.RangeAvailability().has_value());
    // Availability counts only the hours the machine was connected: 6 h run over 6 + 2 + 1 = 9 h,
    // with the disconnected hour left out, gives 6/9, shown as 66.7 %.
    EXPECT_DOUBLE_EQ(*page.RangeAvailability(), 6.0 / 9.0);
    EXPECT_TRUE(page.AvailabilityLabel->text().contains(QStringLiteral("66.7 %")));
    QStackedBarSeries* bars = nullptr;
    for (QAbstractSeries* series : page.UsageChartView->chart()->series())
        if (auto* b = qobject_cast<QStackedBarSeries*>(series))
            bars = b;
    ASSERT_NE(bars, nullptr);
    // Four bar sets, indexed by the hcat_ constants, with values in hours, so 6 h reads 6.0.
    ASSERT_EQ(bars->count(), 4);
    EXPECT_DOUBLE_EQ(bars->barSets()[hcat_Run]->at(0), 6.0);
    EXPECT_DOUBLE_EQ(bars->barSets()[hcat_Disconnected]->at(0), 1.0);

    // The table: the three orders of the range; missing values are a dash, not zero.
    ASSERT_EQ(page.OrdersGrid->model()->rowCount(), 3);
    page.OrdersGrid->sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(Column(page.OrdersGrid, 0), (QStringList{"WO-1", "WO-2", "WO-3"}));
    // 90.0 % matches 9 produced against 9 + 1 pieces in all. Column 11 shows 3600000 ms as
    // 01:00:00, and the zero total of WO-3 shows as a dash.
    EXPECT_EQ(Column(page.OrdersGrid, 7), (QStringList{"90.0 %", "100.0 %", "—"}));
    EXPECT_EQ(Column(page.OrdersGrid, 11), (QStringList{"01:00:00", "02:00:00", "—"}));
    EXPECT_EQ(Column(page.OrdersGrid, 12), (QStringList{"late by 01:00:00", "met", "—"}));
    // Sorting by quality puts the missing one first, then by value.
    page.OrdersGrid->sortByColumn(7, Qt::AscendingOrder);
    // The dash sorts below every value, then 90 % before 100 %.
    EXPECT_EQ(Column(page.OrdersGrid, 0), (QStringList{"WO-3", "WO-1", "WO-2"}));

    page.CustomerEdit->setText(QStringLiteral("acme"));
    // The customer filter ignores case, so "acme" keeps WO-1 and WO-3; WO-OLD is already outside
    // the range.
    EXPECT_EQ(page.OrdersGrid->model()->rowCount(), 2);
    const QString csv = Dir.filePath(QStringLiteral("orders.csv"));
    ASSERT_TRUE(page.ExportCSV(csv));
    auto rows = ParseCsv(ReadAll(csv));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0][1], QStringLiteral("Customer"));
    EXPECT_EQ(rows[1][1], QStringLiteral("ACME"));

    page.CustomerEdit->setText(QStringLiteral("bolt"));
    ASSERT_TRUE(page.ExportCSV(csv));
    rows = ParseCsv(ReadAll(csv));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1][1], QStringLiteral("Bolt, Inc.")); // the comma survived
    // Column 5 carries the 20 produced pieces of WO-2.
    EXPECT_EQ(rows[1][5], QStringLiteral("20"));

    // PDF: one page for a short table, more pages when the table is long.
    page.CustomerEdit->clear();
    const QString pdf = Dir.filePath(QStringLiteral("report.pdf"));
    ASSERT_TRUE(page.ExportPDF(pdf));
    const QByteArray bytes = ReadAll(pdf);
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    EXPECT_EQ(PdfPageCount(bytes), 1);
    // Eighty more orders, each ending just after 01:00 yesterday, so every one falls inside the
    // range.
    for (int i = 0; i < 80; ++i)
        AddArchived(QStringLiteral("BULK-%1").arg(i), QStringLiteral("ACME"), 1, 0, 1000, yesterday.addSecs(3600 + i),
                    QDateTime());
    // The page does not see orders added after it was built until this refresh, after which 3 + 80
    // rows show.
    page.UpdateAfterSoftOnShow();
    ASSERT_EQ(page.OrdersGrid->model()->rowCount(), 83);
    ASSERT_TRUE(page.ExportPDF(pdf));
    EXPECT_GE(PdfPageCount(ReadAll(pdf)), 2);
}

} // namespace
