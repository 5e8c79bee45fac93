/*
 * Publishes machine snapshots to an MQTT broker through libmosquitto on a worker thread started by
 * the constructor. Other threads hand over the newest snapshot with Submit and read the status
 * with Status, both under FLock; everything else, including the callbacks that mosquitto_loop
 * runs, stays on the worker. Run cycles through connecting, one network step, reacting to the
 * flags the callbacks set, and PublishDue, which sends the retained state and one retained topic
 * per order only when they changed. Failures retry with doubling backoff; refusals that will not
 * cure themselves park the thread until destruction.
 */
#include "publish/MQTTPublisher.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mosquitto.h>
#include <mutex>

namespace {

constexpr int KeepAliveSeconds = 30;
// How long one network step may wait; bounds how late a submitted snapshot is picked up.
constexpr int LoopStepMs = 20;

void InitLibraryOnce()
{
    // call_once runs the library initialisation a single time, however many publishers are built
    // and from whichever thread.
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

QString ErrorText(int Code)
{
    return QString::fromUtf8(mosquitto_strerror(Code));
}

QString UniqueClientId()
{
    // Two programs with the same machine name must not throw each other off the broker.
    static std::atomic<uint32_t> counter{0};
    // The process id, a per-process counter and the milliseconds modulo 100000 make up the id; two
    // publishers in one process differ by the counter.
    return QStringLiteral("kelvane-%1-%2-%3")
        .arg(QCoreApplication::applicationPid())
        .arg(counter++)
        .arg(QDateTime::currentMSecsSinceEpoch() % 100000);
}

} // namespace

TMQTTPublisher::TMQTTPublisher(const TPublisherConfig& Config) : FConfig(Config)
{
    InitLibraryOnce();
    FBackoffMs = FConfig.InitialBackoffMs;
    FStatus.State = pbst_Connecting;
    // The thread starts last, after the fields that Run uses are set.
    FThread = std::thread([this] { Run(); });
}

TMQTTPublisher::~TMQTTPublisher()
{
    {
        // FStop is set under the lock, so a waiting Run cannot miss it between its check and its
        // wait; join then waits for the disconnect at the end of Run.
        std::lock_guard lock(FLock);
        FStop = true;
    }
    FWake.notify_all();
    if (FThread.joinable())
        FThread.join();
}

void TMQTTPublisher::Submit(TPublishSnapshot Snapshot)
{
    {
        std::lock_guard lock(FLock);
        // Only the newest snapshot is kept: one that Intake has not yet taken is overwritten.
        FIncoming = std::move(Snapshot);
    }
    FWake.notify_one();
}

TPublishStatus TMQTTPublisher::Status() const
{
    std::lock_guard lock(FLock);
    return FStatus;
}

void TMQTTPublisher::SetStatus(TPublishState State, const QString& Reason, int RetryInSeconds)
{
    // Status is read from other threads, so every write goes through FLock.
    std::lock_guard lock(FLock);
    FStatus.State = State;
    FStatus.Reason = Reason;
    FStatus.RetryInSeconds = RetryInSeconds;
}

void TMQTTPublisher::OnConnect(mosquitto*, void* Self, int Code)
{
    // Callbacks run inside mosquitto_loop on the worker thread; they only set flags that Run
    // inspects after the step.
    auto* self = static_cast<TMQTTPublisher*>(Self);
    if (Code == 0)
        self->FJustConnected = true;
    else
        self->FRefusedCode = Code;
}

void TMQTTPublisher::OnDisconnect(mosquitto*, void* Self, int Code)
{
    // Zero is our own disconnect.
    if (Code != 0)
        static_cast<TMQTTPublisher*>(Self)->FLost = true;
}

bool TMQTTPublisher::Setup(mosquitto* Mosq)
{
    mosquitto_connect_callback_set(Mosq, &TMQTTPublisher::OnConnect);
    mosquitto_disconnect_callback_set(Mosq, &TMQTTPublisher::OnDisconnect);
    mosquitto_publish_callback_set(Mosq, &TMQTTPublisher::OnPublish);
    // Small messages in bursts: without this, Nagle holds the second one until the broker's delayed ACK.
    mosquitto_int_option(Mosq, MOSQ_OPT_TCP_NODELAY, 1);
    const QByteArray statusTopic = (FConfig.TopicPrefix + QStringLiteral("status")).toUtf8();
    // The broker publishes the retained offline message on the status topic if the connection
    // drops without a clean disconnect; 7 is that payload's length and the QoS is 1.
    int rc = mosquitto_will_set(Mosq, statusTopic.constData(), 7, "offline", 1, true);
    if (rc == MOSQ_ERR_SUCCESS && !FConfig.Username.isEmpty())
        rc = mosquitto_username_pw_set(Mosq, FConfig.Username.toUtf8().constData(),
                                       FConfig.Password.isEmpty() ? nullptr : FConfig.Password.toUtf8().constData());
    if (rc != MOSQ_ERR_SUCCESS) {
        Refuse(Mosq, ErrorText(rc));
        return false;
    }
    if (FConfig.UseTLS) {
        if (!FConfig.CAFile.isEmpty() && !QFileInfo(FConfig.CAFile).isFile()) {
            Refuse(Mosq, QStringLiteral("CA file not found: ") + FConfig.CAFile);
            return false;
        }
        const QByteArray ca = FConfig.CAFile.toUtf8();
        // Without a CA file, the certificates in /etc/ssl/certs serve as the trusted authorities.
        rc = FConfig.CAFile.isEmpty() ? mosquitto_tls_set(Mosq, nullptr, "/etc/ssl/certs", nullptr, nullptr, nullptr)
                                      : mosquitto_tls_set(Mosq, ca.constData(), nullptr, nullptr, nullptr, nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            Refuse(Mosq, QStringLiteral("TLS: ") + ErrorText(rc));
            return false;
        }
    }
    return true;
}

void TMQTTPublisher::Refuse(mosquitto* Mosq, const QString& Reason)
{
    // Refused is final: Run then waits only for the stop and never reconnects.
    mosquitto_disconnect(Mosq);
    FPhase = ph_Refused;
    SetStatus(pbst_Refused, Reason);
}

void TMQTTPublisher::ScheduleRetry(mosquitto* Mosq, const QString& Reason)
{
    mosquitto_disconnect(Mosq);
    FPhase = ph_NeedConnect;
    // Example with InitialBackoffMs 1000 and MaxBackoffMs 8000: waits of 1000, 2000, 4000, 8000,
    // 8000 ms; RetryInSeconds rounds up, so 1500 ms shows as 2. A successful connect resets the
    // wait.
    FNextAttempt = TClock::now() + std::chrono::milliseconds(FBackoffMs);
    SetStatus(pbst_Waiting, Reason, (FBackoffMs + 999) / 1000);
    FBackoffMs = std::min(FBackoffMs * 2, FConfig.MaxBackoffMs);
}

int TMQTTPublisher::Send(mosquitto* Mosq, const QString& Level, const std::string& Payload, bool Retain)
{
    // Returns the message id that OnPublish later reports, so the caller can match the two.
    const QByteArray topic = (FConfig.TopicPrefix + Level).toUtf8();
    int mid = 0;
    // QoS 0: a message that cannot go out now is not kept for later.
    mosquitto_publish(Mosq, &mid, topic.constData(), int(Payload.size()), Payload.data(), 0, Retain);
    return mid;
}

void TMQTTPublisher::OnPublish(mosquitto*, void* Self, int Mid)
{
    // Called once the message has left for the broker; only then does it count as sent.
    auto* self = static_cast<TMQTTPublisher*>(Self);
    // FLastWrittenMid lets PublishDue notice a state message whose callback already fired inside
    // Send.
    self->FLastWrittenMid = Mid;
    if (Mid == self->FStateMid)
        self->CountStateSent();
}

void TMQTTPublisher::CountStateSent()
{
    // FStateMid is used only on the worker thread; StateCount is read by Status, hence the lock.
    FStateMid = -1;
    std::lock_guard lock(FLock);
    ++FStatus.StateCount;
}

void TMQTTPublisher::Intake(mosquitto* Mosq)
{
    std::optional<TPublishSnapshot> incoming;
    {
        std::lock_guard lock(FLock);
        // swap takes the snapshot and leaves FIncoming empty, so each snapshot is worked on once
        // and the lock is held only for the swap.
        incoming.swap(FIncoming);
    }
    // Events need a previous snapshot, so the first one after construction yields none.
    if (!incoming)
        return;
    // Events are worked out whether or not the broker is there; while it is away they are dropped.
    if (FCurrent && FPhase == ph_Online)
        for (const auto& event : EventsBetween(*FCurrent, *incoming))
            Send(Mosq, QStringLiteral("events"), event.dump(), false);
    // The state body is kept unstamped; the stamp is added only when the body is sent.
    FStateBody = StateBody(*incoming);
    FOrderBodies.clear();
    // Order bodies are rebuilt from scratch each time, keyed by the escaped order code that serves
    // as topic level, so an order missing from the snapshot drops out and PublishDue clears its
    // topic.
    for (const auto& order : incoming->Orders)
        FOrderBodies[EscapeTopicLevel(order.OrderCode)] = OrderBody(order).dump();
    FCurrent = std::move(incoming);
}

void TMQTTPublisher::PublishDue(mosquitto* Mosq)
{
    if (!FCurrent)
        return;
    const std::string body = FStateBody.dump();
    // Minimum gap between state messages is 1000 / Rate ms, for example 250 ms at Rate 4; a Rate
    // of 0 counts as 1.
    const auto interval = std::chrono::milliseconds(1000 / std::max<uint32_t>(FConfig.Rate, 1));
    const auto now = TClock::now();
    // The comparison uses the unstamped body, so a new TakenAtMs alone sends nothing; the first
    // state after a connect goes out at once.
    if (body != FPublishedState && (!FStateSentOnce || now - FLastStateSent >= interval)) {
        // The write (and its callback) may happen inside Send or on a later loop step.
        const int mid = Send(Mosq, QStringLiteral("state"), StampedState(FStateBody, FCurrent->TakenAtMs), true);
        if (mid == FLastWrittenMid)
            CountStateSent();
        else
            FStateMid = mid;
        FPublishedState = body;
        FLastStateSent = now;
        FStateSentOnce = true;
    }
    // New or changed orders go out retained and are remembered as published; unchanged ones are
    // skipped.
    for (const auto& [code, orderBody] : FOrderBodies) {
        auto it = FPublishedOrders.find(code);
        if (it != FPublishedOrders.end() && it->second == orderBody)
            continue;
        Send(Mosq, QStringLiteral("orders/") + code, orderBody, true);
        FPublishedOrders[code] = orderBody;
    }
    // An empty retained message removes the order's topic from the broker.
    for (auto it = FPublishedOrders.begin(); it != FPublishedOrders.end();) {
        if (FOrderBodies.count(it->first)) {
            ++it;
            continue;
        }
        // The topic is cleared on the broker and the order forgotten, so it is sent again in full
        // if it comes back.
        Send(Mosq, QStringLiteral("orders/") + it->first, std::string(), true);
        it = FPublishedOrders.erase(it);
    }
}

void TMQTTPublisher::Run()
{
    const QByteArray clientId = UniqueClientId().toUtf8();
    // Clean session, with this as the user data that reaches the static callbacks as Self.
    mosquitto* mosq = mosquitto_new(clientId.constData(), true, this);
    if (!mosq) {
        SetStatus(pbst_Refused, ErrorText(MOSQ_ERR_NOMEM));
        return;
    }
    const QByteArray host = FConfig.Host.toUtf8();
    // When Setup refuses, FPhase is already ph_Refused and no attempt is scheduled.
    if (Setup(mosq))
        FNextAttempt = TClock::now();

    for (;;) {
        {
            // The retry wait also ends on a new snapshot, so Intake keeps the current snapshot
            // fresh while a retry is pending; in the other phases there is no wait, and each loop
            // step of at most LoopStepMs paces the cycle.
            std::unique_lock lock(FLock);
            if (FStop)
                break;
            // Nothing to do on the network: sleep until the next attempt, a snapshot or the stop.
            if (FPhase == ph_Refused)
                FWake.wait(lock, [this] { return FStop; });
            else if (FPhase == ph_NeedConnect && TClock::now() < FNextAttempt)
                FWake.wait_until(lock, FNextAttempt, [this] { return FStop || FIncoming.has_value(); });
            if (FStop)
                break;
        }
        Intake(mosq);

        if (FPhase == ph_NeedConnect) {
            // Woken by a snapshot before the retry time: back to the wait.
            if (TClock::now() < FNextAttempt)
                continue;
            SetStatus(pbst_Connecting, QString());
            // Flags from the previous attempt are cleared before the new one can set them.
            FJustConnected = FLost = false;
            FRefusedCode = 0;
            const int rc = mosquitto_connect_async(mosq, host.constData(), FConfig.Port, KeepAliveSeconds);
            if (rc != MOSQ_ERR_SUCCESS) {
                ScheduleRetry(mosq, rc == MOSQ_ERR_ERRNO ? QString::fromLocal8Bit(strerror(errno)) : ErrorText(rc));
                continue;
            }
            FPhase = ph_Connecting;
            FConnectStarted = TClock::now();
        }

        // One network step of at most LoopStepMs; the callbacks fire in here.
        const int rc = mosquitto_loop(mosq, LoopStepMs, 1);
        if (FRefusedCode != 0) {
            // A refusal is handled before rc and FLost, so it is judged by its CONNACK code and
            // not as a lost connection.
            const int code = FRefusedCode;
            const QString reason = QString::fromUtf8(mosquitto_connack_string(code));
            // Bad credentials or no permission will not cure themselves; a busy broker may.
            if (code == 4 || code == 5 || code == 2)
                Refuse(mosq, reason);
            else
                ScheduleRetry(mosq, reason);
            continue;
        }
        if (rc == MOSQ_ERR_TLS) {
            Refuse(mosq, QStringLiteral("TLS: ") + ErrorText(rc));
            continue;
        }
        if (rc != MOSQ_ERR_SUCCESS || FLost) {
            ScheduleRetry(mosq, rc == MOSQ_ERR_ERRNO     ? QString::fromLocal8Bit(strerror(errno))
                                : rc != MOSQ_ERR_SUCCESS ? ErrorText(rc)
                                                         : ErrorText(MOSQ_ERR_CONN_LOST));
            continue;
        }
        // FJustConnected was set by OnConnect during the step above.
        if (FJustConnected) {
            FJustConnected = false;
            FPhase = ph_Online;
            FBackoffMs = FConfig.InitialBackoffMs;
            SetStatus(pbst_Online, QString());
            // The broker may have lost its retained messages (restart without persistence): send all again.
            Send(mosq, QStringLiteral("status"), "online", true);
            // Clearing the remembered bodies makes PublishDue send the state and every order again
            // on this connection.
            FPublishedState.clear();
            FStateSentOnce = false;
            for (auto& [code, body] : FPublishedOrders)
                body.clear();
        }
        // A connection that is not accepted within ConnectTimeoutMs counts as a failed attempt.
        if (FPhase == ph_Connecting &&
            TClock::now() - FConnectStarted > std::chrono::milliseconds(FConfig.ConnectTimeoutMs))
            ScheduleRetry(mosq, ErrorText(MOSQ_ERR_TIMEOUT));
        else if (FPhase == ph_Online) {
            PublishDue(mosq);
            // Writes the queued messages at once instead of on the next loop step.
            mosquitto_loop_write(mosq, 1);
        }
    }

    if (FPhase == ph_Online) {
        // A clean disconnect does not fire the will, so say it ourselves.
        Send(mosq, QStringLiteral("status"), "offline", true);
        // One more step to get the offline message out before disconnecting.
        mosquitto_loop(mosq, LoopStepMs, 1);
    }
    // This disconnect is our own, so OnDisconnect gets code 0 and does not set FLost; the next
    // loop step sends it before the handle is destroyed.
    mosquitto_disconnect(mosq);
    mosquitto_loop(mosq, LoopStepMs, 1);
    mosquitto_destroy(mosq);
    // The status ends as pbst_Off, after a refusal as well.
    SetStatus(pbst_Off, QString());
}
