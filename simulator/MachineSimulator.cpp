#include "MachineSimulator.h"

#include "MachineServer.h"
#include "MachineShared.h"

#include <QMutexLocker>
#include <QThread>

template <typename F> void TMachineSimulator::RunOnServerThread(F&& Function) const
{
    if (!FThread || QThread::currentThread() == FThread.get())
        Function();
    else
        QMetaObject::invokeMethod(FServer, std::forward<F>(Function), Qt::BlockingQueuedConnection);
}

TMachineSimulator::TMachineSimulator(TThreadMode Mode) : FShared(std::make_shared<TMachineShared>())
{
    FServer = new TMachineServer(*FShared);
    if (Mode == tmOwnThread) {
        FThread = std::make_unique<QThread>();
        FThread->setObjectName(QStringLiteral("machine-simulator"));
        FServer->moveToThread(FThread.get());
        FThread->start();
    }
}

TMachineSimulator::~TMachineSimulator()
{
    RunOnServerThread([this] { delete FServer; });
    if (FThread) {
        FThread->quit();
        FThread->wait();
    }
}

bool TMachineSimulator::SetTLSFiles(const QString& CertificateFile, const QString& KeyFile, QString* Error)
{
    bool Result = false;
    RunOnServerThread([&] { Result = FServer->SetTLSFiles(CertificateFile, KeyFile, Error); });
    return Result;
}

bool TMachineSimulator::Listen(const QHostAddress& Address, quint16 Port, QString* Error)
{
    bool Result = false;
    RunOnServerThread([&] { Result = FServer->Listen(Address, Port, Error); });
    return Result;
}

void TMachineSimulator::Close()
{
    RunOnServerThread([this] { FServer->Close(); });
}

bool TMachineSimulator::IsListening() const
{
    bool Result = false;
    RunOnServerThread([&] { Result = FServer->IsListening(); });
    return Result;
}

quint16 TMachineSimulator::ServerPort() const
{
    quint16 Result = 0;
    RunOnServerThread([&] { Result = FServer->ServerPort(); });
    return Result;
}

void TMachineSimulator::SetAPIVersion(const QString& Version)
{
    QMutexLocker Lock(&FShared->Mutex);
    FShared->APIVersion = Version;
}

QString TMachineSimulator::APIVersion() const
{
    QMutexLocker Lock(&FShared->Mutex);
    return FShared->APIVersion;
}

void TMachineSimulator::SetAutoRun(bool Value)
{
    FShared->AutoRun = Value;
}

bool TMachineSimulator::AutoRun() const
{
    return FShared->AutoRun;
}

void TMachineSimulator::SetVerbose(bool Value)
{
    FShared->Verbose = Value;
}

void TMachineSimulator::SetReplyDelayMs(int Milliseconds)
{
    FShared->ReplyDelayMs = Milliseconds;
}

void TMachineSimulator::SetGarbageReplies(bool Value)
{
    FShared->GarbageReplies = Value;
}

void TMachineSimulator::SetLongReplyBytes(int Bytes)
{
    FShared->LongReplyBytes = Bytes;
}

void TMachineSimulator::SetCloseOnNextRequest(TCloseMode Mode)
{
    FShared->CloseMode = int(Mode);
}

void TMachineSimulator::SetCRLFLineEnds(bool Value)
{
    FShared->CRLFLineEnds = Value;
}

int TMachineSimulator::ClientCount() const
{
    return FShared->ClientCount;
}

int TMachineSimulator::DisconnectCount() const
{
    return FShared->DisconnectCount;
}

QList<QByteArray> TMachineSimulator::ReceivedRequests() const
{
    QMutexLocker Lock(&FShared->Mutex);
    return FShared->Requests;
}

void TMachineSimulator::ClearReceivedRequests()
{
    QMutexLocker Lock(&FShared->Mutex);
    FShared->Requests.clear();
}
