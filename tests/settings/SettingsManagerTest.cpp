/*
 * Tests how settings are stored on disk. LoadSettingsFile reads an XML document into a
 * TSettingsManager and also switches the process-wide translation language. SaveSettingsFile
 * writes the version-2 layout, taking the language from whatever is current. Load tests start from
 * non-default values, so a failed load must visibly put every field back to its default; the
 * fixture sets the language to "en" before and after each test because a load changes it for the
 * whole process. Other tests cover migration from version 1, rejected files, memento-level
 * failures, an unwritable destination, and password scrambling with its hex parsing.
 */
#include "settings/SettingsManager.h"
#include "settings/GNUGetTextUtils.h"
#include "settings/SEncDec.h"
#include "support/TestUtils.h"
#include "workorders/model/XMLMemento.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Values a missing or rejected file must leave behind. The password default is a null QString,
// which is also what an unreadable password hex yields on an otherwise good load.
void ExpectDefaults(const TSettingsManager& s)
{
    EXPECT_EQ(s.MachineName, "main");
    EXPECT_EQ(s.MachineControlHostIP, "127.0.0.1");
    EXPECT_EQ(s.APIServerListenPort, 8000);
    EXPECT_EQ(s.APIServerSecurityPolicy, cnsp_None);
    EXPECT_EQ(s.FTPServerListenPort, 21);
    EXPECT_EQ(s.FTPServerUsername, "anonymous");
    EXPECT_EQ(s.FTPServerPassword, QString());
    EXPECT_EQ(s.FTPServerSecurityPolicy, cnsp_None);
}

// Every field away from its default, so a partial read that survives is visible.
void FillNonDefaults(TSettingsManager& s)
{
    s.MachineName = QStringLiteral("lathe");
    // The host text carries a port suffix, so the round trip checks that it is stored as free text
    // and not parsed as an address.
    s.MachineControlHostIP = QStringLiteral("10.1.2.3:9000");
    s.APIServerListenPort = 9000;
    s.APIServerSecurityPolicy = cnsp_sslvTLSv1_2;
    s.FTPServerListenPort = 2121;
    s.FTPServerUsername = QStringLiteral("operator");
    // Mixes two-byte UTF-8 letters with a character outside the Basic Multilingual Plane, so
    // scrambling and unscrambling must work on the UTF-8 bytes of the whole string.
    s.FTPServerPassword = QStringLiteral("p\u00E4ss w\u00F6rd \U0001F512");
    s.FTPServerSecurityPolicy = cnsp_sslvTLSv1_2;
}

class SettingsFileTest : public ::testing::Test
{
protected:
    // Each test gets its own temporary folder holding a file named SettingsFileName, so no real
    // settings file is read or written. A failed ASSERT here stops the test before it runs.
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FFile = FDir.filePath(QString::fromLatin1(SettingsFileName));
        UseLanguage(QStringLiteral("en"));
    }
    // Loads switch the global language, so it is restored here and later tests in the same process
    // start from "en".
    void TearDown() override { UseLanguage(QStringLiteral("en")); }

    QTemporaryDir FDir;
    QString FFile;
};

// A missing file makes the load return false, yet the manager is still reset to defaults and the
// language stays "en". The save under "it" then shows that the language written comes from the
// current language, not from the manager. The expected bytes fix the tab indentation, the
// attribute order, policy cnsp_None written as "0", and an empty password written as an empty
// attribute.
TEST_F(SettingsFileTest, NoFileGivesDefaultsAndExitWritesTheVersion2Layout)
{
    TSettingsManager settings;
    FillNonDefaults(settings);
    EXPECT_FALSE(LoadSettingsFile(settings, FFile));
    ExpectDefaults(settings);
    EXPECT_EQ(GetCurrentLanguage(), "en");

    UseLanguage(QStringLiteral("it"));
    ASSERT_TRUE(SaveSettingsFile(settings, FFile));
    EXPECT_EQ(ReadAll(FFile), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                              "<kelvane_root>\n"
                              "\t<settings version=\"2\">\n"
                              "\t\t<language_info name=\"it\" />\n"
                              "\t\t<machine name=\"main\" control_host_ip=\"127.0.0.1\">\n"
                              "\t\t\t<connections api_server_listen_port=\"8000\" api_server_security_policy=\"0\" "
                              "ftp_server_listen_port=\"21\" ftp_server_username=\"anonymous\" "
                              "ftp_server_password=\"\" ftp_server_security_policy=\"0\" />\n"
                              "\t\t</machine>\n"
                              "\t</settings>\n"
                              "</kelvane_root>\n");
}

// Saving under "de" and loading under "en" shows that the load takes its language from the file.
TEST_F(SettingsFileTest, EveryFieldAndTheLanguageSurviveSaveAndLoad)
{
    TSettingsManager saved;
    FillNonDefaults(saved);
    UseLanguage(QStringLiteral("de"));
    ASSERT_TRUE(SaveSettingsFile(saved, FFile));
    const QByteArray bytes = ReadAll(FFile);
    // If the password were stored in clear, the username attribute would be followed directly by a
    // password value starting with its first letter "p".
    EXPECT_FALSE(bytes.contains("operator\" ftp_server_password=\"p")) << "password must not be stored in clear";
    // cnsp_sslvTLSv1_2 is written as the number 1.
    EXPECT_TRUE(bytes.contains("api_server_security_policy=\"1\""));

    UseLanguage(QStringLiteral("en"));
    TSettingsManager loaded;
    ASSERT_TRUE(LoadSettingsFile(loaded, FFile));
    EXPECT_EQ(GetCurrentLanguage(), "de");
    EXPECT_EQ(loaded.MachineName, saved.MachineName);
    EXPECT_EQ(loaded.MachineControlHostIP, saved.MachineControlHostIP);
    EXPECT_EQ(loaded.APIServerListenPort, saved.APIServerListenPort);
    EXPECT_EQ(loaded.APIServerSecurityPolicy, saved.APIServerSecurityPolicy);
    EXPECT_EQ(loaded.FTPServerListenPort, saved.FTPServerListenPort);
    EXPECT_EQ(loaded.FTPServerUsername, saved.FTPServerUsername);
    EXPECT_EQ(loaded.FTPServerPassword, saved.FTPServerPassword);
    EXPECT_EQ(loaded.FTPServerSecurityPolicy, saved.FTPServerSecurityPolicy);
}

// In version 1, host and port sit on the machine element and the security policy sits on a
// separate connection element. Migration maps host to MachineControlHostIP, port to
// APIServerListenPort, and policy 1 to the API server policy. Fields version 1 lacks keep their
// defaults. A save after the load writes version 2 and drops the old connection element.
TEST_F(SettingsFileTest, Version1FileIsMigrated)
{
    WriteAll(FFile, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                    "<kelvane_root>\n"
                    "  <settings version=\"1\">\n"
                    "    <language_info name=\"fr\"/>\n"
                    "    <connection security_policy=\"1\"/>\n"
                    "    <machine host=\"192.168.1.10\" port=\"8100\"/>\n"
                    "  </settings>\n"
                    "</kelvane_root>\n");
    TSettingsManager settings;
    ASSERT_TRUE(LoadSettingsFile(settings, FFile));
    EXPECT_EQ(GetCurrentLanguage(), "fr");
    EXPECT_EQ(settings.MachineControlHostIP, "192.168.1.10");
    EXPECT_EQ(settings.APIServerListenPort, 8100);
    EXPECT_EQ(settings.APIServerSecurityPolicy, cnsp_sslvTLSv1_2);
    EXPECT_EQ(settings.MachineName, "main");
    EXPECT_EQ(settings.FTPServerListenPort, 21);
    EXPECT_EQ(settings.FTPServerUsername, "anonymous");
    EXPECT_EQ(settings.FTPServerPassword, QString());
    EXPECT_EQ(settings.FTPServerSecurityPolicy, cnsp_None);

    ASSERT_TRUE(SaveSettingsFile(settings, FFile));
    const QByteArray bytes = ReadAll(FFile);
    EXPECT_TRUE(bytes.contains("<settings version=\"2\">"));
    EXPECT_TRUE(bytes.contains("<machine name=\"main\" control_host_ip=\"192.168.1.10\">"));
    EXPECT_TRUE(bytes.contains("<connections api_server_listen_port=\"8100\" api_server_security_policy=\"1\""));
    EXPECT_FALSE(bytes.contains("<connection "));
}

// A version-2 file with a name and password given as attribute text.
QByteArray Version2(const QByteArray& Connections, const QByteArray& Root = "kelvane_root",
                    const QByteArray& Version = "2")
{
    // With the default Root and Version, the document is accepted. The bad-file cases change those
    // two arguments or the Connections text, which is inserted verbatim. The language "it" and
    // machine name "lathe" are there so a partial read can be detected.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<" + Root + ">\n <settings version=\"" + Version +
           "\">\n  <language_info name=\"it\"/>\n  <machine name=\"lathe\" control_host_ip=\"10.0.0.9\">\n   "
           "<connections " +
           Connections + "/>\n  </machine>\n </settings>\n</" + Root + ">\n";
}

// Every attribute, the last included, ends in a quote followed by a space; Without relies on this
// to cut out one attribute together with its separator. The password value is the scrambled form
// of "secret" used in the vectors below.
const QByteArray GoodConnections = "api_server_listen_port=\"9000\" api_server_security_policy=\"1\" "
                                   "ftp_server_listen_port=\"2121\" ftp_server_username=\"op\" "
                                   "ftp_server_password=\"EEE8D042483C\" ftp_server_security_policy=\"1\" ";

// Lowercase hex digits decode like uppercase ones. A value that is not hex only empties the
// password: the load still succeeds and the other fields are read. A missing password attribute,
// by contrast, fails the whole load.
TEST_F(SettingsFileTest, PasswordIsReadWhateverTheCaseOfItsDigitsAndBadHexOnlyEmptiesIt)
{
    TSettingsManager settings;
    WriteAll(FFile, Version2(QByteArray(GoodConnections).replace("EEE8D042483C", "eee8d042483c")));
    ASSERT_TRUE(LoadSettingsFile(settings, FFile));
    EXPECT_EQ(settings.FTPServerPassword, "secret");

    WriteAll(FFile, Version2(QByteArray(GoodConnections).replace("EEE8D042483C", "secret")));
    ASSERT_TRUE(LoadSettingsFile(settings, FFile));
    EXPECT_EQ(settings.FTPServerPassword, QString());
    EXPECT_EQ(settings.MachineName, "lathe");
    EXPECT_EQ(settings.FTPServerUsername, "op");
    EXPECT_EQ(settings.FTPServerListenPort, 2121);
}

struct TBadSettingsCase
{
    const char* Label;
    QByteArray Bytes;
    const char* LanguageAfter; // a language named before the failure point stays switched
    // Makes gtest name each case by its label in failure output instead of dumping its bytes.
    friend void PrintTo(const TBadSettingsCase& c, std::ostream* Out) { *Out << c.Label; }
};

class SettingsBadFileTest : public SettingsFileTest, public ::testing::WithParamInterface<TBadSettingsCase>
{
};

// Every case must make the load return false and reset all fields, even after FillNonDefaults.
// LanguageAfter records whether the language named in the file was applied before the load failed:
// "it" or "fr" where only the connection data is bad, "en" where parsing, the root, the version or
// the settings element is rejected.
TEST_P(SettingsBadFileTest, GivesDefaults)
{
    WriteAll(FFile, GetParam().Bytes);
    TSettingsManager settings;
    FillNonDefaults(settings);
    EXPECT_FALSE(LoadSettingsFile(settings, FFile));
    ExpectDefaults(settings);
    EXPECT_EQ(GetCurrentLanguage(), GetParam().LanguageAfter);
}

// Cuts the named attribute through its closing quote and space. For example, "ftp_server_username"
// removes `ftp_server_username="op" ` from GoodConnections, and the result is wrapped in a full
// version-2 document.
QByteArray Without(const char* Attribute)
{
    QByteArray connections = GoodConnections;
    const qsizetype start = connections.indexOf(Attribute);
    const qsizetype end = connections.indexOf("\" ", start) + 2;
    return Version2(connections.remove(start, end - start));
}

// Joins the first half of the scrambled document with the second half of the plain one, so the
// result is neither a whole scrambled file nor a whole plain one.
QByteArray HalfScrambledSettings()
{
    const QByteArray plain = Version2(GoodConnections);
    return ScrambleDocument(plain).left(plain.size() / 2) + plain.mid(plain.size() / 2);
}

// The wrong-root case differs from the expected root only in the case of its first letter, so the
// root name is matched with case. A port of 65536 does not fit in 16 bits, -1 is negative, "90x"
// is not a number, and policy 2 is outside the accepted values. A version-1 file without its
// connection element is rejected after its language "fr" has been applied.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsBadFileTest,
    ::testing::Values(
        TBadSettingsCase{"empty", "", "en"}, TBadSettingsCase{"not xml", "kelvane settings", "en"},
        TBadSettingsCase{"truncated", Version2(GoodConnections).left(200), "en"},
        TBadSettingsCase{"half scrambled", HalfScrambledSettings(), "en"},
        TBadSettingsCase{"wrong root", Version2(GoodConnections, "Kelvane_root"), "en"},
        TBadSettingsCase{"version 3", Version2(GoodConnections, "kelvane_root", "3"), "en"},
        TBadSettingsCase{"version text", Version2(GoodConnections, "kelvane_root", "two"), "en"},
        TBadSettingsCase{"no settings", "<?xml version=\"1.0\"?><kelvane_root><setting version=\"2\"/></kelvane_root>",
                         "en"},
        TBadSettingsCase{"no ftp policy", Without("ftp_server_security_policy"), "it"},
        TBadSettingsCase{"no username", Without("ftp_server_username"), "it"},
        TBadSettingsCase{"no password", Without("ftp_server_password"), "it"},
        TBadSettingsCase{"api port not a number", Version2(QByteArray(GoodConnections).replace("\"9000\"", "\"90x\"")),
                         "it"},
        TBadSettingsCase{"api port above 16 bits",
                         Version2(QByteArray(GoodConnections).replace("\"9000\"", "\"65536\"")), "it"},
        TBadSettingsCase{"ftp port negative", Version2(QByteArray(GoodConnections).replace("\"2121\"", "\"-1\"")),
                         "it"},
        TBadSettingsCase{"api policy 2",
                         Version2(QByteArray(GoodConnections)
                                      .replace("api_server_security_policy=\"1\"", "api_server_security_policy=\"2\"")),
                         "it"},
        TBadSettingsCase{"version 1 without connection",
                         "<?xml version=\"1.0\"?><kelvane_root><settings version=\"1\"><language_info name=\"fr\"/>"
                         "<machine host=\"10.0.0.1\" port=\"8000\"/></settings></kelvane_root>",
                         "fr"}));

// 65535 and 0 are accepted. Together with the rejected 65536 and -1, this pins the port range at
// both ends.
TEST_F(SettingsFileTest, LargestValuesThatFitAreTaken)
{
    WriteAll(FFile,
             Version2(QByteArray(GoodConnections).replace("\"9000\"", "\"65535\"").replace("\"2121\"", "\"0\"")));
    TSettingsManager settings;
    ASSERT_TRUE(LoadSettingsFile(settings, FFile));
    EXPECT_EQ(settings.APIServerListenPort, 65535);
    EXPECT_EQ(settings.FTPServerListenPort, 0);
}

TEST_F(SettingsFileTest, MementoLevelFailuresReturnFalseWithDefaults)
{
    TSettingsManager settings;
    FillNonDefaults(settings);
    // A null memento fails the load and still resets every field to its default.
    EXPECT_FALSE(settings.LoadFromMemento(IMementoPtr()));
    ExpectDefaults(settings);
    EXPECT_FALSE(settings.SaveToMemento(IMementoPtr()));
    // A text node cannot hold the settings element.
    IMementoPtr root = TXMLMemento::CreateFromString(QStringLiteral("<r>text</r>"));
    ASSERT_TRUE(root);
    // The only child of r is the text node. QList::value(0) returns that node, or a null pointer
    // if the list is empty, so the save must fail either way.
    EXPECT_FALSE(settings.SaveToMemento(root->GetChildren(QString()).value(0)));
}

TEST_F(SettingsFileTest, UnwritableLocationFailsQuietly)
{
    TSettingsManager settings;
    settings.LoadDefaults();
    // A program folder nothing can be created in (tests run as root, so permissions would not stop
    // the write): its path names a plain file.
    WriteAll(FDir.filePath(QStringLiteral("program")), "not a folder");
    // The save needs "program" to be a folder. Because it is a plain file, the save returns false
    // instead of throwing.
    EXPECT_FALSE(SaveSettingsFile(settings, FDir.filePath(QStringLiteral("program/kelvane1.xml"))));
    // The blocking file must be neither replaced nor changed by the failed save.
    EXPECT_EQ(ReadAll(FDir.filePath(QStringLiteral("program"))), "not a folder");
}

// --- Password scrambling ---

struct TScrambleCase
{
    const char* Label;
    QString Plain;
    QString Scrambled;
    friend void PrintTo(const TScrambleCase& c, std::ostream* Out) { *Out << c.Label; }
};

class ScrambleTextVectorTest : public ::testing::TestWithParam<TScrambleCase>
{
};

// Each vector is checked in both directions, and lowercase hex must decode too. The output is two
// hex digits per UTF-8 byte. For example, "a" is one byte and gives the two characters "FC".
// "pässwörd" has eight characters, two of which take two bytes each, so it is ten bytes and gives
// twenty hex digits.
TEST_P(ScrambleTextVectorTest, KnownVectorsRoundTrip)
{
    const TScrambleCase& c = GetParam();
    EXPECT_EQ(ScrambleText(c.Plain, SettingsPasswordKey), c.Scrambled);
    EXPECT_EQ(UnscrambleText(c.Scrambled, SettingsPasswordKey), c.Plain);
    EXPECT_EQ(UnscrambleText(c.Scrambled.toLower(), SettingsPasswordKey), c.Plain);
    EXPECT_EQ(c.Scrambled.size(), 2 * c.Plain.toUtf8().size());
}

// Vectors computed independently from the key recurrence.
INSTANTIATE_TEST_SUITE_P(Vectors, ScrambleTextVectorTest,
                         ::testing::Values(TScrambleCase{"empty", "", ""}, TScrambleCase{"one byte", "a", "FC"},
                                           TScrambleCase{"ascii", "secret", "EEE8D042483C"},
                                           TScrambleCase{"non-ascii", "p\u00E4ssw\u00F6rd", "ED1A183972BED72EB1CA"}));

// Covers keys at both ends of the 16-bit range plus one in between, text outside the Basic
// Multilingual Plane, and a 300-character string. Two scrambles of the same text with the same key
// must match, and different keys must give different output.
TEST(ScrambleTextTest, RoundTripsAnyTextWithAnyKey)
{
    const QString texts[] = {QStringLiteral("x"), QStringLiteral("hello"), QStringLiteral("\u4E2D\u6587 \U0001F600"),
                             QString(300, u'z')};
    for (uint16_t key : {uint16_t(0), uint16_t(0x9D47), uint16_t(0xFFFF)}) {
        for (const QString& text : texts) {
            const QString scrambled = ScrambleText(text, key);
            EXPECT_EQ(scrambled, ScrambleText(text, key)); // no salt
            EXPECT_EQ(UnscrambleText(scrambled, key), text) << key;
        }
    }
    EXPECT_NE(ScrambleText(QStringLiteral("hello"), 1), ScrambleText(QStringLiteral("hello"), 2));
}

// A 13-digit input drops its final odd digit and decodes the first twelve. Any non-hex character,
// including a space, empties the whole result. A single digit leaves nothing to decode, so the
// result is empty.
TEST(ScrambleTextTest, MalformedHex)
{
    EXPECT_EQ(UnscrambleText(QStringLiteral("EEE8D042483C7"), SettingsPasswordKey), "secret"); // odd tail ignored
    EXPECT_EQ(UnscrambleText(QStringLiteral("EEE8D0424G3C"), SettingsPasswordKey), QString());
    EXPECT_EQ(UnscrambleText(QStringLiteral("EE E8"), SettingsPasswordKey), QString());
    EXPECT_EQ(UnscrambleText(QStringLiteral("F"), SettingsPasswordKey), QString());
}

} // namespace
