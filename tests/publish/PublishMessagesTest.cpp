/*
 * Checks the publishing message helpers: turning a name into one MQTT topic level and back, the
 * default topic prefix, cutting order notes in the JSON body, the events found by comparing two
 * snapshots, and the state body with its separately added timestamp. The event test flattens each
 * JSON event into a short text through Summaries, so a whole list of events is compared in one
 * assertion.
 */
#include "publish/PublishMessages.h"

#include "support/TestUtils.h"

#include <gtest/gtest.h>

using nlohmann::json;

// One escaping case: the raw name and the exact topic level EscapeTopicLevel must produce from it.
struct TEscapeCase
{
    const char* Name;
    const char* Level;
};

class TopicLevelTest : public ::testing::TestWithParam<TEscapeCase>
{
};

// Each case is checked three ways: the exact escaped text, the absence of the characters MQTT
// gives meaning to, and a round trip through UnescapeTopicLevel back to the original name.
TEST_P(TopicLevelTest, EscapesWhatMQTTWouldReadAndRoundTrips)
{
    const QString name = QString::fromUtf8(GetParam().Name);
    const QString level = EscapeTopicLevel(name);
    EXPECT_EQ(level, QString::fromUtf8(GetParam().Level));
    // In MQTT '/' separates topic levels and '+' and '#' are wildcards, so any of them left in a
    // level would change which topic is meant.
    EXPECT_FALSE(level.contains(QLatin1Char('/')) || level.contains(QLatin1Char('+')) ||
                 level.contains(QLatin1Char('#')));
    EXPECT_EQ(UnescapeTopicLevel(level), name);
}

// '%' is escaped too ("50%" becomes "50%25"), which keeps decoding unambiguous. Control characters
// and DEL become uppercase hex, non-ASCII letters pass through unchanged, and an empty name stays
// empty.
INSTANTIATE_TEST_SUITE_P(Names, TopicLevelTest,
                         ::testing::Values(TEscapeCase{"mill-1", "mill-1"}, TEscapeCase{"line/2", "line%2F2"},
                                           TEscapeCase{"a+b#c", "a%2Bb%23c"}, TEscapeCase{"50%", "50%25"},
                                           TEscapeCase{"tab\there\n", "tab%09here%0A"},
                                           TEscapeCase{"del\x7f", "del%7F"}, TEscapeCase{"Fräse ü", "Fräse ü"},
                                           TEscapeCase{"", ""}));

TEST(TopicLevelTest, DefaultPrefixEscapesTheMachineName)
{
    // The machine name is escaped as one level, so "cell/1" cannot add a level; it sits under
    // "kelvane/" and the prefix ends with a slash.
    EXPECT_EQ(DefaultTopicPrefix(QStringLiteral("cell/1")), QStringLiteral("kelvane/cell%2F1/"));
}

TEST(OrderBodyTest, NotesAreCutOnlyInTheMessageAndFlagged)
{
    // The lengths cover empty, exactly at the limit, one past it and far past it; only the last
    // two must be flagged as truncated.
    for (const int length : {0, PublishedNotesLimit, PublishedNotesLimit + 1, 5000}) {
        TPublishOrder order;
        order.OrderCode = QStringLiteral("WO-1");
        order.OrderNotes = QString(length, QLatin1Char('n'));
        const json body = OrderBody(order);
        // The size is counted in UTF-8 bytes of the std::string; since 'n' is one byte, this
        // equals the character count.
        EXPECT_EQ(body["notes"].get<std::string>().size(), size_t(std::min(length, PublishedNotesLimit))) << length;
        EXPECT_EQ(body["notes_truncated"].get<bool>(), length > PublishedNotesLimit) << length;
        // OrderBody must leave the caller's order untouched: the cut exists only in the produced
        // JSON.
        EXPECT_EQ(order.OrderNotes.size(), length);
    }
}

namespace {
// Builds an order that has only a code and a state, which is all the event comparison needs.
TPublishOrder Order(const char* Code, TWorkOrderState State)
{
    TPublishOrder order;
    order.OrderCode = QString::fromLatin1(Code);
    order.OrderState = State;
    return order;
}

// Joins each event's type with the fields it carries, for example "order_state B active>running"
// or "machine_connection down". Fields an event lacks are simply left out.
std::vector<std::string> Summaries(const std::vector<json>& Events)
{
    std::vector<std::string> out;
    for (const auto& e : Events) {
        std::string text = e["type"].get<std::string>();
        if (e.contains("order"))
            text += " " + e["order"].get<std::string>() + " " + e["from"].get<std::string>() + ">" +
                    e["to"].get<std::string>();
        if (e.contains("connected"))
            text += e["connected"].get<bool>() ? " up" : " down";
        if (e.contains("controller_state"))
            text += " " + e["controller_state"].get<std::string>();
        out.push_back(text);
    }
    return out;
}
} // namespace

TEST(EventsTest, EachChangeBetweenTwoSnapshotsIsOneEvent)
{
    TPublishSnapshot before;
    before.MachineConnected = true;
    before.HasMachineData = true;
    before.ControllerState = 5; // IDLE
    before.Orders = {Order("A", wost_Ready), Order("B", wost_Active), Order("C", wost_Completed)};

    struct TCase
    {
        const char* What;
        std::function<void(TPublishSnapshot&)> Change;
        std::vector<std::string> Expected;
    };
    // Each case changes a copy of before in one way and lists the events expected from that
    // change, in the order they must come.
    const TCase cases[] = {
        {"nothing", [](TPublishSnapshot&) {}, {}},
        {"order state",
         [](TPublishSnapshot& s) { s.Orders[1].OrderState = wost_Running; },
         {"order_state B active>running"}},
        {"order appears and one leaves",
         [](TPublishSnapshot& s) {
             // Removing C and appending D must produce two events: first the new order, going from
             // do_not_exist to draft, then the vanished one, going from completed to do_not_exist.
             s.Orders.erase(s.Orders.begin() + 2);
             s.Orders.push_back(Order("D", wost_Draft));
         },
         {"order_state D do_not_exist>draft", "order_state C completed>do_not_exist"}},
        {"alarm entered", [](TPublishSnapshot& s) { s.ControllerState = 4; }, {"alarm_entered ALARM"}},
        {"machine lost",
         [](TPublishSnapshot& s) {
             // Both connection flags are cleared together, and the expected result is a single
             // machine_connection event, not one per flag.
             s.MachineConnected = false;
             s.HasMachineData = false;
         },
         {"machine_connection down"}},
        {"pieces only", [](TPublishSnapshot& s) { s.Orders[0].ProducedPieces = 3; }, {}},
    };
    // The last case changes only produced pieces and must produce no event at all.
    for (const auto& c : cases) {
        // A fresh copy for every case keeps the cases independent of each other.
        TPublishSnapshot after = before;
        c.Change(after);
        EXPECT_EQ(Summaries(EventsBetween(before, after)), c.Expected) << c.What;
    }
    // The reverse direction: going from state 10 back to the idle state gives alarm_left, named
    // after the state that was left.
    TPublishSnapshot alarm = before;
    alarm.ControllerState = 10; // LIMIT
    EXPECT_EQ(Summaries(EventsBetween(alarm, before)), std::vector<std::string>{"alarm_left LIMIT"});
}

TEST(StateBodyTest, TimeStampIsUtcIsoAndKeptOutOfTheComparedBody)
{
    TPublishSnapshot s;
    // The trailing 123 is the millisecond part, which must appear as ".123" in the stamp.
    s.TakenAtMs = 1'700'000'000'123;
    const json body = StateBody(s);
    // StateBody leaves the time out, so two bodies built from the same state compare equal
    // whenever they were taken. StampedState adds the time only to the serialized text.
    EXPECT_FALSE(body.contains("timestamp"));
    EXPECT_EQ(json::parse(StampedState(body, s.TakenAtMs))["timestamp"], "2023-11-14T22:13:20.123Z");
    // A default snapshot carries no controller data, and its controller field is null rather than
    // missing.
    EXPECT_TRUE(body["controller"].is_null());
}
