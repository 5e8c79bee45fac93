#include "views/WorkOrderActiveFrame.h"
#include "api/APITCPEngineClient.h"
#include "controls/AggButtons.h"
#include "controls/HTMLUtils.h"
#include "support/TestUtils.h"
#include "views/MachineInfoFrame.h"
#include "workorders/management/WorkOrderManager.h"

#include "MachineSimulator.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
class WorkOrderActiveFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Folder.isValid());
        Store.SetPersistentMode(wopm_None);
        Store.SetWorkOrdersPath(Folder.path());
        Machine.SetPieceTimeMs(60000);
        ASSERT_TRUE(Machine.Listen());
        Client.SetPort(Machine.ServerPort());
        Client.SetRequestTimeout(3000);
    }

    // An order on the machine with two named program slots, released so the machine takes it up.
    void RunOrderOnMachine(const QString& code)
    {
        TWorkOrderFileDataArray files;
        files[0].FileName = QStringLiteral("bracket.nc");
        files[0].RequestedPieces = 4;
        files[2].FileName = QStringLiteral("cover.nc");
        ASSERT_TRUE(
            Client.CmdWorkOrderAdd(code, {}, {}, {}, {}, {}, {}, QStringLiteral("Deburr all edges"), {}, {}, &files));
        ASSERT_TRUE(Client.SetWorkOrderState(code, wost_Released));
        Machine.SetAutoRun(true);
    }

    QTemporaryDir Folder;
    TMachineSimulator Machine;
    TAPITCPEngineClient Client;
    TWorkOrderManager Store;
};

bool Shown(QWidget* w)
{
    return !w->isHidden();
}
} // namespace

TEST_F(WorkOrderActiveFrameTest, ShowsItsThreeStates)
{
    TWorkOrderActiveFrame page(nullptr, Client, Store);
    page.show();

    // Disconnected: the page notice only, and nothing is asked.
    page.UpdateObjects();
    EXPECT_TRUE(Shown(page.ViewNoticeLabel));
    EXPECT_FALSE(Shown(page.ViewAreaTop));
    EXPECT_FALSE(Shown(page.ViewAreaClient));
    EXPECT_TRUE(
        page.ViewNoticeLabel->HTMLText().contains(QStringLiteral("THE CONNECTION WITH THE MACHINE IS DISABLED")));
    EXPECT_TRUE(page.ViewNoticeLabel->HTMLText().contains(QStringLiteral("<IMG src=\"idx:3\">")));
    EXPECT_TRUE(Machine.ReceivedRequests().isEmpty());

    // Connected, nothing active: the machine view and the "no active order" notice.
    Client.SetActive(true);
    ASSERT_TRUE(Client.Active());
    page.UpdateObjects();
    EXPECT_FALSE(Shown(page.ViewNoticeLabel));
    EXPECT_TRUE(Shown(page.ViewAreaTop));
    EXPECT_TRUE(Shown(page.WorkOrderNoticeLabel));
    EXPECT_FALSE(Shown(page.ActiveWorkOrderPanel));
    EXPECT_TRUE(page.WorkOrderNoticeLabel->HTMLText().contains(QStringLiteral("NO ACTIVE WORK ORDER AT THIS TIME")));
    EXPECT_EQ(page.ActiveOrderCode(), QString());

    // Connected with an active order: its files, read from the store.
    RunOrderOnMachine(QStringLiteral("WO-7"));
    ASSERT_TRUE(WaitFor([&] {
        page.UpdateObjects();
        return page.ActiveOrderCode() == QStringLiteral("WO-7");
    }));
    EXPECT_TRUE(Shown(page.ActiveWorkOrderPanel));
    EXPECT_FALSE(Shown(page.WorkOrderNoticeLabel));

    // The store does not hold the order yet: empty rows.
    auto* model = page.FilesModel();
    EXPECT_FALSE(model->data(model->index(0, TWorkOrderActiveFilesModel::col_FileName)).isValid());

    TWorkOrderData data;
    data.Init();
    data.OrderCode = QStringLiteral("WO-7");
    data.OrderNotes = QStringLiteral("Deburr all edges");
    data.OperatorNotes = QStringLiteral("Use the soft jaws");
    data.FileData[0].FileName = QStringLiteral("bracket.nc");
    data.FileData[0].FileState = wofs_Running;
    data.FileData[0].RequestedPieces = 4;
    data.FileData[2].FileName = QStringLiteral("cover.nc");
    ASSERT_TRUE(Store.AddWithWorkOrderData(data));
    page.WorkOrderChangesEvent(nullptr, {woch_WorkOrders, woch_WorkOrdersData});

    const auto text = [&](int row, int column) { return model->data(model->index(row, column)).toString(); };
    EXPECT_EQ(text(0, TWorkOrderActiveFilesModel::col_Number), QStringLiteral(" 1"));
    EXPECT_EQ(text(0, TWorkOrderActiveFilesModel::col_FileName), QStringLiteral(" bracket.nc"));
    EXPECT_EQ(text(0, TWorkOrderActiveFilesModel::col_RequestedPieces), QStringLiteral(" 4"));
    // Zero discarded pieces are shown as a number on this page.
    EXPECT_EQ(text(0, TWorkOrderActiveFilesModel::col_DiscardedPieces), QStringLiteral(" 0"));
    EXPECT_EQ(
        model->data(model->index(0, TWorkOrderActiveFilesModel::col_State), TWorkOrderActiveFilesModel::FileStateRole)
            .toInt(),
        int(wofs_Running));
    EXPECT_EQ(text(1, TWorkOrderActiveFilesModel::col_FileName), QString());
    EXPECT_EQ(text(2, TWorkOrderActiveFilesModel::col_FileName), QStringLiteral(" cover.nc"));
    EXPECT_EQ(page.OrderNotesMemo->toPlainText(), QStringLiteral("Deburr all edges"));
    EXPECT_EQ(page.OperatorNotesMemo->toPlainText(), QStringLiteral("Use the soft jaws"));

    // Back to disconnected.
    Client.SetActive(false);
    page.UpdateObjects();
    EXPECT_TRUE(Shown(page.ViewNoticeLabel));
    EXPECT_FALSE(Shown(page.ViewAreaTop));
}

TEST_F(WorkOrderActiveFrameTest, FilesModelIsAWellBehavedModel)
{
    TWorkOrderActiveFrame page(nullptr, Client, Store);
    QAbstractItemModelTester tester(page.FilesModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    page.FilesModel()->SetOrderCode(QStringLiteral("missing"));
    EXPECT_EQ(page.FilesModel()->rowCount(), 8);
    EXPECT_EQ(page.FilesModel()->headerData(2, Qt::Horizontal).toString(), QStringLiteral(" File Name"));
    EXPECT_EQ(page.FilesModel()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("#"));
}

TEST_F(WorkOrderActiveFrameTest, FileIndexChangeAloneRepaintsTheGrid)
{
    TWorkOrderActiveFrame page(nullptr, Client, Store);
    Client.SetActive(true);
    RunOrderOnMachine(QStringLiteral("WO-8"));
    int repaints = 0;
    QObject::connect(page.FilesModel(), &QAbstractItemModel::dataChanged, [&] { ++repaints; });
    ASSERT_TRUE(WaitFor([&] {
        page.UpdateObjects();
        return page.ActiveOrderFileDataIndex() == 0;
    }));
    const int afterStart = repaints;
    EXPECT_GE(afterStart, 1);
    // Same order, same file: no repaint.
    page.UpdateObjects();
    EXPECT_EQ(repaints, afterStart);
}

TEST_F(WorkOrderActiveFrameTest, MachineViewFollowsTheMachine)
{
    TWorkOrderActiveFrame page(nullptr, Client, Store);
    TMachineInfoFrame* view = page.MachineInfoFrame();
    EXPECT_EQ(view->size(), QSize(1344, 230));
    Client.SetActive(true);
    RunOrderOnMachine(QStringLiteral("WO-9"));
    ASSERT_TRUE(WaitFor([&] {
        page.UpdateObjects();
        return view->MachineStateValue->text() == QStringLiteral("RUN");
    }));
    EXPECT_EQ(view->FileNameValue->text(), QStringLiteral("bracket.nc"));
    // The spindle turns clockwise while cutting: that button is framed in orange, the other one is not.
    EXPECT_TRUE(WaitFor([&] {
        page.UpdateObjects();
        return view->Main01Button->ButtonBorderColor() == QColor(0xFF, 0x80, 0x00);
    }));
    EXPECT_EQ(view->Main02Button->ButtonBorderColor(), QColor(0xE1, 0xE1, 0xE1));
    EXPECT_TRUE(view->AWOLabel->text().startsWith(QStringLiteral("Work Origin - G5")));
    // A running machine with every record present writes real values, not the grey of missing data.
    EXPECT_NE(view->VELIValue->palette().color(QPalette::WindowText), QColor(0xE1, 0xE1, 0xE1));
    EXPECT_TRUE(view->TOLValue->HTMLText().startsWith(QStringLiteral("<P align=\"right\"><FONT color=\"#")));

    // A garbled machine: every record fails, so the view greys out and says so.
    Machine.SetGarbageReplies(true);
    page.UpdateObjects();
    EXPECT_EQ(view->SpindleStatusValue->text(), QStringLiteral("Spindle Status not available"));
    EXPECT_EQ(view->MachineStateValue->text(), QStringLiteral("DISCONNECTED"));
    EXPECT_EQ(view->AxisValues[0][0]->palette().color(QPalette::WindowText), QColor(0xE1, 0xE1, 0xE1));
}
