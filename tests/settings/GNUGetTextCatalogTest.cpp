/*
 * Tests a reader of compiled gettext .mo catalogues and the language layer built on it. The
 * catalogue tests load fixture files in little- and big-endian order, a big-endian file built in
 * memory, and a good file damaged in thirteen ways. They check lookups and header fields through
 * Find, Property, Count and IsValid. The language tests drive UseLanguage, ResetLanguage,
 * SetLocaleFolder and four environment variables, all global state, so the fixture saves those
 * variables before each test and restores them, the locale folder and English afterwards. Further
 * tests cover lookups that allocate nothing, lookups from a second thread, and the list and
 * English names of languages.
 */
#include "settings/GNUGetTextCatalog.h"
#include "settings/GNUGetTextUtils.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <malloc.h>
#include <thread>
#include <utility>

namespace {
// Root folder of the fixture catalogues, taken from the I18N_FIXTURES macro, with one subfolder
// per byte order.
const QString Fixtures = QStringLiteral(I18N_FIXTURES);

QString FixtureFile(const char* Order)
{
    // For example "big" gives Fixtures + "/big/xx/LC_MESSAGES/default.mo".
    return Fixtures + u'/' + QLatin1StringView(Order) + QStringLiteral("/xx/LC_MESSAGES/default.mo");
}

QByteArray ReadAll(const QString& FileName)
{
    QFile file(FileName);
    // A failed open is reported with the file name but does not stop the test, and the result is
    // then empty.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << FileName.toStdString();
    return file.readAll();
}

quint32 WordAt(const QByteArray& Data, int Offset)
{
    // Reads little-endian only, so its offsets are meaningful only for the little-endian fixture,
    // which is the one the damage cases start from.
    return qFromLittleEndian<quint32>(Data.constData() + Offset);
}

void PutWord(QByteArray& Data, int Offset, quint32 Value)
{
    qToLittleEndian(Value, Data.data() + Offset);
}

// A .mo file written by hand in big-endian order, as a big-endian machine's msgfmt writes it.
QByteArray BigEndianMo(const QList<std::pair<QByteArray, QByteArray>>& Messages)
{
    // The layout is a 28-byte header, then the originals table and the translations table of count
    // entries of 8 bytes each (length, then offset), then the strings. With three messages the
    // originals table starts at 28, the translations table at 52 and the strings at 76.
    const quint32 count = quint32(Messages.size());
    const quint32 originals = 28;
    const quint32 translations = originals + count * 8;
    quint32 strings = translations + count * 8;
    QByteArray tables(int(strings), '\0');
    QByteArray texts;
    auto put = [&tables](quint32 at, quint32 value) { qToBigEndian(value, tables.data() + at); };
    // Only the magic word, the count and the two table offsets are written; the words at 4, 20 and
    // 24 stay zero.
    put(0, 0x950412de);
    put(8, count);
    put(12, originals);
    put(16, translations);
    for (quint32 i = 0; i < count; ++i) {
        const QByteArray* parts[] = {&Messages[i].first, &Messages[i].second};
        const quint32 table[] = {originals, translations};
        for (int side = 0; side < 2; ++side) {
            // The stored length leaves out the NUL appended below, and the offset is where this
            // text will begin once the texts follow the tables.
            put(table[side] + i * 8, quint32(parts[side]->size()));
            put(table[side] + i * 8 + 4, strings + quint32(texts.size()));
            texts += *parts[side];
            texts += '\0';
        }
    }
    // The tables are exactly strings bytes long, so the first text lands at the offset stored as
    // strings.
    return tables + texts;
}

TEST(GNUGetTextCatalogTest, ReadsMsgfmtCataloguesInBothByteOrders)
{
    for (const char* order : {"little", "big"}) {
        SCOPED_TRACE(order);
        // Both fixtures hold the same messages, so one set of checks covers both byte orders.
        const auto catalog = TGNUGetTextCatalog::FromFile(FixtureFile(order));
        ASSERT_TRUE(catalog.IsValid());
        ASSERT_NE(catalog.Find(QStringLiteral("Connect")), nullptr);
        EXPECT_EQ(*catalog.Find(QStringLiteral("Connect")), QStringLiteral("Xonnect"));
        EXPECT_EQ(*catalog.Find(QStringLiteral("Value ' %s ' here")), QStringLiteral("Xalue ' %s ' xere"));
        // Non-ASCII keys and translations are matched as UTF-8 text.
        EXPECT_EQ(*catalog.Find(QStringLiteral("Ärger ✓")), QStringLiteral("Ünïcödé ✓"));
        // Plural entries answer for their singular with the first form.
        EXPECT_EQ(*catalog.Find(QStringLiteral("File")), QStringLiteral("Xfile"));
        // Only the singular is a key; the plural form finds nothing.
        EXPECT_EQ(catalog.Find(QStringLiteral("Files")), nullptr);
        // An entry with a context is not the plain text; untranslated and fuzzy entries are not shipped.
        EXPECT_EQ(catalog.Find(QStringLiteral("Open")), nullptr);
        EXPECT_EQ(catalog.Find(QStringLiteral("Not translated")), nullptr);
        EXPECT_EQ(catalog.Find(QStringLiteral("Fuzzy")), nullptr);
        // The empty text is the header entry's key, yet Find gives no result for it.
        EXPECT_EQ(catalog.Find(QString()), nullptr);

        // Property names match regardless of case: LAST-TRANSLATOR in upper case and language-team
        // in lower case both find their fields.
        EXPECT_EQ(catalog.Property(QStringLiteral("LAST-TRANSLATOR")),
                  QStringLiteral("Test Person <test.person@example.org>"));
        EXPECT_EQ(catalog.Property(QStringLiteral("language-team")),
                  QStringLiteral("Fixture Team <fixture@example.org>"));
        EXPECT_EQ(catalog.Property(QStringLiteral("PO-REVISION-DATE")), QStringLiteral("2026-01-02 03:04+0100"));
        // A field the header lacks gives an empty string.
        EXPECT_EQ(catalog.Property(QStringLiteral("X-GENERATOR")), QString());
    }
}

TEST(GNUGetTextCatalogTest, ReadsBigEndianFileWrittenByHand)
{
    // The first message has the empty original, so its translation is the header, from which
    // Language is read below.
    const auto catalog = TGNUGetTextCatalog::FromData(BigEndianMo({
        {"", "Language: yy\nContent-Type: text/plain; charset=UTF-8\n"},
        {"Abort", "Yabort"},
        {"Caf\xc3\xa9", "K\xc3\xa4"
                        "ffchen"},
    }));
    ASSERT_TRUE(catalog.IsValid());
    // Three entries are written but the count is two, because the header entry is not counted as a
    // message.
    EXPECT_EQ(catalog.Count(), 2);
    EXPECT_EQ(*catalog.Find(QStringLiteral("Abort")), QStringLiteral("Yabort"));
    EXPECT_EQ(*catalog.Find(QStringLiteral("Café")), QStringLiteral("Käffchen"));
    EXPECT_EQ(catalog.Property(QStringLiteral("Language")), QStringLiteral("yy"));
}

// A damaged file is ignored as a whole: never a crash, never a read outside the data.
struct TCorruption
{
    // Also used as the instance's test name.
    const char* Name;
    // Changes the intact file contents in place.
    std::function<void(QByteArray&)> Damage;
};

class GNUGetTextCorruptCatalogTest : public ::testing::TestWithParam<TCorruption>
{
};

TEST_P(GNUGetTextCorruptCatalogTest, IsIgnored)
{
    QByteArray data = ReadAll(FixtureFile("little"));
    // The intact data must load first, so a failure below can come only from the damage.
    ASSERT_TRUE(TGNUGetTextCatalog::FromData(data).IsValid());
    GetParam().Damage(data);
    const auto catalog = TGNUGetTextCatalog::FromData(data);
    EXPECT_FALSE(catalog.IsValid());
    EXPECT_EQ(catalog.Find(QStringLiteral("Connect")), nullptr);
    // An invalid catalogue answers nothing at all, header fields included.
    EXPECT_EQ(catalog.Property(QStringLiteral("LANGUAGE")), QString());
}

// Byte offsets of the header words that hold the originals and translations table offsets.
const int OriginalsOffset = 12;
const int TranslationsOffset = 16;

// Each case damages the little fixture. Cutting at a table offset plus 12 keeps the first entry
// and the second entry's length word and ends just before its offset word. CountPastEnd claims
// 0x10000000 entries, which at 8 bytes each need far more than the file holds. StringOffsetPastEnd
// points the second original one byte past the end. StringLengthWraps gives the second translation
// a length of 0xFFFFFFFF, so offset plus length overflows 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Damage, GNUGetTextCorruptCatalogTest,
    ::testing::Values(
        TCorruption{"Empty", [](QByteArray& d) { d.clear(); }},
        TCorruption{"MagicOnly", [](QByteArray& d) { d.truncate(4); }},
        TCorruption{"HeaderCutShort", [](QByteArray& d) { d.truncate(27); }},
        TCorruption{"HeaderWithoutTables", [](QByteArray& d) { d.truncate(28); }},
        TCorruption{"OriginalsTableCut", [](QByteArray& d) { d.truncate(int(WordAt(d, OriginalsOffset)) + 12); }},
        TCorruption{"TranslationsTableCut", [](QByteArray& d) { d.truncate(int(WordAt(d, TranslationsOffset)) + 12); }},
        TCorruption{"LastStringCut",
                    [](QByteArray& d) {
                        // The longest translation ends the file; cut into its middle.
                        d.truncate(d.size() - 8);
                    }},
        TCorruption{"WrongMagic", [](QByteArray& d) { PutWord(d, 0, 0x12345678); }},
        TCorruption{"UnknownMajorRevision", [](QByteArray& d) { PutWord(d, 4, 0x00020000); }},
        TCorruption{"CountPastEnd", [](QByteArray& d) { PutWord(d, 8, 0x10000000); }},
        TCorruption{"TableOffsetPastEnd", [](QByteArray& d) { PutWord(d, TranslationsOffset, quint32(d.size())); }},
        TCorruption{"StringOffsetPastEnd",
                    [](QByteArray& d) { PutWord(d, int(WordAt(d, OriginalsOffset)) + 12, quint32(d.size()) + 1); }},
        TCorruption{"StringLengthWraps",
                    [](QByteArray& d) { PutWord(d, int(WordAt(d, TranslationsOffset)) + 8, 0xFFFFFFFFU); }}),
    [](const ::testing::TestParamInfo<TCorruption>& Info) { return std::string(Info.param.Name); });

// Language selection over the catalogues shipped beside the program, restoring what a test changes.
class GNUGetTextLanguageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Keeps whether each variable was set at all, since an empty value and an unset variable
        // are restored differently below.
        for (const char* name : Variables)
            FSaved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
    }
    void TearDown() override
    {
        for (const auto& [name, value, set] : std::as_const(FSaved)) {
            if (set)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
        // Undoes SetLocaleFolder and any language a test chose, so the next test starts from the
        // same state.
        SetLocaleFolder(QString());
        UseLanguage(QStringLiteral("en"));
    }
    void SetEnvironment(const char* Language, const char* All, const char* Messages, const char* Lang)
    {
        // Values go in the order of Variables; an empty string is stored as an empty value, not
        // unset.
        const char* values[] = {Language, All, Messages, Lang};
        for (int i = 0; i < 4; ++i)
            qputenv(Variables[i], values[i]);
    }

    static constexpr const char* Variables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

private:
    struct TSaved
    {
        const char* Name;
        QByteArray Value;
        bool Set;
    };
    // Filled in SetUp and read back in TearDown of the same test.
    QList<TSaved> FSaved;
};

TEST_F(GNUGetTextLanguageTest, SwitchesBetweenShippedCatalogues)
{
    UseLanguage(QStringLiteral("it"));
    EXPECT_EQ(GetCurrentLanguage(), QStringLiteral("it"));
    EXPECT_EQ(gettext(QStringLiteral("Connect")), QStringLiteral("Connetti"));
    // Under it, the keys Cancella and Rilascia come back as they are.
    EXPECT_EQ(gettext(QStringLiteral("Cancella")), QStringLiteral("Cancella"));
    EXPECT_EQ(gettext(QStringLiteral("Rilascia")), QStringLiteral("Rilascia"));
    EXPECT_EQ(gettext(QStringLiteral("Text without entry")), QStringLiteral("Text without entry"));
    EXPECT_EQ(gettext(QString()), QString()) << "the empty text is the header, never a translation";
    EXPECT_EQ(GetTranslationProperty(QStringLiteral("LANGUAGE")), QStringLiteral("it"));
    EXPECT_EQ(GetTranslationProperty(QStringLiteral("PROJECT-ID-VERSION")), QStringLiteral("Kelvane 1.0.3"));
    // Each of these header fields must be present in the shipped it catalogue.
    for (const char* name : {"LANGUAGE-TEAM", "LAST-TRANSLATOR", "PO-REVISION-DATE", "X-GENERATOR"})
        EXPECT_FALSE(GetTranslationProperty(QLatin1StringView(name)).isEmpty()) << name;

    UseLanguage(QStringLiteral("de"));
    EXPECT_EQ(gettext(QStringLiteral("Connect")), QStringLiteral("Verbinden"));
    EXPECT_EQ(gettext(QStringLiteral("Cancella")), QStringLiteral("Löschen"));
    EXPECT_EQ(gettext(QStringLiteral("Rilascia")), QStringLiteral("Freigeben"));
    EXPECT_EQ(GetTranslationProperty(QStringLiteral("Language")), QStringLiteral("de"));

    // Keys that are not English fall back to the designed caption only where no catalogue has them.
    EXPECT_EQ(GetTextOrDefault(QStringLiteral("Cancella"), QStringLiteral("Delete")), QStringLiteral("Löschen"));
    UseLanguage(QStringLiteral("it"));
    // With it active the key itself is returned, not the default. Under en, which has no shipped
    // catalogue, the default is returned.
    EXPECT_EQ(GetTextOrDefault(QStringLiteral("Cancella"), QStringLiteral("Delete")), QStringLiteral("Cancella"));
    UseLanguage(QStringLiteral("en"));
    EXPECT_EQ(GetTextOrDefault(QStringLiteral("Cancella"), QStringLiteral("Delete")), QStringLiteral("Delete"));
    EXPECT_EQ(GetTextOrDefault(QStringLiteral("Rilascia"), QStringLiteral("Release")), QStringLiteral("Release"));

    // A regional code without catalogue of its own uses its language's.
    UseLanguage(QStringLiteral("it_IT"));
    // The current language keeps the full regional code while lookups use the it catalogue.
    EXPECT_EQ(GetCurrentLanguage(), QStringLiteral("it_IT"));
    EXPECT_EQ(gettext(QStringLiteral("Connect")), QStringLiteral("Connetti"));

    // No catalogue (or a code that tries to leave the locale folder): English and no header.
    for (const char* code : {"fr", "xx_YY", "../it"}) {
        UseLanguage(QLatin1StringView(code));
        // The code is recorded as given even though no catalogue is loaded for it.
        EXPECT_EQ(GetCurrentLanguage(), QLatin1StringView(code));
        EXPECT_EQ(gettext(QStringLiteral("Connect")), QStringLiteral("Connect")) << code;
        EXPECT_EQ(GetTranslationProperty(QStringLiteral("LANGUAGE")), QString()) << code;
    }
}

TEST_F(GNUGetTextLanguageTest, EmptyCodeTakesTheEnvironmentLanguage)
{
    struct TCase
    {
        const char* Language;
        const char* All;
        const char* Messages;
        const char* Lang;
        const char* Code;
        const char* Connect;
    };
    // Each case sets LANGUAGE, LC_ALL, LC_MESSAGES and LANG. LC_ALL wins over LC_MESSAGES, which
    // wins over LANG, and the charset suffix is dropped, so it_CH.ISO-8859-1 becomes it_CH and is
    // served by the it catalogue. When the locale is not C, the first LANGUAGE entry wins, so
    // de:it gives de.
    const TCase cases[] = {
        {"", "", "", "de_DE.UTF-8", "de_DE", "Verbinden"},
        {"", "", "it_IT.UTF-8", "de_DE.UTF-8", "it_IT", "Connetti"},
        {"", "it_CH.ISO-8859-1", "de_DE.UTF-8", "", "it_CH", "Connetti"},
        {"de:it", "it_IT.UTF-8", "", "", "de", "Verbinden"},
        // As gettext does, the wish list counts only where the locale is not plain C.
        {"de:it", "C.UTF-8", "", "", "C", "Connect"},
        {"", "C.UTF-8", "", "de_DE.UTF-8", "C", "Connect"},
    };
    for (const auto& c : cases) {
        SetEnvironment(c.Language, c.All, c.Messages, c.Lang);
        // The empty code asks for the environment's language instead of a fixed one.
        UseLanguage(QString());
        EXPECT_EQ(GetCurrentLanguage(), QLatin1StringView(c.Code)) << c.Code;
        EXPECT_EQ(gettext(QStringLiteral("Connect")), QString::fromUtf8(c.Connect)) << c.Code;
    }
}

TEST_F(GNUGetTextLanguageTest, WithoutAChoiceTheProgramIsEnglish)
{
    SetEnvironment("", "", "", "it_IT.UTF-8");
    // ResetLanguage picks no language even though LANG names one, so texts stay English and both
    // the current and the catalogue language are empty.
    ResetLanguage();
    EXPECT_EQ(gettext(QStringLiteral("Connect")), QStringLiteral("Connect"));
    EXPECT_EQ(GetCurrentLanguage(), QString());
    EXPECT_EQ(GetCatalogueLanguage(), QString());

    // The environment's language is taken when asked for with the empty code.
    UseLanguage(QString());
    EXPECT_EQ(gettext(QStringLiteral("Connect")), QStringLiteral("Connetti"));
    EXPECT_EQ(GetCurrentLanguage(), QStringLiteral("it_IT"));
    // The current language keeps the region, while the catalogue language names the file actually
    // loaded.
    EXPECT_EQ(GetCatalogueLanguage(), QStringLiteral("it"));
}

// Lookups run for every status bar and grid text on every tick: a hit, and a miss, allocate nothing.
TEST_F(GNUGetTextLanguageTest, LookupsDoNotAllocate)
{
    UseLanguage(QStringLiteral("de"));
    const QString hit = QStringLiteral("Connection with Machine Server");
    const QString miss = QStringLiteral("No entry for this text");
    // A first lookup before the baseline lets any one-time allocation happen outside the measured
    // loop.
    QString result = gettext(hit);
    // mallinfo2 reports the glibc allocator's statistics; uordblks, the bytes currently allocated,
    // must be the same after 2000 lookups.
    const size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 1000; ++i) {
        result = gettext(hit);
        result = gettext(miss);
    }
    EXPECT_EQ(mallinfo2().uordblks, before);
    EXPECT_EQ(gettext(hit), QStringLiteral("Verbindung mit dem Maschinenserver"));
}

// Lookups on a worker (the upload task) stay valid while the UI thread switches languages.
TEST_F(GNUGetTextLanguageTest, LookupsFromAnotherThreadDuringSwitches)
{
    // The reader polls this flag and stops once the main thread sets it after the switches.
    std::atomic<bool> stop{false};
    std::atomic<int> unexpected{0};
    std::thread reader([&]() {
        const QSet<QString> valid{QStringLiteral("Connect"), QStringLiteral("Connetti"), QStringLiteral("Verbinden")};
        while (!stop)
            if (!valid.contains(gettext(QStringLiteral("Connect"))))
                ++unexpected;
    });
    // Cycles through it, de and fr. fr has no catalogue, so the reader may also see the English
    // text, which the valid set includes.
    for (int i = 0; i < 300; ++i)
        UseLanguage(i % 3 == 0 ? QStringLiteral("it") : i % 3 == 1 ? QStringLiteral("de") : QStringLiteral("fr"));
    stop = true;
    reader.join();
    EXPECT_EQ(unexpected, 0);
}

TEST_F(GNUGetTextLanguageTest, ListsLanguagesWithCatalogues)
{
    // Only de and it ship a catalogue for the default domain, in this order, and the domain other
    // has none.
    EXPECT_EQ(GetListOfLanguages(QStringLiteral("default")), QStringList({QStringLiteral("de"), QStringLiteral("it")}));
    EXPECT_TRUE(GetListOfLanguages(QStringLiteral("other")).isEmpty());

    // Folders without the domain's catalogue are no languages.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("fr/LC_MESSAGES")));
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("pt_BR/LC_MESSAGES")));
    // pt_BR gets a copy of the big-endian fixture while fr stays empty, so only pt_BR holds the
    // domain's catalogue.
    ASSERT_TRUE(QFile::copy(FixtureFile("big"), folder.path() + QStringLiteral("/pt_BR/LC_MESSAGES/default.mo")));
    SetLocaleFolder(folder.path());
    EXPECT_EQ(GetListOfLanguages(QStringLiteral("default")), QStringList({QStringLiteral("pt_BR")}));
    UseLanguage(QStringLiteral("pt_BR"));
    // The copied fixture's Xonnect shows that lookups now read from the temporary folder.
    EXPECT_EQ(gettext(QStringLiteral("Connect")), QStringLiteral("Xonnect"));

    // A folder that does not exist yields no languages rather than an error.
    SetLocaleFolder(folder.path() + QStringLiteral("/missing"));
    EXPECT_TRUE(GetListOfLanguages(QStringLiteral("default")).isEmpty());
}

TEST(GNUGetTextLanguageNamesTest, NamesCodesInEnglish)
{
    const std::pair<const char*, const char*> cases[] = {
        {"it", "Italian"},
        {"de", "German"},
        {"en", "English"},
        {"zh", "Chinese"},
        {"pt_BR", "Portuguese (Brazil)"},
        {"zh_TW", "Chinese (Traditional)"},
        // Regional codes without an entry of their own are named by the caller from their first two letters.
        {"it_IT", ""},
        {"xx", ""},
        {"", ""},
    };
    // Only codes with an entry of their own get a name; it_IT, unknown codes and the empty code
    // give an empty string.
    for (const auto& [code, name] : cases)
        EXPECT_EQ(GetLanguageName(QLatin1StringView(code)), QLatin1StringView(name)) << code;
}
} // namespace
