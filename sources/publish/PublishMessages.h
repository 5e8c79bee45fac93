#pragma once

#include "workorders/model/WorkOrderTypes.h"

#include <QString>
#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// What the polling tick hands to the publisher: plain values, copied once, no references into
// the client or the store, so the publisher's thread never touches either.
struct TPublishOrder
{
    QString OrderCode;
    TWorkOrderState OrderState = wost_Draft;
    TWorkOrderPriority OrderPriority = wopr_Normal;
    uint32_t RequestedPieces = 0;
    uint32_t ProducedPieces = 0;
    uint32_t DiscardedPieces = 0;
    int64_t TimeForSetup = 0; // milliseconds, as in the store
    int64_t TimeForIdle = 0;
    int64_t TimeForWork = 0;
    int64_t TimeTotal = 0;
    QString OrderNotes;

    bool operator==(const TPublishOrder&) const = default;
};

struct TPublishSnapshot
{
    bool MachineConnected = false;
    bool HasMachineData = false; // false: the machine fields below are not known
    int32_t ControllerState = 0;
    std::array<double, 6> MachinePosition{};
    std::array<double, 6> WorkPosition{};
    uint32_t WorkingWCS = 1;
    double FeedTarget = 0;
    double FeedReference = 0;
    int32_t SpindleTarget = 0;
    int32_t SpindleActual = 0;
    int32_t SpindleDirection = 1;
    int32_t OverrideFeed = 0;
    int32_t OverrideSpindle = 0;
    int32_t OverrideFast = 0;
    int32_t OverrideJog = 0;
    int32_t ToolId = 0;
    int32_t ToolSlot = 0;
    QString ToolDescription;
    QString ActiveOrderCode;
    int32_t ActiveFileIndex = -1;
    QString RunningFile;
    QString PlannedTime;
    QString WorkedTime;
    int64_t TakenAtMs = 0; // UTC milliseconds since 1970
    std::vector<TPublishOrder> Orders;
};

// Longest order note published; longer ones are cut in the message (never in the program) and flagged.
inline constexpr int PublishedNotesLimit = 1024;

// A name used as one topic level. '/', '+', '#', '%', NUL to U+001F and U+007F are written as
// '%' and two upper-case hexadecimal digits of the byte; everything else (including non-ASCII,
// sent as UTF-8) is kept. The scheme is reversible: UnescapeTopicLevel gives the name back.
QString EscapeTopicLevel(const QString& Name);
QString UnescapeTopicLevel(const QString& Level);
// "kelvane/<escaped machine name>/".
QString DefaultTopicPrefix(const QString& MachineName);

QString ControllerStateName(int32_t State);
QString OrderStateName(TWorkOrderState State);
// The controller states counted as an alarm for the events topic.
bool IsAlarmState(int32_t State);

// Message bodies (see docs/mqtt.md). The state body carries no time stamp, so that two bodies
// compare equal when nothing changed; StampedState adds it when the message is sent.
nlohmann::json StateBody(const TPublishSnapshot& Snapshot);
std::string StampedState(nlohmann::json Body, int64_t TakenAtMs);
nlohmann::json OrderBody(const TPublishOrder& Order);
// The events between two consecutive snapshots, oldest first, each stamped with After's time.
std::vector<nlohmann::json> EventsBetween(const TPublishSnapshot& Before, const TPublishSnapshot& After);
std::string IsoTimestamp(int64_t UtcMs);
