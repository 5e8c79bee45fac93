/*
 * Checks how the mqtt element of the settings file is read and written by LoadSettingsFile and
 * SaveSettingsFile, and how MakeConfig derives the topic prefix. Each test writes a small file
 * built by SettingsFile into its own temporary folder, loads it into a fresh TSettingsManager, and
 * inspects the model or the saved text.
 */
#include "publish/MachinePublishing.h"
#include "settings/SettingsManager.h"
#include "support/TestUtils.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds a minimal version 2 settings file for a machine named "lathe" with API port 8001.
// MQTTElement is spliced in just before </settings>, and an empty argument gives a file with no
// mqtt element.
QByteArray SettingsFile(const QByteArray& MQTTElement)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<kelvane_root>\n<settings version=\"2\">\n"
           "<machine name=\"lathe\" control_host_ip=\"10.0.0.5\">\n"
           "<connections api_server_listen_port=\"8001\" api_server_security_policy=\"0\" "
           "ftp_server_listen_port=\"21\" ftp_server_username=\"anonymous\" ftp_server_password=\"\" "
           "ftp_server_security_policy=\"0\" />\n</machine>\n" +
           MQTTElement + "</settings>\n</kelvane_root>\n";
}

class PublishSettingsTest : public ::testing::Test
{
protected:
    // Each test gets its own temporary folder, which is removed together with the file when the
    // fixture is destroyed.
    void SetUp() override { FFile = FDir.filePath(QStringLiteral("kelvane1.xml")); }
    QTemporaryDir FDir;
    QString FFile;
};

} // namespace

TEST_F(PublishSettingsTest, FileWithoutTheElementLoadsAsBeforeAndIsSavedWithoutIt)
{
    ASSERT_TRUE(WriteAll(FFile, SettingsFile("")));
    TSettingsManager settings;
    ASSERT_TRUE(LoadSettingsFile(settings, FFile));
    EXPECT_EQ(settings.MachineName, "lathe");
    // A missing element loads as the default settings, with publishing disabled.
    EXPECT_TRUE(settings.MQTT == TMQTTSettings());
    EXPECT_FALSE(settings.MQTT.Enabled);
    ASSERT_TRUE(SaveSettingsFile(settings, FFile));
    // Saving default MQTT settings adds no element, so files without one keep the same shape.
    EXPECT_FALSE(ReadAll(FFile).contains("<mqtt"));
}

TEST_F(PublishSettingsTest, EveryFieldSurvivesSaveAndLoadWithThePasswordScrambled)
{
    TSettingsManager saved;
    saved.LoadDefaults();
    saved.MQTT.Enabled = true;
    saved.MQTT.Host = QStringLiteral("broker.shop");
    saved.MQTT.Port = 8883;
    saved.MQTT.UseTLS = true;
    saved.MQTT.CAFile = QStringLiteral("/etc/ca.pem");
    saved.MQTT.Username = QStringLiteral("cell 4");
    // The non-ASCII letter checks that the password's encoding survives the round trip.
    saved.MQTT.Password = QStringLiteral("s\u00E9cret");
    saved.MQTT.TopicPrefix = QStringLiteral("plant/a/");
    saved.MQTT.Rate = 10;
    ASSERT_TRUE(SaveSettingsFile(saved, FFile));
    // The tail of the password followed by a closing quote would appear only if the password were
    // written as a plain attribute value.
    EXPECT_FALSE(ReadAll(FFile).contains("cret\"")) << "password must not be stored in clear";

    TSettingsManager loaded;
    ASSERT_TRUE(LoadSettingsFile(loaded, FFile));
    // The whole struct is compared with ==, so every field, the password included, must come back
    // equal.
    EXPECT_TRUE(loaded.MQTT == saved.MQTT);

    // An element that says nothing but "off" is still written back.
    ASSERT_TRUE(WriteAll(FFile, SettingsFile("<mqtt enabled=\"false\"/>\n")));
    // The same manager is loaded again, so this also checks that a reload replaces the earlier
    // MQTT values.
    ASSERT_TRUE(LoadSettingsFile(loaded, FFile));
    ASSERT_TRUE(SaveSettingsFile(loaded, FFile));
    EXPECT_TRUE(ReadAll(FFile).contains("<mqtt enabled=\"false\""));
}

TEST_F(PublishSettingsTest, BadValueTurnsPublishingOffAndKeepsTheRest)
{
    // Each element has exactly one bad value: a port of 0, above 65535 or not a number; a rate of
    // 0 or 51; or a boolean that is neither "true" nor "false".
    const char* const elements[] = {
        "<mqtt enabled=\"true\" port=\"0\"/>",
        "<mqtt enabled=\"true\" port=\"70000\"/>",
        "<mqtt enabled=\"true\" port=\"abc\"/>",
        "<mqtt enabled=\"true\" rate=\"0\"/>",
        "<mqtt enabled=\"true\" rate=\"51\"/>",
        "<mqtt enabled=\"true\" tls=\"maybe\"/>",
        "<mqtt enabled=\"yes\"/>",
    };
    for (const char* element : elements) {
        SCOPED_TRACE(element);
        ASSERT_TRUE(WriteAll(FFile, SettingsFile(element)));
        TSettingsManager settings;
        ASSERT_TRUE(LoadSettingsFile(settings, FFile));
        // A bad MQTT value must not make the whole load fail: the machine and connection settings
        // still arrive.
        EXPECT_EQ(settings.MachineName, "lathe");
        EXPECT_EQ(settings.APIServerListenPort, 8001);
        EXPECT_FALSE(settings.MQTT.Enabled);
    }
    // The edge values that are accepted: rate 50 and a normal port. With no host given, the host
    // falls back to 127.0.0.1.
    ASSERT_TRUE(WriteAll(FFile, SettingsFile("<mqtt enabled=\"true\" port=\"1884\" rate=\"50\"/>")));
    TSettingsManager good;
    ASSERT_TRUE(LoadSettingsFile(good, FFile));
    EXPECT_TRUE(good.MQTT.Enabled);
    EXPECT_EQ(good.MQTT.Port, 1884);
    EXPECT_EQ(good.MQTT.Host, "127.0.0.1");
}

TEST(PublishConfigTest, PrefixDefaultsToTheEscapedMachineNameAndAlwaysEndsWithASlash)
{
    TMQTTSettings mqtt;
    // With no prefix set, the prefix is "kelvane/" plus the escaped name, so '#' becomes %23. A
    // given prefix without a trailing slash gets one added.
    EXPECT_EQ(TMachinePublishing::MakeConfig(mqtt, QStringLiteral("cell#2")).TopicPrefix, "kelvane/cell%232/");
    mqtt.TopicPrefix = QStringLiteral("plant/a");
    EXPECT_EQ(TMachinePublishing::MakeConfig(mqtt, QStringLiteral("x")).TopicPrefix, "plant/a/");
}
