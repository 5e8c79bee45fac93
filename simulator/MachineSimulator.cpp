/*
 * Fronts the machine server so that it can be driven from any thread. Calls that need the server
 * object itself are carried onto the server's thread by RunOnServerThread and block until they are
 * done, so their results can be written into the caller's locals. Behaviour settings go straight
 * into the shared block, as atomics or under its mutex. The server holds a reference to that
 * block, which the simulator owns. With tmCallerThread there is no separate thread and every call
 * runs directly.
 */
#include "MachineSimulator.h"

#include "MachineServer.h"
#include "MachineShared.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QThread>

template <typename F> void TMachineSimulator::RunOnServerThread(F&& Function) const
{
    // The function runs directly when there is no server thread or the caller is already on it,
    // because a blocking queued call from the server's own thread would wait on itself forever.
    // Otherwise it is queued to FServer's thread, and this call blocks until it has run.
    if (!FThread || QThread::currentThread() == FThread.get())
        Function();
    else
        QMetaObject::invokeMethod(FServer, std::forward<F>(Function), Qt::BlockingQueuedConnection);
}

TMachineSimulator::TMachineSimulator(TThreadMode Mode) : FShared(std::make_shared<TMachineShared>())
{
    // FShared is declared and built first, and the server is deleted in the destructor body, so
    // the block the server refers to outlives it.
    FServer = new TMachineServer(*FShared);
    if (Mode == tmOwnThread) {
        FThread = std::make_unique<QThread>();
        FThread->setObjectName(QStringLiteral("machine-simulator"));
        // The server moves before the thread starts, so every queued call lands on the new thread.
        FServer->moveToThread(FThread.get());
        FThread->start();
    }
}

TMachineSimulator::~TMachineSimulator()
{
    // The server must be deleted while its thread's event loop still runs; quitting first would
    // leave the blocking queued call with no loop to run it.
    RunOnServerThread([this] { delete FServer; });
    if (FThread) {
        FThread->quit();
        FThread->wait();
    }
}

bool TMachineSimulator::SetTLSFiles(const QString& CertificateFile, const QString& KeyFile, QString* Error)
{
    bool Result = false;
    // Capturing by reference works here because RunOnServerThread does not return until the lambda
    // has run.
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
    // APIVersion is a QString rather than an atomic, so both the setter and the getter take the
    // mutex, and the getter returns a copy made under the lock.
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

void TMachineSimulator::SetStopAnswering(bool Value)
{
    FShared->StopAnswering = Value;
}

void TMachineSimulator::SetNextReplyDelayMs(int Milliseconds)
{
    FShared->NextReplyDelayMs = Milliseconds;
}

void TMachineSimulator::SetEndlessReplies(bool Value, int PauseMs)
{
    // The pause is stored before the flag. Since the atomics are sequentially consistent, a reader
    // that sees the flag on also sees the new pause.
    FShared->EndlessPauseMs = PauseMs;
    FShared->EndlessReplies = Value;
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
    // The copy is taken under the lock, so the caller can read it while requests keep arriving.
    return FShared->Requests;
}

void TMachineSimulator::ClearReceivedRequests()
{
    QMutexLocker Lock(&FShared->Mutex);
    FShared->Requests.clear();
}

void TMachineSimulator::SetSpeed(double Factor)
{
    // Zero, negative and NaN factors all fall back to 1.0, so SetSpeed(0) keeps machine time at
    // wall-clock pace.
    FShared->Speed = Factor > 0 ? Factor : 1.0;
}

void TMachineSimulator::SetSimulatorMode(bool Value)
{
    FShared->SimulatorMode = Value;
}

void TMachineSimulator::SetPieceTimeMs(int Milliseconds)
{
    // The floor is 1 ms, so SetPieceTimeMs(0) stores 1.
    FShared->PieceTimeMs = qMax(1, Milliseconds);
}

void TMachineSimulator::SetArchivePauseMs(int Milliseconds)
{
    FShared->ArchivePauseMs = qMax(0, Milliseconds);
}

void TMachineSimulator::SetAlarmEveryMs(int64_t Milliseconds)
{
    // Negative periods become 0, which turns the alarm off.
    FShared->AlarmEveryMs = qMax<int64_t>(0, Milliseconds);
}

void TMachineSimulator::SetFilesFolder(const QString& Folder)
{
    QMutexLocker Lock(&FShared->Mutex);
    FShared->FilesFolder = Folder;
}

bool TMachineSimulator::SetStateFile(const QString& File, QString* Error)
{
    bool Result = false;
    RunOnServerThread([&] { Result = FServer->UseStateFile(File, Error); });
    return Result;
}

void TMachineSimulator::RaiseAlarm(const QString& Message)
{
    RunOnServerThread([&] { FServer->RaiseAlarm(Message); });
}

void TMachineSimulator::SetReplyFilter(TReplyFilter Filter)
{
    QMutexLocker Lock(&FShared->Mutex);
    FShared->ReplyFilter = std::move(Filter);
}

bool TMachineSimulator::WriteSamplePrograms(const QString& Folder)
{
    static const struct
    {
        const char* Name;
        const char* Text;
    } Programs[] = {
        {"bracket.nc", "(bracket, 6 mm end mill)\nG21 G90 G54\nM6 T3\nS12000 M3\nG0 X0 Y0 Z5\nG1 Z-2 F300\n"
                       "G1 X80 F1500\nG1 Y40\nG1 X0\nG1 Y0\nG0 Z5\nM5\nM30\n"},
        {"flange.nc", "(flange, circular pocket)\nG21 G90 G54\nM6 T3\nS10000 M3\nG0 X50 Y50 Z5\nG1 Z-3 F300\n"
                      "G2 X50 Y50 I20 J0 F1200\nG0 Z5\nM5\nM30\n"},
        {"plate.tap", "(plate, drilling)\nG21 G90 G54\nM6 T5\nS6000 M3\nG81 X10 Y10 Z-8 R2 F200\nX30\nX50\n"
                      "G80\nM5\nM30\n"},
    };
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(Folder))
        return false;
    for (const auto& Program : Programs) {
        QFile File(QDir(Folder).filePath(QLatin1String(Program.Name)));
        // Files that already exist are left alone, so a program of the same name that was edited
        // or supplied survives.
        if (File.exists())
            continue;
        if (!File.open(QIODevice::WriteOnly) || File.write(Program.Text) < 0)
            return false;
    }
    return true;
}
