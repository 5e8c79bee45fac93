/*
 * Tests the FTP send page against a machine simulator and a local FTP server that share one
 * folder, so uploaded files show up in the machine's file list. The fixture wires the API client
 * to the simulator and resets the global settings before and after each test, because StartServer
 * writes the FTP port and credentials into them. File choice goes through an injected dialog
 * runner instead of a modal dialog. The tests then check notices, the list and its sorting, header
 * triangles read from pixels, progress bars, summaries, and stopping or destroying the page
 * mid-upload.
 */
#include "transfer/FTPSendFrame.h"
#include "api/APITCPEngineClient.h"
#include "controls/AggButtons.h"
#include "controls/HTMLUtils.h"
#include "controls/SVGImagesRepository.h"
#include "settings/SettingsManager.h"
#include "support/TestUtils.h"
#include "transfer/FTPSendPresentation.h"
#include "transfer/TestFTPServer.h"

#include "MachineSimulator.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace {
// The page on a real machine simulator whose file folder is the one a real FTP server stores into.
class FTPSendFrameTest : public ::testing::Test
{
protected:
    // The image repository is created before any page exists, and the machine is pointed at Remote
    // before it starts listening.
    void SetUp() override
    {
        CreateSVGImagesRepository();
        ASSERT_TRUE(Local.isValid());
        ASSERT_TRUE(Remote.isValid());
        Machine.SetFilesFolder(Remote.path());
        ASSERT_TRUE(Machine.Listen());
        Client.SetPort(Machine.ServerPort());
        Client.SetRequestTimeout(3000);
        // This undoes settings left by an earlier test, such as FTP credentials.
        SettingsManager->LoadDefaults();
    }
    void TearDown() override
    {
        SettingsManager->LoadDefaults();
        DestroySVGImagesRepository();
    }

    // StartServer puts the server's port, user and password into the global settings the page
    // reads.
    void StartServer(TTestFTPServer::TOptions Options = {})
    {
        ASSERT_TRUE(Server.Start(Remote.path(), Options));
        SettingsManager->FTPServerListenPort = Server.Port();
        SettingsManager->FTPServerUsername = QLatin1String(TTestFTPServer::User);
        SettingsManager->FTPServerPassword = QLatin1String(TTestFTPServer::Password);
    }

    QString LocalFile(const QString& Name, const QByteArray& Bytes)
    {
        WriteAll(Local.filePath(Name), Bytes);
        return Local.filePath(Name);
    }

    // Chooses Files in the page's file-open dialog, after a look at how the dialog was set up.
    void ChooseFiles(TFTPSendFrame& Page, const QStringList& Files)
    {
        // The runner stands in for the modal dialog. It records how the page configured the
        // dialog, fills in the chosen files and returns true as if the user had accepted.
        Page.SetOpenDialogRunner([this, Files](QFileDialog& Dialog, QStringList& Chosen) {
            DialogTitle = Dialog.windowTitle();
            DialogFilters = Dialog.nameFilters();
            DialogFilter = Dialog.selectedNameFilter();
            DialogMode = Dialog.fileMode();
            Chosen = Files;
            return true;
        });
        // Checked first because a disabled action would ignore the trigger and the test would wait
        // for an upload that never starts.
        ASSERT_TRUE(Page.SelectFilesAction->isEnabled());
        Page.SelectFilesAction->trigger();
    }

    bool WaitIdle(TFTPSendFrame& Page, int TimeoutMs = 30000)
    {
        return WaitFor([&] { return !Page.GetIsRunning(); }, TimeoutMs);
    }

    QTemporaryDir Local;
    QTemporaryDir Remote;
    TMachineSimulator Machine;
    TAPITCPEngineClient Client;
    TTestFTPServer Server;
    QString DialogTitle;
    QStringList DialogFilters;
    QString DialogFilter;
    // AnyFile is the starting value, so a page that never sets the mode fails the ExistingFiles
    // check.
    QFileDialog::FileMode DialogMode = QFileDialog::AnyFile;
};

bool Shown(const QWidget* Widget)
{
    // isHidden reflects the widget's own flag, so the check works even when a parent is not
    // visible.
    return !Widget->isHidden();
}

QStringList Names(const TWorkOrderFileInfoArray& Files)
{
    QStringList result;
    for (const TWorkOrderFileInfo& file : Files)
        result.append(file.FileName);
    return result;
}

bool IsOrange(QRgb Pixel)
{
    // Rough orange: strong red, middling green, little blue. Antialiased edge pixels may fall
    // outside this range.
    return qRed(Pixel) > 200 && qGreen(Pixel) > 80 && qGreen(Pixel) < 180 && qBlue(Pixel) < 80;
}

// Orange pixels in the first and in the last row of the triangle of a header section.
std::pair<int, int> TriangleRows(TFTPSendFrame& Page, int Column)
{
    // The header is rendered to an image. Ten pixels are sampled just left of a point 8 px inside
    // the section's right edge, on rows 8 and 12, so a downward triangle counts more orange on the
    // upper row and an upward one on the lower row.
    const QImage image = Page.FileTreeGridHeader->grab().toImage();
    const int right =
        Page.FileTreeGridHeader->sectionViewportPosition(Column) + Page.FileTreeGridHeader->sectionSize(Column) - 8;
    int top = 0, bottom = 0;
    for (int x = right - 10; x < right; ++x) {
        top += IsOrange(image.pixel(x, 8));
        bottom += IsOrange(image.pixel(x, 12));
    }
    return {top, bottom};
}
} // namespace

TEST_F(FTPSendFrameTest, ShowsTheMachineFilesAndSortsThemFromTheHeader)
{
    TFTPSendFrame page(nullptr, Client);
    page.resize(1021, 562);
    page.show();
    // Model consistency problems are reported as warnings rather than aborting the test.
    QAbstractItemModelTester tester(page.FileListModel(), QAbstractItemModelTester::FailureReportingMode::Warning);

    // Not connected: the connection notice only, nothing asked, the command disabled.
    page.UpdateObjects();
    EXPECT_TRUE(Shown(page.ViewNoticeLabel));
    EXPECT_FALSE(Shown(page.ViewAreaClient));
    EXPECT_FALSE(Shown(page.ViewAreaRight));
    EXPECT_TRUE(
        page.ViewNoticeLabel->HTMLText().contains(QStringLiteral("THE CONNECTION WITH THE MACHINE IS DISABLED")));
    EXPECT_FALSE(page.SelectFilesAction->isEnabled());
    // A disconnected page must not query the machine at all.
    EXPECT_TRUE(Machine.ReceivedRequests().isEmpty());

    // Connected to a machine without work files: the files notice over the list.
    Client.SetActive(true);
    ASSERT_TRUE(Client.Active());
    page.UpdateObjects();
    EXPECT_FALSE(Shown(page.ViewNoticeLabel));
    EXPECT_TRUE(Shown(page.FilesNoticeLabel));
    EXPECT_FALSE(Shown(page.FileSelectPanel));
    EXPECT_TRUE(page.FilesNoticeLabel->HTMLText().contains(QStringLiteral("<IMG src=\"idx:4\">")));
    EXPECT_TRUE(page.SelectFilesAction->isEnabled());
    // No upload: no progress bars.
    EXPECT_FALSE(Shown(page.CurrentFileProgressBar));
    EXPECT_FALSE(Shown(page.TotalFilesProgressBar));

    // Files of the listed kinds, another kind and a folder.
    WriteAll(QDir(Remote.path()).filePath(QStringLiteral("b.nc")), QByteArray(300, 'b'));
    WriteAll(QDir(Remote.path()).filePath(QStringLiteral("a.tap")), QByteArray(10, 'a'));
    WriteAll(QDir(Remote.path()).filePath(QStringLiteral("c.iso")), QByteArray(20, 'c'));
    WriteAll(QDir(Remote.path()).filePath(QStringLiteral("model.stl")), QByteArray(20, 's'));
    QDir(Remote.path()).mkdir(QStringLiteral("old.nc"));
    // Counting resets shows whether the grid is rebuilt or left alone.
    QSignalSpy resets(page.FileListModel(), &QAbstractItemModel::modelReset);
    page.UpdateObjects();
    EXPECT_TRUE(Shown(page.FileSelectPanel));
    EXPECT_FALSE(Shown(page.FilesNoticeLabel));
    // The default order is name ascending.
    EXPECT_EQ(Names(page.FileList()), QStringList({"a.tap", "b.nc", "c.iso"}));
    EXPECT_EQ(page.AvailableFilesLabel->text(), QStringLiteral("Found 3 Work files in the Remote Machine"));
    EXPECT_EQ(page.FileListModel()->rowCount(), 3);
    const auto cell = [&](int Row, int Column) {
        return page.FileListModel()->data(page.FileListModel()->index(Row, Column)).toString();
    };
    EXPECT_EQ(cell(1, ftfc_Name), QStringLiteral("b.nc"));
    EXPECT_EQ(cell(1, ftfc_Size), QStringLiteral("300"));
    EXPECT_FALSE(cell(1, ftfc_Date).isEmpty());
    EXPECT_EQ(resets.count(), 1);

    // The same list again leaves the grid alone.
    page.UpdateObjects();
    page.UpdateObjects();
    EXPECT_EQ(resets.count(), 1);

    // Sorted by name ascending: a downward triangle on the name column.
    auto [nameTop, nameBottom] = TriangleRows(page, ftfc_Name);
    EXPECT_GT(nameTop, nameBottom);
    EXPECT_EQ(TriangleRows(page, ftfc_Size).first, 0);

    // Two clicks on "Size": descending, shown at the next refresh, with an upward triangle there.
    page.FileTreeGridHeader->sectionClicked(ftfc_Size);
    page.FileTreeGridHeader->sectionClicked(ftfc_Size);
    EXPECT_EQ(page.FileSortMode(), wosm_Size_Dsc);
    // The sort mode changes at once, but the list is reordered only at the next UpdateObjects.
    EXPECT_EQ(Names(page.FileList()), QStringList({"a.tap", "b.nc", "c.iso"}));
    page.UpdateObjects();
    // In size-descending order, 300, 20 and 10 bytes give b.nc, c.iso, a.tap.
    EXPECT_EQ(Names(page.FileList()), QStringList({"b.nc", "c.iso", "a.tap"}));
    EXPECT_EQ(resets.count(), 2);
    auto [sizeTop, sizeBottom] = TriangleRows(page, ftfc_Size);
    EXPECT_LT(sizeTop, sizeBottom);
    // The name column now shows no triangle on either row.
    EXPECT_EQ(TriangleRows(page, ftfc_Name).first + TriangleRows(page, ftfc_Name).second, 0);

    // A list query that fails: the files notice.
    Machine.SetGarbageReplies(true);
    page.UpdateObjects();
    ASSERT_TRUE(Client.Active());
    EXPECT_TRUE(page.FileList().isEmpty());
    EXPECT_TRUE(Shown(page.FilesNoticeLabel));
    EXPECT_FALSE(Shown(page.FileSelectPanel));
}

TEST_F(FTPSendFrameTest, SendsTheChosenFilesAndSaysHowItWent)
{
    // At 4 MiB/s the 6 MiB file takes about a second and a half, long enough to see the running
    // state.
    StartServer({.Throttle = 4 * 1024 * 1024});
    Client.SetActive(true);
    TFTPSendFrame page(nullptr, Client);
    page.show();
    page.UpdateObjects();

    const QString a = LocalFile(QStringLiteral("a.nc"), QByteArray(1000, 'a'));
    const QString b = LocalFile(QStringLiteral("b.nc"), QByteArray(2000, 'b'));
    const QString big = LocalFile(QStringLiteral("sub/big part.tap"), QByteArray(6 * 1024 * 1024, 'x'));
    // b.nc is created and removed, so it is chosen but missing when the upload reaches it.
    ASSERT_TRUE(QFile::remove(b));

    ChooseFiles(page, {a, b, big});
    EXPECT_EQ(DialogTitle, QStringLiteral("Select Files to be Sent via FTP"));
    EXPECT_EQ(
        DialogFilters,
        QStringList({"File g-code (*.iso *.dnc *.tap *.nc *.ncc *.dat *.cnc *.g *.txt *.ngc *.stl)", "All files (*)"}));
    EXPECT_EQ(DialogFilter, DialogFilters.first());
    EXPECT_EQ(DialogMode, QFileDialog::ExistingFiles);

    // While it runs: the command is off and the two bars are shown, with the total spanning both files.
    ASSERT_TRUE(page.GetIsRunning());
    page.UpdateObjects();
    EXPECT_FALSE(page.SelectFilesAction->isEnabled());
    EXPECT_TRUE(Shown(page.CurrentFileProgressBar));
    EXPECT_TRUE(Shown(page.TotalFilesProgressBar));
    // The total is 1000 + 6 MiB; the missing b.nc adds nothing.
    EXPECT_TRUE(WaitFor([&] { return page.TotalFilesProgressBar->maximum() == 1000 + 6 * 1024 * 1024; }, 10000));
    EXPECT_TRUE(WaitFor([&] { return page.CurrentFileProgressBar->value() > 0; }, 10000));

    ASSERT_TRUE(WaitIdle(page));
    page.UpdateObjects();
    EXPECT_EQ(page.UploadSummary(), QStringLiteral("2 of 3 files sent\nNot found on this PC: b.nc"));
    EXPECT_TRUE(Shown(page.UploadSummaryLabel));
    EXPECT_TRUE(page.SelectFilesAction->isEnabled());
    EXPECT_FALSE(Shown(page.CurrentFileProgressBar));
    // After the run both bars are reset to an empty 0 of 100.
    EXPECT_EQ(page.TotalFilesProgressBar->maximum(), 100);
    EXPECT_EQ(page.TotalFilesProgressBar->value(), 0);
    EXPECT_EQ(page.CurrentFileProgressBar->value(), 0);
    // What was sent is on the machine, under its bare name, and in the page's list.
    EXPECT_EQ(ReadAll(QDir(Remote.path()).filePath(QStringLiteral("big part.tap"))).size(), 6 * 1024 * 1024);
    EXPECT_TRUE(Names(page.FileList()).contains(QStringLiteral("a.nc")));
    EXPECT_TRUE(Names(page.FileList()).contains(QStringLiteral("big part.tap")));
}

TEST_F(FTPSendFrameTest, AFailedUploadNamesTheFileAndTheReason)
{
    StartServer();
    // The wrong password makes login fail at the first file, so the second file is never tried.
    SettingsManager->FTPServerPassword = QStringLiteral("wrong");
    Client.SetActive(true);
    TFTPSendFrame page(nullptr, Client);
    page.show();
    page.UpdateObjects();

    ChooseFiles(page, {LocalFile(QStringLiteral("a.nc"), "G0 X1\n"), LocalFile(QStringLiteral("b.nc"), "G0 X2\n")});
    ASSERT_TRUE(WaitIdle(page));
    const QString summary = page.UploadSummary();
    EXPECT_TRUE(summary.startsWith(QStringLiteral("0 of 2 files sent\na.nc was not sent: Login denied")))
        << summary.toStdString();
    EXPECT_TRUE(summary.endsWith(QStringLiteral("No file was sent before it.")));
    page.UpdateObjects();
    EXPECT_TRUE(page.SelectFilesAction->isEnabled());
    // Nothing was stored on the server.
    EXPECT_TRUE(QDir(Remote.path()).isEmpty());
}

TEST_F(FTPSendFrameTest, ClosingStopsARunningUpload)
{
    // A minute's worth of transfer at this pace.
    StartServer({.Throttle = 64 * 1024});
    Client.SetActive(true);
    auto page = std::make_unique<TFTPSendFrame>(nullptr, Client);
    page->UpdateObjects();
    ChooseFiles(*page, {LocalFile(QStringLiteral("big.bin"), QByteArray(4 * 1024 * 1024, 'x'))});
    ASSERT_TRUE(WaitFor([&] { return page->CurrentFileProgressBar->value() > 0; }, 10000));

    QElapsedTimer clock;
    clock.start();
    // StopUpload must return true and return well within its 5000 ms limit.
    EXPECT_TRUE(page->StopUpload(5000));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(page->GetIsRunning());
    page.reset();
    // Whatever the task had queued for the page is dropped with it.
    WaitFor([] { return false; }, 200);
}

TEST_F(FTPSendFrameTest, APageDestroyedMidUploadIsNeverTouchedAgain)
{
    StartServer({.Throttle = 64 * 1024});
    Client.SetActive(true);
    auto page = std::make_unique<TFTPSendFrame>(nullptr, Client);
    page->UpdateObjects();
    ChooseFiles(*page, {LocalFile(QStringLiteral("big.bin"), QByteArray(4 * 1024 * 1024, 'x'))});
    ASSERT_TRUE(WaitFor([&] { return page->CurrentFileProgressBar->value() > 0; }, 10000));
    // The page is destroyed without StopUpload.
    page.reset();
    // The task stops through its transfer callback and leaves the pool.
    EXPECT_TRUE(WaitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, 5000));
}
