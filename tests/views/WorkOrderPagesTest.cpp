// The list and archive pages, driven headless: their grids read a real store; the list page's commands go to
// the machine simulator and come back through the synchroniser.
#include "api/APITCPEngineClient.h"
#include "controls/DialogUtils.h"
#include "controls/HTMLUtils.h"
#include "controls/SVGImagesRepository.h"
#include "controls/SVGWorkOrderImagesRepository.h"
#include "support/TestUtils.h"
#include "views/WorkOrderArchiveFrame.h"
#include "views/WorkOrderEditFrame.h"
#include "views/WorkOrderListFrame.h"
#include "workorders/management/WorkOrderManager.h"
#include "workorders/management/WorkOrderRemoteManager.h"

#include "MachineSimulator.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

// Readable parameter values in failure messages.
void PrintTo(TWorkOrderGridKind Kind, std::ostream* Out)
{
    *Out << (Kind == wogk_Archive ? "archive" : "list");
}

namespace {
// Reads the widget's own hidden flag instead of isVisible, so a child counts as shown even while
// its page is not on screen.
bool Shown(const QWidget* Widget)
{
    return !Widget->isHidden();
}

// Reads one cell as text; the grids' display strings carry a leading space, so callers compare
// against " WO-1" and the like.
QString Cell(const QAbstractItemModel* Model, int Row, int Column, int Role = Qt::DisplayRole)
{
    return Model->data(Model->index(Row, Column), Role).toString();
}

// An order as the machine would report it; Files names the slots (0 based) that hold a program.
TWorkOrderData Order(const QString& Code, TWorkOrderState State, const QString& Customer,
                     std::initializer_list<int> Files = {})
{
    // Init resets the order before the fields are filled; each text field is built from Code, so
    // any cell can be traced back to its order.
    TWorkOrderData order;
    order.Init();
    order.OrderCode = Code;
    order.OrderState = State;
    order.CustomerCode = Customer;
    order.JobOrderCode = QStringLiteral("JOB-") + Code;
    order.ItemCode = QStringLiteral("ITEM-") + Code;
    order.OrderNotes = QStringLiteral("Notes of ") + Code;
    order.OperatorNotes = QStringLiteral("Operator on ") + Code;
    // Each listed slot gets part<slot+1>.nc with 12 pieces produced against 10 requested, more
    // than asked, which the list page shows with the PiecesOver swatch.
    for (int slot : Files) {
        order.FileData[size_t(slot)].FileName = QStringLiteral("part%1.nc").arg(slot + 1);
        order.FileData[size_t(slot)].RequestedPieces = 10;
        order.FileData[size_t(slot)].ProducedPieces = 12;
    }
    return order;
}

// The colour painted at a point of a widget.
QColor PixelAt(QWidget* Widget, const QPoint& Point)
{
    // Grabs the whole widget on every call and reads the rendered image, so the widget must
    // already be laid out and shown.
    return Widget->grab().toImage().pixelColor(Point);
}

// Closes the dialog with one of the edit view's own buttons; a button that stays disabled fails the test
// instead of leaving the dialog open.
void Press(QDialog& Dialog, QPushButton* Button)
{
    // Waits up to 3000 ms for the button to enable, as the view may enable it only after checking
    // its data; the click happens either way so the failure is reported and the dialog still
    // closes.
    if (!WaitFor([&] { return Button->isEnabled(); }, 3000))
        ADD_FAILURE() << Button->objectName().toStdString() << " stays disabled";
    Button->click();
    // A dialog still open after the click is rejected so its modal loop ends and the test goes on
    // instead of hanging.
    if (Dialog.isVisible()) {
        ADD_FAILURE() << Button->objectName().toStdString() << " did not close the dialog";
        Dialog.reject();
    }
}

// Answers the next edit dialog from inside its modal loop: Answer sees the dialog and its view and closes it.
void AnswerEditDialog(std::function<void(QDialog&, TWorkOrderEditFrame&)> Answer)
{
    // The dialog runs its own modal loop inside the action's trigger, so the answer has to come
    // from a timer armed before the trigger; it polls every 10 ms for an active modal dialog
    // holding a TWorkOrderEditFrame and gives up after 300 tries, about three seconds.
    auto* timer = new QTimer();
    // Shared so every timeout of the copied lambda counts against the same number of tries.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, Answer] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        auto* view = dialog ? dialog->findChild<TWorkOrderEditFrame*>() : nullptr;
        // The timer is stopped before Answer runs, so a later timeout cannot find the same dialog
        // again and answer it twice.
        if (view || ++*tries > 300) {
            timer->stop();
            timer->deleteLater();
        }
        if (view)
            Answer(*dialog, *view);
        else if (*tries > 300)
            ADD_FAILURE() << "no edit dialog was opened";
    });
    timer->start(10);
}

// Each test gets a fresh temporary folder for the store, a listening machine simulator and a
// client pointed at its port but not yet active; message requests are recorded in Messages and
// answered with Answer.
class WorkOrderPagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateSVGImagesRepository();
        CreateSVGWorkOrderImagesRepository();
        // Each request is answered with the current Answer, so a test picks a button by changing
        // Answer between triggers: in the delete test 100 goes on and 101 keeps the order.
        SetMessagePresenter([this](const TMessageRequest& Request) {
            Messages.append(Request);
            return Answer;
        });
        ASSERT_TRUE(Folder.isValid());
        // Persistence starts at wopm_None; only the archive round test switches the store to
        // wopm_Archive and checks for a file on disk.
        Store.SetPersistentMode(wopm_None);
        Store.SetWorkOrdersPath(Folder.path());
        // The simulator must be listening before the client learns its port; the 3000 ms timeout
        // bounds each request so a silent machine cannot stall a test.
        ASSERT_TRUE(Machine.Listen());
        Client.SetPort(Machine.ServerPort());
        Client.SetRequestTimeout(3000);
    }
    void TearDown() override
    {
        // Cleared first, as the round tests point this callback at pages that are destroyed before
        // or during teardown.
        Store.OnWorkOrderChanges = nullptr;
        SetMessagePresenter({});
        DestroySVGWorkOrderImagesRepository();
        DestroySVGImagesRepository();
    }
    // Activating the client opens the connection to the simulator; the assertion stops the test at
    // once when it does not come up.
    void Connect()
    {
        Client.SetActive(true);
        ASSERT_TRUE(Client.Active());
    }

    QTemporaryDir Folder;
    TMachineSimulator Machine;
    TAPITCPEngineClient Client;
    TWorkOrderManager Store;
    QList<TMessageRequest> Messages;
    int Answer = 100;
};

// Expected enabled flags of the list page's four commands, in the order Add, Edit, Delete,
// Release.
struct TActions
{
    bool Add, Edit, Delete, Release;
};

void ExpectActions(const TWorkOrderListFrame& Page, TActions Expected)
{
    EXPECT_EQ(Page.WorkOrderAddAction->isEnabled(), Expected.Add);
    EXPECT_EQ(Page.WorkOrderEditAction->isEnabled(), Expected.Edit);
    EXPECT_EQ(Page.WorkOrderDeleteAction->isEnabled(), Expected.Delete);
    EXPECT_EQ(Page.WorkOrderReleaseAction->isEnabled(), Expected.Release);
}
} // namespace

// ---- list page ----

TEST_F(WorkOrderPagesTest, ListShowsNoticesByConnectionAndStore)
{
    // A single draft order is in the store while the client is still inactive.
    ASSERT_TRUE(Store.AddWithWorkOrderData(Order(QStringLiteral("WO-1"), wost_Draft, QStringLiteral("ACME"))));
    TWorkOrderListFrame page(nullptr, Client, Store);
    page.show();

    // Disconnected with an order in the store: the connection notice, no commands at all.
    EXPECT_TRUE(Shown(page.ViewNoticeLabel));
    EXPECT_FALSE(Shown(page.MainAreaClient));
    EXPECT_FALSE(Shown(page.MainAreaRight));
    EXPECT_TRUE(page.ViewNoticeLabel->HTMLText().contains(QStringLiteral("Press the Connect button")));
    EXPECT_TRUE(page.ViewNoticeLabel->HTMLText().contains(QStringLiteral("<IMG src=\"idx:3\">")));
    ExpectActions(page, {false, false, false, false});

    // Connected: the grids, the draft selected, every command.
    Connect();
    // UpdateObjects is called by hand because nothing in this test tells the page that the
    // connection came up.
    page.UpdateObjects();
    EXPECT_FALSE(Shown(page.ViewNoticeLabel));
    EXPECT_TRUE(Shown(page.MainAreaClient));
    EXPECT_TRUE(Shown(page.MainAreaRight));
    EXPECT_EQ(page.SelectedIndex(), 0);
    ExpectActions(page, {true, true, true, true});

    // Connected and empty: the empty-list notice with the add picture; the commands stay, only Add works.
    ASSERT_TRUE(Store.Delete(QStringLiteral("WO-1")));
    // The store change is delivered to the page by hand, as this fixture wires no callback from
    // the store to the page.
    page.WorkOrderChangesEvent(&Store, {woch_WorkOrders});
    EXPECT_TRUE(Shown(page.ViewNoticeLabel));
    EXPECT_FALSE(Shown(page.MainAreaClient));
    EXPECT_TRUE(Shown(page.MainAreaRight));
    EXPECT_TRUE(page.ViewNoticeLabel->HTMLText().contains(QStringLiteral("THE WORK ORDER LIST IS EMPTY")));
    EXPECT_TRUE(page.ViewNoticeLabel->HTMLText().contains(QStringLiteral("<IMG src=\"idx:0\">")));
    ExpectActions(page, {true, false, false, false});

    // The connection drops: the next refresh shows the connection notice again.
    Client.SetActive(false);
    // Deactivating the client changes nothing on screen until UpdateObjects runs again.
    page.UpdateObjects();
    EXPECT_TRUE(page.ViewNoticeLabel->HTMLText().contains(QStringLiteral("THE CONNECTION WITH THE MACHINE")));
    EXPECT_FALSE(Shown(page.MainAreaRight));
    ExpectActions(page, {false, false, false, false});
}

TEST_F(WorkOrderPagesTest, ListCommandsFollowTheSelectedOrder)
{
    // One order per state; each code carries the state's number so rows can be matched to states,
    // and rows are expected in the order the orders were added.
    const TWorkOrderState states[] = {wost_Draft, wost_Released, wost_Ready, wost_Active, wost_Completed};
    for (TWorkOrderState state : states)
        ASSERT_TRUE(
            Store.AddWithWorkOrderData(Order(QStringLiteral("WO-%1").arg(int(state)), state, QStringLiteral("C"))));
    Connect();
    TWorkOrderListFrame page(nullptr, Client, Store);
    // Among these five states, Add stays on throughout, only the draft allows Edit and Release,
    // and Delete is allowed for draft, released and ready orders but not for active or completed
    // ones.
    const TActions expected[] = {{true, true, true, true},
                                 {true, false, true, false},
                                 {true, false, true, false},
                                 {true, false, false, false},
                                 {true, false, false, false}};
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        page.SelectRow(row);
        ExpectActions(page, expected[row]);
        // The notes follow the selection.
        EXPECT_EQ(page.OrderNotesMemo->toPlainText(), QStringLiteral("Notes of WO-%1").arg(int(states[row])));
        EXPECT_EQ(page.OperatorNotesMemo->toPlainText(), QStringLiteral("Operator on WO-%1").arg(int(states[row])));
    }
    // The captions: the two Italian keys show the designed English captions.
    EXPECT_EQ(page.WorkOrderDeleteAction->text(), QStringLiteral("Delete"));
    EXPECT_EQ(page.WorkOrderReleaseAction->text(), QStringLiteral("Release"));
    EXPECT_EQ(page.WorkOrderReleaseButton->text(), QStringLiteral("Release"));
}

TEST_F(WorkOrderPagesTest, ListWorkOrderAreaCollapsesAndExpands)
{
    TWorkOrderListFrame page(nullptr, Client, Store);
    // The area starts expanded at 277 pixels high; each click on the size button switches between
    // that and 34 pixels, and the caption names what the next click will do.
    EXPECT_EQ(page.WorkOrderAreaMode(), woam_Expanded);
    EXPECT_EQ(page.WorkOrderArea->maximumHeight(), 277);
    EXPECT_EQ(page.WorkOrderPageControlSizeButton->text(), QStringLiteral("Hide"));
    page.WorkOrderPageControlSizeButton->click();
    EXPECT_EQ(page.WorkOrderAreaMode(), woam_Collapsed);
    EXPECT_EQ(page.WorkOrderArea->maximumHeight(), 34);
    EXPECT_EQ(page.WorkOrderPageControlSizeButton->text(), QStringLiteral("Show"));
    page.WorkOrderPageControlSizeButton->click();
    EXPECT_EQ(page.WorkOrderArea->maximumHeight(), 277);
    EXPECT_EQ(page.WorkOrderPageControlSizeButton->text(), QStringLiteral("Hide"));
}

// ---- rules both pages share, one table over the two kinds of page ----

class WorkOrderGridsTest : public WorkOrderPagesTest, public ::testing::WithParamInterface<TWorkOrderGridKind>
{
protected:
    bool Archive() const { return GetParam() == wogk_Archive; }
    // On the archive page every order is archived, so the list state passed in is replaced by
    // wost_Archived.
    TWorkOrderState State(TWorkOrderState ListState) const { return Archive() ? wost_Archived : ListState; }
    // The page of the parameter, shown, with its source's orders already in the store.
    std::unique_ptr<TWorkOrderBrowseFrame> OpenPage()
    {
        std::unique_ptr<TWorkOrderBrowseFrame> page;
        if (Archive())
            page = std::make_unique<TWorkOrderArchiveFrame>(nullptr, Store);
        else
            page = std::make_unique<TWorkOrderListFrame>(nullptr, Client, Store);
        // A fixed size keeps the pixel positions read later on known cells; processEvents lets
        // showing and layout finish before any grab.
        page->resize(1255, 552);
        page->show();
        QCoreApplication::processEvents();
        return page;
    }
    void ClickHeader(TWorkOrderBrowseFrame& Page, int Column)
    {
        QHeaderView* header = Page.WorkOrdersGrid->horizontalHeader();
        // Clicks 20 pixels into the column's header section, halfway down, where a user's click
        // would land.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(Column) + 20, header->height() / 2));
    }
};

TEST_P(WorkOrderGridsTest, GridsReadTheStoreOnDemand)
{
    Connect();
    // Index 2 holds the only program, so the files grid shows it on its third row, numbered 3, and
    // the info count reads 1.
    TWorkOrderData first = Order(QStringLiteral("WO-1"), State(wost_Draft), QStringLiteral("ACME"), {2});
    first.OrderLocked = true;
    first.OrderPriority = wopr_Highest;
    first.MaterialCode = QStringLiteral("AL6061");
    ASSERT_TRUE(Store.AddWithWorkOrderData(first));
    ASSERT_TRUE(Store.AddWithWorkOrderData(Order(QStringLiteral("WO-2"), State(wost_Ready), QStringLiteral("BETA"))));
    auto page = OpenPage();
    EXPECT_FALSE(Shown(page->ViewNoticeLabel));

    const TWorkOrdersModel* orders = page->WorkOrdersModel();
    // With Fatal reporting, each tester checks its model's consistency for the rest of the test,
    // including when the store changes underneath it below.
    QAbstractItemModelTester ordersTester(page->WorkOrdersModel(),
                                          QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester infoTester(page->WorkOrderInfoModel(),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester filesTester(page->WorkOrderFilesModel(),
                                         QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(orders->rowCount(), 2);
    EXPECT_EQ(orders->headerData(woco_OrderCode, Qt::Horizontal).toString(), QStringLiteral("Order Code"));
    EXPECT_EQ(Cell(orders, 0, woco_OrderCode), QStringLiteral(" WO-1"));
    EXPECT_EQ(Cell(orders, 0, woco_JobOrderCode), QStringLiteral(" JOB-WO-1"));
    EXPECT_EQ(Cell(orders, 0, woco_CustomerCode), QStringLiteral(" ACME"));
    EXPECT_EQ(Cell(orders, 0, woco_ItemCode), QStringLiteral(" ITEM-WO-1"));
    EXPECT_EQ(Cell(orders, 0, woco_Priority), QStringLiteral(" P5 - [ Hightest Level ]"));
    EXPECT_EQ(Cell(orders, 0, woco_Deadline), QStringLiteral(" NOT ENABLED"));
    // The deadline is not in use, yet the orders grid paints it red; the information grid does not.
    EXPECT_EQ(orders->data(orders->index(0, woco_Deadline), Qt::ForegroundRole).value<QColor>(),
              WorkOrderColors::DeadlineDue);
    // The state column has no display text; its state and lock flag come through the
    // wogr_OrderState and wogr_Locked roles, which the delegate paints.
    EXPECT_EQ(Cell(orders, 0, woco_State), QString());
    EXPECT_EQ(orders->data(orders->index(0, woco_State), wogr_OrderState).toInt(), int(State(wost_Draft)));
    EXPECT_TRUE(orders->data(orders->index(0, woco_State), wogr_Locked).toBool());
    EXPECT_FALSE(orders->data(orders->index(1, woco_State), wogr_Locked).toBool());
    // Row backgrounds alternate, the first row taking OddRow and the second EvenRow.
    EXPECT_EQ(orders->data(orders->index(0, 1), Qt::BackgroundRole).value<QColor>(), WorkOrderColors::OddRow);
    EXPECT_EQ(orders->data(orders->index(1, 1), Qt::BackgroundRole).value<QColor>(), WorkOrderColors::EvenRow);

    // Information on the first (selected) order.
    const TWorkOrderInfoModel* info = page->WorkOrderInfoModel();
    // Info row 0 is a heading; row 1 is the material, row 2 the number of named files, row 7 the
    // deadline and row 11 a clock flag set on the list page only.
    EXPECT_EQ(Cell(info, 0, 0), QStringLiteral(" Selected Work Order Informations"));
    EXPECT_EQ(Cell(info, 1, 0), QStringLiteral(" Material Code"));
    EXPECT_EQ(Cell(info, 1, 1), QStringLiteral(" AL6061"));
    EXPECT_EQ(Cell(info, 2, 1), QStringLiteral(" 1"));
    EXPECT_EQ(Cell(info, 7, 1), QStringLiteral(" NOT ENABLED"));
    EXPECT_FALSE(info->data(info->index(7, 1), Qt::ForegroundRole).isValid());
    EXPECT_EQ(info->data(info->index(11, 1), wogr_Clock).toBool(), !Archive());

    // Files: only slot 3 named, shown on the row numbered 3.
    const TWorkOrderFilesModel* files = page->WorkOrderFilesModel();
    // Unnamed slots leave their number cell empty, so across all eight rows only the named row
    // shows a number.
    for (int row = 0; row < 8; ++row)
        EXPECT_EQ(Cell(files, row, TWorkOrderFilesModel::col_Number), row == 2 ? QStringLiteral(" 3") : QString())
            << row;
    EXPECT_EQ(Cell(files, 2, TWorkOrderFilesModel::col_FileName), QStringLiteral(" part3.nc"));
    EXPECT_EQ(files->data(files->index(2, TWorkOrderFilesModel::col_State), wogr_FileState).toInt(), int(wofs_Closed));
    EXPECT_EQ(Cell(files, 2, TWorkOrderFilesModel::col_ProducedPieces), QStringLiteral(" 12"));
    // The differences: "---" and the remaining-pieces swatch on the list only.
    EXPECT_EQ(Cell(files, 2, TWorkOrderFilesModel::col_DiscardedPieces),
              Archive() ? QStringLiteral(" 0") : QStringLiteral(" ---"));
    // wogr_Remaining carries a colour only on the list; 12 produced against 10 requested gives
    // PiecesOver.
    const QVariant swatch = files->data(files->index(2, TWorkOrderFilesModel::col_ProducedPieces), wogr_Remaining);
    EXPECT_EQ(swatch.isValid(), !Archive());
    if (!Archive()) {
        EXPECT_EQ(swatch.value<QColor>(), WorkOrderColors::PiecesOver);
    }
    EXPECT_EQ(files->headerData(TWorkOrderFilesModel::col_FileName, Qt::Horizontal).toString(),
              QStringLiteral("File Name"));

    // What the delegates paint: the state swatch of the unlocked order, the produced-pieces swatch (list only).
    QTableView* grid = page->WorkOrdersGrid;
    // The point 14 px in and 8 px down on the second row falls on the unlocked order's state
    // swatch, painted in its state colour.
    EXPECT_EQ(PixelAt(grid->viewport(), QPoint(14, grid->rowViewportPosition(1) + 8)),
              WorkOrderStateColor(State(wost_Ready)));
    // The locked order's padlock covers its swatch; the unlocked one shows the swatch there.
    const QColor padlockBody(0xF2, 0xC2, 0x00);
    EXPECT_EQ(PixelAt(grid->viewport(), QPoint(11, grid->rowViewportPosition(0) + 20)), padlockBody);
    EXPECT_EQ(PixelAt(grid->viewport(), QPoint(11, grid->rowViewportPosition(1) + 20)),
              WorkOrderStateColor(State(wost_Ready)));
    QTableView* filesGrid = page->WorkOrderFilesGrid;
    // Index 0 is made current before grabbing the files grid, so the pixel is read from that tab's
    // painted content.
    page->WorkOrderPageControl->setCurrentIndex(0);
    const QPoint swatchPoint(filesGrid->columnViewportPosition(TWorkOrderFilesModel::col_ProducedPieces) + 12,
                             filesGrid->rowViewportPosition(2) + 10);
    EXPECT_EQ(PixelAt(filesGrid->viewport(), swatchPoint) == WorkOrderColors::PiecesOver, !Archive());

    // The second order: nothing named, notes follow.
    page->SelectRow(1);
    // WO-2 names no file, so the info count drops to 0 and the third files row loses its name.
    EXPECT_EQ(Cell(info, 2, 1), QStringLiteral(" 0"));
    EXPECT_EQ(Cell(files, 2, TWorkOrderFilesModel::col_FileName), QString());
    EXPECT_EQ(page->OrderNotesMemo->toPlainText(), QStringLiteral("Notes of WO-2"));

    // An order gone from the store before the page heard of it: placeholders, no message.
    ASSERT_TRUE(Store.Delete(QStringLiteral("WO-2")));
    // The model keeps its old row count until it is told of the change, so row 1 still exists and
    // reads " ***", and its state role gives no value instead of a stale state.
    EXPECT_EQ(Cell(orders, 1, woco_OrderCode), QStringLiteral(" ***"));
    EXPECT_EQ(Cell(orders, 1, woco_State), QStringLiteral(" ***"));
    EXPECT_FALSE(orders->data(orders->index(1, woco_State), wogr_OrderState).isValid());
    EXPECT_EQ(Cell(info, 1, 1), QStringLiteral(" ***"));
    // Captions in the info grid do not depend on the order, so they stay while the values turn to
    // placeholders.
    EXPECT_EQ(Cell(info, 1, 0), QStringLiteral(" Material Code"));
    EXPECT_TRUE(Messages.isEmpty());
    // The change arrives: one row left.
    page->WorkOrderChangesEvent(&Store, {woch_WorkOrders});
    // Only after WorkOrderChangesEvent does the row count follow the store.
    EXPECT_EQ(orders->rowCount(), 1);
}

TEST_P(WorkOrderGridsTest, HeaderClicksSortTheStoreForBothPages)
{
    Connect();
    // Four orders for the page under test, added out of alphabetical order so the sort shows in
    // the rows.
    for (const char* customer : {"DELTA", "ALPHA", "CHARLIE", "BRAVO"})
        ASSERT_TRUE(Store.AddWithWorkOrderData(
            Order(QStringLiteral("WO-") + QLatin1String(customer), State(wost_Draft), QLatin1String(customer))));
    // Two orders in the opposite state are visible only on the other page: archived ones when the
    // list is tested, drafts when the archive is.
    for (const char* customer : {"ZULU", "ECHO"})
        ASSERT_TRUE(Store.AddWithWorkOrderData(Order(QStringLiteral("WO-") + QLatin1String(customer),
                                                     Archive() ? wost_Draft : wost_Archived, QLatin1String(customer))));
    auto page = OpenPage();
    // The other page on the same store.
    std::unique_ptr<TWorkOrderBrowseFrame> other;
    if (Archive())
        other = std::make_unique<TWorkOrderListFrame>(nullptr, Client, Store);
    else
        other = std::make_unique<TWorkOrderArchiveFrame>(nullptr, Store);
    // Both pages hear each store change, since a sort made from one page has to reach the other.
    Store.OnWorkOrderChanges = [&](QObject* Sender, TWorkOrderChanges Changes) {
        page->WorkOrderChangesEvent(Sender, Changes);
        other->WorkOrderChangesEvent(Sender, Changes);
    };
    const TWorkOrdersModel* orders = page->WorkOrdersModel();
    // Collects a column's texts top to bottom with the leading space removed.
    const auto column = [&](const TWorkOrdersModel* Model, int Column) {
        QStringList texts;
        for (int row = 0; row < Model->rowCount(); ++row)
            texts.append(Cell(Model, row, Column).trimmed());
        return texts;
    };
    const QStringList ascending{QStringLiteral("ALPHA"), QStringLiteral("BRAVO"), QStringLiteral("CHARLIE"),
                                QStringLiteral("DELTA")};
    // Built by reading ascending backwards, so the two lists stay in step.
    const QStringList descending{ascending.rbegin(), ascending.rend()};

    // A first click on a column sorts it ascending; the indicator role reads 1 for ascending, -1
    // for descending and 0 on unsorted columns.
    ClickHeader(*page, woco_CustomerCode);
    EXPECT_EQ(Store.WorkOrdersSortMode(), wssm_CustomerCode_Asc);
    EXPECT_EQ(column(orders, woco_CustomerCode), ascending);
    EXPECT_EQ(orders->headerData(woco_CustomerCode, Qt::Horizontal, wogr_SortIndicator).toInt(), 1);
    EXPECT_EQ(orders->headerData(woco_State, Qt::Horizontal, wogr_SortIndicator).toInt(), 0);
    // The other page follows the single sort mode.
    EXPECT_EQ(column(other->WorkOrdersModel(), woco_CustomerCode),
              (QStringList{QStringLiteral("ECHO"), QStringLiteral("ZULU")}));
    EXPECT_EQ(other->WorkOrdersModel()->headerData(woco_CustomerCode, Qt::Horizontal, wogr_SortIndicator).toInt(), 1);

    // The white triangle in the sorted column's header only.
    QHeaderView* header = page->WorkOrdersGrid->horizontalHeader();
    // Near the top left corner: inside a triangle pointing down (its base is on top), outside one pointing up.
    const auto topLeftOfTriangle = [&](int Column) {
        // The probe sits 16 px left of the section's right edge and 9 px down, where a downward
        // triangle is filled and an upward one is not.
        const int right = header->sectionViewportPosition(Column) + header->sectionSize(Column) - 1;
        return PixelAt(header->viewport(), QPoint(right - 16, 9));
    };
    EXPECT_EQ(topLeftOfTriangle(woco_CustomerCode), QColor(Qt::white));
    EXPECT_EQ(topLeftOfTriangle(woco_OrderCode), WorkOrderColors::HeaderBackground);

    // A second click on the same column flips it to descending; the triangle then points up, so
    // the probed spot shows header background.
    ClickHeader(*page, woco_CustomerCode);
    EXPECT_EQ(Store.WorkOrdersSortMode(), wssm_CustomerCode_Dsc);
    EXPECT_EQ(topLeftOfTriangle(woco_CustomerCode), WorkOrderColors::HeaderBackground);
    EXPECT_EQ(column(orders, woco_CustomerCode), descending);
    EXPECT_EQ(orders->headerData(woco_CustomerCode, Qt::Horizontal, wogr_SortIndicator).toInt(), -1);
    EXPECT_EQ(column(other->WorkOrdersModel(), woco_CustomerCode),
              (QStringList{QStringLiteral("ZULU"), QStringLiteral("ECHO")}));

    // A third click returns to ascending, and a click on a different column starts that column
    // ascending.
    ClickHeader(*page, woco_CustomerCode);
    EXPECT_EQ(Store.WorkOrdersSortMode(), wssm_CustomerCode_Asc);
    ClickHeader(*page, woco_OrderCode);
    EXPECT_EQ(Store.WorkOrdersSortMode(), wssm_OrderCode_Asc);
    EXPECT_EQ(column(orders, woco_OrderCode), (QStringList{QStringLiteral("WO-ALPHA"), QStringLiteral("WO-BRAVO"),
                                                           QStringLiteral("WO-CHARLIE"), QStringLiteral("WO-DELTA")}));
    // A click on a data row does not sort.
    page->WorkOrdersGrid->selectRow(2);
    EXPECT_EQ(Store.WorkOrdersSortMode(), wssm_OrderCode_Asc);
}

// The name generator gives List and Archive in test names instead of index numbers.
INSTANTIATE_TEST_SUITE_P(Pages, WorkOrderGridsTest, ::testing::Values(wogk_List, wogk_Archive),
                         [](const ::testing::TestParamInfo<TWorkOrderGridKind>& Info) {
                             return Info.param == wogk_List ? std::string("List") : std::string("Archive");
                         });

// ---- archive page ----

TEST_F(WorkOrderPagesTest, ArchiveEmptyShowsItsNoticeWhateverTheConnection)
{
    // The store holds only a draft, which the archive page does not show, so the archive counts as
    // empty.
    ASSERT_TRUE(Store.AddWithWorkOrderData(Order(QStringLiteral("WO-1"), wost_Draft, QStringLiteral("ACME"))));
    TWorkOrderArchiveFrame page(nullptr, Store);
    page.show();
    for (bool connected : {false, true}) {
        SCOPED_TRACE(connected);
        // The archive notice is the same whether or not the client is connected, and it carries no
        // picture.
        Client.SetActive(connected);
        page.UpdateObjects();
        EXPECT_TRUE(Shown(page.ViewNoticeLabel));
        EXPECT_FALSE(Shown(page.MainAreaClient));
        EXPECT_TRUE(page.ViewNoticeLabel->HTMLText().contains(QStringLiteral("THE WORK ORDER ARCHIVE IS EMPTY")));
        EXPECT_FALSE(page.ViewNoticeLabel->HTMLText().contains(QStringLiteral("<IMG")));
    }
    // Not connected, an archived order arrives (loaded from disk): the grids.
    Client.SetActive(false);
    ASSERT_TRUE(Store.AddWithWorkOrderData(Order(QStringLiteral("WO-9"), wost_Archived, QStringLiteral("ACME"))));
    // Delivered by hand, as no store callback is wired to this page.
    page.WorkOrderChangesEvent(&Store, {woch_WorkOrders});
    EXPECT_FALSE(Shown(page.ViewNoticeLabel));
    EXPECT_TRUE(Shown(page.MainAreaClient));
    EXPECT_EQ(Cell(page.WorkOrdersModel(), 0, woco_OrderCode), QStringLiteral(" WO-9"));
}

// ---- the list page's commands against the machine ----

class WorkOrderListRoundTest : public WorkOrderPagesTest
{
protected:
    // The client is connected before the page is built, every store change is forwarded to the
    // page, and the synchroniser that copies the machine's orders into the store is built last.
    void SetUp() override
    {
        WorkOrderPagesTest::SetUp();
        Connect();
        Page = std::make_unique<TWorkOrderListFrame>(nullptr, Client, Store);
        Page->show();
        Store.OnWorkOrderChanges = [this](QObject* Sender, TWorkOrderChanges Changes) {
            Page->WorkOrderChangesEvent(Sender, Changes);
        };
        Sync = std::make_unique<TWorkOrderRemoteManager>(Store, Client);
    }
    void TearDown() override
    {
        Store.OnWorkOrderChanges = nullptr;
        // The page is destroyed before the base teardown removes the image repositories it was
        // built with.
        Page.reset();
        WorkOrderPagesTest::TearDown();
    }
    // Synchronises until the store agrees.
    bool SyncUntil(const std::function<bool()>& Condition)
    {
        // Each poll runs one synchroniser update and then tests Condition; the two flags the
        // update fills are ignored, and WaitFor decides how long to keep polling.
        return WaitFor([&] {
            bool list = false, data = false;
            Sync->UpdateWorkOrderManager(list, data);
            return Condition();
        });
    }
    // The work order commands the machine received since the last call (the synchroniser's queries left out).
    QStringList Commands()
    {
        QStringList commands;
        // Keeps only set requests and work.order commands, dropping the synchroniser's queries;
        // clearing the log afterwards means each call sees only requests newer than the last.
        for (const QByteArray& request : Machine.ReceivedRequests())
            if (request.startsWith("{\"set\"") || request.startsWith("{\"cmd\":\"work.order."))
                commands.append(QString::fromUtf8(request));
        Machine.ClearReceivedRequests();
        return commands;
    }
    int RowOf(const QString& Code)
    {
        for (int row = 0; row < Page->WorkOrdersModel()->rowCount(); ++row)
            if (Cell(Page->WorkOrdersModel(), row, woco_OrderCode) == QStringLiteral(" ") + Code)
                return row;
        return -1;
    }
    TWorkOrderData Stored(const QString& Code)
    {
        TWorkOrderData data;
        // The lookup result is ignored, so an unknown code gives a default-constructed order.
        Store.GetWorkOrderDataByOrderCode(Code, data);
        return data;
    }

    std::unique_ptr<TWorkOrderListFrame> Page;
    std::unique_ptr<TWorkOrderRemoteManager> Sync;
};

TEST_F(WorkOrderListRoundTest, AddEditReleaseDeleteThroughThePage)
{
    // One pass with an always-true condition brings the empty list in; the following Commands call
    // discards the requests sent so far.
    ASSERT_TRUE(SyncUntil([] { return true; }));
    EXPECT_TRUE(Page->ViewNoticeLabel->HTMLText().contains(QStringLiteral("THE WORK ORDER LIST IS EMPTY")));
    Commands();

    // Add, with three programs; a quote and a line break in the notes.
    TWorkOrderData sent;
    // Armed before the trigger, because the add action blocks in the dialog's modal loop until the
    // dialog closes.
    AnswerEditDialog([&](QDialog& Dialog, TWorkOrderEditFrame& View) {
        EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Add a new Work Order"));
        EXPECT_EQ(Dialog.size(), TWorkOrderEditFrame::DesignedSize);
        EXPECT_EQ(View.EditMode(), woem_Add);
        // Requested pieces of 6, 12 and 18 at 1, 2 and 3 per file are whole runs, so the view's
        // piece check lets Add through.
        TWorkOrderData order = Order(QStringLiteral("WO-100"), wost_Draft, QStringLiteral("ACME"));
        order.OrderNotes = QStringLiteral("Say \"when\"\nthen stop");
        order.MaterialCode = QStringLiteral("AL6061");
        order.OrderPriority = wopr_High;
        order.UseDeadlineDateTime = true;
        const char* names[] = {"bracket.nc", "cover.nc", "base.nc"};
        for (int slot = 0; slot < 3; ++slot) {
            order.FileData[size_t(slot)].FileName = QLatin1String(names[slot]);
            order.FileData[size_t(slot)].PiecesPerFile = uint32_t(slot + 1);
            order.FileData[size_t(slot)].RequestedPieces = uint32_t(6 * (slot + 1));
        }
        View.SetData(order);
        // Copied before pressing Add, since the expected command has to contain the deadline value
        // the view holds.
        sent.Assign(View.Data());
        Press(Dialog, View.AddButton);
    });
    Page->WorkOrderAddAction->trigger();
    // The add command lists the data keys in a fixed order, escapes the quote and line break,
    // sends the deadline flag as -1 for true and the priority high as 3, and always carries all
    // eight slots, the five unused ones as empty names with 1 and 1.
    const QString expected =
        QStringLiteral("{\"cmd\":\"work.order.add\",\"order.code\":\"WO-100\",\"data\":{\"order.locked\":0,"
                       "\"order.priority\":3,\"job.order.code\":\"JOB-WO-100\",\"customer.code\":\"ACME\","
                       "\"item.code\":\"ITEM-WO-100\",\"material.code\":\"AL6061\","
                       "\"order.notes\":\"Say \\\"when\\\"\\nthen stop\",\"use.deadline.datetime\":-1,"
                       "\"deadline.datetime\":%1,\"files\":["
                       "{\"file.name\":\"bracket.nc\",\"pieces.per.file\":1,\"requested.pieces\":6},"
                       "{\"file.name\":\"cover.nc\",\"pieces.per.file\":2,\"requested.pieces\":12},"
                       "{\"file.name\":\"base.nc\",\"pieces.per.file\":3,\"requested.pieces\":18}")
            .arg(sent.DeadlineDateTime.AsInt64) +
        QStringLiteral(",{\"file.name\":\"\",\"pieces.per.file\":1,\"requested.pieces\":1}").repeated(5) +
        QStringLiteral("]}}");
    EXPECT_EQ(Commands(), QStringList{expected});
    // Nothing reaches the store but through the synchroniser.
    EXPECT_EQ(Store.GetCount(), 0);
    // The order appears in the store only once the synchroniser has read it back from the machine.
    ASSERT_TRUE(SyncUntil([&] { return Store.GetCount() == 1; }));
    EXPECT_FALSE(Shown(Page->ViewNoticeLabel));
    EXPECT_EQ(Cell(Page->WorkOrdersModel(), 0, woco_OrderCode), QStringLiteral(" WO-100"));
    EXPECT_EQ(Stored(QStringLiteral("WO-100")).OrderNotes, QStringLiteral("Say \"when\"\nthen stop"));
    EXPECT_EQ(Page->OrderNotesMemo->toPlainText(), QStringLiteral("Say \"when\"\nthen stop"));
    // Info row 2 counts the three named programs.
    EXPECT_EQ(Cell(Page->WorkOrderInfoModel(), 2, 1), QStringLiteral(" 3"));

    // Edit and confirm: edit, the data without a state, then draft.
    Page->SelectRow(RowOf(QStringLiteral("WO-100")));
    AnswerEditDialog([&](QDialog& Dialog, TWorkOrderEditFrame& View) {
        EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("Edit Work Order"));
        EXPECT_EQ(View.EditMode(), woem_Edit);
        EXPECT_EQ(View.Data().OrderCode, QStringLiteral("WO-100"));
        TWorkOrderData changed;
        changed.Assign(View.Data());
        changed.CustomerCode = QStringLiteral("NEWCO");
        View.SetData(changed);
        Press(Dialog, View.AddButton);
    });
    Page->WorkOrderEditAction->trigger();
    // Three separate set requests, in order: state 1, then the whole data block beginning with
    // order.locked and the priority and holding the new customer code, then state 0.
    QStringList commands = Commands();
    ASSERT_EQ(commands.size(), 3);
    EXPECT_EQ(commands[0],
              QStringLiteral("{\"set\":\"work.order.data\",\"order.code\":\"WO-100\",\"data\":{\"order.state\":1}}"));
    EXPECT_TRUE(commands[1].startsWith(QStringLiteral(
        "{\"set\":\"work.order.data\",\"order.code\":\"WO-100\",\"data\":{\"order.locked\":0,\"order.priority\":3,")));
    EXPECT_TRUE(commands[1].contains(QStringLiteral("\"customer.code\":\"NEWCO\"")));
    EXPECT_EQ(commands[2],
              QStringLiteral("{\"set\":\"work.order.data\",\"order.code\":\"WO-100\",\"data\":{\"order.state\":0}}"));
    ASSERT_TRUE(SyncUntil([&] { return Stored(QStringLiteral("WO-100")).CustomerCode == QStringLiteral("NEWCO"); }));
    EXPECT_EQ(Stored(QStringLiteral("WO-100")).OrderState, wost_Draft);

    // Edit and cancel: still back to draft, and no data.
    AnswerEditDialog([](QDialog& Dialog, TWorkOrderEditFrame& View) { Press(Dialog, View.CancelButton); });
    Page->WorkOrderEditAction->trigger();
    commands = Commands();
    // Cancel still sends the state 1 and state 0 pair, with no data set between them.
    ASSERT_EQ(commands.size(), 2);
    EXPECT_TRUE(commands[0].endsWith(QStringLiteral("{\"order.state\":1}}")));
    EXPECT_TRUE(commands[1].endsWith(QStringLiteral("{\"order.state\":0}}")));

    // A second order, from elsewhere; then release the first without a question.
    ASSERT_TRUE(Client.CmdWorkOrderAdd(QStringLiteral("WO-200"), {}, {}, {}, {}, {}, {}, {}, {}, {}));
    ASSERT_TRUE(SyncUntil([&] { return Store.GetCount() == 2; }));
    // Discards the add request so only the release is compared.
    Commands();
    Page->SelectRow(RowOf(QStringLiteral("WO-100")));
    // Release sends state 2 at once and raises no question.
    Page->WorkOrderReleaseAction->trigger();
    EXPECT_EQ(Commands(), QStringList{QStringLiteral(
                              "{\"set\":\"work.order.data\",\"order.code\":\"WO-100\",\"data\":{\"order.state\":2}}")});
    EXPECT_TRUE(Messages.isEmpty());
    ASSERT_TRUE(SyncUntil([&] { return Stored(QStringLiteral("WO-100")).OrderState == wost_Released; }));
    // Released: only Delete and Add are left for it.
    Page->SelectRow(RowOf(QStringLiteral("WO-100")));
    ExpectActions(*Page, {true, false, true, false});

    // Delete the other: "Abort" keeps it, "Continue" deletes it.
    Page->SelectRow(RowOf(QStringLiteral("WO-200")));
    // With Answer at 101 the confirmation stops the delete, so no command is sent.
    Answer = 101;
    Page->WorkOrderDeleteAction->trigger();
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_EQ(Messages[0].Title, QStringLiteral("User Confirmation Request"));
    EXPECT_EQ(Messages[0].Icon, tdiQuestion);
    EXPECT_EQ(Messages[0].Buttons, (QStringList{QStringLiteral("Continue"), QStringLiteral("Abort")}));
    // The question shows the order code alone on an indented line between blank lines.
    EXPECT_TRUE(Messages[0].Content.contains(QStringLiteral("\n\n        WO-200\n\n")));
    EXPECT_TRUE(Commands().isEmpty());
    Answer = 100;
    Page->WorkOrderDeleteAction->trigger();
    EXPECT_EQ(Commands(), QStringList{QStringLiteral("{\"cmd\":\"work.order.delete\",\"order.code\":\"WO-200\"}")});
    // No override cursor may remain once the delete command has been sent.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ASSERT_TRUE(SyncUntil([&] { return Store.GetCount() == 1; }));
    EXPECT_FALSE(Store.ExistOrderCode(QStringLiteral("WO-200")));
}

TEST_F(WorkOrderListRoundTest, FailedDeleteRestoresTheCursor)
{
    ASSERT_TRUE(Client.CmdWorkOrderAdd(QStringLiteral("WO-1"), {}, {}, {}, {}, {}, {}, {}, {}, {}));
    ASSERT_TRUE(SyncUntil([&] { return Store.GetCount() == 1; }));
    Page->SelectRow(0);
    // The machine drops the line instead of answering the delete.
    Machine.SetCloseOnNextRequest(TMachineSimulator::clm_BeforeReply);
    Page->WorkOrderDeleteAction->trigger();
    // The dropped line leaves the client inactive, and the cursor must be restored even on this
    // path.
    EXPECT_FALSE(Client.Active());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(WorkOrderListRoundTest, ReleasedOrderRunsIntoTheArchive)
{
    // The machine takes a released order up by itself, quickly; archived orders are kept on disk.
    QTemporaryDir programs;
    // Sample programs in a folder of their own give the simulator something to run; the speed,
    // piece time and zero archive pause keep the run short enough for the waits below.
    ASSERT_TRUE(TMachineSimulator::WriteSamplePrograms(programs.path()));
    Machine.SetFilesFolder(programs.path());
    Machine.SetSpeed(200);
    Machine.SetPieceTimeMs(500);
    Machine.SetArchivePauseMs(0);
    Machine.SetAutoRun(true);
    // wopm_Archive is set so the archived order gets a file on disk, which the check below looks
    // for.
    Store.SetPersistentMode(wopm_Archive);
    TWorkOrderArchiveFrame archive(nullptr, Store);
    // Both pages hear store changes, so the archive page can leave its empty notice when the order
    // arrives.
    Store.OnWorkOrderChanges = [&](QObject* Sender, TWorkOrderChanges Changes) {
        Page->WorkOrderChangesEvent(Sender, Changes);
        archive.WorkOrderChangesEvent(Sender, Changes);
    };
    EXPECT_TRUE(Shown(archive.ViewNoticeLabel));

    TWorkOrderFileDataArray files;
    files[0].FileName = QStringLiteral("bracket.nc");
    // Only the first slot names a program; every other field is left at its default.
    ASSERT_TRUE(Client.CmdWorkOrderAdd(QStringLiteral("WO-300"), {}, {}, {}, {}, {}, {}, {}, {}, {}, &files));
    ASSERT_TRUE(SyncUntil([&] { return Store.GetCount() == 1; }));
    Page->SelectRow(0);
    Page->WorkOrderReleaseAction->trigger();

    // The machine runs the released order by itself; this wait spans the run, its completion and
    // archiving.
    ASSERT_TRUE(SyncUntil([&] { return Store.GetCountArchived() == 1; }));
    EXPECT_TRUE(QFileInfo::exists(Store.GetWorkOrderFileName(QStringLiteral("WO-300"))));
    EXPECT_FALSE(Shown(archive.ViewNoticeLabel));
    EXPECT_EQ(Cell(archive.WorkOrdersModel(), 0, woco_OrderCode), QStringLiteral(" WO-300"));
    EXPECT_EQ(archive.WorkOrdersModel()->data(archive.WorkOrdersModel()->index(0, woco_State), wogr_OrderState).toInt(),
              int(wost_Archived));
    // The first slot produced one piece.
    EXPECT_EQ(Cell(archive.WorkOrderFilesModel(), 0, TWorkOrderFilesModel::col_ProducedPieces), QStringLiteral(" 1"));
    // Info row 10 holds an archive time, so it must not read the not-archived text.
    EXPECT_NE(Cell(archive.WorkOrderInfoModel(), 10, 1), QStringLiteral(" NOT ARCHIVED"));
    // The list is empty again.
    ASSERT_TRUE(SyncUntil([&] { return Store.GetCount() == 0; }));
    EXPECT_TRUE(Page->ViewNoticeLabel->HTMLText().contains(QStringLiteral("THE WORK ORDER LIST IS EMPTY")));
}
