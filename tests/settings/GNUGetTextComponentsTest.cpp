/*
 * Checks that a form built with English texts is translated in place by TranslateComponent and
 * then moved between languages by RetranslateComponent, comparing every text against a fixed
 * expected list after each step. The fixture calls InitGNUGetTextComponents before each test and
 * switches back to English after it, so each test starts from the English originals. Further tests
 * check three things: texts the program set itself stay as they are, objects added later are
 * picked up, and ChangeApplicationLanguage reaches every top-level window and the toolkit's own
 * texts.
 */
#include "settings/GNUGetTextComponents.h"
#include "settings/GNUGetTextUtils.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
// A small form with one of each kind of text, plus data and ignored objects that must stay as they are.
struct TForm
{
    // Some words ("Connect", "Delete", "Release") that the catalogues translate are also placed
    // where they must stay English: cell data, typed text, the combo box and the ignored label. A
    // translation reaching too far then shows up as a changed entry at the end of Texts().
    TForm()
    {
        Window.setWindowTitle(QStringLiteral("Settings"));
        // The layout belongs to Window, and addWidget reparents each widget into Window, so Window
        // deletes them all when the form goes.
        auto* layout = new QVBoxLayout(&Window);
        Label = new QLabel(QStringLiteral("Language"));
        Button = new QPushButton(QStringLiteral("Connect"));
        Button->setToolTip(QStringLiteral("Save"));
        Button->setStatusTip(QStringLiteral("Commands"));
        Group = new QGroupBox(QStringLiteral("Connections"));
        Tabs = new QTabWidget;
        Tabs->addTab(new QWidget, QStringLiteral("Order Files"));
        Tabs->addTab(new QWidget, QStringLiteral("Order Notes"));
        Tabs->setTabToolTip(1, QStringLiteral("Hide"));
        Table = new QTableWidget(1, 2);
        Table->setHorizontalHeaderItem(0, new QTableWidgetItem(QStringLiteral("State")));
        Table->setHorizontalHeaderItem(1, new QTableWidgetItem(QStringLiteral("Order Code")));
        Table->setItem(0, 0, new QTableWidgetItem(QStringLiteral("Delete")));
        Edit = new QLineEdit(QStringLiteral("Connect"));
        Edit->setPlaceholderText(QStringLiteral("Username"));
        Combo = new QComboBox;
        Combo->addItems({QStringLiteral("Delete"), QStringLiteral("Release")});
        Combo->setToolTip(QStringLiteral("Port"));
        DataLabel = new QLabel(QStringLiteral("Release"));
        // DataLabel is expected to keep "Release" in every language list, although the Italian and
        // German catalogues are otherwise in use.
        TP_Ignore(DataLabel);
        for (QWidget* widget :
             {static_cast<QWidget*>(Label), static_cast<QWidget*>(Button), static_cast<QWidget*>(Group),
              static_cast<QWidget*>(Tabs), static_cast<QWidget*>(Table), static_cast<QWidget*>(Edit),
              static_cast<QWidget*>(Combo), static_cast<QWidget*>(DataLabel)})
            layout->addWidget(widget);
        // Action and Menu are children of Window but not laid out. Their texts are still expected
        // translated, so the translation must walk child objects and not only visible widgets.
        Action = new QAction(QStringLiteral("Add"), &Window);
        Action->setStatusTip(QStringLiteral("Edit"));
        Menu = new QMenu(QStringLiteral("Archive"), &Window);
        MenuAction = Menu->addAction(QStringLiteral("List"));
    }

    // Every text of the form, in a fixed order.
    QStringList Texts() const
    {
        // The order must match the English, Italian and German lists position by position. The
        // first 16 entries are translated and the last 5 never change.
        return {Window.windowTitle(), Label->text(), Button->text(), Button->toolTip(), Button->statusTip(),
                Group->title(), Tabs->tabText(0), Tabs->tabText(1), Tabs->tabToolTip(1),
                Table->horizontalHeaderItem(0)->text(), Table->horizontalHeaderItem(1)->text(), Edit->placeholderText(),
                Action->text(), Action->statusTip(), Menu->title(), MenuAction->text(),
                // Left alone: cell data, typed text, ignored classes and objects.
                Table->item(0, 0)->text(), Edit->text(), Combo->toolTip(), Combo->itemText(0), DataLabel->text()};
    }

    QWidget Window;
    QLabel* Label;
    QPushButton* Button;
    QGroupBox* Group;
    QTabWidget* Tabs;
    QTableWidget* Table;
    QLineEdit* Edit;
    QComboBox* Combo;
    QLabel* DataLabel;
    QAction* Action;
    QMenu* Menu;
    QAction* MenuAction;
};

// clang-format off
const QStringList Untouched = {"Delete", "Connect", "Port", "Delete", "Release"};
// 16 translated texts plus the 5 of Untouched give the 21 entries Texts() returns.
const QStringList English = QStringList{
    "Settings", "Language", "Connect", "Save", "Commands", "Connections", "Order Files", "Order Notes",
    "Hide", "State", "Order Code", "Username", "Add", "Edit", "Archive", "List"} + Untouched;
const QStringList Italian = QStringList{
    "Impostazioni", "Lingua", "Connetti", "Salva", "Comandi", "Connessioni", "File dell'ordine", "Note dell'ordine",
    "Nascondi", "Stato", "Codice ordine", "Nome utente", "Aggiungi", "Modifica", "Archivio", "Elenco"} + Untouched;
const QStringList German = QStringList{
    "Einstellungen", "Sprache", "Verbinden", "Speichern", "Befehle", "Verbindungen", "Auftragsdateien", "Auftragsnotizen",
    "Ausblenden", "Status", "Auftragsnummer", "Benutzername", "Hinzufügen", "Bearbeiten", "Archiv", "Liste"} + Untouched;
// clang-format on

class GNUGetTextComponentsTest : public ::testing::Test
{
protected:
    void SetUp() override { InitGNUGetTextComponents(); }
    // Returning to English after each test keeps a later test's ASSERT on English originals from
    // failing.
    void TearDown() override { UseLanguage(QStringLiteral("en")); }
};

TEST_F(GNUGetTextComponentsTest, RetranslatesFromTheEnglishOriginalsInAnyOrder)
{
    TForm form;
    // Guards the premise: if the form did not start in English, the later comparisons would prove
    // nothing.
    ASSERT_EQ(form.Texts(), English);
    UseLanguage(QStringLiteral("it"));
    TranslateComponent(&form.Window);
    EXPECT_TRUE(HasGNUgettextMarker(&form.Window));
    EXPECT_EQ(form.Texts(), Italian);

    // Italian to German needs the English originals: the Italian texts have no German entries.
    const std::pair<const char*, QStringList> steps[] = {{"de", German},  {"fr", English},    {"de", German},
                                                         {"it", Italian}, {"it_IT", Italian}, {"en", English}};
    // "fr" has no catalogue and so falls back to the English originals. "it_IT" is served by the
    // Italian catalogue. Going de, fr, de shows that each retranslation starts again from the
    // stored originals.
    for (const auto& [code, expected] : steps) {
        UseLanguage(QLatin1StringView(code));
        RetranslateComponent(&form.Window);
        EXPECT_EQ(form.Texts(), expected) << code;
    }
}

TEST_F(GNUGetTextComponentsTest, LeavesTextsTheProgramChangedAndTakesUpNewOnes)
{
    TForm form;
    UseLanguage(QStringLiteral("it"));
    TranslateComponent(&form.Window);

    // A text the program sets after translation is not one of the recorded originals, so
    // retranslation must leave it alone in both later languages.
    form.Label->setText(QStringLiteral("Machine 7 ready"));
    // Created after the first translation, this label is expected to be found on retranslation:
    // "Disconnect" becomes "Trennen" in German and then "Disconnetti" in Italian.
    auto* added = new QLabel(QStringLiteral("Disconnect"), &form.Window);
    // Deleting the group removes it from Window's children. Retranslation must then run without
    // reaching the deleted object.
    delete form.Group; // a translated object that is gone must not be touched
    UseLanguage(QStringLiteral("de"));
    RetranslateComponent(&form.Window);
    EXPECT_EQ(form.Label->text(), QStringLiteral("Machine 7 ready"));
    EXPECT_EQ(added->text(), QStringLiteral("Trennen"));
    EXPECT_EQ(form.Button->text(), QStringLiteral("Verbinden"));

    UseLanguage(QStringLiteral("it"));
    RetranslateComponent(&form.Window);
    EXPECT_EQ(form.Label->text(), QStringLiteral("Machine 7 ready"));
    EXPECT_EQ(added->text(), QStringLiteral("Disconnetti"));
}

TEST_F(GNUGetTextComponentsTest, LanguageChangeCoversEveryApplicationWindow)
{
    // The first window (the main window of the program) is translated like the later ones.
    std::vector<std::unique_ptr<QLabel>> windows;
    // Six parentless labels, each a top-level window, all showing "Machine".
    for (int i = 0; i < 6; ++i)
        windows.push_back(std::make_unique<QLabel>(QStringLiteral("Machine")));
    // The count is checked first because a window leaked by another test would also be translated
    // and break the premise that these six are all.
    ASSERT_EQ(QApplication::topLevelWidgets().size(), 6) << "another test left a window behind";

    for (const auto& [code, translated] :
         {std::pair{"it", "Macchina"}, std::pair{"de", "Maschine"}, std::pair{"fr", "Machine"}}) {
        // Every window, the first included, is expected to follow the change: "Macchina",
        // "Maschine", and English "Machine" for "fr", which has no catalogue.
        ChangeApplicationLanguage(QLatin1StringView(code));
        for (size_t i = 0; i < windows.size(); ++i)
            EXPECT_EQ(windows[i]->text(), QString::fromUtf8(translated)) << code << " window " << i;
        // The language change must not leave an override cursor set once it returns.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the busy cursor is restored";
    }

    // A window is the application's: the manager's pass runs its handler but does not translate it.
    TGNURetranslateManager manager;
    QLabel window(QStringLiteral("Archive"));
    int calls = 0;
    manager.Add(&window, [&calls](QObject*) { ++calls; });
    UseLanguage(QStringLiteral("it"));
    // "Archive" has an Italian entry ("Archivio"), so an unchanged text together with one handler
    // call shows that the pass ran the handler without translating the window.
    manager.Retranslate();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(window.text(), QStringLiteral("Archive"));
}

// Standard buttons and file dialogs speak the program's language, and only languages it has.
TEST_F(GNUGetTextComponentsTest, ToolkitTextsFollowTheCatalogueLanguage)
{
    const QString translations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Without Qt's Italian file there is nothing to observe, so the test is skipped rather than
    // failed.
    if (!QFile::exists(translations + QStringLiteral("/qtbase_it.qm")))
        GTEST_SKIP() << "Qt's translations (qt6-translations-l10n) are not installed in " << translations.toStdString();
    const std::pair<const char*, const char*> steps[] = {
        {"it", "Annulla"}, {"de", "Abbrechen"}, {"fr", "Cancel"}, {"it_IT", "Annulla"}, {"en", "Cancel"}};
    for (const auto& [code, cancel] : steps) {
        ChangeApplicationLanguage(QLatin1StringView(code));
        // "fr" and "en" must give the English "Cancel" because the program has no French
        // catalogue, while "it_IT" takes the Italian one.
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8(cancel)) << code;
    }
}
} // namespace
