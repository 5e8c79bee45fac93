/*
 * Tests the desktop window in two ways: inside the test process through TDesktopFixture, and as
 * the built program started in its own process on the offscreen platform. The in-process tests
 * call Open() to build a view over the fixture's folder. They then check panels, buttons, status
 * text and layout. Resetting View destroys the window, and the tests use that step to check which
 * files it leaves behind, such as kelvane1.xml. The process tests copy the executable into a
 * temporary directory, steer its dialogs through KELVANE_AUTO_ANSWER_DIALOGS, and judge it by exit
 * status, standard error and the files left in that directory. Tests that change the language
 * switch back to English before they end.
 */
#include "shell/DesktopView.h"
#include "DesktopFixture.h"
#include "controls/AggButtons.h"
#include "controls/DialogUtils.h"
#include "controls/HTMLUtils.h"
#include "controls/SVGImagesRepository.h"
#include "controls/SVGWorkOrderImagesRepository.h"
#include "settings/GNUGetTextUtils.h"
#include "settings/SettingsManager.h"
#include "shell/ExeInfo.h"
#include "support/TestPeers.h"
#include "support/TestUtils.h"
#include "views/AlarmsFrame.h"
#include "views/NoticeFrame.h"
#include "workorders/model/XMLMemento.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QSvgWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {
// Fixture that adds only a helper for paths inside the fixture's own folder.
class DesktopViewTest : public TDesktopFixture
{
protected:
    // Joins a name onto the fixture folder, for example "work-orders" gives that folder's
    // work-orders entry, so every file check looks where the view works.
    QString FilePath(const QString& name) const { return QDir(Folder.path()).filePath(name); }
};

// Counts the pages from acpg_Machine through acpg_Settings whose panel is not hidden, and stores
// the last such page in *shown. If no panel is visible, *shown is left as it was, so callers give
// it a start value. isHidden reads the widget's own flag, so the count holds even before the
// window is shown.
int VisiblePanels(const TDesktopView& view, TActivePage* shown)
{
    int count = 0;
    for (int i = acpg_Machine; i <= acpg_Settings; ++i) {
        if (!view.PagePanel(TActivePage(i))->isHidden()) {
            ++count;
            *shown = TActivePage(i);
        }
    }
    return count;
}

// Counts the page buttons drawn with a border of 2, which is how the current page is marked, and
// stores the last one in *marked. Like VisiblePanels, it leaves *marked unchanged when no button
// matches.
int MarkedButtons(const TDesktopView& view, TActivePage* marked)
{
    int count = 0;
    for (int i = acpg_Machine; i <= acpg_Settings; ++i) {
        if (view.PageButton(TActivePage(i))->ButtonBorderSize() == 2) {
            ++count;
            *marked = TActivePage(i);
        }
    }
    return count;
}
} // namespace

// The reported version must equal the compile-time KELVANE_VERSION and consist of exactly three
// dotted number groups: "1.4.0" passes, while "1.4" and "1.4.0-rc" fail.
TEST(ExeInfo, VersionIsTheProjectsDottedVersion)
{
    // The project version of this build, three dotted numbers.
    const QString version = GetProductVersion();
    EXPECT_EQ(version, QStringLiteral(KELVANE_VERSION));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(version).hasMatch())
        << version.toStdString();
}

// A start in an empty folder creates the work-orders folder and opens on the work order list,
// disconnected, with no messages shown.
TEST_F(DesktopViewTest, FirstStartCreatesTheFolderAndShowsTheListDisconnected)
{
    auto& view = Open();
    ASSERT_TRUE(view.IsCreated());
    EXPECT_TRUE(QDir(FilePath(QStringLiteral("work-orders"))).exists());
    EXPECT_TRUE(view.WorkOrdersPath().endsWith(QStringLiteral("work-orders/")));
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Kelvane " KELVANE_VERSION));
    EXPECT_EQ(view.ActivePage(), acpg_WorkOrderList);
    EXPECT_EQ(view.StatusText(), QStringLiteral("Connection with Machine Server : DISCONNECTED"));
    EXPECT_EQ(view.ConnectionAction->text(), QStringLiteral("Connect"));
    // About starts disabled, and the page-switch test below shows that triggering it does nothing.
    EXPECT_FALSE(view.ViewAboutAction->isEnabled());
    EXPECT_TRUE(Messages.isEmpty());

    // The settings file is written when the view is destroyed, so its existence is checked only
    // after the reset.
    View.reset();
    EXPECT_TRUE(QFile::exists(FilePath(QStringLiteral("kelvane1.xml"))));
}

// Each page button, clicked in turn, must show exactly one panel and mark exactly one button, both
// for that page. Choosing the same page a second time must leave this unchanged.
TEST_F(DesktopViewTest, EveryPageSwitchShowsOnePanelAndMarksOneButton)
{
    auto& view = Open();
    view.show();
    // actions[i] is indexed by the page value itself, so this array lists the actions in page
    // order and relies on acpg_Machine being 0.
    QAction* actions[] = {view.ViewMachineAction,          view.ViewWorkOrderListAction,
                          view.ViewWorkOrderArchiveAction, view.ViewWorkOrderReportsAction,
                          view.ViewFTPSendAction,          view.ViewAlarmsAction,
                          view.ViewSettingsAction};
    for (int i = acpg_Machine; i <= acpg_Settings; ++i) {
        SCOPED_TRACE(i);
        // Clicking the real button goes through its action.
        QTest::mouseClick(view.PageButton(TActivePage(i)), Qt::LeftButton, {}, QPoint(32, 32));
        TActivePage shown = acpg_Machine, marked = acpg_Machine;
        EXPECT_EQ(VisiblePanels(view, &shown), 1);
        EXPECT_EQ(shown, TActivePage(i));
        EXPECT_EQ(MarkedButtons(view, &marked), 1);
        EXPECT_EQ(marked, TActivePage(i));
        EXPECT_EQ(view.ActivePage(), TActivePage(i));
        // The same page again changes nothing.
        view.ActionViewExecute(actions[i]);
        EXPECT_EQ(VisiblePanels(view, &shown), 1);
        EXPECT_EQ(shown, TActivePage(i));
    }
    // Connection and About are not pages, so neither button is ever marked.
    EXPECT_EQ(view.ConnectionButton->ButtonBorderSize(), 0);
    EXPECT_EQ(view.ViewAboutButton->ButtonBorderSize(), 0);

    // About has no page and stays disabled.
    view.ViewAboutAction->trigger();
    // The About trigger leaves the previously active page, Settings, in place.
    EXPECT_EQ(view.ActivePage(), acpg_Settings);
}

// Checks the right-hand group of the command bar at three widths. About ends 16 px from the bar's
// right edge, Settings sits 6 px after Alarms, divider 03 is 1 + 16 px before About, and FTPSend
// is 64 + 16 px before divider 02. For example, at width 1360 About's right edge must be at 1344.
TEST_F(DesktopViewTest, RightHandGroupFollowsTheBarWidth)
{
    auto& view = Open();
    view.show();
    for (int width : {1360, 1106, 900}) {
        SCOPED_TRACE(width);
        // Only the bar is resized; 76 is the height kept in every case.
        view.MainCommandsPanel->resize(width, 76);
        EXPECT_EQ(width - (view.ViewAboutButton->x() + view.ViewAboutButton->width()), 16);
        EXPECT_EQ(view.ViewSettingsButton->x() - (view.ViewAlarmsButton->x() + view.ViewAlarmsButton->width()), 6);
        EXPECT_EQ(view.ShapeDivider03->x(), view.ViewAboutButton->x() - 1 - 16);
        EXPECT_EQ(view.ViewFTPSendButton->x(), view.ShapeDivider02->x() - 64 - 16);
        // The left-hand group keeps its design positions.
        EXPECT_EQ(view.ViewWorkOrderReportsButton->x(), 323);
    }
}

// Three banner cases: no file, a drawable 327x73 white SVG, and plain text. The banner widget is
// shown only for the drawable one, the model label is shown in its place otherwise, and the
// label's text is "Ambrix" in all cases.
TEST_F(DesktopViewTest, BannerReplacesTheModelLabelOnlyWhenItDraws)
{
    struct Case
    {
        const char* content;
        bool bannerShown;
    } cases[] = {
        {nullptr, false},
        {"<svg xmlns='http://www.w3.org/2000/svg' width='327' height='73'><rect width='327' height='73' "
         "fill='#ffffff'/></svg>",
         true},
        {"this is not a picture", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content ? c.content : "(absent)");
        // The folder is shared by all three cases, so the previous case's file is removed before a
        // new view reads it.
        QFile::remove(FilePath(QStringLiteral("banner.svg")));
        if (c.content) {
            QFile f(FilePath(QStringLiteral("banner.svg")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        auto& view = Open();
        EXPECT_EQ(!view.BannerImage->isHidden(), c.bannerShown);
        EXPECT_EQ(!view.NCModelLabel->isHidden(), !c.bannerShown);
        EXPECT_EQ(view.NCModelLabel->text(), QStringLiteral("Ambrix"));
        // A new view is opened for each case, so the banner is read again at each start.
        View.reset();
    }
}

// A plain file named work-orders makes the folder impossible to create. Start-up then fails with
// exactly one message and writes no settings.
TEST_F(DesktopViewTest, FolderThatCannotBeCreatedStopsStartUp)
{
    // A file where the folder should be: no user, root included, can create it.
    QFile blocker(FilePath(QStringLiteral("work-orders")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    auto& view = Open();
    EXPECT_FALSE(view.IsCreated());
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_EQ(Messages[0].Title, QStringLiteral("Directory creation error"));
    EXPECT_EQ(Messages[0].Instruction, QStringLiteral("Press OK button to quit application"));
    EXPECT_EQ(Messages[0].Content, QStringLiteral("Impossible to create work orders directory"));
    // SizeToContent is false for this error message.
    EXPECT_FALSE(Messages[0].SizeToContent);
    View.reset();
    EXPECT_FALSE(QFile::exists(FilePath(QStringLiteral("kelvane1.xml"))));
}

// The program, run with its folder read-only, must exit with a non-zero code, report the directory
// error on standard error and leave nothing but its own executable.
TEST(DesktopViewProgram, ReadOnlyFolderEndsAfterTheMessageAndWritesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = QDir(dir.path()).filePath(QStringLiteral("kelvane"));
    // The executable is copied into the temporary directory, which becomes the folder where the
    // program tries to create its files.
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/kelvane"), program));
    // Read and execute for everyone and write for no one, so neither the work-orders folder nor
    // kelvane1.xml can be created.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                      QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                                      QFileDevice::ReadOther | QFileDevice::ExeOther));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Lets the error message be answered without a user, so the program can reach its exit.
    env.insert(QStringLiteral("KELVANE_AUTO_ANSWER_DIALOGS"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    // Root ignores folder permissions, so run the program as an unprivileged user then.
    if (::geteuid() == 0)
        process.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                  QStringLiteral("--clear-groups"), program});
    else
        process.start(program, {});
    // A program still running after 30 s fails the test instead of hanging it.
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_NE(process.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Directory creation error"))) << err.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{QStringLiteral("kelvane")});
    // Gives the owner write permission back so that QTemporaryDir can delete the directory.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// SIGTERM sent to a program that has started normally must end it with exit code 0 and leave the
// settings file written.
TEST(DesktopViewProgram, TerminationSignalClosesTheWindowAndSavesSettings)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = QDir(dir.path()).filePath(QStringLiteral("kelvane"));
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/kelvane"), program));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KELVANE_AUTO_ANSWER_DIALOGS"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.start(program, {});
    ASSERT_TRUE(process.waitForStarted());
    // Wait until start-up has created the work order folder, then ask the program to end.
    ASSERT_TRUE(
        WaitFor([&] { return QDir(QDir(dir.path()).filePath(QStringLiteral("work-orders"))).exists(); }, 20000));
    // A short extra pause so start-up goes on past the folder creation before the signal arrives.
    QTest::qWait(300);
    // On Unix, QProcess::terminate sends SIGTERM.
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("kelvane1.xml"))));
}

// Changes the language to Italian and back while the window runs, checking the status bar, the
// alarms notice, the action text and the button caption.
TEST_F(DesktopViewTest, SwitchesToItalianAndBackWhileRunning)
{
    auto& view = Open();
    view.show();
    view.ViewAlarmsAction->trigger();
    auto* alarms = static_cast<TAlarmsFrame*>(view.PageFrame(acpg_Alarms));

    ChangeApplicationLanguage(QStringLiteral("it"));
    GNURetranslateManager->Retranslate();
    // Calling the timer handler directly refreshes the status text at once instead of waiting for
    // the next tick.
    view.UpdateTimerTimer();
    EXPECT_EQ(view.StatusText(), QStringLiteral("Connessione con il server della macchina : DISCONNESSO"));
    EXPECT_TRUE(
        alarms->ViewNoticeLabel->HTMLText().contains(QStringLiteral("NESSUNA FERMATA OSSERVATA IN QUESTO PERIODO")));
    EXPECT_EQ(view.ViewSettingsAction->text(), QStringLiteral("Impostazioni"));
    EXPECT_EQ(view.ViewSettingsButton->Caption(), QStringLiteral("Impostazioni"));
    // The connection action's text is refreshed on a later tick, so the test polls for it for up
    // to 1 s.
    EXPECT_TRUE(WaitFor([&] { return view.ConnectionAction->text() == QStringLiteral("Connetti"); }, 1000));

    ChangeApplicationLanguage(QStringLiteral("en"));
    GNURetranslateManager->Retranslate();
    view.UpdateTimerTimer();
    EXPECT_EQ(view.StatusText(), QStringLiteral("Connection with Machine Server : DISCONNECTED"));
    EXPECT_TRUE(alarms->ViewNoticeLabel->HTMLText().contains(QStringLiteral("NO STOP PERIOD OBSERVED IN THIS PERIOD")));
    EXPECT_EQ(view.ViewSettingsButton->Caption(), QStringLiteral("Settings"));
}

namespace {
// Sets environment variables for one test and puts them back afterwards (nullptr unsets).
class TEnvironmentOverride
{
public:
    // For each pair, records whether the variable was set and its value, then sets it, or unsets
    // it when the value is nullptr.
    TEnvironmentOverride(std::initializer_list<std::pair<const char*, const char*>> Values)
    {
        for (const auto& [name, value] : Values) {
            FSaved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            if (value)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
    }
    // Restores each recorded variable: it puts back the saved value or unsets a variable that was
    // not set before.
    ~TEnvironmentOverride()
    {
        for (const auto& [name, value, set] : std::as_const(FSaved)) {
            if (set)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
    }

private:
    struct TSaved
    {
        // Stores the caller's pointer, so the names passed in must outlive the object; string
        // literals do.
        const char* Name;
        QByteArray Value;
        bool Set;
    };
    QList<TSaved> FSaved;
};

// Reads the stored language name from settings/language_info in a settings file. It returns
// "(none)" when the file, either element or the info node is missing.
QString StoredLanguage(const QString& SettingsFile)
{
    const IMementoPtr root = CreateMementoFromFile(SettingsFile);
    const IMementoPtr settings = root ? root->GetChild(QStringLiteral("settings")) : IMementoPtr();
    const IMementoPtr info = settings ? settings->GetChild(QStringLiteral("language_info")) : IMementoPtr();
    QString name = QStringLiteral("(none)");
    if (info)
        info->GetString(QStringLiteral("name"), name);
    return name;
}
} // namespace

// With LANG set to Italian, a first start must use Italian and store "it_IT", without the codeset.
// LC_ALL, LC_MESSAGES and LANGUAGE are unset because they would take precedence over LANG.
TEST_F(DesktopViewTest, FirstStartSpeaksTheEnvironmentsLanguageAndStoresIt)
{
    TEnvironmentOverride environment(
        {{"LANG", "it_IT.UTF-8"}, {"LC_ALL", nullptr}, {"LC_MESSAGES", nullptr}, {"LANGUAGE", nullptr}});
    // A fresh process: no language chosen yet, no settings file.
    ResetLanguage();
    // Start 1 runs with no settings file. Start 2 reads the file written by start 1, and must
    // still show Italian and store the same name.
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        auto& view = Open();
        EXPECT_EQ(view.StatusText(), QStringLiteral("Connessione con il server della macchina : DISCONNESSO"));
        EXPECT_EQ(view.ViewSettingsButton->Caption(), QStringLiteral("Impostazioni"));
        View.reset();
        EXPECT_EQ(StoredLanguage(FilePath(QStringLiteral("kelvane1.xml"))), QStringLiteral("it_IT"));
        // The next start begins like a new process again.
        ResetLanguage();
    }
    // The environment is restored when the override object goes out of scope; the application
    // language is switched back to English here.
    ChangeApplicationLanguage(QStringLiteral("en"));
}

// Each of the three buttons must paint a mid-grey body, #808080, while held down, and must stop
// being pressed when released elsewhere.
TEST_F(DesktopViewTest, CommandButtonsTurnMidGreyWhilePressed)
{
    auto& view = Open();
    view.show();
    // Waits until the window is on screen so that grab() paints real pixels.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    for (TAggButton* button : {view.ConnectionButton, view.ViewMachineButton, view.ViewSettingsButton}) {
        SCOPED_TRACE(button->objectName().toStdString());
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(32, 32));
        ASSERT_TRUE(button->IsPressed());
        // A corner of the body, away from the icon, the caption and a page mark.
        const QImage picture = button->grab().toImage();
        EXPECT_EQ(QColor(picture.pixel(4, 4)).name(), QStringLiteral("#808080"));
        // Released outside: nothing is triggered (no connection attempt, no page switch).
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(200, 200));
        EXPECT_FALSE(button->IsPressed());
    }
}

// Each button's enabled icon name must be found in its image collection, and the name at that
// index must be the same one.
TEST_F(DesktopViewTest, EveryButtonIconNameIsInItsCollection)
{
    auto& view = Open();
    const QList<TAggButton*> buttons = view.findChildren<TAggButton*>();
    // Nine on the command bar, the four device buttons of the machine page and the FTP page's command.
    ASSERT_EQ(buttons.size(), 14);
    for (const TAggButton* button : buttons) {
        SCOPED_TRACE(button->ImageEnabledName().toStdString());
        ASSERT_NE(button->ImageCollection(), nullptr);
        const int index = button->ImageCollection()->IndexOf(button->ImageEnabledName());
        ASSERT_GE(index, 0);
        EXPECT_EQ(button->ImageCollection()->Name(index), button->ImageEnabledName());
        // No disabled name: the enabled icon is drawn in the disabled colour.
        if (!button->ImageDisabledName().isEmpty()) {
            EXPECT_EQ(button->ImageCollection()->IndexOf(button->ImageDisabledName()), index);
        }
    }
}

// Runs the driver program against a closed port so that its connect fails and leaves a modal
// Connection Error message open. SIGTERM must then end the program normally and rewrite the
// settings.
TEST(DesktopViewProgram, TerminationSignalWithAMessageOpenCancelsItAndEndsNormally)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = QDir(dir.path()).filePath(QStringLiteral("kelvane-program-driver"));
    ASSERT_TRUE(
        QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/kelvane-program-driver"), program));
    // Settings written by hand on one line; the program rewrites them indented at its end.
    const QString settingsFile = QDir(dir.path()).filePath(QStringLiteral("kelvane1.xml"));
    // The port comes from ClosedPort(), so the scripted connect is refused.
    const QByteArray written =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><kelvane_root><settings version=\"2\">"
                       "<machine name=\"press-test\" control_host_ip=\"127.0.0.1\"><connections "
                       "api_server_listen_port=\"%1\" api_server_security_policy=\"0\" ftp_server_listen_port=\"21\" "
                       "ftp_server_username=\"anonymous\" ftp_server_password=\"\" ftp_server_security_policy=\"0\"/>"
                       "</machine></settings></kelvane_root>")
            .arg(ClosedPort())
            .toUtf8();
    ASSERT_TRUE(WriteAll(settingsFile, written));

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The real message this time: nothing answers it.
    env.remove(QStringLiteral("KELVANE_AUTO_ANSWER_DIALOGS"));
    process.setProcessEnvironment(env);
    process.start(program, {});
    ASSERT_TRUE(process.waitForStarted());
    QByteArray output;
    // Standard output is collected across polls, because one line may arrive in several reads.
    const bool messageOpen = WaitFor(
        [&] {
            output += process.readAllStandardOutput();
            return output.contains("message open: Connection Error");
        },
        20000);
    // Kills the program before the assertion fails, so it does not outlive the test.
    if (!messageOpen)
        process.kill();
    ASSERT_TRUE(messageOpen) << output.constData();

    process.terminate();
    const bool ended = process.waitForFinished(10000);
    // A program that ignores the signal is killed after 10 s so the test can still end.
    if (!ended) {
        process.kill();
        process.waitForFinished(5000);
    }
    ASSERT_TRUE(ended) << "still running 10 s after SIGTERM";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    const QByteArray saved = ReadAll(settingsFile);
    // A changed file that still holds the machine name and now contains line breaks shows that the
    // program rewrote the settings in indented form.
    EXPECT_NE(saved, written);
    EXPECT_TRUE(saved.contains("name=\"press-test\"")) << saved.constData();
    EXPECT_TRUE(saved.contains("\n")) << saved.constData();
}
