/*
 * Exercises publishing from the user's side. PublishingPageTest types into the MQTT edits of a
 * settings frame and checks which entries reach the global SettingsManager and which are refused
 * with a message. DesktopPublishingTest writes a settings file, opens the desktop view against a
 * TLocalBroker, and follows the publishing text in the status bar together with what a
 * TTestSubscriber receives. Both share the global SettingsManager, so each test resets it to
 * defaults when done.
 */
#include "api/APITCPEngineClient.h"
#include "controls/AggButtons.h"
#include "controls/DialogUtils.h"
#include "publish/LocalBroker.h"
#include "settings/SettingsFrame.h"
#include "settings/SettingsManager.h"
#include "shell/DesktopFixture.h"
#include "support/TestUtils.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

class PublishingPageTest : public ::testing::Test
{
protected:
    // The message presenter is replaced so that refusals are collected in Messages instead of
    // opening dialogs. Each request is answered with 100.
    void SetUp() override
    {
        SettingsManager->LoadDefaults();
        SetMessagePresenter([this](const TMessageRequest& Request) {
            Messages.append(Request);
            return 100;
        });
        Frame = std::make_unique<TSettingsFrame>(nullptr, Client);
        Frame->show();
    }
    // The frame goes first, then the presenter is cleared and the global settings are reset, so
    // nothing carries over into the next test.
    void TearDown() override
    {
        Frame.reset();
        SetMessagePresenter({});
        SettingsManager->LoadDefaults();
    }
    // The text is typed key by key and committed with Return, the way an operator enters a value.
    static void Enter(QLineEdit* Edit, const QString& Text)
    {
        Edit->clear();
        QTest::keyClicks(Edit, Text);
        QTest::keyClick(Edit, Qt::Key_Return);
    }

    TAPITCPEngineClient Client;
    std::unique_ptr<TSettingsFrame> Frame;
    QList<TMessageRequest> Messages;
};

} // namespace

TEST_F(PublishingPageTest, EntriesGoIntoTheSettingsOrAreRefusedKeepingTheOldValue)
{
    // Edit is a pointer to member, so one loop can drive any of the frame's line edits.
    struct TCase
    {
        QLineEdit* TSettingsFrame::*Edit;
        const char* Typed;
        bool Accepted;
    };
    // The order matters: an accepted value stays in the edit and becomes the "before" of the next
    // case on the same edit, and the checks after the loop depend on the last accepted port, rate
    // and password.
    const TCase cases[] = {
        {&TSettingsFrame::MQTTHostEdit, "broker.shop", true},
        {&TSettingsFrame::MQTTPortEdit, "8883", true},
        {&TSettingsFrame::MQTTPortEdit, "0", false},
        {&TSettingsFrame::MQTTPortEdit, "65536", false},
        {&TSettingsFrame::MQTTRateEdit, "50", true},
        {&TSettingsFrame::MQTTRateEdit, "51", false},
        {&TSettingsFrame::MQTTRateEdit, "two", false},
        {&TSettingsFrame::MQTTTopicPrefixEdit, "plant/a/", true},
        {&TSettingsFrame::MQTTTopicPrefixEdit, "plant/+/", false},
        {&TSettingsFrame::MQTTTopicPrefixEdit, "#", false},
        {&TSettingsFrame::MQTTUsernameEdit, "cell4", true},
        {&TSettingsFrame::MQTTPasswordEdit, "s3cret", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        QLineEdit* edit = (*Frame).*c.Edit;
        const QString before = edit->text();
        const TMQTTSettings stored = SettingsManager->MQTT;
        Messages.clear();
        Enter(edit, QString::fromUtf8(c.Typed));
        // A refused entry shows exactly one message, puts the previous text back, and leaves the
        // model unchanged; an accepted one does the opposite.
        EXPECT_EQ(Messages.size(), c.Accepted ? 0 : 1);
        EXPECT_EQ(edit->text(), c.Accepted ? QString::fromUtf8(c.Typed) : before);
        EXPECT_EQ(SettingsManager->MQTT == stored, !c.Accepted) << "model changed only when accepted";
    }
    // The refused 0 and 65536 came after 8883, so 8883 must still be stored; the same holds for
    // rate 50 after 51 and "two".
    EXPECT_EQ(SettingsManager->MQTT.Port, 8883);
    EXPECT_EQ(SettingsManager->MQTT.Rate, 50u);
    EXPECT_EQ(SettingsManager->MQTT.Password, "s3cret");

    // The CA file edit is enabled only once TLS is ticked.
    EXPECT_FALSE(Frame->MQTTCAFileEdit->isEnabled());
    Frame->MQTTUseTLSEdit->click();
    Frame->MQTTEnabledEdit->click();
    EXPECT_TRUE(SettingsManager->MQTT.UseTLS);
    EXPECT_TRUE(SettingsManager->MQTT.Enabled);
    EXPECT_TRUE(Frame->MQTTCAFileEdit->isEnabled());
}

class DesktopPublishingTest : public TDesktopFixture
{
protected:
    // Returns the status bar label that starts with "Publishing", or an empty string when there is
    // none, as when publishing is off.
    QString PublishingText() const
    {
        for (auto* label : View->StatusBar->findChildren<QLabel*>())
            if (label->text().startsWith(QStringLiteral("Publishing")))
                return label->text();
        return QString();
    }
};

TEST_F(DesktopPublishingTest, SettingsFileTurnsPublishingOnAndTheTickFeedsTheBroker)
{
    // The settings are saved into the fixture's folder before Open, so the view reads them when it
    // starts.
    TLocalBroker broker;
    ASSERT_TRUE(broker.Start());
    TSettingsManager settings;
    settings.LoadDefaults();
    // A slash in the machine name checks that the topic uses its escaped form, "mill%2F7".
    settings.MachineName = QStringLiteral("mill/7");
    settings.MQTT.Enabled = true;
    settings.MQTT.Port = broker.Port();
    ASSERT_TRUE(SaveSettingsFile(settings, Folder.filePath(QString::fromLatin1(SettingsFileName))));

    // The subscription is confirmed before the view opens, so the first messages published are not
    // missed.
    TTestSubscriber watcher(broker.Port(), "kelvane/#");
    ASSERT_TRUE(watcher.WaitSubscribed());
    Open();
    ASSERT_TRUE(View->IsCreated());
    EXPECT_TRUE(WaitFor([&] { return PublishingText() == QStringLiteral("Publishing : ONLINE"); }, 5000))
        << PublishingText().toStdString();
    const TReceived state = watcher.WaitFor(
        "kelvane/mill%2F7/state", [](const TReceived&) { return true; }, 5000);
    ASSERT_FALSE(state.Topic.empty());
    // No machine server is running, so the published state reports machine_connected as false.
    EXPECT_EQ(nlohmann::json::parse(state.Payload)["machine_connected"], false);

    // Turned off on the page (here: in the model): the publisher says goodbye and the text goes.
    SettingsManager->MQTT.Enabled = false;
    // Changing the model alone is enough: within five seconds the status text must disappear and
    // an "offline" status message must reach the broker.
    EXPECT_TRUE(WaitFor([&] { return PublishingText().isEmpty(); }, 5000));
    EXPECT_FALSE(watcher
                     .WaitFor(
                         "kelvane/mill%2F7/status", [](const TReceived& m) { return m.Payload == "offline"; }, 5000)
                     .Topic.empty());
    // The view is destroyed before the global settings are reset for the next test.
    View.reset();
    SettingsManager->LoadDefaults();
}

TEST_F(DesktopPublishingTest, WrongPasswordShowsTheBrokersReasonAndTheProgramCarriesOn)
{
    // The broker accepts only user "shop" with password "secret", while the saved file holds the
    // wrong password.
    TLocalBroker broker(QStringLiteral("shop"), QStringLiteral("secret"));
    ASSERT_TRUE(broker.Start());
    TSettingsManager settings;
    settings.LoadDefaults();
    settings.MQTT.Enabled = true;
    settings.MQTT.Port = broker.Port();
    settings.MQTT.Username = QStringLiteral("shop");
    settings.MQTT.Password = QStringLiteral("guess");
    ASSERT_TRUE(SaveSettingsFile(settings, Folder.filePath(QString::fromLatin1(SettingsFileName))));

    Open();
    ASSERT_TRUE(View->IsCreated());
    // The text starts with the refusal and then gives the broker's reason in parentheses. The
    // reason is matched by a case-insensitive substring, so any ending passes.
    EXPECT_TRUE(
        WaitFor([&] { return PublishingText().startsWith(QStringLiteral("Publishing : OFF, REFUSED (")); }, 5000))
        << PublishingText().toStdString();
    EXPECT_TRUE(PublishingText().contains(QStringLiteral("not authori"), Qt::CaseInsensitive))
        << PublishingText().toStdString();
    // The rest of the window keeps working.
    EXPECT_EQ(View->StatusText(), QStringLiteral("Connection with Machine Server : DISCONNECTED"));
    // The refusal must not block the rest of the window: switching pages still works.
    View->ActionViewExecute(View->ViewSettingsAction);
    EXPECT_EQ(View->ActivePage(), acpg_Settings);

    // The right password on the page: the next tick restarts the publisher, which gets in.
    SettingsManager->MQTT.Password = QStringLiteral("secret");
    // Only the model is changed, and the next tick must restart the publisher until it reaches
    // ONLINE.
    EXPECT_TRUE(WaitFor([&] { return PublishingText() == QStringLiteral("Publishing : ONLINE"); }, 5000))
        << PublishingText().toStdString();
    View.reset();
    SettingsManager->LoadDefaults();
}
