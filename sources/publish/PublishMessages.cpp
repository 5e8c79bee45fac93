/*
 * Builds the publishing vocabulary: reversible escaping of names used as MQTT topic levels,
 * English names for controller and order states, UTC ISO time stamps, the JSON bodies for state
 * and orders, and the events found by comparing two consecutive snapshots. The functions keep no
 * state beyond constant name tables, so the publisher's thread can call them freely.
 */
#include "publish/PublishMessages.h"

#include "api/APITypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>
#include <map>

namespace {

bool NeedsEscape(unsigned char Byte)
{
    // '%' is escaped as well, so every '%' in an escaped level starts an escape and the scheme
    // stays reversible.
    return Byte < 0x20 || Byte == 0x7F || Byte == '/' || Byte == '+' || Byte == '#' || Byte == '%';
}

std::string Utf8(const QString& Text)
{
    // toStdString yields UTF-8, which is what the JSON bodies carry.
    return Text.toStdString();
}

nlohmann::json Axes(const std::array<double, 6>& V)
{
    return {{"x", V[0]}, {"y", V[1]}, {"z", V[2]}, {"a", V[3]}, {"b", V[4]}, {"c", V[5]}};
}

const char* PriorityName(TWorkOrderPriority Priority)
{
    static const char* const Names[] = {"lowest", "low", "normal", "high", "highest"};
    // The enum value indexes the table directly; values past its end give "unknown" instead of
    // reading out of bounds.
    return Priority < std::size(Names) ? Names[Priority] : "unknown";
}

nlohmann::json Event(const char* Type, int64_t AtMs)
{
    return {{"type", Type}, {"timestamp", IsoTimestamp(AtMs)}};
}

} // namespace

QString EscapeTopicLevel(const QString& Name)
{
    // The escaping works on UTF-8 bytes. Multi-byte characters only hold bytes of 0x80 and above
    // and pass unchanged, while "a/b" becomes "a%2Fb" and "%" becomes "%25".
    const QByteArray bytes = Name.toUtf8();
    QByteArray out;
    out.reserve(bytes.size());
    static const char Hex[] = "0123456789ABCDEF";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (NeedsEscape(byte)) {
            out.append('%');
            out.append(Hex[byte >> 4]);
            out.append(Hex[byte & 0x0F]);
        } else
            out.append(c);
    }
    return QString::fromUtf8(out);
}

QString UnescapeTopicLevel(const QString& Level)
{
    // fromPercentEncoding decodes every %XX sequence, which reverses EscapeTopicLevel.
    return QString::fromUtf8(QByteArray::fromPercentEncoding(Level.toUtf8()));
}

QString DefaultTopicPrefix(const QString& MachineName)
{
    // "Mill 1" gives "kelvane/Mill 1/", and "a/b" gives "kelvane/a%2Fb/".
    return QStringLiteral("kelvane/") + EscapeTopicLevel(MachineName) + QLatin1Char('/');
}

QString ControllerStateName(int32_t State)
{
    return APIStateMachineText(State);
}

QString OrderStateName(TWorkOrderState State)
{
    static const char* const Names[] = {"draft",   "edit",      "released", "ready",       "active",
                                        "running", "completed", "archived", "do_not_exist"};
    // Out-of-range values give "unknown", as in PriorityName.
    return State < std::size(Names) ? QString::fromLatin1(Names[State]) : QStringLiteral("unknown");
}

bool IsAlarmState(int32_t State)
{
    // ALARM and LIMIT stop the machine until someone acts.
    return State == 4 || State == 10;
}

std::string IsoTimestamp(int64_t UtcMs)
{
    // "Z" rather than "+00:00": the form every time-series tool reads.
    return QDateTime::fromMSecsSinceEpoch(UtcMs, QTimeZone::utc())
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz'Z'"))
        .toStdString();
}

nlohmann::json StateBody(const TPublishSnapshot& S)
{
    // machine_connected is always present; without machine data the controller is null and the
    // other sections are left out.
    nlohmann::json body = {{"machine_connected", S.MachineConnected}};
    if (!S.HasMachineData) {
        body["controller"] = nullptr;
        return body;
    }
    body["controller"] = {{"state", S.ControllerState},
                          {"name", Utf8(ControllerStateName(S.ControllerState))},
                          {"alarm", IsAlarmState(S.ControllerState)}};
    body["position"] = {{"mcs", Axes(S.MachinePosition)}, {"wcs", Axes(S.WorkPosition)}, {"wcs_index", S.WorkingWCS}};
    body["feed"] = {{"target", S.FeedTarget}, {"reference", S.FeedReference}};
    body["spindle"] = {{"target", S.SpindleTarget}, {"actual", S.SpindleActual}, {"direction", S.SpindleDirection}};
    body["overrides"] = {
        {"feed", S.OverrideFeed}, {"spindle", S.OverrideSpindle}, {"fast", S.OverrideFast}, {"jog", S.OverrideJog}};
    body["tool"] = {{"id", S.ToolId}, {"slot", S.ToolSlot}, {"description", Utf8(S.ToolDescription)}};
    // With no active order code, order is null rather than an object with an empty code.
    body["order"] = S.ActiveOrderCode.isEmpty()
                        ? nlohmann::json(nullptr)
                        : nlohmann::json{{"code", Utf8(S.ActiveOrderCode)}, {"file_index", S.ActiveFileIndex}};
    body["program"] = {
        {"file", Utf8(S.RunningFile)}, {"planned_time", Utf8(S.PlannedTime)}, {"worked_time", Utf8(S.WorkedTime)}};
    return body;
}

std::string StampedState(nlohmann::json Body, int64_t TakenAtMs)
{
    // Body arrives by value, so the caller's unstamped body stays comparable with the next one.
    Body["timestamp"] = IsoTimestamp(TakenAtMs);
    return Body.dump();
}

nlohmann::json OrderBody(const TPublishOrder& O)
{
    // The limit counts UTF-16 code units of the QString, and left() cuts to that many units.
    const bool cut = O.OrderNotes.size() > PublishedNotesLimit;
    return {{"code", Utf8(O.OrderCode)},
            {"state", Utf8(OrderStateName(O.OrderState))},
            {"priority", PriorityName(O.OrderPriority)},
            {"pieces",
             {{"requested", O.RequestedPieces}, {"produced", O.ProducedPieces}, {"discarded", O.DiscardedPieces}}},
            {"times",
             {{"setup", O.TimeForSetup}, {"idle", O.TimeForIdle}, {"work", O.TimeForWork}, {"total", O.TimeTotal}}},
            {"notes", Utf8(cut ? O.OrderNotes.left(PublishedNotesLimit) : O.OrderNotes)},
            {"notes_truncated", cut}};
}

std::vector<nlohmann::json> EventsBetween(const TPublishSnapshot& Before, const TPublishSnapshot& After)
{
    std::vector<nlohmann::json> events;
    // Every event gets After's time, even when the change happened earlier within the period.
    const int64_t at = After.TakenAtMs;
    if (Before.MachineConnected != After.MachineConnected) {
        auto e = Event("machine_connection", at);
        e["connected"] = After.MachineConnected;
        events.push_back(std::move(e));
    }
    // An alarm counts only with machine data, so losing data during an alarm gives alarm_left,
    // named after Before's state.
    const bool alarmBefore = Before.HasMachineData && IsAlarmState(Before.ControllerState);
    const bool alarmAfter = After.HasMachineData && IsAlarmState(After.ControllerState);
    if (alarmBefore != alarmAfter) {
        auto e = Event(alarmAfter ? "alarm_entered" : "alarm_left", at);
        e["controller_state"] = Utf8(ControllerStateName(alarmAfter ? After.ControllerState : Before.ControllerState));
        events.push_back(std::move(e));
    }
    // With duplicate codes, emplace keeps the first state seen.
    std::map<QString, TWorkOrderState> before;
    for (const auto& order : Before.Orders)
        before.emplace(order.OrderCode, order.OrderState);
    for (const auto& order : After.Orders) {
        const auto it = before.find(order.OrderCode);
        // An order absent from Before counts as coming from do_not_exist. Matched codes are
        // erased, so what remains afterwards is the orders that vanished.
        const TWorkOrderState from = it == before.end() ? wost_DoNotExist : it->second;
        if (it != before.end())
            before.erase(it);
        if (from == order.OrderState)
            continue;
        auto e = Event("order_state", at);
        e["order"] = Utf8(order.OrderCode);
        e["from"] = Utf8(OrderStateName(from));
        e["to"] = Utf8(OrderStateName(order.OrderState));
        events.push_back(std::move(e));
    }
    // Orders that left the current list (archived or deleted on the machine).
    for (const auto& [code, state] : before) {
        auto e = Event("order_state", at);
        e["order"] = Utf8(code);
        e["from"] = Utf8(OrderStateName(state));
        e["to"] = Utf8(OrderStateName(wost_DoNotExist));
        events.push_back(std::move(e));
    }
    return events;
}
