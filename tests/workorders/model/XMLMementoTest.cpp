/*
 * Tests the XML memento: typed attribute reading and writing, strings and text data through every
 * file kind, child navigation and XPath, handle lifetimes, exact output bytes per format,
 * scrambled files, bad input, the nesting limit and saves that fail part way. Most suites are
 * gtest value-parameterized: a table struct carries a label plus the data, one TEST_P body runs
 * each row, and PrintTo makes failures show the label. RawText and TreeText turn a tree into a
 * string so two trees can be compared as text. File tests work inside a QTemporaryDir. The write
 * test changes the global locale and sets it back to "C" before any file is saved or read.
 */
#include "workorders/model/XMLMemento.h"
#include "support/FileFaults.h"
#include "support/TestUtils.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <bit>
#include <clocale>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

namespace {

QString RawText(const IMementoPtr& Memento)
{
    QString text;
    // EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
    // returning void. A failed save is still recorded, and the caller gets whatever text holds,
    // normally empty.
    EXPECT_TRUE(AsPersistable(Memento)->SaveToString(text, xmf_Raw));
    return text;
}

// The tree without the whitespace that reading an indented file keeps.
QString TreeText(const IMementoPtr& Memento)
{
    QString text;
    EXPECT_TRUE(AsPersistable(Memento)->SaveToString(text, xmf_UTF8));
    return text;
}

// --- Reading typed values: attribute text -> result ("fail" keeps the sentinel untouched) ---

struct TReadCase
{
    // Label names the row in gtest output; Text is stored with PutString under attribute "v"
    // before Read runs.
    const char* Label;
    QString Text;
    // Read returns the getter's result as text, or "fail" when the getter returned false and left
    // the output alone.
    std::function<QString(const IMemento&)> Read;
    QString Expected;
    // gtest calls this to print a parameter, so a failing row shows its label instead of the raw
    // bytes of the struct.
    friend void PrintTo(const TReadCase& c, std::ostream* Out) { *Out << c.Label; }
};

// Builds a reader around one IMemento getter, given as a member pointer. The output variable is
// preloaded with Sentinel, which lets the table tell a clean failure ("fail") from a getter that
// wrote to its output and then returned false ("fail but changed").
template <typename T>
std::function<QString(const IMemento&)> Reader(bool (IMemento::*Get)(const QString&, T&) const, T Sentinel)
{
    return [Get, Sentinel](const IMemento& m) {
        T value = Sentinel;
        // Example: Int has sentinel 77; reading "12x" makes GetInteger return false, value is
        // still 77, and the result is "fail".
        if (!(m.*Get)(QStringLiteral("v"), value))
            return value == Sentinel ? QStringLiteral("fail") : QStringLiteral("fail but changed");
        // if constexpr compiles only the branch for T, so QString::number is never instantiated
        // for QUuid or QString. Doubles use 17 significant digits, enough to tell any two doubles
        // apart. A NaN is printed as its raw bits in hex, so the exact NaN pattern the getter
        // produced is what gets compared.
        if constexpr (std::is_same_v<T, bool>)
            return value ? QStringLiteral("true") : QStringLiteral("false");
        else if constexpr (std::is_same_v<T, QUuid>)
            return value.toString();
        else if constexpr (std::is_same_v<T, QString>)
            return value;
        else if constexpr (std::is_floating_point_v<T>)
            return std::isnan(value) ? QStringLiteral("nan:%1").arg(std::bit_cast<uint64_t>(value), 0, 16)
                                     : QString::number(value, 'g', 17);
        else
            return QString::number(value);
    };
}

// Empty fixture: all of the test's data comes from the TReadCase parameter.
class MementoReadTest : public ::testing::TestWithParam<TReadCase>
{
};

// Each row gets a fresh one-element document. The text is stored verbatim, then parsed back with
// the row's typed getter.
TEST_P(MementoReadTest, ConvertsAttributeText)
{
    const TReadCase& c = GetParam();
    IMementoPtr root = CreateMementoDocument(QStringLiteral("r"));
    ASSERT_TRUE(root);
    root->PutString(QStringLiteral("v"), c.Text);
    EXPECT_EQ(c.Read(*root), c.Expected) << c.Label << " " << c.Text.toStdString();
}

// Bool starts at true and BoolF at false. Each passing row uses the reader whose sentinel differs
// from the expected answer: "TRUE" is read with BoolF, "False" with Bool. So a getter that
// returned true without writing anything would be caught.
const auto Bool = Reader<bool>(&IMemento::GetBoolean, true);
const auto BoolF = Reader<bool>(&IMemento::GetBoolean, false);
// Every numeric reader starts at 77, a value that none of the failing rows parses to, so "fail but
// changed" is detectable.
const auto Int = Reader<int32_t>(&IMemento::GetInteger, 77);
const auto Card = Reader<uint32_t>(&IMemento::GetCardinal, 77);
const auto I64 = Reader<int64_t>(&IMemento::GetInt64, 77);
const auto Hex = Reader<int32_t>(&IMemento::GetHex, 77);
const auto Dbl = Reader<double>(&IMemento::GetDouble, 77);
const auto Byte = Reader<uint8_t>(&IMemento::GetByte, 77);
// A null QUuid as sentinel; the failing GUID rows must leave it null.
const auto Guid = Reader<QUuid>(&IMemento::GetGUID, QUuid());

// Rows worth tracing: "FFFFFFFF" fits 32 bits and reads as -1 in two's complement, while
// "1FFFFFFFF" has nine digits and fails. "$1F" fails because hex takes no prefix. "1,5" fails
// because only '.' is a decimal point. "257" as a byte keeps the low eight bits, so the result is
// 1. Booleans accept words in any letter case but not "1" or the empty string.
INSTANTIATE_TEST_SUITE_P(
    ValueTable, MementoReadTest,
    ::testing::Values(
        TReadCase{"bool upper", "TRUE", BoolF, "true"}, TReadCase{"bool mixed", "False", Bool, "false"},
        TReadCase{"bool digit", "1", Bool, "fail"}, TReadCase{"bool empty", "", Bool, "fail"},
        TReadCase{"int min", "-2147483648", Int, "-2147483648"}, TReadCase{"int overflow", "2147483648", Int, "fail"},
        TReadCase{"int junk", "12x", Int, "fail"}, TReadCase{"card max", "4294967295", Card, "4294967295"},
        TReadCase{"card negative", "-1", Card, "fail"}, TReadCase{"card overflow", "4294967296", Card, "fail"},
        TReadCase{"int64 min", "-9223372036854775808", I64, "-9223372036854775808"},
        TReadCase{"int64 overflow", "9223372036854775808", I64, "fail"}, TReadCase{"hex small", "0000001F", Hex, "31"},
        TReadCase{"hex all ones", "FFFFFFFF", Hex, "-1"}, TReadCase{"hex lower", "ff", Hex, "255"},
        TReadCase{"hex 33 bits", "1FFFFFFFF", Hex, "fail"}, TReadCase{"hex prefix", "$1F", Hex, "fail"},
        TReadCase{"hex junk", "G1", Hex, "fail"}, TReadCase{"double", "1.5", Dbl, "1.5"},
        TReadCase{"double exp", "1E20", Dbl, "1e+20"}, TReadCase{"double comma", "1,5", Dbl, "fail"},
        TReadCase{"nan lower", "nan", Dbl, "nan:fff8000000000000"},
        TReadCase{"nan upper", "NAN", Dbl, "nan:fff8000000000000"}, TReadCase{"byte max", "255", Byte, "255"},
        TReadCase{"byte low bits", "257", Byte, "1"}, TReadCase{"byte junk", "x", Byte, "fail"},
        TReadCase{"guid", "{6F9619FF-8B86-D011-B42D-00C04FC964FF}", Guid, "{6f9619ff-8b86-d011-b42d-00c04fc964ff}"},
        TReadCase{"guid no braces", "6F9619FF-8B86-D011-B42D-00C04FC964FF", Guid, "fail"},
        TReadCase{"guid short group", "{6F9619FF-8B8-D011-B42D-00C04FC964FFF}", Guid, "fail"}));

// --- Writing typed values: exact text in the file, and the value read back from that file ---

struct TWriteCase
{
    // Put writes attribute "v" with one typed putter.
    const char* Label;
    std::function<void(IMemento&)> Put;
    // Text is the exact attribute text found after saving and reloading a file. Read and ReadBack
    // check the typed value parsed back from that text.
    QString Text;
    std::function<QString(const IMemento&)> Read;
    QString ReadBack;
    friend void PrintTo(const TWriteCase& c, std::ostream* Out) { *Out << c.Label; }
};

class MementoWriteTest : public ::testing::TestWithParam<TWriteCase>
{
};

// Each row writes one typed value, saves it as UTF-8 without scrambling, then checks the stored
// text and the value parsed back from the reloaded file.
TEST_P(MementoWriteTest, WritesTextAndReadsItBackFromFile)
{
    const TWriteCase& c = GetParam();
    // A comma-decimal user locale must not leak into the file.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The C runtime's LC_NUMERIC is switched as well as Qt's default locale, so a putter
    // formatting numbers through either one would write "1,5". If that locale is not installed,
    // setlocale fails and leaves LC_NUMERIC unchanged, and only the Qt locale is tested.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    IMementoPtr root = CreateMementoDocument(QStringLiteral("r"));
    c.Put(*root);
    // Both locales are restored before saving and reading, so the comma locale affects only the
    // putter and does not carry into later tests.
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_NUMERIC, "C");

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("values.xml"));
    // The last argument selects scrambling; false writes a plain file.
    ASSERT_TRUE(AsPersistable(root)->SaveToFile(file, xmf_UTF8, false));
    IMementoPtr loaded = CreateMementoFromFile(file);
    ASSERT_TRUE(loaded);
    QString text;
    // GetString returns the attribute text unconverted, which is what Text is compared against.
    ASSERT_TRUE(loaded->GetString(QStringLiteral("v"), text));
    EXPECT_EQ(text, c.Text) << c.Label;
    EXPECT_EQ(c.Read(*loaded), c.ReadBack) << c.Label;
}

// The attribute name shared by every write row.
const QString V = QStringLiteral("v");

// Worked rows: 1e20 is written "1E20" and -1.5e-5 is written "-1.5E-5", with an upper-case E, no
// plus sign and no padded exponent. 1/3 is written with 15 significant digits as
// "0.333333333333333", so it reads back as 0.33333333333333298, not the original double.
// -9007199254740993 is -(2^53+1), which no double holds exactly, so the int64 row shows the value
// never passes through a double. Hex always writes eight upper-case digits: 31 becomes "0000001F".
INSTANTIATE_TEST_SUITE_P(
    ValueTable, MementoWriteTest,
    ::testing::Values(
        TWriteCase{"bool", [](IMemento& m) { m.PutBoolean(V, false); }, "false", Bool, "false"},
        TWriteCase{"int", [](IMemento& m) { m.PutInteger(V, -2147483647 - 1); }, "-2147483648", Int, "-2147483648"},
        TWriteCase{"cardinal", [](IMemento& m) { m.PutCardinal(V, 4294967295u); }, "4294967295", Card, "4294967295"},
        TWriteCase{"int64", [](IMemento& m) { m.PutInt64(V, -9007199254740993LL); }, "-9007199254740993", I64,
                   "-9007199254740993"},
        TWriteCase{"hex -1", [](IMemento& m) { m.PutHex(V, -1); }, "FFFFFFFF", Hex, "-1"},
        TWriteCase{"hex 31", [](IMemento& m) { m.PutHex(V, 31); }, "0000001F", Hex, "31"},
        TWriteCase{"double", [](IMemento& m) { m.PutDouble(V, 1.5); }, "1.5", Dbl, "1.5"},
        TWriteCase{"double big", [](IMemento& m) { m.PutDouble(V, 1e20); }, "1E20", Dbl, "1e+20"},
        TWriteCase{"double small", [](IMemento& m) { m.PutDouble(V, -1.5e-5); }, "-1.5E-5", Dbl, "-1.5e-05"},
        TWriteCase{"double 15 digits", [](IMemento& m) { m.PutDouble(V, 1.0 / 3); }, "0.333333333333333", Dbl,
                   "0.33333333333333298"},
        TWriteCase{"nan", [](IMemento& m) { m.PutDouble(V, std::nan("")); }, "NAN", Dbl, "nan:fff8000000000000"},
        TWriteCase{"datetime", [](IMemento& m) { m.PutDateTime(V, 46000.25); }, "46000.25",
                   Reader<TDateTime>(&IMemento::GetDateTime, 0), "46000.25"},
        TWriteCase{"byte", [](IMemento& m) { m.PutByte(V, 255); }, "255", Byte, "255"},
        TWriteCase{"guid",
                   [](IMemento& m) { m.PutGUID(V, QUuid::fromString(u"{6f9619ff-8b86-d011-b42d-00c04fc964ff}")); },
                   "{6F9619FF-8B86-D011-B42D-00C04FC964FF}", Guid, "{6f9619ff-8b86-d011-b42d-00c04fc964ff}"}));

// --- Strings: references present as text are decoded; anything PutString stores comes back ---

struct TDecodeCase
{
    const char* Label;
    const char* Xml; // attribute value as written in the file
    // Expected is the value GetString returns once the parser has resolved XML escaping and the
    // memento has decoded numeric references.
    QString Expected;
    friend void PrintTo(const TDecodeCase& c, std::ostream* Out) { *Out << c.Label; }
};

class MementoCharacterReferenceTest : public ::testing::TestWithParam<TDecodeCase>
{
};

TEST_P(MementoCharacterReferenceTest, DecodesReferencesInAttributeText)
{
    // The XML's own escaping resolves "&amp;" first, so the value text holds "&#...;".
    const QString xml = QStringLiteral("<r v=\"%1\"/>").arg(QString::fromUtf8(GetParam().Xml));
    // Parses the text directly, with no file or declaration in between.
    IMementoPtr root = TXMLMemento::CreateFromString(xml);
    ASSERT_TRUE(root) << xml.toStdString();
    QString value;
    ASSERT_TRUE(root->GetString(QStringLiteral("v"), value));
    EXPECT_EQ(value, GetParam().Expected);
}

// Traces: "A&amp;#66;C" parses to "A&#66;C", and the memento then decodes "&#66;" to B, giving
// "ABC". References with no digits, with non-digits or with no ';' are left as literal text. In
// "&amp;&amp;#66;" the parser yields "&&#66;", and only the second ampersand starts a reference,
// giving "&B".
INSTANTIATE_TEST_SUITE_P(Decoding, MementoCharacterReferenceTest,
                         ::testing::Values(TDecodeCase{"decimal", "A&amp;#66;C", "ABC"},
                                           TDecodeCase{"hex", "A&amp;#x42;C", "ABC"},
                                           TDecodeCase{"hex upper X", "A&amp;#X42;C", "ABC"},
                                           TDecodeCase{"no digits", "A&amp;#;C", "A&#;C"},
                                           TDecodeCase{"not a number", "A&amp;#zz;C", "A&#zz;C"},
                                           TDecodeCase{"no semicolon", "A&amp;#66", "A&#66"},
                                           TDecodeCase{"ampersand before", "&amp;&amp;#66;", "&B"},
                                           // resolved by the parser itself
                                           TDecodeCase{"xml reference", "A&#66;C", "ABC"},
                                           TDecodeCase{"plain ampersand", "A&amp;B", "A&B"}));

// The opposite direction: a literal "&#66;" stored with PutString must not be decoded on the way
// back. Each value goes in its own "item" child and is saved as raw, UTF-8, UTF-16 and scrambled
// UTF-8. The reloaded values are compared in order. The last value, a null QString, compares equal
// to the empty string it comes back as.
TEST(MementoStringTest, AnyValueSurvivesEveryKindOfFile)
{
    const QString values[] = {QStringLiteral("line1\nline2\r\n\tend"),
                              QString(QChar(0)) + QStringLiteral("after nul") + QChar(0x1F),
                              QStringLiteral("literal &#66; and &#x42; stay"),
                              QStringLiteral("&&#&"),
                              QStringLiteral("quotes \" ' <tag> & amp"),
                              QStringLiteral("non-BMP \U0001F600 and \u4E2D\u00E9"),
                              QString()};
    // One way of writing the file: an encoding, plus whether the bytes are scrambled.
    struct TKind
    {
        TXMLMementoFormat Format;
        bool Scrambled;
    } kinds[] = {{xmf_Raw, false}, {xmf_UTF8, false}, {xmf_UTF16, false}, {xmf_UTF8, true}};
    QTemporaryDir dir;
    for (const TKind& kind : kinds) {
        IMementoPtr root = CreateMementoDocument(QStringLiteral("r"));
        for (int i = 0; i < int(std::size(values)); ++i)
            root->CreateChild(QStringLiteral("item"))->PutString(QStringLiteral("v"), values[i]);
        const QString file = dir.filePath(QStringLiteral("strings.xml"));
        // Each kind overwrites the same file name inside the one temporary folder.
        ASSERT_TRUE(AsPersistable(root)->SaveToFile(file, kind.Format, kind.Scrambled));
        // A raw file has no "<?xml" in front, so only a document's own load reads it as plain.
        IMementoPtr loaded = CreateMementoDocument(QStringLiteral("r"));
        if (kind.Format == xmf_Raw)
            ASSERT_TRUE(AsPersistable(loaded)->LoadFromFile(file));
        else
            loaded = CreateMementoFromFile(file);
        ASSERT_TRUE(loaded) << int(kind.Format) << kind.Scrambled;
        const IMementoArray items = loaded->GetChildren(QStringLiteral("item"));
        // The count is checked first so that items[i] below cannot index past the end.
        ASSERT_EQ(items.size(), qsizetype(std::size(values)));
        for (int i = 0; i < int(std::size(values)); ++i) {
            // Preset to "unset" so a GetString that returned true without writing would fail the
            // comparison.
            QString value = QStringLiteral("unset");
            EXPECT_TRUE(items[i]->GetString(QStringLiteral("v"), value));
            EXPECT_EQ(value, values[i]) << "format " << int(kind.Format) << " scrambled " << kind.Scrambled;
        }
    }
}

// Trace: b=1, then a=2; writing b=3 replaces b's value where b already stands; c=4 is new and goes
// last. Result: b="3" a="2" c="4". The raw format makes the attribute order visible in one line.
TEST(MementoStringTest, ReplacesInPlaceAndAppendsNewAttributesInWriteOrder)
{
    IMementoPtr root = CreateMementoDocument(QStringLiteral("r"));
    root->PutString(QStringLiteral("b"), QStringLiteral("1"));
    root->PutString(QStringLiteral("a"), QStringLiteral("2"));
    root->PutString(QStringLiteral("b"), QStringLiteral("3"));
    root->PutInteger(QStringLiteral("c"), 4);
    EXPECT_EQ(RawText(root), QStringLiteral("<r b=\"3\" a=\"2\" c=\"4\"/>"));
}

TEST(MementoStringTest, ValuesReadInAnyOrderFindTheFirstOfAName)
{
    // Lookups resume after the last attribute found; every order of reading must still find the
    // right one, and an attribute given twice (pugixml keeps both) gives its first value.
    IMementoPtr root =
        TXMLMemento::CreateFromString(QStringLiteral("<r a=\"1\" b=\"2\" skipped=\"s\" c=\"3\" b=\"dup\" d=\"4\"/>"));
    ASSERT_TRUE(root);
    // The order steps backwards (b after c, a after d) and includes a miss "x", so lookups that
    // start after the previous hit must wrap around. An empty expected text means the name must
    // not be found at all.
    const char* const reads[][2] = {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"b", "2"},       {"d", "4"},
                                    {"a", "1"}, {"d", "4"}, {"x", ""},  {"skipped", "s"}, {"c", "3"}};
    for (const auto& read : reads) {
        QString value;
        const bool found = root->GetString(QString::fromLatin1(read[0]), value);
        // Found is expected exactly when the row's expected text is non-empty. The fresh value
        // each pass must stay empty on a miss.
        EXPECT_EQ(found, read[1][0] != '\0') << read[0];
        EXPECT_EQ(value, QString::fromLatin1(read[1])) << read[0];
    }
    // Appended later, through another handle on the same element.
    root->GetCopy()->PutString(QStringLiteral("e"), QStringLiteral("5"));
    QString value;
    EXPECT_TRUE(root->GetString(QStringLiteral("e"), value));
    EXPECT_EQ(value, "5");
    EXPECT_TRUE(root->GetString(QStringLiteral("b"), value));
    EXPECT_EQ(value, "2");
}

TEST(MementoStringTest, DirectReaderFindsWhatTheMementoFinds)
{
    // The reader that loading uses walks the tree itself; in every order of reading (misses
    // included) it must give what the memento gives.
    IMementoPtr root = TXMLMemento::CreateFromString(QStringLiteral(
        "<r><e a=\"1\" b=\"2\" skipped=\"s\" c=\"&#x9;3\" b=\"dup\" d=\"-4\"/><!--e--><f/><e a=\"9\"/>x<e/></r>"));
    ASSERT_TRUE(root);
    // "d_64" and "x" are misses; repeated names test the reader's own resume-and-wrap lookup
    // against the memento's.
    const char* const reads[] = {"a", "b", "c", "b", "x", "d", "a", "d", "x", "skipped", "c", "d_64", "d"};
    TXMLElementReader reader = TXMLElementReader::Of(root).GetChild("e");
    IMementoPtr memento = root->GetChild(QStringLiteral("e"));
    ASSERT_FALSE(reader.IsNull());
    for (const char* name : reads) {
        QString fromReader, fromMemento;
        // Both integers start at 7, so the two APIs must also agree on whether a failed parse
        // (such as "\t3" for c or "s" for skipped) leaves the output untouched.
        int32_t numberFromReader = 7, numberFromMemento = 7;
        EXPECT_EQ(reader.GetString(name, fromReader), memento->GetString(QString::fromLatin1(name), fromMemento))
            << name;
        EXPECT_EQ(fromReader, fromMemento) << name;
        EXPECT_EQ(reader.GetInteger(name, numberFromReader),
                  memento->GetInteger(QString::fromLatin1(name), numberFromMemento))
            << name;
        EXPECT_EQ(numberFromReader, numberFromMemento) << name;
    }
    // Children by name in document order, text and comments never matching.
    QStringList as;
    // The callback returns true to keep walking, and ForEachChild reports true when the walk
    // finished. The attribute-less e records "-".
    EXPECT_TRUE(TXMLElementReader::Of(root).ForEachChild("e", [&as](TXMLElementReader& e) {
        QString a;
        as.append(e.GetString("a", a) ? a : QStringLiteral("-"));
        return true;
    }));
    EXPECT_EQ(as, QStringList({QStringLiteral("1"), QStringLiteral("9"), QStringLiteral("-")}));
    EXPECT_TRUE(TXMLElementReader::Of(root).GetChild("missing").IsNull());
    // A reader made from a null memento handle is itself null rather than unusable.
    EXPECT_TRUE(TXMLElementReader::Of(IMementoPtr()).IsNull());
}

// --- Navigation ---

TEST(MementoNavigationTest, ChildLookupWalksDirectChildrenInDocumentOrder)
{
    // The inner a is a grandchild, so it is never returned by lookups on r. The whitespace between
    // elements becomes text nodes because this parse keeps them.
    IMementoPtr root = TXMLMemento::CreateFromString(
        QStringLiteral("<r>\n  <a n=\"1\"><a n=\"inner\"/></a>\n  <!-- note -->\n  <b/>\n  <a n=\"2\"/>\n</r>"));
    ASSERT_TRUE(root);
    QString n;
    ASSERT_TRUE(root->GetChild(QStringLiteral("a")));
    EXPECT_TRUE(root->GetChild(QStringLiteral("a"))->GetString(QStringLiteral("n"), n));
    EXPECT_EQ(n, "1");
    const IMementoArray as = root->GetChildren(QStringLiteral("a"));
    ASSERT_EQ(as.size(), 2);
    EXPECT_TRUE(as[1]->GetString(QStringLiteral("n"), n));
    EXPECT_EQ(n, "2");
    EXPECT_FALSE(root->GetChild(QStringLiteral("missing")));
    // An empty name finds nothing through GetChild, but through GetChildren it selects every node,
    // as the next block shows.
    EXPECT_FALSE(root->GetChild(QString()));
    EXPECT_TRUE(root->GetChildren(QStringLiteral("missing")).isEmpty());

    // An empty name takes every node: whitespace text, elements and the comment.
    QStringList names;
    for (const IMementoPtr& child : root->GetChildren(QString()))
        names << child->GetName();
    // Nine nodes: the text between and around each element and the comment shows up as its own
    // entry. The inner a is not listed because only direct children are walked.
    EXPECT_EQ(names, QStringList({"#text", "a", "#text", "#comment", "#text", "b", "#text", "a", "#text"}));
}

TEST(MementoNavigationTest, XPathSelectsNodesAndRejectsBadQueries)
{
    IMementoPtr root = TXMLMemento::CreateFromString(
        QStringLiteral("<r><a n=\"1\"><c n=\"x\"/></a><b><c n=\"y\"/><c n=\"z\"/></b></r>"));
    ASSERT_TRUE(root);
    QString n;
    // The path is relative to root and filtered by an attribute predicate; of the two c under b,
    // only n='z' matches.
    IMementoPtr c = root->SelectChild(QStringLiteral("b/c[@n='z']"));
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->GetString(QStringLiteral("n"), n));
    EXPECT_EQ(n, "z");

    QStringList found;
    // "//c" searches the whole document and returns the matches in document order, nested under
    // both a and b.
    for (const IMementoPtr& m : root->SelectChildren(QStringLiteral("//c"))) {
        m->GetString(QStringLiteral("n"), n);
        found << n;
    }
    EXPECT_EQ(found, QStringList({"x", "y", "z"}));

    EXPECT_FALSE(root->SelectChild(QStringLiteral("nothing")));
    // A query that fails to parse gives null or an empty list, not an exception.
    EXPECT_FALSE(root->SelectChild(QStringLiteral("[[")));
    EXPECT_FALSE(root->SelectChild(QStringLiteral("a/@n"))); // attributes are not mementos
    EXPECT_TRUE(root->SelectChildren(QStringLiteral("]]")).isEmpty());
}

// The leaf handle outlives root's scope, yet the whole parent chain stays reachable. Above the
// root element is the "#document" node, and above that is null.
TEST(MementoNavigationTest, HandlesKeepTheDocumentAliveAndStayIndependent)
{
    IMementoPtr leaf;
    {
        IMementoPtr root = CreateMementoDocument(QStringLiteral("root"));
        leaf = root->CreateChild(QStringLiteral("a"))->CreateChild(QStringLiteral("b"));
    }
    IMementoPtr parent = leaf->GetParent();
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->GetName(), "a");
    EXPECT_EQ(parent->GetParent()->GetName(), "root");
    EXPECT_EQ(parent->GetParent()->GetParent()->GetName(), "#document");
    EXPECT_FALSE(parent->GetParent()->GetParent()->GetParent());

    // The copy is a separate handle object (different pointer) on the same node, so an integer
    // written through it is read through leaf.
    IMementoPtr copy = leaf->GetCopy();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.data(), leaf.data());
    copy->PutInteger(QStringLiteral("n"), 5);
    int32_t n = 0;
    EXPECT_TRUE(leaf->GetInteger(QStringLiteral("n"), n));
    EXPECT_EQ(n, 5);

    // GetOrCreateChild creates c on the first call and returns that same child on the second, so
    // exactly one c exists.
    ASSERT_TRUE(leaf->GetOrCreateChild(QStringLiteral("c")));
    leaf->GetOrCreateChild(QStringLiteral("c"))->PutInteger(QStringLiteral("n"), 6);
    ASSERT_EQ(leaf->GetChildren(QStringLiteral("c")).size(), 1);
    EXPECT_TRUE(leaf->GetChild(QStringLiteral("c"))->GetInteger(QStringLiteral("n"), n));
    EXPECT_EQ(n, 6);
}

TEST(MementoNavigationTest, InvalidNamesAndNonElementsAreRefused)
{
    IMementoPtr root = TXMLMemento::CreateFromString(QStringLiteral("<r>text</r>"));
    ASSERT_TRUE(root);
    // Names that are not valid XML names make CreateChild return null, an empty root name gives no
    // document, and PutString with a bad name throws EMementoError.
    EXPECT_FALSE(root->CreateChild(QStringLiteral("1bad")));
    EXPECT_FALSE(root->CreateChild(QStringLiteral("has space")));
    EXPECT_FALSE(CreateMementoDocument(QString()));
    EXPECT_THROW(root->PutString(QStringLiteral("a b"), QStringLiteral("x")), EMementoError);

    // In "<r>text</r>" the first node is the text node. value(0) gives a null pointer if the list
    // were empty, which the ASSERT catches.
    IMementoPtr text = root->GetChildren(QString()).value(0);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->GetName(), "#text");
    // A text node can hold neither children nor attributes, and refuses them in the same two ways
    // as bad names.
    EXPECT_FALSE(text->CreateChild(QStringLiteral("x")));
    EXPECT_THROW(text->PutInteger(QStringLiteral("x"), 1), EMementoError);
    // The document holds one element only.
    EXPECT_FALSE(root->GetParent()->CreateChild(QStringLiteral("second")));
}

// --- Text data ---

TEST(MementoTextDataTest, CrLfSurvivesAFileAndMissingTextIsEmpty)
{
    IMementoPtr root = CreateMementoDocument(QStringLiteral("r"));
    IMementoPtr notes = root->CreateChild(QStringLiteral("notes"));
    // The second PutTextData replaces the first: only "line one\r\nline two" is expected back.
    notes->PutTextData(QStringLiteral("first"));
    notes->PutTextData(QStringLiteral("line one\r\nline two"));
    // An element that never had text data still reports success, with an empty result.
    IMementoPtr empty = root->CreateChild(QStringLiteral("empty"));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("text.xml"));
    // The CR LF pair must come back from the file exactly as written.
    ASSERT_TRUE(AsPersistable(root)->SaveToFile(file, xmf_UTF8, false));
    IMementoPtr loaded = CreateMementoFromFile(file);
    ASSERT_TRUE(loaded);
    QString text = QStringLiteral("unset");
    EXPECT_TRUE(loaded->GetChild(QStringLiteral("notes"))->GetTextData(text));
    EXPECT_EQ(text, QStringLiteral("line one\r\nline two"));
    EXPECT_TRUE(loaded->GetChild(QStringLiteral("empty"))->GetTextData(text));
    EXPECT_EQ(text, QString());
    // Before any file round trip the CR is still there and is not doubled.
    EXPECT_TRUE(notes->GetTextData(text));
    EXPECT_EQ(text, QStringLiteral("line one\r\nline two"));
}

TEST(MementoTextDataTest, AnyTextSurvivesEveryKindOfFile)
{
    // A NUL from the machine used to cut a note short; literal references must stay literal.
    const QString texts[] = {QStringLiteral("before") + QChar(0) + QStringLiteral("after"),
                             QString(QChar(0)),
                             QStringLiteral("line one\r\n\tline two") + QChar(0x01) + QChar(0x1F),
                             QStringLiteral("literal &#66; &#x42; &#0; and &&# stay"),
                             QStringLiteral("<tag> & \" ' \u00E9\u4E2D\U0001F600"),
                             QString()};
    const struct
    {
        TXMLMementoFormat Format;
        bool Scrambled;
    } kinds[] = {{xmf_Raw, false}, {xmf_UTF8, false}, {xmf_UTF16, false}, {xmf_UTF8, true}};
    QTemporaryDir dir;
    // One path for every kind; each save overwrites the previous file.
    const QString file = dir.filePath(QStringLiteral("notes.xml"));
    for (const auto& kind : kinds) {
        IMementoPtr root = CreateMementoDocument(QStringLiteral("r"));
        for (const QString& text : texts)
            root->CreateChild(QStringLiteral("notes"))->PutTextData(text);
        ASSERT_TRUE(AsPersistable(root)->SaveToFile(file, kind.Format, kind.Scrambled));
        IMementoPtr loaded = CreateMementoDocument(QStringLiteral("r"));
        if (kind.Format == xmf_Raw)
            ASSERT_TRUE(AsPersistable(loaded)->LoadFromFile(file));
        else
            loaded = CreateMementoFromFile(file);
        ASSERT_TRUE(loaded);
        const IMementoArray notes = loaded->GetChildren(QStringLiteral("notes"));
        ASSERT_EQ(notes.size(), qsizetype(std::size(texts)));
        for (int i = 0; i < int(std::size(texts)); ++i) {
            QString text = QStringLiteral("unset");
            EXPECT_TRUE(notes[i]->GetTextData(text));
            EXPECT_EQ(text, texts[i]) << "format " << int(kind.Format) << " scrambled " << kind.Scrambled;
        }
    }
}

// --- Output formats ---

IMementoPtr SampleDocument()
{
    // Three nested levels with one attribute each, a non-ASCII é to show how each format encodes
    // it, and a cardinal on the innermost element.
    IMementoPtr root = CreateMementoDocument(QStringLiteral("kelvane_root"));
    IMementoPtr settings = root->CreateChild(QStringLiteral("settings"));
    settings->PutInteger(QStringLiteral("version"), 2);
    IMementoPtr machine = settings->CreateChild(QStringLiteral("machine"));
    machine->PutString(QStringLiteral("name"), QStringLiteral("m\u00E9"));
    machine->CreateChild(QStringLiteral("connections"))->PutCardinal(QStringLiteral("port"), 21);
    return root;
}

// The file is split on '\n' and checked line by line: the declaration first, one tab per depth, a
// space before "/>" on empty elements, and é as the UTF-8 bytes C3 A9.
TEST(MementoFormatTest, Utf8IsDeclaredIndentedOneElementPerLineWithoutBom)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("doc.xml"));
    ASSERT_TRUE(AsPersistable(SampleDocument())->SaveToFile(file, xmf_UTF8, false));
    const QByteArray bytes = ReadAll(file);
    const QList<QByteArray> lines = bytes.split('\n');
    // At least seven lines must exist before lines[0..6] are indexed.
    ASSERT_GE(lines.size(), 7);
    EXPECT_EQ(lines[0], "<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    EXPECT_EQ(lines[1], "<kelvane_root>");
    EXPECT_EQ(lines[2], "\t<settings version=\"2\">");
    EXPECT_EQ(lines[3], "\t\t<machine name=\"m\xC3\xA9\">");
    EXPECT_EQ(lines[4], "\t\t\t<connections port=\"21\" />");
    EXPECT_EQ(lines[5], "\t\t</machine>");
    EXPECT_EQ(lines[6], "\t</settings>");

    // Reading an indented file keeps its whitespace nodes; saving it again gives the same bytes.
    IMementoPtr loaded = CreateMementoFromFile(file);
    ASSERT_TRUE(loaded);
    const QString again = dir.filePath(QStringLiteral("again.xml"));
    ASSERT_TRUE(AsPersistable(loaded)->SaveToFile(again, xmf_UTF8, false));
    EXPECT_EQ(ReadAll(again), bytes);
}

// Raw output is a single line: no declaration, no whitespace between elements and no space before
// "/>".
TEST(MementoFormatTest, RawHasNoDeclarationAndNoIndentation)
{
    QString text;
    ASSERT_TRUE(AsPersistable(SampleDocument())->SaveToString(text, xmf_Raw));
    EXPECT_EQ(text, QStringLiteral("<kelvane_root><settings version=\"2\"><machine name=\"m\u00E9\"><connections "
                                   "port=\"21\"/></machine></settings></kelvane_root>"));
}

// The second value is not one of the named formats; the test expects it to fall back to UTF-16
// output.
TEST(MementoFormatTest, Utf16AndUnknownFormatsWriteUtf16WithByteOrderMark)
{
    QTemporaryDir dir;
    for (TXMLMementoFormat format : {xmf_UTF16, TXMLMementoFormat(7)}) {
        const QString file = dir.filePath(QStringLiteral("doc16.xml"));
        ASSERT_TRUE(AsPersistable(SampleDocument())->SaveToFile(file, format, false));
        const QByteArray bytes = ReadAll(file);
        // FF FE is the little-endian UTF-16 byte order mark, followed by "<?xml" with each
        // character taking two bytes.
        ASSERT_TRUE(bytes.startsWith("\xFF\xFE<\0?\0x\0m\0l\0"));
        const QString text =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
        EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<kelvane_root>\n")));
        IMementoPtr loaded = CreateMementoFromFile(file);
        ASSERT_TRUE(loaded);
        // Trees are compared as text rather than bytes, because the saved files differ in
        // encoding.
        EXPECT_EQ(TreeText(loaded), TreeText(SampleDocument()));
    }
}

TEST(MementoFormatTest, StreamRoundTripIsEightBitAndLossless)
{
    IMementoPtr root = SampleDocument();
    root->PutString(QStringLiteral("wide"), QStringLiteral("\u4E2D\U0001F600"));
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    // Stream output writes one byte per character, unlike the UTF-8 file.
    ASSERT_TRUE(AsPersistable(root)->SaveToStream(buffer, xmf_UTF8));
    // One byte per character: the é is the single Latin-1 byte E9.
    EXPECT_TRUE(buffer.data().contains("name=\"m\xE9\""));

    IMementoPtr other = CreateMementoDocument(QStringLiteral("other"));
    // Loading replaces the whole tree of "other", including its root name, so its raw text can
    // match root's. Characters beyond Latin-1 in "wide" must survive the eight-bit stream too.
    ASSERT_TRUE(AsPersistable(other)->LoadFromStream(buffer));
    EXPECT_EQ(RawText(other), RawText(root));
}

// --- Scrambled files ---

TEST(MementoScrambleTest, ScramblingFollowsTheKeySequenceAndInverts)
{
    // The first five scrambled bytes of a fixed input are pinned, so any change to the key
    // sequence fails here.
    EXPECT_EQ(ScrambleDocument("<?xml").toHex(), "7135182fb6");
    QByteArray all;
    // 1024 bytes: 7 is odd, so i*7 mod 256 takes every byte value once per 256 steps, and each
    // value appears four times.
    for (int i = 0; i < 256 * 4; ++i)
        all += char(i * 7);
    EXPECT_NE(ScrambleDocument(all), all);
    EXPECT_EQ(UnscrambleDocument(ScrambleDocument(all)), all);
    // Empty input scrambles to empty output.
    EXPECT_EQ(ScrambleDocument(QByteArray()), QByteArray());
}

TEST(MementoScrambleTest, ScrambledFileReadsBackToTheSameTree)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("secret.xml"));
    IMementoPtr root = SampleDocument();
    ASSERT_TRUE(AsPersistable(root)->SaveToFile(file, xmf_UTF8, true));
    const QByteArray bytes = ReadAll(file);
    // Neither the declaration nor element names appear in plain text in the scrambled file.
    EXPECT_FALSE(bytes.startsWith("<?xml"));
    EXPECT_FALSE(bytes.contains("settings"));
    // No flag is passed when loading; CreateMementoFromFile recognises the scrambled file by
    // itself and reads the same tree.
    IMementoPtr loaded = CreateMementoFromFile(file);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(TreeText(loaded), TreeText(root));
}

// The eight-bit forms hold names only up to U+00FF: a reference there would not be read back.
struct TEightBitCase
{
    const char* Label;
    std::function<IMementoPtr()> Make;
    // Writable is whether both the scrambled file save and the stream save are expected to succeed
    // for this document.
    bool Writable;
    friend void PrintTo(const TEightBitCase& c, std::ostream* Out) { *Out << c.Label; }
};

class MementoEightBitTest : public ::testing::TestWithParam<TEightBitCase>
{
};

// An old scrambled file is written first. A refused save must then leave its bytes unchanged,
// leave no other file in the folder and write nothing to the stream.
TEST_P(MementoEightBitTest, ScrambledFileAndStreamRefuseWhatTheyCannotHold)
{
    const TEightBitCase& c = GetParam();
    IMementoPtr root = c.Make();
    ASSERT_TRUE(root);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("doc.xml"));
    const QByteArray old = ScrambleDocument("<?xml version=\"1.0\"?>\n<old/>\n");
    WriteAll(file, old);
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);

    EXPECT_EQ(AsPersistable(root)->SaveToFile(file, xmf_UTF8, true), c.Writable);
    EXPECT_EQ(AsPersistable(root)->SaveToStream(stream, xmf_UTF8), c.Writable);
    if (!c.Writable) {
        EXPECT_EQ(ReadAll(file), old);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"doc.xml"}));
        EXPECT_TRUE(stream.data().isEmpty());
        return;
    }
    IMementoPtr loaded = CreateMementoFromFile(file);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(TreeText(loaded), TreeText(root));
    IMementoPtr streamed = CreateMementoDocument(QStringLiteral("x"));
    ASSERT_TRUE(AsPersistable(streamed)->LoadFromStream(stream));
    EXPECT_EQ(TreeText(streamed), TreeText(root));
}

// Builds a tree from UTF-8 source, the way the comment and CDATA rows get content that the memento
// API cannot create.
IMementoPtr Parsed(const char* Utf8)
{
    return TXMLMemento::CreateFromString(QString::fromUtf8(Utf8));
}

INSTANTIATE_TEST_SUITE_P(
    Names, MementoEightBitTest,
    ::testing::Values(TEightBitCase{"element name beyond Latin-1",
                                    [] {
                                        IMementoPtr root = CreateMementoDocument(QStringLiteral("r"));
                                        root->CreateChild(QStringLiteral("d\u0101ta"));
                                        return root;
                                    },
                                    false},
                      TEightBitCase{"attribute name beyond Latin-1",
                                    [] {
                                        IMementoPtr root = CreateMementoDocument(QStringLiteral("r"));
                                        root->PutInteger(QStringLiteral("v\u4E2D"), 1);
                                        return root;
                                    },
                                    false},
                      TEightBitCase{"root name beyond Latin-1",
                                    [] { return CreateMementoDocument(QStringLiteral("\u0101")); }, false},
                      TEightBitCase{"comment beyond Latin-1", [] { return Parsed("<r><!-- \xC4\x81 --></r>"); }, false},
                      TEightBitCase{"CDATA beyond Latin-1", [] { return Parsed("<r><![CDATA[\xE4\xB8\xAD]]></r>"); },
                                    false},
                      TEightBitCase{"Latin-1 names, values beyond",
                                    [] {
                                        IMementoPtr root = CreateMementoDocument(QStringLiteral("r\u00E9"));
                                        IMementoPtr child = root->CreateChild(QStringLiteral("d\u00FFta"));
                                        child->PutString(QStringLiteral("v\u00E9"), QStringLiteral("\u4E2D\U0001F600"));
                                        child->PutTextData(QStringLiteral("\u0101"));
                                        return root;
                                    },
                                    true}));

// --- Bad files and failed loads ---

struct TBadFileCase
{
    const char* Label;
    // Exact bytes written to the file before loading.
    QByteArray Bytes;
    friend void PrintTo(const TBadFileCase& c, std::ostream* Out) { *Out << c.Label; }
};

class MementoBadFileTest : public ::testing::TestWithParam<TBadFileCase>
{
};

// Both entry points must refuse the file: creating a new memento from it, and loading it into an
// existing document.
TEST_P(MementoBadFileTest, GivesNothing)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bad.xml"));
    WriteAll(file, GetParam().Bytes);
    EXPECT_FALSE(CreateMementoFromFile(file));
    IMementoPtr doc = CreateMementoDocument(QStringLiteral("r"));
    EXPECT_FALSE(AsPersistable(doc)->LoadFromFile(file));
}

// Only the first half of the bytes is scrambled and the rest is plain, so the file is readable
// neither as plain nor as scrambled.
QByteArray HalfScrambled()
{
    const QByteArray plain = "<?xml version=\"1.0\"?><root><a b=\"c\"/><d/></root>";
    return ScrambleDocument(plain).left(plain.size() / 2) + plain.mid(plain.size() / 2);
}

// "four bytes" is shorter than a declaration; "scrambled and cut" keeps only 20 scrambled bytes.
// The binary row passes its size explicitly so the leading NUL does not end the data.
INSTANTIATE_TEST_SUITE_P(
    Files, MementoBadFileTest,
    ::testing::Values(TBadFileCase{"empty", QByteArray()}, TBadFileCase{"four bytes", QByteArray("<?xm")},
                      TBadFileCase{"truncated", QByteArray("<?xml version=\"1.0\"?>\n<root><a b=\"1\"/")},
                      TBadFileCase{"not xml", QByteArray("just some words, not markup at all")},
                      TBadFileCase{"two roots", QByteArray("<?xml version=\"1.0\"?><a/><b/>")},
                      TBadFileCase{"text after root", QByteArray("<?xml version=\"1.0\"?><a/>junk")},
                      TBadFileCase{"half scrambled", HalfScrambled()},
                      TBadFileCase{"scrambled and cut",
                                   ScrambleDocument("<?xml version=\"1.0\"?><root><a/></root>").left(20)},
                      TBadFileCase{"binary", QByteArray("\x00\x01\x02\xFF\xFE\x80 garbage", 15)}));

TEST(MementoBadFileTest, MissingFileOrFolderGivesNothing)
{
    QTemporaryDir dir;
    EXPECT_FALSE(CreateMementoFromFile(dir.filePath(QStringLiteral("missing.xml"))));
    // A folder path is passed as if it were a file and must also give nothing.
    EXPECT_FALSE(CreateMementoFromFile(dir.path()));
}

TEST(MementoLoadTest, FailedLoadLeavesNoElementAndOtherHandlesSafe)
{
    IMementoPtr root = TXMLMemento::CreateFromString(QStringLiteral("<r><a v=\"1\"/></r>"));
    ASSERT_TRUE(root);
    IMementoPtr a = root->GetChild(QStringLiteral("a"));
    // The child handle a was taken before the failed load; the load must fail on the unclosed
    // element.
    ASSERT_FALSE(AsPersistable(root)->LoadFromString(QStringLiteral("<r><unclosed></r>")));

    QString s;
    // After a failed load the document has no element: no name, no attributes, no text, no
    // children or copy, puts throw and saving fails.
    EXPECT_EQ(root->GetName(), QString());
    EXPECT_FALSE(root->GetString(QStringLiteral("v"), s));
    EXPECT_FALSE(root->GetTextData(s));
    EXPECT_FALSE(root->GetChild(QStringLiteral("a")));
    EXPECT_FALSE(root->GetCopy());
    EXPECT_FALSE(root->CreateChild(QStringLiteral("x")));
    EXPECT_THROW(root->PutString(QStringLiteral("v"), QStringLiteral("x")), EMementoError);
    EXPECT_FALSE(AsPersistable(root)->SaveToString(s, xmf_Raw));
    // A handle taken before the load still points at a valid node of the old tree.
    EXPECT_TRUE(a->GetString(QStringLiteral("v"), s));
    EXPECT_EQ(s, "1");

    // A later successful load restores the document. Saving through the old handle a then writes
    // the new tree.
    ASSERT_TRUE(AsPersistable(root)->LoadFromString(QStringLiteral("<fresh x=\"2\"/>")));
    EXPECT_EQ(root->GetName(), "fresh");
    EXPECT_EQ(RawText(a), QStringLiteral("<fresh x=\"2\"/>")); // saving goes through the document
}

// --- Nesting depth ---

// Depth nested elements, one per line as in an indented file.
QString Nested(int Depth)
{
    // Example: Nested(3) gives "<a>\n<a>\n<a></a>\n</a>\n</a>". Each level adds "<a>\n" (4 chars)
    // and "\n</a>" (5 chars), hence the reserve of 9 per level.
    QString text;
    text.reserve(qsizetype(Depth) * 9);
    for (int i = 1; i < Depth; ++i)
        text += QStringLiteral("<a>\n");
    text += QStringLiteral("<a></a>");
    for (int i = 1; i < Depth; ++i)
        text += QStringLiteral("\n</a>");
    return text;
}

TEST(MementoDepthTest, DocumentsDeeperThanTheLimitAreRefusedEverywhere)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("deep.xml"));
    // One level past the limit, and a far deeper document. Every way in must refuse them: from a
    // string, loaded from a string, a stream and a file, and created from a file.
    for (const int depth : {MaxMementoDepth + 1, 100000}) {
        const QString text = Nested(depth);
        EXPECT_FALSE(TXMLMemento::CreateFromString(text)) << depth;
        IMementoPtr root = CreateMementoDocument(QStringLiteral("r"));
        EXPECT_FALSE(AsPersistable(root)->LoadFromString(text)) << depth;
        QBuffer stream;
        // The nested text is ASCII, so toLatin1 keeps it byte for byte.
        stream.setData(text.toLatin1());
        stream.open(QIODevice::ReadOnly);
        EXPECT_FALSE(AsPersistable(root)->LoadFromStream(stream)) << depth;
        ASSERT_TRUE(WriteAll(file, "<?xml version=\"1.0\"?>\n" + text.toLatin1()));
        EXPECT_FALSE(AsPersistable(root)->LoadFromFile(file)) << depth;
        IMementoPtr loaded = CreateMementoFromFile(file);
        // Saving a tree this deep with indentation is what used to exhaust the stack.
        ASSERT_FALSE(loaded) << depth;
    }
}

TEST(MementoDepthTest, TheDeepestAllowedTreeLoadsSavesAndCannotGrow)
{
    // Exactly MaxMementoDepth levels is accepted.
    IMementoPtr root = TXMLMemento::CreateFromString(Nested(MaxMementoDepth));
    ASSERT_TRUE(root);
    IMementoPtr deepest = root;
    // The root is level one, so MaxMementoDepth - 1 steps down reach the deepest a.
    for (int i = 1; i < MaxMementoDepth; ++i)
        deepest = deepest->GetChild(QStringLiteral("a"));
    ASSERT_TRUE(deepest);
    // A child of the deepest element would exceed the limit and is refused; a sibling next to it,
    // one level up, is allowed.
    EXPECT_FALSE(deepest->CreateChild(QStringLiteral("b")));
    ASSERT_TRUE(deepest->GetParent()->CreateChild(QStringLiteral("b")));

    QString saved;
    ASSERT_TRUE(AsPersistable(root)->SaveToString(saved, xmf_UTF8));
    // The root line has no indentation, so the deepest level carries MaxMementoDepth - 1 tabs, and
    // both the a and the new b appear there.
    EXPECT_TRUE(saved.contains(QString(MaxMementoDepth - 1, u'\t') + QStringLiteral("<a />\n")));
    EXPECT_TRUE(saved.contains(QString(MaxMementoDepth - 1, u'\t') + QStringLiteral("<b />\n")));
    // The saved text, at the limit, must parse again.
    EXPECT_TRUE(TXMLMemento::CreateFromString(saved));
}

// --- Atomic save ---

// Items in the document, and the file size limit that cuts its write short: a large file, and a small one
// that fits in the write buffer, where only the final flush can notice the full disk.
class MementoAtomicSaveTest : public ::testing::TestWithParam<std::pair<int, rlim_t>>
{
};

TEST_P(MementoAtomicSaveTest, FailedWriteLeavesTheOldFileIntact)
{
    // Items is the number of children to write; limitBytes is the file size limit applied while
    // saving.
    const auto [items, limitBytes] = GetParam();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("doc.xml"));
    const QByteArray old = "<?xml version=\"1.0\"?>\n<old/>\n";
    WriteAll(file, old);

    IMementoPtr root = CreateMementoDocument(QStringLiteral("big"));
    for (int i = 0; i < items; ++i)
        root->CreateChild(QStringLiteral("item"))->PutInteger(QStringLiteral("n"), i);
    {
        // The size limit exists only inside this block, so the later saves run without it.
        FileSizeLimit limit(limitBytes);
        EXPECT_FALSE(AsPersistable(root)->SaveToFile(file, xmf_UTF8, false));
        // The scrambled save must fail in the same way and keep the same old file.
        EXPECT_FALSE(AsPersistable(root)->SaveToFile(file, xmf_UTF8, true));
    }
    EXPECT_EQ(ReadAll(file), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"doc.xml"})); // no temporary left behind

    // The target's parent is a regular file, so the save cannot create it and must report failure.
    EXPECT_FALSE(AsPersistable(root)->SaveToFile(dir.filePath(QStringLiteral("doc.xml/child.xml")), xmf_UTF8, false));
    ASSERT_TRUE(AsPersistable(root)->SaveToFile(file, xmf_UTF8, false));
    // Once the limit is gone the same tree saves fully. The last item, e.g. n="1999" for 2000
    // items, proves nothing was cut.
    EXPECT_TRUE(ReadAll(file).contains(QStringLiteral("<item n=\"%1\" />").arg(items - 1).toUtf8()));
}

// Each item line is about 17 bytes, so both documents exceed their limits. For example, 200 × 17 ≈
// 3,400 bytes against a limit of 1,024.
INSTANTIATE_TEST_SUITE_P(Sizes, MementoAtomicSaveTest,
                         ::testing::Values(std::pair<int, rlim_t>{2000, 4096}, std::pair<int, rlim_t>{200, 1024}));

} // namespace
