/*
 * Tests TSettingsFrame through its real widgets: text typed into edits, clicks on radio buttons
 * and clicks on language-grid rows are checked against what SettingsManager then holds and what
 * the page shows. The fixture resets the language and loads default settings around every test. It
 * also swaps in a message presenter that records each request, so refused entries are checked by
 * their message text and no dialog opens. The input helpers send keystrokes and focus events
 * instead of calling setters, so the page's own Enter and leave handling is exercised. A second
 * fixture checks that the connection controls lock while a machine connection is up.
 */
#include "settings/SettingsFrame.h"
#include "api/APITCPEngineClient.h"
#include "controls/AggButtons.h"
#include "controls/DialogUtils.h"
#include "controls/HTMLUtils.h"
#include "settings/GNUGetTextUtils.h"
#include "settings/SettingsManager.h"
#include "shell/DesktopFixture.h"
#include "support/TestUtils.h"

#include "MachineSimulator.h"

#include <QAction>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {
// A settings page over the shipped catalogues (locale/ beside the test program), in English, with default
// settings and every message captured.
class SettingsFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The language is reset before the defaults are loaded, so every test builds its page over
        // English texts.
        ResetLanguage();
        SettingsManager->LoadDefaults();
        SetMessagePresenter([this](const TMessageRequest& request) {
            Messages.append(request);
            // Every message is kept for inspection and answered with the same fixed result, so no
            // dialog waits for the operator.
            return 100;
        });
    }
    void TearDown() override
    {
        // The page is destroyed while the recording presenter is still installed, so anything it
        // reports while closing is captured and not shown.
        Frame.reset();
        SetMessagePresenter({});
        ResetLanguage();
        SettingsManager->LoadDefaults();
    }
    TSettingsFrame& Open()
    {
        // The page is created without a parent, over the fixture's client, and shown so that its
        // rows and buttons have a real geometry for mouse clicks.
        Frame = std::make_unique<TSettingsFrame>(nullptr, Client);
        Frame->show();
        return *Frame;
    }
    // What the operator does: replace the text and press Enter, or leave the box.
    static void Enter(QLineEdit* Edit, const QString& Text)
    {
        Edit->clear();
        // Typing key by key goes through the same input handling as the operator, unlike setText.
        QTest::keyClicks(Edit, Text);
        QTest::keyClick(Edit, Qt::Key_Return);
    }
    static void Leave(QLineEdit* Edit, const QString& Text)
    {
        Edit->clear();
        QTest::keyClicks(Edit, Text);
        // Tab focus counts as leaving the box. A focus loss caused by switching windows does not
        // commit the text, as the account test checks.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(Edit, &out);
    }
    // On the button's indicator: a radio button spans its row, and only its indicator and caption take clicks.
    static void Click(QRadioButton* Button)
    {
        // With a button 20 pixels high the click lands at (6, 10), on the indicator at the left
        // edge.
        QTest::mouseClick(Button, Qt::LeftButton, {}, QPoint(6, Button->height() / 2));
    }
    void ClickLanguageRow(int Row)
    {
        QTableView* grid = Frame->LanguagesGrid;
        // Column 1 is the description. An invalid rectangle means the row does not exist or is not
        // laid out, and then the click would hit nothing.
        const QRect cell = grid->visualRect(grid->model()->index(Row, 1));
        ASSERT_TRUE(cell.isValid()) << Row;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }
    QStringList LanguageRow(int Row) const
    {
        const QAbstractItemModel* model = Frame->LanguagesGrid->model();
        // Column 0 holds the language code and column 1 its description.
        return {model->index(Row, 0).data().toString(), model->index(Row, 1).data().toString()};
    }
    int SelectedLanguageRow() const
    {
        const QModelIndexList rows = Frame->LanguagesGrid->selectionModel()->selectedRows();
        // -1 stands for no selection or more than one selected row.
        return rows.size() == 1 ? rows[0].row() : -1;
    }
    // The language info as the operator reads it, one entry per line, indents dropped.
    QStringList LanguageInfoLines() const
    {
        QTextDocument document;
        document.setHtml(Frame->LanguageInfo->text());
        // Embedded objects turn into replacement characters in plain text and are removed. Inner
        // blank lines stay, which is why the expected lists contain empty entries.
        QStringList lines = document.toPlainText().remove(QChar::ObjectReplacementCharacter).split(u'\n');
        for (QString& line : lines)
            line = line.trimmed();
        // Only trailing blank lines are dropped, so the last expected entry is the last line with
        // text.
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    TAPITCPEngineClient Client;
    std::unique_ptr<TSettingsFrame> Frame;
    QList<TMessageRequest> Messages;
};

const QString InvalidFormat = QStringLiteral("Invalid data format");
const QString OutOfBounds = QStringLiteral("Entered value out of bounds");
} // namespace

TEST_F(SettingsFrameTest, AddressIsStoredNormalisedOrRefusedKeepingTheOldOne)
{
    struct TCase
    {
        const char* Typed;
        const char* Stored; // nullptr: refused, the previous address stays
    };
    const TCase cases[] = {
        {"192.168.001.010", "192.168.1.10"},
        {"  10.0.0.7  ", "10.0.0.7"},
        {"192.168.1.10:8000", "192.168.1.10:8000"},
        {"010.000.000.001:08000", "10.0.0.1:8000"},
        {"192.168.1", nullptr},
        {"192.168.1.256", nullptr},
        {"192.168.1.10.5", nullptr},
        {"machine.local", nullptr},
        {"192.168.1.10:70000", nullptr},
        {"", nullptr},
    };
    auto& frame = Open();
    const QString before = QStringLiteral("172.16.0.9");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed);
        SettingsManager->MachineControlHostIP = before;
        frame.UpdateSettingsEdits();
        Messages.clear();
        Enter(frame.MachineControlHostIPEdit, QString::fromUtf8(c.Typed));
        const QString stored = c.Stored ? QString::fromUtf8(c.Stored) : before;
        EXPECT_EQ(SettingsManager->MachineControlHostIP, stored);
        // The box shows what is stored, selected for the next entry.
        EXPECT_EQ(frame.MachineControlHostIPEdit->text(), stored);
        EXPECT_EQ(frame.MachineControlHostIPEdit->selectedText(), stored);
        if (c.Stored) {
            EXPECT_TRUE(Messages.isEmpty());
            continue;
        }
        ASSERT_EQ(Messages.size(), 1);
        EXPECT_EQ(Messages[0].Title, InvalidFormat);
        EXPECT_EQ(Messages[0].Instruction, QStringLiteral("Press OK button to continue"));
        // The message quotes the typed text trimmed, with spaces inside the quotes.
        EXPECT_EQ(Messages[0].Content, QStringLiteral("The entered value ' %1 ' is not in a valid data format !")
                                           .arg(QString::fromUtf8(c.Typed).trimmed()));
        EXPECT_TRUE(Messages[0].ExpandedText.isEmpty());
    }
}

TEST_F(SettingsFrameTest, PortsTakeWholeNumbersUpTo65535)
{
    struct TCase
    {
        const char* Typed;
        int Stored;           // -1: refused, the previous port stays
        const QString* Title; // the message of a refused entry
    };
    // "8000.5" is accepted as 8000 without a message. "-1" counts as out of bounds, not as a bad
    // format, while "80 80" and "" are bad formats.
    const TCase cases[] = {
        {"8001", 8001, nullptr},       {" 65535 ", 65535, nullptr}, {"0", 0, nullptr},        {"8000.5", 8000, nullptr},
        {"65536", -1, &OutOfBounds},   {"70000", -1, &OutOfBounds}, {"-1", -1, &OutOfBounds}, {"x", -1, &InvalidFormat},
        {"80 80", -1, &InvalidFormat}, {"", -1, &InvalidFormat},
    };
    auto& frame = Open();
    // Each edit is paired with its member pointer, so one loop tests both ports.
    const std::pair<QLineEdit*, uint16_t TSettingsManager::*> ports[] = {
        {frame.APIServerListenPortEdit, &TSettingsManager::APIServerListenPort},
        {frame.FTPServerListenPortEdit, &TSettingsManager::FTPServerListenPort}};
    for (const auto& [edit, field] : ports) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(edit->objectName().toStdString() + " " + c.Typed);
            // The two ports are reset to different values, so a write to the wrong field shows up
            // in the check on the other port.
            SettingsManager->APIServerListenPort = 4711;
            SettingsManager->FTPServerListenPort = 4712;
            frame.UpdateSettingsEdits();
            const uint16_t before = (*SettingsManager).*field;
            Messages.clear();
            Enter(edit, QString::fromUtf8(c.Typed));
            const uint16_t stored = c.Stored < 0 ? before : uint16_t(c.Stored);
            EXPECT_EQ((*SettingsManager).*field, stored);
            // The box is rewritten with the stored number. " 65535 " shows as "65535", and a
            // refused entry shows the old port again.
            EXPECT_EQ(edit->text(), QString::number(stored));
            // The other port is never touched.
            const bool api = field == &TSettingsManager::APIServerListenPort;
            EXPECT_EQ(api ? SettingsManager->FTPServerListenPort : SettingsManager->APIServerListenPort,
                      api ? 4712 : 4711);
            if (!c.Title) {
                EXPECT_TRUE(Messages.isEmpty());
                continue;
            }
            ASSERT_EQ(Messages.size(), 1);
            EXPECT_EQ(Messages[0].Title, *c.Title);
            // Only an out-of-range value gets the range explanation. A bad format leaves it empty.
            EXPECT_EQ(Messages[0].ExpandedText,
                      c.Title == &OutOfBounds ? QStringLiteral("Valid data range is from 0 to 65535.") : QString());
        }
    }
}

TEST_F(SettingsFrameTest, AccountIsStoredTrimmedOnEnterAndOnLeavingTheBox)
{
    auto& frame = Open();
    Enter(frame.FTPServerUsernameEdit, QStringLiteral("  operator "));
    EXPECT_EQ(SettingsManager->FTPServerUsername, QStringLiteral("operator"));
    // Leaving the box with Tab stores the password like Enter does. It is also expected trimmed
    // and shown in clear text.
    Leave(frame.FTPServerPasswordEdit, QStringLiteral(" s3cret pw  "));
    EXPECT_EQ(SettingsManager->FTPServerPassword, QStringLiteral("s3cret pw"));
    EXPECT_EQ(frame.FTPServerPasswordEdit->text(), QStringLiteral("s3cret pw"));
    EXPECT_EQ(frame.FTPServerPasswordEdit->echoMode(), QLineEdit::Normal);
    // An address typed and left is taken like one confirmed with Enter.
    Leave(frame.MachineControlHostIPEdit, QStringLiteral("10.1.2.003"));
    EXPECT_EQ(SettingsManager->MachineControlHostIP, QStringLiteral("10.1.2.3"));
    // Switching to another window is not leaving the box.
    frame.FTPServerUsernameEdit->setText(QStringLiteral("half typed"));
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(frame.FTPServerUsernameEdit, &away);
    EXPECT_EQ(SettingsManager->FTPServerUsername, QStringLiteral("operator"));
    EXPECT_TRUE(Messages.isEmpty());
}

TEST_F(SettingsFrameTest, RadioButtonsSetEachSecurityPolicy)
{
    auto& frame = Open();
    EXPECT_TRUE(frame.APIServerSecurityPolicyNoneEdit->isChecked());
    EXPECT_TRUE(frame.FTPServerSecurityPolicyNoneEdit->isChecked());
    // Set TLS on one connection at a time: the other keeps its own policy.
    frame.PanelsView->setCurrentItem(frame.PanelsView->topLevelItem(1));
    frame.ConnectionsPage->setCurrentIndex(0);
    Click(frame.APIServerSecurityPolicyTLSv1_2Edit);
    EXPECT_EQ(SettingsManager->APIServerSecurityPolicy, cnsp_sslvTLSv1_2);
    EXPECT_EQ(SettingsManager->FTPServerSecurityPolicy, cnsp_None);
    frame.ConnectionsPage->setCurrentIndex(1);
    Click(frame.FTPServerSecurityPolicyTLSv1_2Edit);
    EXPECT_EQ(SettingsManager->FTPServerSecurityPolicy, cnsp_sslvTLSv1_2);
    frame.ConnectionsPage->setCurrentIndex(0);
    Click(frame.APIServerSecurityPolicyNoneEdit);
    EXPECT_EQ(SettingsManager->APIServerSecurityPolicy, cnsp_None);
    EXPECT_EQ(SettingsManager->FTPServerSecurityPolicy, cnsp_sslvTLSv1_2);
    EXPECT_TRUE(frame.APIServerSecurityPolicyNoneEdit->isChecked());
    EXPECT_FALSE(frame.APIServerSecurityPolicyTLSv1_2Edit->isChecked());
    EXPECT_TRUE(frame.FTPServerSecurityPolicyTLSv1_2Edit->isChecked());

    // A number outside the enumeration (a hand-edited file) is shown and stored as plain.
    SettingsManager->APIServerSecurityPolicy = static_cast<TConnectionSecurityPolicy>(7);
    SettingsManager->FTPServerSecurityPolicy = static_cast<TConnectionSecurityPolicy>(2);
    // Refreshing the page from both numbers is expected to show plain and to write cnsp_None back
    // into the settings.
    frame.UpdateSettingsEdits();
    EXPECT_EQ(SettingsManager->APIServerSecurityPolicy, cnsp_None);
    EXPECT_EQ(SettingsManager->FTPServerSecurityPolicy, cnsp_None);
    EXPECT_TRUE(frame.APIServerSecurityPolicyNoneEdit->isChecked());
    EXPECT_TRUE(frame.FTPServerSecurityPolicyNoneEdit->isChecked());
}

TEST_F(SettingsFrameTest, LanguageGridListsTheShippedCataloguesAfterTheDefaultEntry)
{
    // The catalogues must be found beside the test program. Otherwise the row checks below would
    // fail for the wrong reason.
    ASSERT_EQ(GetListOfLanguages(QStringLiteral("default")), (QStringList{QStringLiteral("de"), QStringLiteral("it")}))
        << "catalogues expected in " << GetLocaleFolder().toStdString();
    struct TCase
    {
        const char* Current; // the language in use when the page is created
        int Selected;
    };
    // Exact codes only: "it_IT" uses the Italian catalogue but has no row of its own.
    const TCase cases[] = {{nullptr, 0}, {"de", 1}, {"it", 2}, {"it_IT", 0}, {"fr", 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Current ? c.Current : "(none)");
        if (c.Current)
            UseLanguage(QString::fromUtf8(c.Current));
        else
            ResetLanguage();
        auto& frame = Open();
        ASSERT_EQ(frame.LanguagesGrid->model()->rowCount(), 3);
        EXPECT_EQ(frame.LanguagesGrid->model()->headerData(0, Qt::Horizontal).toString(),
                  gettext(QStringLiteral("Locale")));
        // The default row has an empty code and a description that is itself translated.
        EXPECT_EQ(LanguageRow(0), (QStringList{QString(), gettext(QStringLiteral("default"))}));
        EXPECT_EQ(LanguageRow(1), (QStringList{QStringLiteral("de"), QStringLiteral("German")}));
        EXPECT_EQ(LanguageRow(2), (QStringList{QStringLiteral("it"), QStringLiteral("Italian")}));
        EXPECT_EQ(SelectedLanguageRow(), c.Selected);
        // Selecting the row at creation is not a choice: the language stays as it was.
        EXPECT_EQ(GetCurrentLanguage(), c.Current ? QString::fromUtf8(c.Current) : QString());
        // The page is destroyed so that the next case creates a fresh one in its own language.
        Frame.reset();
    }
}

TEST_F(SettingsFrameTest, ChoosingALanguageSwitchesThePageAndShowsItsCatalogueHeader)
{
    auto& frame = Open();
    // Without a chosen catalogue every header field is empty, except the program field, which
    // reads "UNKNOWN".
    EXPECT_EQ(LanguageInfoLines(), (QStringList{"Language", "", "", "Translation Owner", "", "", "",
                                                "Translation Revisor", "", "", "", "Translation Version", "", "",
                                                "Translation Date", "", "", "Translation Program", "UNKNOWN"}));

    // Clicking a row is a choice: it switches the language and retranslates the page, its tree,
    // its tabs, the default row and the grid header.
    ClickLanguageRow(2);
    EXPECT_EQ(GetCurrentLanguage(), QStringLiteral("it"));
    EXPECT_EQ(frame.TitleLanguageLabel->text(), QStringLiteral("Lingua"));
    EXPECT_EQ(frame.PanelsView->topLevelItem(1)->text(0), QStringLiteral("Connessioni"));
    EXPECT_EQ(frame.ConnectionsPage->tabText(1), QStringLiteral("Connessione FTP"));
    EXPECT_EQ(LanguageRow(0)[1], QStringLiteral("predefinita"));
    EXPECT_EQ(frame.LanguagesGrid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Descrizione"));
    // The shipped Italian catalogue's header, team and translator each split into name and address.
    EXPECT_EQ(LanguageInfoLines(),
              (QStringList{"Language", "it", "", "Translation Owner", "Kelvane Italian Team", "i18n-it@kelvane.example",
                           "", "Translation Revisor", "Marta Bellini", "marta.bellini@kelvane.example", "",
                           "Translation Version", "Kelvane 1.0.3", "", "Translation Date", "2026-12-12 19:05+0100", "",
                           "Translation Program", "GNU gettext-tools 0.21"}));

    ClickLanguageRow(1);
    EXPECT_EQ(GetCurrentLanguage(), QStringLiteral("de"));
    // Entries 4 and 5 are the translation owner's name and address, which now come from the German
    // catalogue.
    EXPECT_EQ(LanguageInfoLines().mid(4, 2), (QStringList{"Kelvane German Team", "i18n-de@kelvane.example"}));
    EXPECT_EQ(SelectedLanguageRow(), 1);
}

TEST_F(SettingsFrameTest, DefaultEntryTakesTheEnvironmentsLanguageAndTheFileStoresIt)
{
    const QByteArray savedLocale = qgetenv("LC_ALL");
    const QByteArray savedLanguage = qgetenv("LANGUAGE");
    // The environment asks for German while Italian is in use, so choosing the default entry must
    // visibly change the language.
    qputenv("LC_ALL", "de_DE.UTF-8");
    qunsetenv("LANGUAGE");
    UseLanguage(QStringLiteral("it"));
    Open();
    ASSERT_EQ(SelectedLanguageRow(), 2);
    ClickLanguageRow(0);
    // The environment is restored right after the click, before the checks, so later tests do not
    // run under this locale.
    qputenv("LC_ALL", savedLocale);
    if (!savedLanguage.isNull())
        qputenv("LANGUAGE", savedLanguage);
    // The current language keeps the territory but not the encoding ("de_DE.UTF-8" becomes
    // "de_DE"), while the catalogue used is "de".
    EXPECT_EQ(GetCurrentLanguage(), QStringLiteral("de_DE"));
    EXPECT_EQ(GetCatalogueLanguage(), QStringLiteral("de"));
    EXPECT_EQ(Frame->TitleLanguageLabel->text(), QStringLiteral("Sprache"));
    EXPECT_EQ(LanguageInfoLines().mid(0, 2), (QStringList{"Language", "de"}));

    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("kelvane1.xml"));
    ASSERT_TRUE(SaveSettingsFile(*SettingsManager, file));
    // The file stores the resolved "de_DE", not the empty code of the default row.
    EXPECT_TRUE(ReadAll(file).contains("<language_info name=\"de_DE\""));
}

TEST_F(SettingsFrameTest, SectionTreeShowsOnePanelAndKeepsItsNodeAcrossALanguageSwitch)
{
    auto& frame = Open();
    // Language, connections and publishing.
    ASSERT_EQ(frame.PanelsView->topLevelItemCount(), 3);
    EXPECT_TRUE(frame.LanguagePanel->isVisibleTo(&frame));
    EXPECT_FALSE(frame.MachineSettingsPanel->isVisibleTo(&frame));
    EXPECT_FALSE(frame.PublishingPanel->isVisibleTo(&frame));

    frame.PanelsView->setCurrentItem(frame.PanelsView->topLevelItem(2));
    EXPECT_TRUE(frame.PublishingPanel->isVisibleTo(&frame));
    EXPECT_FALSE(frame.LanguagePanel->isVisibleTo(&frame));

    frame.PanelsView->setCurrentItem(frame.PanelsView->topLevelItem(1));
    EXPECT_EQ(frame.NodeIndex(), 1);
    EXPECT_FALSE(frame.LanguagePanel->isVisibleTo(&frame));
    EXPECT_TRUE(frame.MachineSettingsPanel->isVisibleTo(&frame));

    // The tree is rebuilt in the new language; the operator stays where he was.
    GNURetranslateManager->ChangeCurrentLanguage(QStringLiteral("it"));
    GNURetranslateManager->Retranslate();
    EXPECT_EQ(frame.PanelsView->topLevelItem(0)->text(0), QStringLiteral("Lingua"));
    EXPECT_EQ(frame.PanelsView->currentItem(), frame.PanelsView->topLevelItem(1));
    EXPECT_TRUE(frame.MachineSettingsPanel->isVisibleTo(&frame));

    frame.PanelsView->setCurrentItem(frame.PanelsView->topLevelItem(0));
    EXPECT_EQ(frame.NodeIndex(), 0);
    EXPECT_TRUE(frame.LanguagePanel->isVisibleTo(&frame));
    EXPECT_FALSE(frame.MachineSettingsPanel->isVisibleTo(&frame));
}

namespace {
class SettingsPageConnectionTest : public TDesktopFixture
{
protected:
    void TearDown() override
    {
        // The simulator is closed before the desktop is torn down.
        Machine.Close();
        TDesktopFixture::TearDown();
    }

    TMachineSimulator Machine;
};

QList<QWidget*> ConnectionControls(const TSettingsFrame& Frame)
{
    // Fourteen controls: every label, edit and radio button of the two connections and the machine
    // address. They must lock together while connected.
    return {Frame.MachineControlHostIPLabel,       Frame.MachineControlHostIPEdit,
            Frame.APIServerListenPortLabel,        Frame.APIServerListenPortEdit,
            Frame.APIServerSecurityPolicyNoneEdit, Frame.APIServerSecurityPolicyTLSv1_2Edit,
            Frame.FTPServerListenPortLabel,        Frame.FTPServerListenPortEdit,
            Frame.FTPServerUsernameLabel,          Frame.FTPServerUsernameEdit,
            Frame.FTPServerPasswordLabel,          Frame.FTPServerPasswordEdit,
            Frame.FTPServerSecurityPolicyNoneEdit, Frame.FTPServerSecurityPolicyTLSv1_2Edit};
}
} // namespace

TEST_F(SettingsPageConnectionTest, ConnectionControlsAreLockedWhileConnected)
{
    // The simulator listens first, so the address and port set below point at a live server on
    // this host.
    ASSERT_TRUE(Machine.Listen());
    auto& view = Open();
    SettingsManager->MachineControlHostIP = QStringLiteral("127.0.0.1");
    SettingsManager->APIServerListenPort = Machine.ServerPort();
    view.show();
    view.ViewSettingsAction->trigger();
    auto* frame = dynamic_cast<TSettingsFrame*>(view.PageFrame(acpg_Settings));
    ASSERT_NE(frame, nullptr);
    for (QWidget* control : ConnectionControls(*frame))
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();

    // The controls are checked only after UpdateTimerTimer, which follows each connection change.
    view.ConnectionAction->trigger();
    ASSERT_EQ(view.ConnectionState(), apcs_Connected);
    view.UpdateTimerTimer();
    for (QWidget* control : ConnectionControls(*frame))
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    // The language can be changed at any time.
    EXPECT_TRUE(frame->LanguagesGrid->isEnabled());
    EXPECT_TRUE(frame->PanelsView->isEnabled());

    view.ConnectionAction->trigger();
    view.UpdateTimerTimer();
    for (QWidget* control : ConnectionControls(*frame))
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    // Locking and unlocking must not raise any message.
    EXPECT_TRUE(Messages.isEmpty());
}
