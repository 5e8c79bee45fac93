/*
 * Test support that runs a mosquitto broker as a child process on a loopback port, with a config
 * written into a temporary folder and optional password login and TLS. It also provides a
 * libmosquitto subscriber that collects messages for assertions. The TLocalBroker constructor and
 * EnableTLS only prepare config text; Start writes the file and launches the broker, retrying on a
 * fresh port, and Stop and the destructor end the process. TTestSubscriber connects from its
 * constructor and receives on libmosquitto's thread, so its message list is guarded by a mutex and
 * read by polling with WaitUntil.
 */
#pragma once

// A real mosquitto broker on a free loopback port, configured in a temporary folder, and a
// subscriber that records what it receives. Shared by the publishing tests and benchmarks.

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <cstdint>
#include <functional>
#include <mosquitto.h>
#include <mutex>
#include <string>
#include <vector>

// Start fails if the broker binary is not at this fixed path.
inline constexpr char MosquittoBroker[] = "/usr/sbin/mosquitto";

inline uint16_t FreeLoopbackPort()
{
    // Port 0 lets the system pick a port. The server closes on return, so the port is only likely
    // to be free; another process can take it before the broker binds, which is why Start retries.
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

// Polls without an event loop; for conditions fed by other threads.
inline bool WaitUntil(const std::function<bool()>& Condition, int TimeoutMs)
{
    QDeadlineTimer deadline(TimeoutMs);
    while (!Condition()) {
        // Checked once more after the deadline, so a condition met during the last sleep is not
        // reported as a timeout.
        if (deadline.hasExpired())
            return Condition();
        QThread::msleep(10);
    }
    return true;
}

class TLocalBroker
{
public:
    // With a user, anonymous clients are refused and only User/Password may connect.
    explicit TLocalBroker(const QString& User = QString(), const QString& Password = QString())
    {
        // The config text is kept in memory and written at each Start, because the listener line
        // needs the port chosen then.
        const QString config = FDir.filePath(QStringLiteral("mosquitto.conf"));
        QByteArray text = "persistence false\nlog_dest none\n";
        if (User.isEmpty())
            text += "allow_anonymous true\n";
        else {
            // Opened before the password file is created in the folder, so the broker can reach
            // it.
            OpenFolder();
            const QString passwords = FDir.filePath(QStringLiteral("passwords"));
            QProcess::execute(QStringLiteral("/usr/bin/mosquitto_passwd"),
                              {QStringLiteral("-b"), QStringLiteral("-c"), passwords, User, Password});
            text += "allow_anonymous false\npassword_file " + passwords.toUtf8() + "\n";
        }
        FConfigText = text;
        FConfigFile = config;
    }
    ~TLocalBroker() { Stop(); }

    // Makes the listener TLS-only with a certificate for 127.0.0.1 signed by a fresh test authority, whose
    // certificate is returned (empty on failure). Call before Start.
    QString EnableTLS()
    {
        OpenFolder();
        // Runs openssl inside the temporary folder with a 30 s limit; success means it finished
        // and exited with code 0.
        const auto openssl = [this](const QStringList& Arguments) {
            QProcess p;
            p.setWorkingDirectory(FDir.path());
            p.start(QStringLiteral("openssl"), Arguments);
            return p.waitForFinished(30000) && p.exitCode() == 0;
        };
        const auto path = [this](const char* Name) { return FDir.filePath(QString::fromLatin1(Name)); };
        QFile ext(path("san.ext"));
        if (!ext.open(QIODevice::WriteOnly) || ext.write("subjectAltName=IP:127.0.0.1\n") < 0)
            return QString();
        ext.close();
        // Three steps, each run only if the one before succeeded: a self-signed authority valid
        // for one day, a server key and signing request, and a server certificate signed by that
        // authority with the extension.
        const bool ok =
            openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                     QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), path("ca.key"),
                     QStringLiteral("-out"), path("ca.pem"), QStringLiteral("-days"), QStringLiteral("1"),
                     QStringLiteral("-subj"), QStringLiteral("/CN=Kelvane Test CA")}) &&
            openssl({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                     QStringLiteral("-nodes"), QStringLiteral("-keyout"), path("server.key"), QStringLiteral("-out"),
                     path("server.csr"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")}) &&
            openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), path("server.csr"),
                     QStringLiteral("-CA"), path("ca.pem"), QStringLiteral("-CAkey"), path("ca.key"),
                     QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), path("server.pem"),
                     QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-extfile"), path("san.ext")});
        if (!ok)
            return QString();
        // The key becomes readable by others for a broker that reads its files as a different
        // user.
        QFile::setPermissions(path("server.key"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        // Start appends this after the listener line, so these options apply to that listener,
        // which then speaks only TLS.
        FListenerText = "certfile " + path("server.pem").toUtf8() + "\nkeyfile " + path("server.key").toUtf8() + "\n";
        return path("ca.pem");
    }

    // Port 0: a free one. True once the broker accepts connections.
    bool Start(uint16_t Port = 0)
    {
        // Up to three tries, because a picked free port can be taken in the meantime.
        for (int attempt = 0; attempt < 3; ++attempt) {
            // A fixed port is reused on every try, for tests that restart the broker where clients
            // already point.
            FPort = Port ? Port : FreeLoopbackPort();
            QFile file(FConfigFile);
            if (!file.open(QIODevice::WriteOnly))
                return false;
            // Rewritten on each attempt because the port may change.
            file.write(FConfigText + "listener " + QByteArray::number(FPort) + " 127.0.0.1\n" + FListenerText);
            file.close();
            FProcess.start(QString::fromLatin1(MosquittoBroker), {QStringLiteral("-c"), FConfigFile});
            if (!FProcess.waitForStarted(5000))
                return false;
            // Reports done as soon as the process exits, so a broker that fails is not waited on
            // for the full 5 s; the state check below then rejects it.
            const bool up = WaitUntil(
                [this] {
                    if (FProcess.state() != QProcess::Running)
                        return true;
                    QTcpSocket probe;
                    probe.connectToHost(QHostAddress::LocalHost, FPort);
                    // A completed TCP connection means the listener is up; each probe waits up to
                    // 200 ms.
                    return probe.waitForConnected(200);
                },
                5000);
            if (up && FProcess.state() == QProcess::Running)
                return true;
            Stop();
            // Only a reused fixed port needs the pause; a freshly picked port is not the old
            // socket.
            if (Port)
                QThread::msleep(200); // the old socket may still be closing
        }
        return false;
    }

    void Stop()
    {
        if (FProcess.state() == QProcess::NotRunning)
            return;
        // QProcess::terminate sends SIGTERM for an orderly exit, and SIGKILL follows if the
        // process still runs after 5 s.
        FProcess.terminate();
        if (!FProcess.waitForFinished(5000)) {
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
    }

    uint16_t Port() const { return FPort; }
    qint64 ProcessId() const { return FProcess.processId(); }

private:
    // A broker started as root reads its files as the "mosquitto" user.
    void OpenFolder()
    {
        QFile::setPermissions(FDir.path(), QFile::permissions(FDir.path()) | QFile::ReadOther | QFile::ExeOther);
    }

    QTemporaryDir FDir;
    // Empty unless EnableTLS succeeded, in which case it holds the certificate and key lines.
    QByteArray FListenerText;

    QString FConfigFile;
    QByteArray FConfigText;
    QProcess FProcess;
    uint16_t FPort = 0;
};

struct TReceived
{
    std::string Topic;
    std::string Payload;
    bool Retained = false;
};

// Subscribes to Filter and keeps every message, on libmosquitto's own thread.
class TTestSubscriber
{
public:
    // this is passed as the callback context, so the capture-less lambdas below, which
    // libmosquitto calls as plain functions, can reach the object.
    TTestSubscriber(uint16_t Port, const std::string& Filter) : FFilter(Filter)
    {
        mosquitto_lib_init();
        FMosq = mosquitto_new(nullptr, true, this);
        // Subscribing inside the connect callback, at QoS 1, happens on every successful connect,
        // not just the first.
        mosquitto_connect_callback_set(FMosq, [](mosquitto* m, void* self, int rc) {
            if (rc == 0)
                mosquitto_subscribe(m, nullptr, static_cast<TTestSubscriber*>(self)->FFilter.c_str(), 1);
        });
        mosquitto_subscribe_callback_set(FMosq, [](mosquitto*, void* self, int, int, const int*) {
            auto* s = static_cast<TTestSubscriber*>(self);
            std::lock_guard lock(s->FLock);
            // Set when the broker acknowledges the subscription. Tests wait for it so nothing
            // published afterwards is missed.
            s->FSubscribed = true;
        });
        mosquitto_message_callback_set(FMosq, [](mosquitto*, void* self, const mosquitto_message* m) {
            auto* s = static_cast<TTestSubscriber*>(self);
            std::lock_guard lock(s->FLock);
            // The payload is copied with its length because it is not null-terminated. The retain
            // flag marks a message the broker had stored and delivered on subscribe.
            s->FMessages.push_back(
                {m->topic, std::string(static_cast<const char*>(m->payload), size_t(m->payloadlen)), m->retain});
        });
        // A keepalive of 30 s. The connect result is not checked; mosquitto_loop_start runs the
        // network loop on a background thread.
        mosquitto_connect(FMosq, "127.0.0.1", Port, 30);
        mosquitto_loop_start(FMosq);
    }
    ~TTestSubscriber()
    {
        mosquitto_disconnect(FMosq);
        // Disconnecting first lets the loop thread end, so loop_stop joins it without forcing.
        mosquitto_loop_stop(FMosq, false);
        mosquitto_destroy(FMosq);
    }
    bool WaitSubscribed(int TimeoutMs = 5000)
    {
        return WaitUntil(
            [this] {
                std::lock_guard lock(FLock);
                return FSubscribed;
            },
            TimeoutMs);
    }
    std::vector<TReceived> Messages() const
    {
        std::lock_guard lock(FLock);
        // Returns a copy, so callers iterate outside the lock while callbacks keep appending.
        return FMessages;
    }
    std::vector<TReceived> On(const std::string& Topic) const
    {
        std::vector<TReceived> out;
        for (const auto& m : Messages())
            if (m.Topic == Topic)
                out.push_back(m);
        return out;
    }
    // Waits for a message on Topic that satisfies Accept; returns it (empty topic when none came).
    TReceived WaitFor(const std::string& Topic, const std::function<bool(const TReceived&)>& Accept, int TimeoutMs)
    {
        TReceived found;
        // Scans every message on Topic received so far, including ones from before the call, so
        // waiting after a message has already arrived still finds it.
        WaitUntil(
            [&] {
                for (const auto& m : On(Topic))
                    if (Accept(m)) {
                        found = m;
                        return true;
                    }
                return false;
            },
            TimeoutMs);
        // After a timeout, found is still default-built with an empty topic, which callers test
        // for.
        return found;
    }
    void Clear()
    {
        std::lock_guard lock(FLock);
        FMessages.clear();
    }

private:
    std::string FFilter;
    mosquitto* FMosq = nullptr;
    mutable std::mutex FLock;
    bool FSubscribed = false;
    std::vector<TReceived> FMessages;
};
