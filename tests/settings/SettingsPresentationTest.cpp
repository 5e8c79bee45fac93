#include "settings/SettingsPresentation.h"
#include "settings/GNUGetTextUtils.h"
#include "support/TestUtils.h"

#include <gtest/gtest.h>

TEST(SettingsPresentation, TranslatorFieldsSplitIntoNameAndAddress)
{
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"Marta Bellini <marta@kelvane.example>", "Marta Bellini", "marta@kelvane.example"},
        {"Team", "Team", ""},
        {"", "", ""},
        {"<only@address>", "", "only@address"},
        // A ">" before the "<" does not close it: no address.
        {"Broken > name <x", "Broken > name <x", ""},
        {"a > b <c@d> tail", "a > b", "c@d"},
        {"Name <>", "Name", ""},
    };
    for (const auto& [text, name, address] : cases) {
        SCOPED_TRACE(text);
        const TNameAddress split = SplitNameAddress(QString::fromUtf8(text));
        EXPECT_EQ(split.Name, QString::fromUtf8(name));
        EXPECT_EQ(split.Address, QString::fromUtf8(address));
    }
}

TEST(SettingsPresentation, LanguageNamesFallBackToTheTwoLetterCode)
{
    const std::pair<const char*, const char*> cases[] = {
        {"it", "Italian"},
        {"de", "German"},
        // A regional variant with a name of its own keeps it; one without takes its language's name.
        {"pt_BR", "Portuguese (Brazil)"},
        {"it_IT", "Italian"},
        // Only five-character codes fall back.
        {"it_ITX", ""},
        {"xx", ""},
        {"", ""},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(LanguageDescription(QString::fromUtf8(code)), QString::fromUtf8(name)) << code;
}

TEST(SettingsPresentation, GridRowsAndTheRowToSelect)
{
    const TLanguageInfos infos = BuildLanguageInfos(
        {QStringLiteral("de"), QStringLiteral("it"), QStringLiteral("it_IT")}, QStringLiteral("dflt"));
    ASSERT_EQ(infos.size(), 4);
    EXPECT_TRUE(infos[0].Locale.isEmpty());
    EXPECT_EQ(infos[0].Description, QStringLiteral("dflt"));
    EXPECT_EQ(infos[1].Locale, QStringLiteral("de"));
    EXPECT_EQ(infos[3].Locale, QStringLiteral("it_IT"));
    EXPECT_EQ(infos[3].Description, QStringLiteral("Italian"));

    const std::pair<const char*, int> cases[] = {
        {"it", 2},
        {"it_IT", 3},
        {"de", 1},
        // Exact codes only: no near match, and the empty code of the default entry is never looked for.
        {"de_DE", 0},
        {"IT", 0},
        {"", 0},
        {"fr", 0}};
    for (const auto& [current, index] : cases)
        EXPECT_EQ(SelectedLanguageIndex(infos, QString::fromUtf8(current)), index) << current;
    EXPECT_EQ(SelectedLanguageIndex(BuildLanguageInfos({}, QString()), QStringLiteral("it")), 0);
}

TEST(SettingsPresentation, LanguageInfoEscapesValuesAndNamesAMissingProgram)
{
    TTranslationHeader header;
    header.Language = QStringLiteral("<B>xx</B>");
    header.LanguageTeam = QStringLiteral("R&D <rd@example.org>");
    header.Generator = QStringLiteral("   ");
    const QString html = LanguageInfoHTML(header);
    EXPECT_TRUE(html.contains(QStringLiteral("UNKNOWN")));
    EXPECT_TRUE(html.contains(QStringLiteral("R&amp;D")));
    EXPECT_TRUE(html.contains(QStringLiteral("rd@example.org")));
    // A field's own markup is shown as text, never taken as markup: the six titles stay the only bold text.
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;B&gt;xx&lt;/B&gt;")));
    EXPECT_EQ(html.count(QStringLiteral("<B>")), 6);

    header.Generator = QStringLiteral("Poedit <3.4>");
    EXPECT_TRUE(LanguageInfoHTML(header).contains(QStringLiteral("Poedit &lt;3.4&gt;")));
}
