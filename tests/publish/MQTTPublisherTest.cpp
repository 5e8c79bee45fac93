/*
 * Integration tests of TMQTTPublisher against a local mosquitto broker. They cover retained state
 * and order topics, message shapes matching the documented examples, the last will after a kill,
 * reconnection after a broker restart, clearing of orders that leave the list, the state rate
 * limit, credential and TLS refusals, and retry backoff. Each test submits TPublishSnapshot
 * values, then watches the publisher's Status and what a TTestSubscriber receives. Every check
 * polls with a timeout because publishing runs on other threads.
 */
#include "publish/MQTTPublisher.h"

#include "publish/LocalBroker.h"
#include "support/TestUtils.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>

using nlohmann::json;

namespace {

// Holds %2F literally. Order codes with a slash appear escaped the same way, as WO/1 becomes
// orders/WO%2F1 below.
const std::string Prefix = "kelvane/test%2F1/";

// Every order asks for 10 pieces with a fixed work time and notes; only the code, state and
// produced count vary.
TPublishOrder Order(const char* Code, TWorkOrderState State, uint32_t Produced = 0)
{
    TPublishOrder order;
    order.OrderCode = QString::fromUtf8(Code);
    order.OrderState = State;
    order.RequestedPieces = 10;
    order.ProducedPieces = Produced;
    order.TimeForWork = 61000;
    order.OrderNotes = QStringLiteral("deburr");
    return order;
}

// A connected machine in state 8 running bracket.nc for order WO/1, with two orders listed. Feed
// lets tests tell one snapshot from another by feed.target.
TPublishSnapshot Running(double Feed = 1200)
{
    TPublishSnapshot s;
    s.MachineConnected = true;
    s.HasMachineData = true;
    s.ControllerState = 8; // RUN
    s.MachinePosition = {120.5, 40, -2.25, 0, 0, 0};
    s.WorkPosition = {20.5, 10, -2.25, 0, 0, 0};
    s.FeedTarget = Feed;
    s.SpindleActual = 17950;
    s.OverrideFeed = 90;
    s.ToolId = 3;
    s.ToolDescription = QStringLiteral("End mill 6 mm");
    s.ActiveOrderCode = QStringLiteral("WO/1");
    s.ActiveFileIndex = 0;
    s.RunningFile = QStringLiteral("bracket.nc");
    // Taken now, so the published timestamp can be compared with IsoTimestamp of this value.
    s.TakenAtMs = QDateTime::currentMSecsSinceEpoch();
    s.Orders = {Order("WO/1", wost_Running, 4), Order("WO-2", wost_Ready)};
    return s;
}

bool HasPayload(const TReceived& M, const char* Payload)
{
    return M.Payload == Payload;
}

// The examples of docs/mqtt.md, by the name in their "<!-- message: ... -->" marker.
std::map<std::string, json> DocumentedExamples()
{
    const QString text = QString::fromUtf8(ReadAll(QStringLiteral(KELVANE_SOURCE_DIR "/docs/mqtt.md")));
    // The lazy .*? with DotMatchesEverything takes each json block up to its own closing fence, so
    // several blocks in one file stay separate. The name group accepts lower-case letters,
    // underscores and spaces.
    static const QRegularExpression block(QStringLiteral("<!-- message: ([a-z_ ]+) -->\\s*```json\\n(.*?)\\n```"),
                                          QRegularExpression::DotMatchesEverythingOption);
    std::map<std::string, json> examples;
    for (auto it = block.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        // A repeated name keeps the last block. json::parse throws on an invalid example, which
        // fails the test.
        examples[match.captured(1).toStdString()] = json::parse(match.captured(2).toStdString());
    }
    return examples;
}

// Same members at every level and the same kind of value (any number counts as a number).
void ExpectSameShape(const json& Documented, const json& Real, const std::string& Path)
{
    // Integers and floats count as one kind, so a documented 1200 matches a sent 1200.0.
    const auto kind = [](const json& v) { return v.is_number() ? std::string("number") : std::string(v.type_name()); };
    ASSERT_EQ(kind(Documented), kind(Real)) << Path;
    if (!Documented.is_object())
        return;
    // nlohmann::json objects iterate their keys in sorted order, so comparing these lists compares
    // the key sets.
    std::vector<std::string> documented, real;
    for (const auto& [key, value] : Documented.items())
        documented.push_back(key);
    for (const auto& [key, value] : Real.items())
        real.push_back(key);
    ASSERT_EQ(documented, real) << Path;
    // Reached only when both key lists matched, so every key looked up in Real exists.
    for (const auto& [key, value] : Documented.items())
        ExpectSameShape(value, Real[key], Path + "." + key);
}

class PublisherTest : public ::testing::Test
{
protected:
    // Each test of this fixture gets its own broker on a fresh port.
    void SetUp() override { ASSERT_TRUE(Broker.Start()) << "mosquitto did not start"; }

    // Rate is the limit on state messages per second that the rate test measures.
    TPublisherConfig Config(uint32_t Rate = 2) const
    {
        TPublisherConfig config;
        config.Port = Broker.Port();
        config.TopicPrefix = QString::fromStdString(Prefix);
        config.Rate = Rate;
        return config;
    }

    static bool WaitState(const TMQTTPublisher& Publisher, TPublishState State, int TimeoutMs)
    {
        return WaitUntil([&] { return Publisher.Status().State == State; }, TimeoutMs);
    }

    TLocalBroker Broker;
};

} // namespace

TEST_F(PublisherTest, RetainedStateAndOrdersArriveAndMatchTheSnapshot)
{
    auto publisher = std::make_unique<TMQTTPublisher>(Config());
    const TPublishSnapshot snapshot = Running();
    publisher->Submit(snapshot);
    // Online alone does not mean state has gone out; a StateCount of 1 waits for the first state
    // publish.
    ASSERT_TRUE(WaitState(*publisher, pbst_Online, 5000)) << publisher->Status().Reason.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return publisher->Status().StateCount == 1; }, 5000));

    // A dashboard that subscribes afterwards gets the retained picture.
    TTestSubscriber late(Broker.Port(), Prefix + "#");
    // late subscribes only after publishing, so everything it gets comes from the broker's
    // retained store.
    const TReceived state = late.WaitFor(
        Prefix + "state", [](const TReceived&) { return true; }, 5000);
    ASSERT_TRUE(state.Retained);
    const json body = json::parse(state.Payload);
    EXPECT_EQ(body["controller"]["name"], "RUN");
    EXPECT_EQ(body["position"]["mcs"]["x"], 120.5);
    EXPECT_EQ(body["position"]["wcs"]["z"], -2.25);
    EXPECT_EQ(body["feed"]["target"], 1200.0);
    EXPECT_EQ(body["spindle"]["actual"], 17950);
    EXPECT_EQ(body["overrides"]["feed"], 90);
    EXPECT_EQ(body["tool"]["description"], "End mill 6 mm");
    EXPECT_EQ(body["order"]["code"], "WO/1");
    EXPECT_EQ(body["program"]["file"], "bracket.nc");
    EXPECT_EQ(body["timestamp"], IsoTimestamp(snapshot.TakenAtMs));

    const TReceived order = late.WaitFor(
        Prefix + "orders/WO%2F1", [](const TReceived&) { return true; }, 5000);
    ASSERT_TRUE(order.Retained);
    EXPECT_EQ(json::parse(order.Payload)["pieces"]["produced"], 4);
    EXPECT_EQ(json::parse(order.Payload)["state"], "running");
    EXPECT_TRUE(late.WaitFor(
                        Prefix + "orders/WO-2", [](const TReceived&) { return true; }, 5000)
                    .Retained);
    EXPECT_TRUE(late.WaitFor(
                        Prefix + "status", [](const TReceived& m) { return HasPayload(m, "online"); }, 5000)
                    .Retained);

    // Stopping the program says so itself (a clean disconnect does not fire the will).
    publisher.reset();
    // late is still subscribed, so the offline status sent as the publisher is destroyed arrives
    // live.
    EXPECT_FALSE(late.WaitFor(
                         Prefix + "status", [](const TReceived& m) { return HasPayload(m, "offline"); }, 5000)
                     .Topic.empty());
}

TEST_F(PublisherTest, EveryMessageHasTheDocumentedFields)
{
    const auto examples = DocumentedExamples();
    // Six examples: state, order and four event types, all produced below.
    ASSERT_EQ(examples.size(), 6u);

    TTestSubscriber watcher(Broker.Port(), Prefix + "#");
    ASSERT_TRUE(watcher.WaitSubscribed());
    // A rate of 50 keeps state limiting from holding back steps spaced 150 ms apart.
    TMQTTPublisher publisher(Config(50));
    TPublishSnapshot s = Running();
    publisher.Submit(s);
    ASSERT_TRUE(WaitState(publisher, pbst_Online, 5000));
    ASSERT_TRUE(WaitUntil([&] { return !watcher.On(Prefix + "state").empty(); }, 5000));
    // Each step gives one kind of event.
    const auto step = [&](const std::function<void(TPublishSnapshot&)>& Change) {
        Change(s);
        publisher.Submit(s);
        QThread::msleep(150);
    };
    // Each step changes the snapshot, submits it and waits 150 ms. An order state change, two
    // controller state changes and a disconnect are meant to produce four distinct event types.
    step([](TPublishSnapshot& x) { x.Orders[1].OrderState = wost_Active; });
    step([](TPublishSnapshot& x) { x.ControllerState = 4; });
    step([](TPublishSnapshot& x) { x.ControllerState = 5; });
    step([](TPublishSnapshot& x) {
        x.MachineConnected = false;
        x.HasMachineData = false;
    });

    std::map<std::string, json> seen;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const auto& m : watcher.On(Prefix + "events")) {
                const json e = json::parse(m.Payload);
                // Keyed by type, so repeats of one type collapse; the loop ends once four types
                // have been seen.
                seen["event " + e["type"].get<std::string>()] = e;
            }
            return seen.size() == 4;
        },
        5000));
    // The first state message received, sent after the initial submit.
    seen["state"] = json::parse(watcher.On(Prefix + "state").front().Payload);
    seen["order"] = json::parse(watcher.On(Prefix + "orders/WO-2").front().Payload);
    for (const auto& [name, example] : examples) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(seen.count(name));
        ExpectSameShape(example, seen[name], name);
    }
    // Events must not be retained, so a late subscriber does not receive old ones.
    for (const auto& m : watcher.On(Prefix + "events"))
        EXPECT_FALSE(m.Retained);
}

TEST_F(PublisherTest, LastWillSaysOfflineWhenTheProgramIsKilled)
{
    // A separate prefix keeps the probe program's topics apart from this fixture's.
    TTestSubscriber watcher(Broker.Port(), "kelvane/probe/#");
    ASSERT_TRUE(watcher.WaitSubscribed());
    QProcess probe;
    // A helper program beside the test binary, given the port and prefix, that announces online.
    // Killing it makes the broker send its will on the unclean drop.
    probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kelvane-publish-probe"),
                {QString::number(Broker.Port()), QStringLiteral("kelvane/probe/")});
    ASSERT_TRUE(probe.waitForStarted(5000));
    ASSERT_FALSE(watcher
                     .WaitFor(
                         "kelvane/probe/status", [](const TReceived& m) { return HasPayload(m, "online"); }, 5000)
                     .Topic.empty());
    probe.kill(); // SIGKILL: no chance to say goodbye
    probe.waitForFinished(5000);
    EXPECT_FALSE(watcher
                     .WaitFor(
                         "kelvane/probe/status", [](const TReceived& m) { return HasPayload(m, "offline"); }, 5000)
                     .Topic.empty());
    // The will is retained too, so a subscriber arriving after the kill still reads offline.
    TTestSubscriber late(Broker.Port(), "kelvane/probe/status");
    const TReceived retained = late.WaitFor(
        "kelvane/probe/status", [](const TReceived&) { return true; }, 5000);
    EXPECT_EQ(retained.Payload, "offline");
    EXPECT_TRUE(retained.Retained);
}

TEST_F(PublisherTest, BrokerRestartReconnectsAndRepublishesOnlyTheNewestState)
{
    TMQTTPublisher publisher(Config());
    publisher.Submit(Running(1000));
    ASSERT_TRUE(WaitUntil([&] { return publisher.Status().StateCount == 1; }, 5000));

    const uint16_t port = Broker.Port();
    // Losing the broker must show as Waiting with a reason.
    Broker.Stop();
    ASSERT_TRUE(WaitState(publisher, pbst_Waiting, 5000));
    EXPECT_FALSE(publisher.Status().Reason.isEmpty());
    // While the broker is away the state moves on and comes back to what the broker had: only the last one
    // matters, and it must be sent again, as the restarted broker has lost its retained messages.
    publisher.Submit(Running(2000));
    QThread::msleep(100);
    // A feed of 2000 was submitted during the outage, then replaced 100 ms later by a feed of 1000
    // without WO-2. Only this newest snapshot may reach the restarted broker.
    TPublishSnapshot newest = Running(1000);
    newest.Orders.pop_back();
    publisher.Submit(newest);

    // The same port, because the publisher's config points there; Start pauses between tries in
    // case the old socket lingers.
    ASSERT_TRUE(Broker.Start(port));
    TTestSubscriber late(port, Prefix + "#");
    // 15 s leaves room for the retry delays that grew during the outage.
    ASSERT_TRUE(WaitState(publisher, pbst_Online, 15000)) << publisher.Status().Reason.toStdString();
    const TReceived state = late.WaitFor(
        Prefix + "state", [](const TReceived&) { return true; }, 5000);
    ASSERT_FALSE(state.Topic.empty());
    EXPECT_EQ(json::parse(state.Payload)["feed"]["target"], 1000.0);
    EXPECT_FALSE(late.WaitFor(
                         Prefix + "orders/WO%2F1", [](const TReceived&) { return true; }, 5000)
                     .Topic.empty());
    EXPECT_FALSE(late.WaitFor(
                         Prefix + "status", [](const TReceived& m) { return HasPayload(m, "online"); }, 5000)
                     .Topic.empty());
    // Gives any stray message time to arrive before checking that no state with a feed of 2000
    // ever came.
    QThread::msleep(300);
    for (const auto& m : late.On(Prefix + "state"))
        EXPECT_EQ(json::parse(m.Payload)["feed"]["target"], 1000.0);
    // The order that left during the outage is only ever cleared.
    for (const auto& m : late.On(Prefix + "orders/WO-2"))
        EXPECT_TRUE(m.Payload.empty());
}

TEST_F(PublisherTest, OrderLeavingTheListClearsItsRetainedTopic)
{
    TTestSubscriber watcher(Broker.Port(), Prefix + "#");
    ASSERT_TRUE(watcher.WaitSubscribed());
    TMQTTPublisher publisher(Config());
    TPublishSnapshot s = Running();
    publisher.Submit(s);
    ASSERT_FALSE(watcher
                     .WaitFor(
                         Prefix + "orders/WO-2", [](const TReceived&) { return true; }, 5000)
                     .Topic.empty());

    // Dropping WO-2 from the list must publish an empty payload on its topic, which in MQTT
    // deletes the broker's retained message there.
    s.Orders.pop_back();
    publisher.Submit(s);
    EXPECT_FALSE(watcher
                     .WaitFor(
                         Prefix + "orders/WO-2", [](const TReceived& m) { return m.Payload.empty(); }, 5000)
                     .Topic.empty());

    // A new subscriber gets the retained message for WO/1 but none for WO-2, which shows the clear
    // removed it at the broker.
    TTestSubscriber late(Broker.Port(), Prefix + "orders/#");
    ASSERT_FALSE(late.WaitFor(
                         Prefix + "orders/WO%2F1", [](const TReceived&) { return true; }, 5000)
                     .Topic.empty());
    // Gives a retained WO-2 message time to arrive before asserting that none did.
    QThread::msleep(200);
    EXPECT_TRUE(late.On(Prefix + "orders/WO-2").empty());
}

TEST_F(PublisherTest, RateLimitHoldsWhenTheStateChangesEveryTick)
{
    // Each rate gets a fresh publisher and watcher, and the broker is restarted between rounds so
    // no retained state carries over.
    for (const uint32_t rate : {2u, 5u}) {
        SCOPED_TRACE(rate);
        TTestSubscriber watcher(Broker.Port(), Prefix + "state");
        ASSERT_TRUE(watcher.WaitSubscribed());
        TMQTTPublisher publisher(Config(rate));
        ASSERT_TRUE(WaitState(publisher, pbst_Online, 5000));
        // Drops anything received so far, so only messages from the burst are counted.
        watcher.Clear();
        QElapsedTimer clock;
        clock.start();
        double feed = 0;
        // About 200 submits, each with a new feed, far more often than either rate allows.
        while (clock.elapsed() < 2000) {
            publisher.Submit(Running(++feed));
            QThread::msleep(10);
        }
        // Elapsed time is rounded up to whole seconds, so 2010 ms counts as 3.
        const qint64 seconds = (clock.elapsed() + 999) / 1000;
        // The last value still goes out once its turn comes.
        ASSERT_FALSE(watcher
                         .WaitFor(
                             Prefix + "state",
                             [&](const TReceived& m) { return json::parse(m.Payload)["feed"]["target"] == feed; }, 3000)
                         .Topic.empty());
        const size_t count = watcher.On(Prefix + "state").size();
        // At most rate per started second plus 2 of slack; for example, rate 2 over 3 seconds
        // allows 8.
        EXPECT_LE(count, size_t(rate * seconds + 2));
        EXPECT_GE(count, size_t(rate));
        Broker.Stop();
        // Start without a port picks a new free one, which the next round's Config reads.
        ASSERT_TRUE(Broker.Start());
    }
}

struct TCredentialCase
{
    const char* Password;
    TPublishState Expected;
};

class PublisherCredentialsTest : public ::testing::TestWithParam<TCredentialCase>
{
};

TEST_P(PublisherCredentialsTest, WrongPasswordTurnsPublishingOffWithTheBrokersReason)
{
    // This broker accepts only user shop with password secret, and refuses anonymous clients.
    TLocalBroker broker(QStringLiteral("shop"), QStringLiteral("secret"));
    ASSERT_TRUE(broker.Start());
    TPublisherConfig config;
    config.Port = broker.Port();
    config.Username = QStringLiteral("shop");
    config.Password = QString::fromUtf8(GetParam().Password);
    TMQTTPublisher publisher(config);
    publisher.Submit(Running());
    ASSERT_TRUE(WaitUntil([&] { return publisher.Status().State == GetParam().Expected; }, 5000))
        << publisher.Status().Reason.toStdString();
    if (GetParam().Expected == pbst_Refused) {
        // The reason must carry the broker's refusal; "not authori" matches both spellings.
        EXPECT_TRUE(publisher.Status().Reason.contains(QStringLiteral("not authori"), Qt::CaseInsensitive) ||
                    publisher.Status().Reason.contains(QStringLiteral("password"), Qt::CaseInsensitive))
            << publisher.Status().Reason.toStdString();
        // It stays off: no retries hammering the broker, and submitting still works.
        publisher.Submit(Running(5));
        // A refusal must be final: 1.5 s later the state is still Refused and no state message has
        // been published.
        QThread::msleep(1500);
        EXPECT_EQ(publisher.Status().State, pbst_Refused);
        EXPECT_EQ(publisher.Status().StateCount, 0u);
    }
}

// An empty password is refused like a wrong one; the correct one comes online.
INSTANTIATE_TEST_SUITE_P(Passwords, PublisherCredentialsTest,
                         ::testing::Values(TCredentialCase{"wrong", pbst_Refused}, TCredentialCase{"", pbst_Refused},
                                           TCredentialCase{"secret", pbst_Online}));

TEST(PublisherBackoffTest, UnreachableBrokerIsRetriedWithGrowingDelayUntilItAppears)
{
    // A free port with nothing listening, so connection attempts fail at once.
    const uint16_t port = FreeLoopbackPort();
    TPublisherConfig config;
    config.Port = port;
    TMQTTPublisher publisher(config);
    publisher.Submit(Running());
    // The retry delay reported in Status grows from 1 to 2 seconds, each step reached within 3 s.
    ASSERT_TRUE(WaitUntil(
        [&] { return publisher.Status().State == pbst_Waiting && publisher.Status().RetryInSeconds == 1; }, 3000));
    ASSERT_TRUE(WaitUntil(
        [&] { return publisher.Status().State == pbst_Waiting && publisher.Status().RetryInSeconds == 2; }, 3000));
    EXPECT_FALSE(publisher.Status().Reason.isEmpty());

    TLocalBroker broker;
    // A broker appearing on that port must be found by a later retry within 10 s.
    ASSERT_TRUE(broker.Start(port));
    EXPECT_TRUE(WaitUntil([&] { return publisher.Status().State == pbst_Online; }, 10000));
}

TEST(PublisherTLSTest, BrokerSignedByTheGivenAuthorityConnectsAndAnyOtherIsRefused)
{
    // The broker's own authority must be accepted. An unrelated authority and a missing CA file
    // must both be refused, with TLS or CA file named in the reason.
    TLocalBroker broker;
    const QString authority = broker.EnableTLS();
    ASSERT_FALSE(authority.isEmpty()) << "openssl could not make the test certificates";
    ASSERT_TRUE(broker.Start());
    // stranger is never started; it only supplies a second, unrelated authority.
    TLocalBroker stranger;
    const QString otherAuthority = stranger.EnableTLS();
    ASSERT_FALSE(otherAuthority.isEmpty());

    struct TCase
    {
        QString CAFile;
        TPublishState Expected;
    };
    for (const TCase& c : {TCase{authority, pbst_Online}, TCase{otherAuthority, pbst_Refused},
                           TCase{QStringLiteral("/nonexistent/ca.pem"), pbst_Refused}}) {
        SCOPED_TRACE(c.CAFile.toStdString());
        TPublisherConfig config;
        config.Port = broker.Port();
        config.UseTLS = true;
        config.CAFile = c.CAFile;
        TMQTTPublisher publisher(config);
        publisher.Submit(Running());
        EXPECT_TRUE(WaitUntil([&] { return publisher.Status().State == c.Expected; }, 10000))
            << publisher.Status().State << " " << publisher.Status().Reason.toStdString();
        if (c.Expected == pbst_Refused) {
            EXPECT_TRUE(publisher.Status().Reason.contains(QStringLiteral("TLS")) ||
                        publisher.Status().Reason.contains(QStringLiteral("CA file")))
                << publisher.Status().Reason.toStdString();
        }
    }
}
