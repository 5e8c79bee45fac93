#include "shell/DesktopView.h"
#include "DesktopFixture.h"
#include "controls/AggButtons.h"
#include "controls/DialogUtils.h"
#include "controls/HTMLUtils.h"
#include "controls/SVGImagesRepository.h"
#include "controls/SVGWorkOrderImagesRepository.h"
#include "settings/GNUGetTextUtils.h"
#include "shell/ExeInfo.h"
#include "support/TestUtils.h"
#include "views/NoticeFrame.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSvgWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {
class DesktopViewTest : public TDesktopFixture
{
protected:
    QString FilePath(const QString& name) const { return QDir(Folder.path()).filePath(name); }
};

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

TEST(ExeInfo, VersionComesFromTheBuild)
{
    EXPECT_EQ(GetProductVersion(), QStringLiteral("1.0.3"));
}

TEST_F(DesktopViewTest, FirstStartCreatesTheFolderAndShowsTheListDisconnected)
{
    auto& view = Open();
    ASSERT_TRUE(view.IsCreated());
    EXPECT_TRUE(QDir(FilePath(QStringLiteral("work-orders"))).exists());
    EXPECT_TRUE(view.WorkOrdersPath().endsWith(QStringLiteral("work-orders/")));
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Kelvane 1.0.3"));
    EXPECT_EQ(view.ActivePage(), acpg_WorkOrderList);
    EXPECT_EQ(view.StatusText(), QStringLiteral("Connection with Machine Server : DISCONNECTED"));
    EXPECT_EQ(view.ConnectionAction->text(), QStringLiteral("Connect"));
    EXPECT_FALSE(view.ViewAboutAction->isEnabled());
    EXPECT_TRUE(Messages.isEmpty());

    View.reset();
    EXPECT_TRUE(QFile::exists(FilePath(QStringLiteral("kelvane1.xml"))));
}

TEST_F(DesktopViewTest, EveryPageSwitchShowsOnePanelAndMarksOneButton)
{
    auto& view = Open();
    view.show();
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
    EXPECT_EQ(view.ConnectionButton->ButtonBorderSize(), 0);
    EXPECT_EQ(view.ViewAboutButton->ButtonBorderSize(), 0);

    // About has no page and stays disabled.
    view.ViewAboutAction->trigger();
    EXPECT_EQ(view.ActivePage(), acpg_Settings);
}

TEST_F(DesktopViewTest, RightHandGroupFollowsTheBarWidth)
{
    auto& view = Open();
    view.show();
    for (int width : {1360, 1106, 900}) {
        SCOPED_TRACE(width);
        view.MainCommandsPanel->resize(width, 76);
        EXPECT_EQ(width - (view.ViewAboutButton->x() + view.ViewAboutButton->width()), 16);
        EXPECT_EQ(view.ViewSettingsButton->x() - (view.ViewAlarmsButton->x() + view.ViewAlarmsButton->width()), 6);
        EXPECT_EQ(view.ShapeDivider03->x(), view.ViewAboutButton->x() - 1 - 16);
        EXPECT_EQ(view.ViewFTPSendButton->x(), view.ShapeDivider02->x() - 64 - 16);
        // The left-hand group keeps its design positions.
        EXPECT_EQ(view.ViewWorkOrderReportsButton->x(), 323);
    }
}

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
        View.reset();
    }
}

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
    EXPECT_FALSE(Messages[0].SizeToContent);
    View.reset();
    EXPECT_FALSE(QFile::exists(FilePath(QStringLiteral("kelvane1.xml"))));
}

TEST(DesktopViewProgram, ReadOnlyFolderEndsAfterTheMessageAndWritesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString program = QDir(dir.path()).filePath(QStringLiteral("kelvane"));
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/kelvane"), program));
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                      QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                                      QFileDevice::ReadOther | QFileDevice::ExeOther));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KELVANE_AUTO_ANSWER_DIALOGS"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    // Root ignores folder permissions, so run the program as an unprivileged user then.
    if (::geteuid() == 0)
        process.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                  QStringLiteral("--clear-groups"), program});
    else
        process.start(program, {});
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_NE(process.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Directory creation error"))) << err.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{QStringLiteral("kelvane")});
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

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
    QTest::qWait(300);
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("kelvane1.xml"))));
}

TEST_F(DesktopViewTest, SwitchesToItalianAndBackWhileRunning)
{
    auto& view = Open();
    view.show();
    view.ViewAlarmsAction->trigger();
    auto* alarms = static_cast<TNoticeFrame*>(view.PageFrame(acpg_Alarms));

    ChangeApplicationLanguage(QStringLiteral("it"));
    GNURetranslateManager->Retranslate();
    view.UpdateTimerTimer();
    EXPECT_EQ(view.StatusText(), QStringLiteral("Connessione con il server della macchina : DISCONNESSO"));
    EXPECT_TRUE(alarms->ViewNoticeLabel->HTMLText().contains(QStringLiteral("FUNZIONALITÀ NON ANCORA SUPPORTATA")));
    EXPECT_EQ(view.ViewSettingsAction->text(), QStringLiteral("Impostazioni"));
    EXPECT_EQ(view.ViewSettingsButton->Caption(), QStringLiteral("Impostazioni"));
    EXPECT_TRUE(WaitFor([&] { return view.ConnectionAction->text() == QStringLiteral("Connetti"); }, 1000));

    ChangeApplicationLanguage(QStringLiteral("en"));
    GNURetranslateManager->Retranslate();
    view.UpdateTimerTimer();
    EXPECT_EQ(view.StatusText(), QStringLiteral("Connection with Machine Server : DISCONNECTED"));
    EXPECT_TRUE(alarms->ViewNoticeLabel->HTMLText().contains(QStringLiteral("FUNCTIONALITY NOT YET SUPPORTED")));
    EXPECT_EQ(view.ViewSettingsButton->Caption(), QStringLiteral("Settings"));
}
