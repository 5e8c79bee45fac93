#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QThread;
class TMachineServer;
struct TMachineShared;

// The stand-in for the machine's JSON API server: one reply line per request line, in order, to any
// number of clients, over plain TCP or TLS 1.2. It shares nothing with the client but the wire.
//
// A synchronous client (waitFor...) blocks its thread, so a simulator on that same thread could never
// answer: in-process tests use the default tmOwnThread, which runs the server on a thread of its own.
// The kelvane-machine executable uses tmCallerThread and the application's event loop.
// Every public function may be called from any thread.
class TMachineSimulator
{
public:
    enum TThreadMode
    {
        tmOwnThread,
        tmCallerThread
    };
    enum TCloseMode
    {
        // Keep answering.
        clm_None,
        // Drop the connection when the next request arrives, without a reply.
        clm_BeforeReply,
        // Send the first half of the next reply, then drop the connection.
        clm_MidReply
    };

    explicit TMachineSimulator(TThreadMode Mode = tmOwnThread);
    ~TMachineSimulator();
    TMachineSimulator(const TMachineSimulator&) = delete;
    TMachineSimulator& operator=(const TMachineSimulator&) = delete;

    // TLS 1.2 for the next Listen; empty names go back to plain TCP.
    bool SetTLSFiles(const QString& CertificateFile, const QString& KeyFile, QString* Error = nullptr);
    // Port 0 picks a free port; ServerPort tells which.
    bool Listen(const QHostAddress& Address = QHostAddress(QHostAddress::LocalHost), quint16 Port = 0,
                QString* Error = nullptr);
    // Stops listening and drops every client.
    void Close();
    bool IsListening() const;
    quint16 ServerPort() const;

    // Behaviour, changeable at any time.
    void SetAPIVersion(const QString& Version);
    QString APIVersion() const;
    void SetAutoRun(bool Value);
    bool AutoRun() const;
    void SetVerbose(bool Value);
    // Machine time runs Factor times faster than the wall clock (production cycle, homing, motion).
    void SetSpeed(double Factor);
    // Idle is reported as SIMULATOR.
    void SetSimulatorMode(bool Value);
    // Machine time of one program run, and the pause before a completed order is archived.
    void SetPieceTimeMs(int Milliseconds);
    void SetArchivePauseMs(int Milliseconds);
    // An alarm every so many machine milliseconds, held for a tenth of that (5 s to 10 min), then cleared.
    void SetAlarmEveryMs(int64_t Milliseconds);
    // The folder listed by work.order.file.list and from which programs are loaded.
    void SetFilesFolder(const QString& Folder);
    // Loads work orders from File when it exists and saves every change there.
    bool SetStateFile(const QString& File, QString* Error = nullptr);
    void RaiseAlarm(const QString& Message);

    // Test hook: runs on the server thread for every request and returns the reply actually sent.
    using TReplyFilter = std::function<QByteArray(const QByteArray& Request, const QByteArray& Reply)>;
    void SetReplyFilter(TReplyFilter Filter);

    // Writes a few small G-code programs of our own into Folder (created when missing).
    static bool WriteSamplePrograms(const QString& Folder);

    // Fault knobs for tests.
    void SetReplyDelayMs(int Milliseconds);
    void SetGarbageReplies(bool Value);
    // Above 0: every reply becomes a line of Bytes + 1 bytes (without its line end).
    void SetLongReplyBytes(int Bytes);
    // Applies once, to the next request from any client.
    void SetCloseOnNextRequest(TCloseMode Mode);
    void SetCRLFLineEnds(bool Value);
    // Requests are still taken (and recorded) but never answered: a machine whose software hangs.
    void SetStopAnswering(bool Value);
    // Applies once: the reply to the next request from any client comes Milliseconds late.
    void SetNextReplyDelayMs(int Milliseconds);
    // Every reply becomes an endless run of bytes without a line end, in 64 KiB chunks with PauseMs between them
    // (0: as fast as the connection takes them), until the client goes or the knob is turned off.
    void SetEndlessReplies(bool Value, int PauseMs = 0);

    // What the simulator saw.
    int ClientCount() const;
    int DisconnectCount() const;
    QList<QByteArray> ReceivedRequests() const;
    void ClearReceivedRequests();

private:
    template <typename F> void RunOnServerThread(F&& Function) const;

    std::shared_ptr<TMachineShared> FShared;
    std::unique_ptr<QThread> FThread;
    TMachineServer* FServer = nullptr;
};
