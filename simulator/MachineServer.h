#pragma once

#include "MachineModel.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QSslConfiguration>
#include <QTimer>
#include <deque>
#include <map>
#include <memory>

class QTcpServer;
class QTcpSocket;
struct TMachineShared;

// The event-driven server behind TMachineSimulator; lives on one thread and is used only from it.
class TMachineServer : public QObject
{
    Q_OBJECT
public:
    explicit TMachineServer(TMachineShared& Shared);
    ~TMachineServer() override;

    bool SetTLSFiles(const QString& CertificateFile, const QString& KeyFile, QString* Error);
    bool Listen(const QHostAddress& Address, quint16 Port, QString* Error);
    void Close();
    bool IsListening() const;
    quint16 ServerPort() const;
    // Loads the work orders from File when it exists; from then on every change is saved there.
    bool UseStateFile(const QString& File, QString* Error);
    void RaiseAlarm(const QString& Message) { FModel.RaiseAlarm(Message); }

private:
    struct TPendingReply
    {
        qint64 Due;
        QByteArray Data;
    };
    struct TClient
    {
        QTcpSocket* Socket = nullptr;
        QByteArray Input;
        std::deque<TPendingReply> Pending;
        QTimer Timer;
        bool Closed = false;
        // An endless reply is being written; StreamTimer paces it.
        bool Streaming = false;
        QTimer StreamTimer;
    };

    void AcceptClients();
    void ReadRequests(QTcpSocket* Socket);
    void HandleLine(TClient& Client, const QByteArray& Line);
    void QueueReply(TClient& Client, const QByteArray& Data);
    void SendDueReplies(TClient& Client);
    void Stream(TClient& Client);
    void Drop(TClient& Client);
    void Forget(QTcpSocket* Socket);
    void Tick();
    void SaveStateIfChanged();

    TMachineShared& FShared;
    TMachineModel FModel;
    std::unique_ptr<QTcpServer> FServer;
    QSslConfiguration FTLS;
    bool FUseTLS = false;
    QElapsedTimer FClock;
    QTimer FTicker;
    qint64 FLastTick = 0;
    double FTickRemainder = 0;
    std::map<QTcpSocket*, std::unique_ptr<TClient>> FClients;
};
