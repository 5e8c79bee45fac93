#pragma once

#include "publish/PublishMessages.h"

#include <QString>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

struct mosquitto;

enum TPublishState : uint8_t
{
    pbst_Off,        // not configured, or stopped
    pbst_Connecting, // connection attempt under way
    pbst_Online,     // connected; messages flow
    pbst_Waiting,    // broker away; next attempt after the back-off
    pbst_Refused     // the broker refused us (credentials, TLS): off until the settings change
};

struct TPublishStatus
{
    TPublishState State = pbst_Off;
    QString Reason;          // the library's or the broker's own words, empty when online
    int RetryInSeconds = 0;  // pbst_Waiting: the back-off chosen for the next attempt
    uint64_t StateCount = 0; // state messages handed to the network so far
};

struct TPublisherConfig
{
    QString Host = QStringLiteral("127.0.0.1");
    uint16_t Port = 1883;
    bool UseTLS = false;
    QString CAFile;
    QString Username;
    QString Password;
    QString TopicPrefix = QStringLiteral("kelvane/main/"); // ends with '/'
    uint32_t Rate = 2;                                     // state messages per second at most
    int InitialBackoffMs = 1000;
    int MaxBackoffMs = 60000;
    int ConnectTimeoutMs = 10000;
};

// One broker connection on its own thread. Submit only stores the newest snapshot and returns:
// the thread turns it into messages, so nothing here ever waits for the network on the caller's
// thread. While the broker is away nothing is queued: on reconnection the newest retained state,
// the current orders and "online" are sent again, and events that happened meanwhile are dropped.
class TMQTTPublisher
{
public:
    explicit TMQTTPublisher(const TPublisherConfig& Config);
    ~TMQTTPublisher(); // sends "offline" when connected, then disconnects and joins the thread
    TMQTTPublisher(const TMQTTPublisher&) = delete;
    TMQTTPublisher& operator=(const TMQTTPublisher&) = delete;

    void Submit(TPublishSnapshot Snapshot);
    TPublishStatus Status() const;
    const TPublisherConfig& Config() const { return FConfig; }

private:
    enum TPhase : uint8_t
    {
        ph_NeedConnect,
        ph_Connecting,
        ph_Online,
        ph_Refused
    };
    using TClock = std::chrono::steady_clock;

    void Run();
    bool Setup(mosquitto* Mosq);
    void Intake(mosquitto* Mosq);
    void PublishDue(mosquitto* Mosq);
    int Send(mosquitto* Mosq, const QString& Level, const std::string& Payload, bool Retain);
    void CountStateSent();
    void ScheduleRetry(mosquitto* Mosq, const QString& Reason);
    void Refuse(mosquitto* Mosq, const QString& Reason);
    void SetStatus(TPublishState State, const QString& Reason, int RetryInSeconds = 0);

    static void OnConnect(mosquitto* Mosq, void* Self, int Code);
    static void OnDisconnect(mosquitto* Mosq, void* Self, int Code);
    static void OnPublish(mosquitto* Mosq, void* Self, int Mid);

    const TPublisherConfig FConfig;

    // Shared with the caller's thread.
    mutable std::mutex FLock;
    std::condition_variable FWake;
    bool FStop = false;
    std::optional<TPublishSnapshot> FIncoming;
    TPublishStatus FStatus;

    // The thread's own.
    TPhase FPhase = ph_NeedConnect;
    TClock::time_point FNextAttempt;
    TClock::time_point FConnectStarted;
    int FBackoffMs = 0;
    bool FJustConnected = false;
    bool FLost = false;
    int FRefusedCode = 0;
    std::optional<TPublishSnapshot> FCurrent;
    nlohmann::json FStateBody;
    std::string FPublishedState; // body without time stamp as last sent; empty: send again
    TClock::time_point FLastStateSent;
    bool FStateSentOnce = false;
    std::map<QString, std::string> FOrderBodies;     // escaped code -> body of the current orders
    std::map<QString, std::string> FPublishedOrders; // escaped code -> body as on the broker
    int FStateMid = -1;
    int FLastWrittenMid = -1;

    std::thread FThread;
};
