/*
 * Tests the page that shows the machine's active work order. The fixture wires a simulated machine
 * server, a TCP client pointed at its port and a work order store kept in a temporary folder. Each
 * test builds the page against these three and drives it by calling UpdateObjects, usually inside
 * WaitFor because machine replies arrive asynchronously. The active order code comes from the
 * machine, but the file rows and notes come from the store. That is why tests add the order to the
 * store and then call WorkOrderChangesEvent themselves. SetUp must make the simulator listen
 * before the client is given its port.
 */
#include "views/WorkOrderActiveFrame.h"
#include "api/APITCPEngineClient.h"
#include "controls/AggButtons.h"
#include "controls/HTMLUtils.h"
#include "controls/ProgressFrame.h"
#include "settings/GNUGetTextUtils.h"
#include "support/TestUtils.h"
#include "views/MachineInfoFrame.h"
#include "workorders/management/WorkOrderManager.h"

#include "MachineSimulator.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utility>

namespace {
// Shared setup for the page tests: the store, the simulator and the client are fields, so every
// test starts from a fresh, disconnected client.
class WorkOrderActiveFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The store's orders path points into this folder, so a failed temporary directory would
        // leave the store without a place to write.
        ASSERT_TRUE(Folder.isValid());
        // The store is switched to wopm_None before its path is set.
        Store.SetPersistentMode(wopm_None);
        Store.SetWorkOrdersPath(Folder.path());
        // Each piece takes 60 000 ms on the simulator, so a started order stays on its first piece
        // for the whole test.
        Machine.SetPieceTimeMs(60000);
        // ServerPort is only read after Listen has succeeded, so the port handed to the client is
        // the one actually bound.
        ASSERT_TRUE(Machine.Listen());
        Client.SetPort(Machine.ServerPort());
        // Each request gives up after 3000 ms, which bounds how long a failing WaitFor can hang on
        // one reply.
        Client.SetRequestTimeout(3000);
    }

    // An order on the machine with two named program slots, released so the machine takes it up.
    void RunOrderOnMachine(const QString& code)
    {
        // Slots 0 and 2 get names and slot 1 stays blank. The tests rely on this to show an empty
        // row between two named ones.
        TWorkOrderFileDataArray files;
        files[0].FileName = QStringLiteral("bracket.nc");
        files[0].RequestedPieces = 4;
        files[2].FileName = QStringLiteral("cover.nc");
        ASSERT_TRUE(
            Client.CmdWorkOrderAdd(code, {}, {}, {}, {}, {}, {}, QStringLiteral("Deburr all edges"), {}, {}, &files));
        // The order must be released before the machine will take it up. Auto-run then starts it
        // without further commands.
        ASSERT_TRUE(Client.SetWorkOrderState(code, wost_Released));
        Machine.SetAutoRun(true);
    }

    QTemporaryDir Folder;
    TMachineSimulator Machine;
    TAPITCPEngineClient Client;
    TWorkOrderManager Store;
};

// isHidden is used instead of isVisible because isVisible is false for any widget whose window was
// never shown. Several tests never call show().
bool Shown(QWidget* w)
{
    return !w->isHidden();
}

// First and last row of dark (text) pixels inside Area.
std::pair<int, int> InkRows(const QImage& Picture, const QRect& Area)
{
    // A value of -1 in either half of the pair means no dark pixel was found in Area.
    int first = -1, last = -1;
    for (int y = Area.top(); y <= Area.bottom(); ++y)
        for (int x = Area.left(); x <= Area.right(); ++x)
            if (QColor(Picture.pixel(x, y)).lightness() < 128) {
                if (first < 0)
                    first = y;
                last = y;
                // One dark pixel is enough to mark a row, so the scan moves on to the next row at
                // once.
                break;
            }
    return {first, last};
}
} // namespace

TEST_F(WorkOrderActiveFrameTest, ShowsItsThreeStates)
{
    // A null parent makes the page a top-level widget that the test owns on the stack.
    TWorkOrderActiveFrame page(nullptr, Client, Store);
    page.show();

    // Disconnected: the page notice only, and nothing is asked.
    page.UpdateObjects();
    // Before the client is active, UpdateObjects shows only the connection notice. Both the top
    // machine area and the client area stay hidden.
    EXPECT_TRUE(Shown(page.ViewNoticeLabel));
    EXPECT_FALSE(Shown(page.ViewAreaTop));
    EXPECT_FALSE(Shown(page.ViewAreaClient));
    EXPECT_TRUE(
        page.ViewNoticeLabel->HTMLText().contains(QStringLiteral("THE CONNECTION WITH THE MACHINE IS DISABLED")));
    // The notice is HTML with an embedded image reference, so the text is checked as markup.
    EXPECT_TRUE(page.ViewNoticeLabel->HTMLText().contains(QStringLiteral("<IMG src=\"idx:3\">")));
    // While disconnected, UpdateObjects must not send anything, so the simulator has recorded no
    // request at all.
    EXPECT_TRUE(Machine.ReceivedRequests().isEmpty());

    // Connected, nothing active: the machine view and the "no active order" notice.
    Client.SetActive(true);
    ASSERT_TRUE(Client.Active());
    // Once connected, the page swaps the connection notice for the machine view and the work order
    // notice.
    page.UpdateObjects();
    EXPECT_FALSE(Shown(page.ViewNoticeLabel));
    EXPECT_TRUE(Shown(page.ViewAreaTop));
    EXPECT_TRUE(Shown(page.WorkOrderNoticeLabel));
    EXPECT_FALSE(Shown(page.ActiveWorkOrderPanel));
    EXPECT_TRUE(page.WorkOrderNoticeLabel->HTMLText().contains(QStringLiteral("NO ACTIVE WORK ORDER AT THIS TIME")));
    // With no active order on the machine, the page reports an empty code rather than a stale one.
    EXPECT_EQ(page.ActiveOrderCode(), QString());

    // Connected with an active order: its files, read from the store.
    RunOrderOnMachine(QStringLiteral("WO-7"));
    // The machine takes up the order only after some replies, so UpdateObjects is repeated until
    // the page reports "WO-7".
    ASSERT_TRUE(WaitFor([&] {
        page.UpdateObjects();
        return page.ActiveOrderCode() == QStringLiteral("WO-7");
    }));
    EXPECT_TRUE(Shown(page.ActiveWorkOrderPanel));
    EXPECT_FALSE(Shown(page.WorkOrderNoticeLabel));

    // The store does not hold the order yet: empty rows.
    auto* model = page.FilesModel();
    // The machine already names the order, but the store does not hold it. The model therefore
    // returns an invalid QVariant instead of a file name.
    EXPECT_FALSE(model->data(model->index(0, TWorkOrderActiveFilesModel::col_FileName)).isValid());

    TWorkOrderData data;
    // Init is called before the fields are filled, so every slot the test leaves alone keeps its
    // initial values.
    data.Init();
    data.OrderCode = QStringLiteral("WO-7");
    data.OrderNotes = QStringLiteral("Deburr all edges");
    data.OperatorNotes = QStringLiteral("Use the soft jaws");
    data.FileData[0].FileName = QStringLiteral("bracket.nc");
    data.FileData[0].FileState = wofs_Running;
    data.FileData[0].RequestedPieces = 4;
    data.FileData[2].FileName = QStringLiteral("cover.nc");
    ASSERT_TRUE(Store.AddWithWorkOrderData(data));
    // The page is told of the change directly. The test does not rely on the store raising the
    // event, and the rows below read the new record.
    page.WorkOrderChangesEvent(nullptr, {woch_WorkOrders, woch_WorkOrdersData});

    const auto text = [&](int row, int column) { return model->data(model->index(row, column)).toString(); };
    // Every plain cell text starts with a single space, for the number, name and counts alike.
    EXPECT_EQ(text(0, TWorkOrderActiveFilesModel::col_Number), QStringLiteral(" 1"));
    EXPECT_EQ(text(0, TWorkOrderActiveFilesModel::col_FileName), QStringLiteral(" bracket.nc"));
    EXPECT_EQ(text(0, TWorkOrderActiveFilesModel::col_RequestedPieces), QStringLiteral(" 4"));
    // Zero discarded pieces are shown as a number on this page.
    EXPECT_EQ(text(0, TWorkOrderActiveFilesModel::col_DiscardedPieces), QStringLiteral(" 0"));
    // The state column is checked through FileStateRole, which carries the raw state as an integer
    // rather than drawn text.
    EXPECT_EQ(
        model->data(model->index(0, TWorkOrderActiveFilesModel::col_State), TWorkOrderActiveFilesModel::FileStateRole)
            .toInt(),
        int(wofs_Running));
    // Slot 1 was left unnamed, so its row gives an empty string while slot 2 after it is filled.
    EXPECT_EQ(text(1, TWorkOrderActiveFilesModel::col_FileName), QString());
    EXPECT_EQ(text(2, TWorkOrderActiveFilesModel::col_FileName), QStringLiteral(" cover.nc"));
    EXPECT_EQ(page.OrderNotesMemo->toPlainText(), QStringLiteral("Deburr all edges"));
    EXPECT_EQ(page.OperatorNotesMemo->toPlainText(), QStringLiteral("Use the soft jaws"));

    // Back to disconnected.
    Client.SetActive(false);
    // Deactivating the client is enough to return the page to the connection notice on the next
    // update.
    page.UpdateObjects();
    EXPECT_TRUE(Shown(page.ViewNoticeLabel));
    EXPECT_FALSE(Shown(page.ViewAreaTop));
}

TEST_F(WorkOrderActiveFrameTest, FilesModelIsAWellBehavedModel)
{
    TWorkOrderActiveFrame page(nullptr, Client, Store);
    // With Fatal mode, any inconsistency the tester finds in the model aborts the test at once,
    // including while SetOrderCode resets it.
    QAbstractItemModelTester tester(page.FilesModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    page.FilesModel()->SetOrderCode(QStringLiteral("missing"));
    // The row count stays at 8 even for a code the store does not know, so the grid always shows
    // every slot.
    EXPECT_EQ(page.FilesModel()->rowCount(), 8);
    // Column 2 is the file name column, and its header has the same leading space as the cells.
    // Column 0 shows only "#".
    EXPECT_EQ(page.FilesModel()->headerData(2, Qt::Horizontal).toString(), QStringLiteral(" File Name"));
    EXPECT_EQ(page.FilesModel()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("#"));
}

TEST_F(WorkOrderActiveFrameTest, FileIndexChangeAloneRepaintsTheGrid)
{
    TWorkOrderActiveFrame page(nullptr, Client, Store);
    Client.SetActive(true);
    RunOrderOnMachine(QStringLiteral("WO-8"));
    int repaints = 0;
    // Each dataChanged emission counts as one repaint of the grid.
    QObject::connect(page.FilesModel(), &QAbstractItemModel::dataChanged, [&] { ++repaints; });
    ASSERT_TRUE(WaitFor([&] {
        page.UpdateObjects();
        // The wait ends once the machine reports file index 0, meaning the first slot is running.
        return page.ActiveOrderFileDataIndex() == 0;
    }));
    const int afterStart = repaints;
    // Starting the first file must have emitted at least one dataChanged, even though the order
    // code alone also changed.
    EXPECT_GE(afterStart, 1);
    // Same order, same file: no repaint.
    page.UpdateObjects();
    // A second update with unchanged order and file index must emit nothing, so the model compares
    // before signalling.
    EXPECT_EQ(repaints, afterStart);
}

TEST_F(WorkOrderActiveFrameTest, MachineViewFollowsTheMachine)
{
    TWorkOrderActiveFrame page(nullptr, Client, Store);
    TMachineInfoFrame* view = page.MachineInfoFrame();
    // The machine view keeps a fixed 1344×230 size no matter how the page is laid out.
    EXPECT_EQ(view->size(), QSize(1344, 230));
    Client.SetActive(true);
    RunOrderOnMachine(QStringLiteral("WO-9"));
    ASSERT_TRUE(WaitFor([&] {
        page.UpdateObjects();
        // The state text turns to "RUN" only after the simulator has started the released order,
        // so the update is repeated until it does.
        return view->MachineStateValue->text() == QStringLiteral("RUN");
    }));
    // The file name shown is the name of the running slot 0 program.
    EXPECT_EQ(view->FileNameValue->text(), QStringLiteral("bracket.nc"));
    // The spindle turns clockwise while cutting: that button is framed in orange, the other one is not.
    EXPECT_TRUE(WaitFor([&] {
        page.UpdateObjects();
        // The spindle direction can arrive on a later reply than the run state, so this check
        // polls again.
        return view->Main01Button->ButtonBorderColor() == QColor(0xFF, 0x80, 0x00);
    }));
    // 0xE1E1E1 is the grey used for missing data, which the garbled-machine checks below rely on.
    EXPECT_EQ(view->Main02Button->ButtonBorderColor(), QColor(0xE1, 0xE1, 0xE1));
    EXPECT_TRUE(view->AWOLabel->text().startsWith(QStringLiteral("Work Origin - G5")));
    // A running machine with every record present writes real values, not the grey of missing data.
    EXPECT_NE(view->VELIValue->palette().color(QPalette::WindowText), QColor(0xE1, 0xE1, 0xE1));
    // The TOL value is HTML whose right-aligned paragraph carries a font colour.
    EXPECT_TRUE(view->TOLValue->HTMLText().startsWith(QStringLiteral("<P align=\"right\"><FONT color=\"#")));

    // A garbled machine: every record fails, so the view greys out and says so.
    Machine.SetGarbageReplies(true);
    // A single update is enough, because the failures come back at once instead of through a
    // timeout.
    page.UpdateObjects();
    EXPECT_EQ(view->SpindleStatusValue->text(), QStringLiteral("Spindle Status not available"));
    EXPECT_EQ(view->MachineStateValue->text(), QStringLiteral("DISCONNECTED"));
    // Axis values fall back to the missing-data grey when their record fails.
    EXPECT_EQ(view->AxisValues[0][0]->palette().color(QPalette::WindowText), QColor(0xE1, 0xE1, 0xE1));
}

TEST_F(WorkOrderActiveFrameTest, ProgramFileNameLosesAWindowsFolderToo)
{
    // The machine reports the program with the folder it was loaded from, written the Windows way.
    Machine.SetReplyFilter([](const QByteArray&, const QByteArray& Reply) {
        QByteArray changed = Reply;
        // Inside JSON each backslash is escaped, so the client decodes the name as
        // C:\Programs\bracket.nc.
        return changed.replace("\"bracket.nc\"", R"("C:\\Programs\\bracket.nc")");
    });
    TWorkOrderActiveFrame page(nullptr, Client, Store);
    TMachineInfoFrame* view = page.MachineInfoFrame();
    Client.SetActive(true);
    RunOrderOnMachine(QStringLiteral("WO-10"));
    ASSERT_TRUE(WaitFor([&] {
        page.UpdateObjects();
        return view->MachineStateValue->text() == QStringLiteral("RUN");
    }));
    // The view strips the backslash-separated folder as well and shows the bare name.
    EXPECT_EQ(view->FileNameValue->text(), QStringLiteral("bracket.nc"));
}

// Every fixed text and value of the machine view is drawn whole and clear of the bars and buttons, also in
// the languages whose words are longer than the English ones.
TEST_F(WorkOrderActiveFrameTest, MachineViewTextsFitInEveryLanguage)
{
    // The longest work origin suffix.
    Machine.SetReplyFilter([](const QByteArray&, const QByteArray& Reply) {
        // Any integer given for "working.wcs" is replaced by 8, which the loop below expects to
        // show as the " - G59.2" suffix.
        return QString::fromUtf8(Reply)
            .replace(QRegularExpression(QStringLiteral("\"working\\.wcs\"\\s*:\\s*\\d+")),
                     QStringLiteral("\"working.wcs\":8"))
            .toUtf8();
    });
    TWorkOrderActiveFrame page(nullptr, Client, Store);
    TMachineInfoFrame* view = page.MachineInfoFrame();
    Client.SetActive(true);
    // Progress bars and buttons are the obstacles that no plain label may overlap.
    QList<QWidget*> obstacles;
    for (QWidget* w : view->findChildren<TProgressFrame*>())
        obstacles.append(w);
    for (QWidget* w : view->findChildren<TAggButton*>())
        obstacles.append(w);
    // There are exactly 13 such widgets. A changed count means the layout itself changed and the
    // overlap checks need revisiting.
    ASSERT_EQ(obstacles.size(), 13);

    for (const char* language : {"en", "de", "it"}) {
        // Failures inside the loop report which language they came from.
        SCOPED_TRACE(language);
        ChangeApplicationLanguage(QString::fromLatin1(language));
        // Retranslate has to run after the language change so every label takes its new text
        // before the layout is checked.
        GNURetranslateManager->Retranslate();
        page.UpdateObjects();
        ASSERT_TRUE(view->AWOLabel->text().endsWith(QStringLiteral(" - G59.2")))
            << view->AWOLabel->text().toStdString();
        for (const QLabel* label : view->findChildren<QLabel*>()) {
            // Empty labels have nothing to measure. HTML labels are skipped because their text is
            // markup, not the drawn width.
            if (label->text().isEmpty() || qobject_cast<const THTMLLabel*>(label))
                continue;
            SCOPED_TRACE(label->text().toStdString());
            // The unelided text's advance must fit in the label's contents rect, or the word would
            // be cut.
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
            // Labels must lie entirely inside the view's own rectangle.
            EXPECT_TRUE(view->rect().contains(label->geometry()));
            for (const QWidget* obstacle : std::as_const(obstacles))
                EXPECT_FALSE(label->geometry().intersects(obstacle->geometry()));
        }
    }
    // English is restored so later tests, which compare English texts, are not affected by the
    // last language in the loop.
    ChangeApplicationLanguage(QStringLiteral("en"));
    GNURetranslateManager->Retranslate();
}

TEST_F(WorkOrderActiveFrameTest, FilesGridAndNotesKeepTheirColoursAndOutlines)
{
    TWorkOrderActiveFrame page(nullptr, Client, Store);
    page.show();
    Client.SetActive(true);
    RunOrderOnMachine(QStringLiteral("WO-12"));
    ASSERT_TRUE(WaitFor([&] {
        page.UpdateObjects();
        return page.ActiveOrderCode() == QStringLiteral("WO-12");
    }));
    TWorkOrderData data;
    data.Init();
    data.OrderCode = QStringLiteral("WO-12");
    data.OrderNotes = QStringLiteral("Deburr all edges");
    data.FileData[0].FileName = QStringLiteral("bracket.nc");
    // An open file state is drawn in the state cell as "IS OPEN".
    data.FileData[0].FileState = wofs_Open;
    ASSERT_TRUE(Store.AddWithWorkOrderData(data));
    page.WorkOrderChangesEvent(nullptr, {woch_WorkOrders, woch_WorkOrdersData});
    // The tab control keeps a fixed 911×278 size once the order is shown.
    EXPECT_EQ(page.PageControl->size(), QSize(911, 278));

    // The drawn state text ("IS OPEN") stands on the same line as the plain cells' text (" 1").
    QTableView* grid = page.WorkOrderFilesGrid;
    // Each area starts indent pixels into the cell. The width loses 2 pixels at the right edge and
    // the height loses the row's bottom line, so grid lines never count as ink.
    const auto cellArea = [&](int column, int indent) {
        return QRect(grid->columnViewportPosition(column) + indent, grid->rowViewportPosition(0),
                     grid->columnWidth(column) - indent - 2, grid->rowHeight(0) - 1);
    };
    // The grab is taken before any selection, so text rows are compared on the plain background.
    const QImage unselected = grid->viewport()->grab().toImage();
    // The state cell is scanned from 26 pixels in, leaving out whatever it draws before its text.
    const auto stateInk = InkRows(unselected, cellArea(TWorkOrderActiveFilesModel::col_State, 26));
    const auto numberInk = InkRows(unselected, cellArea(TWorkOrderActiveFilesModel::col_Number, 0));
    // Both cells must contain ink, or equal pairs of -1 would pass the comparison without any text
    // drawn.
    ASSERT_GE(stateInk.first, 0);
    ASSERT_GE(numberInk.first, 0);
    // Equal first and last ink rows mean both texts sit on the same baseline and have the same
    // height.
    EXPECT_EQ(stateInk, numberInk);

    // A selected row is pale orange in every column, the drawn state cell as much as the plain ones.
    grid->selectRow(0);
    const QImage cells = grid->viewport()->grab().toImage();
    for (int column = 0; column < TWorkOrderActiveFilesModel::col_Count; ++column) {
        SCOPED_TRACE(column);
        // The sample point sits 4 pixels left of the cell's right edge and 2 below its top, away
        // from any text.
        const QPoint free(grid->columnViewportPosition(column) + grid->columnWidth(column) - 4,
                          grid->rowViewportPosition(0) + 2);
        EXPECT_EQ(QColor(cells.pixel(free)).name(), QStringLiteral("#f6dcc6"));
    }

    // Grid and memos sit inside their light grey outlines, one per tab.
    const std::pair<const char*, QWidget*> outlined[] = {{"WorkOrderFilesGridShape", grid},
                                                         {"OrderNotesShape", page.OrderNotesMemo},
                                                         {"OperatorNotesShape", page.OperatorNotesMemo}};
    // Tab index and array index match: files, order notes, operator notes.
    for (int tab = 0; tab < 3; ++tab) {
        const auto& [name, content] = outlined[tab];
        SCOPED_TRACE(name);
        page.PageControl->setCurrentIndex(tab);
        // Each outline is found by object name, so renaming the shape in the page breaks this
        // lookup.
        auto* shape = page.findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(shape, nullptr);
        // The content must be a child of its outline for the mapped rectangle to be meaningful.
        ASSERT_TRUE(shape->isAncestorOf(content));
        const QRect inside(content->mapTo(shape, QPoint(0, 0)), content->size());
        // Shrinking by 1 pixel on each side leaves the outline's own border outside the content.
        EXPECT_TRUE(shape->rect().adjusted(1, 1, -1, -1).contains(inside));
        const QImage outline = shape->grab().toImage();
        const int w = outline.width(), h = outline.height();
        // The midpoint of each of the four edges must be the outline colour.
        for (const QPoint& p : {QPoint(0, h / 2), QPoint(w - 1, h / 2), QPoint(w / 2, 0), QPoint(w / 2, h - 1)})
            EXPECT_EQ(QColor(outline.pixel(p)).name(), QStringLiteral("#d4d4d4")) << p.x() << "," << p.y();
    }
}
