/*
 * Serves the simulated machine over plain TCP or TLS, one request line in and one reply line out,
 * with the reply built by TMachineModel. Each accepted socket gets a TClient record: readyRead
 * feeds ReadRequests, which splits lines for HandleLine, which passes the line through the model,
 * then the reply filter, then the fault knobs in TMachineShared, and finally QueueReply. Delayed
 * replies wait in the client's Pending queue until SendDueReplies writes them. A 50 ms ticker
 * advances model time scaled by the speed factor, and every change to the work orders is written
 * to the state file. SetTLSFiles must come before Listen, because Listen reads the TLS choice.
 */
#include "MachineServer.h"

#include "MachineShared.h"
#include "MachineSimulator.h"

#include <QFile>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QSaveFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstdio>

namespace {

// A request line can hold a whole work order, never this much: a client that sends more without a line
// end is not speaking the protocol.
constexpr qsizetype MaxRequestBytes = 1 << 20;

// Builds a fault reply of exactly Bytes+1 bytes without a line end, shaped as {"res":"xx…"} when
// there is room. For Bytes=20, Length is 21; the head is 8 bytes and the tail 2, leaving 11 'x'.
// For Bytes=5, Length 6 is shorter than 10, so the result is six 'x'.
QByteArray LongLine(int Bytes)
{
    const qsizetype Length = qsizetype(Bytes) + 1;
    const QByteArray Head = R"({"res":")";
    const QByteArray Tail = R"("})";
    if (Length < Head.size() + Tail.size())
        return QByteArray(Length, 'x');
    return Head + QByteArray(Length - Head.size() - Tail.size(), 'x') + Tail;
}

} // namespace

// The clock starts here, but the ticker only starts in Listen.
TMachineServer::TMachineServer(TMachineShared& Shared) : FShared(Shared), FModel(Shared), FTicker(this)
{
    FClock.start();
    FTicker.setInterval(50);
    connect(&FTicker, &QTimer::timeout, this, &TMachineServer::Tick);
}

void TMachineServer::Tick()
{
    const qint64 Now = FClock.elapsed();
    // Fractions of a millisecond carry over, so slow speed factors still move time on.
    FTickRemainder += double(Now - FLastTick) * FShared.Speed;
    FLastTick = Now;
    // At speed 0.01, a 50 ms tick adds 0.5, so Step is 0; the next tick reaches 1.0, so Step is 1
    // and the remainder returns to 0.
    const qint64 Step = qint64(FTickRemainder);
    FTickRemainder -= double(Step);
    FModel.Advance(Step);
    // Advancing can complete or archive orders, so saving follows every step.
    SaveStateIfChanged();
}

void TMachineServer::SaveStateIfChanged()
{
    // TakeOrdersChanged clears its flag, so each change is written once.
    if (!FModel.TakeOrdersChanged())
        return;
    QString File;
    {
        // StateFile is copied under the mutex, so the file write does not hold it.
        QMutexLocker Lock(&FShared.Mutex);
        File = FShared.StateFile;
    }
    if (File.isEmpty())
        return;
    // QSaveFile replaces the file only on commit, so a failed write leaves the old contents;
    // failures are not reported.
    QSaveFile Out(File);
    if (Out.open(QIODevice::WriteOnly)) {
        Out.write(QJsonDocument(FModel.SaveState()).toJson());
        Out.commit();
    }
}

bool TMachineServer::UseStateFile(const QString& File, QString* Error)
{
    {
        QMutexLocker Lock(&FShared.Mutex);
        FShared.StateFile = File;
    }
    // An empty name turns saving off. A missing file is not an error: the model keeps its orders,
    // and the first change creates the file.
    if (File.isEmpty() || !QFile::exists(File))
        return true;
    QFile In(File);
    QJsonParseError ParseError;
    const QJsonDocument Document =
        In.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(In.readAll(), &ParseError) : QJsonDocument();
    // StateFile stays set even when loading fails, so the next order change is saved over that
    // file.
    if (!Document.isObject() || !FModel.LoadState(Document.object())) {
        if (Error)
            *Error = QStringLiteral("cannot read the state file ") + File;
        return false;
    }
    return true;
}

TMachineServer::~TMachineServer()
{
    Close();
}

bool TMachineServer::SetTLSFiles(const QString& CertificateFile, const QString& KeyFile, QString* Error)
{
    // Both names empty means plain TCP; only one given fails below.
    if (CertificateFile.isEmpty() && KeyFile.isEmpty()) {
        FUseTLS = false;
        return true;
    }
    const QList<QSslCertificate> Certificates = QSslCertificate::fromPath(CertificateFile);
    QFile File(KeyFile);
    QSslKey Key;
    if (File.open(QIODevice::ReadOnly)) {
        const QByteArray Pem = File.readAll();
        // The key is read as PEM, trying RSA first and then EC.
        Key = QSslKey(Pem, QSsl::Rsa);
        if (Key.isNull())
            Key = QSslKey(Pem, QSsl::Ec);
    }
    // When both the certificate and the key fail, the message names the certificate.
    if (Certificates.isEmpty() || Key.isNull()) {
        if (Error)
            *Error = Certificates.isEmpty() ? QStringLiteral("cannot read the certificate ") + CertificateFile
                                            : QStringLiteral("cannot read the private key ") + KeyFile;
        return false;
    }
    FTLS = QSslConfiguration::defaultConfiguration();
    FTLS.setProtocol(QSsl::TlsV1_2);
    FTLS.setLocalCertificate(Certificates.first());
    FTLS.setPrivateKey(Key);
    FTLS.setPeerVerifyMode(QSslSocket::VerifyNone);
    FUseTLS = true;
    return true;
}

bool TMachineServer::Listen(const QHostAddress& Address, quint16 Port, QString* Error)
{
    // Listening again drops the old server and all clients first.
    Close();
    if (FUseTLS) {
        auto Server = std::make_unique<QSslServer>();
        Server->setSslConfiguration(FTLS);
        // A peer that never finishes its handshake must not hold a slot for long.
        Server->setHandshakeTimeout(3000);
        FServer = std::move(Server);
    } else {
        FServer = std::make_unique<QTcpServer>();
    }
    connect(FServer.get(), &QTcpServer::pendingConnectionAvailable, this, &TMachineServer::AcceptClients);
    if (!FServer->listen(Address, Port)) {
        if (Error)
            *Error = FServer->errorString();
        FServer.reset();
        return false;
    }
    // Without this reset, the first tick would count all the time spent not listening.
    FLastTick = FClock.elapsed();
    FTicker.start();
    return true;
}

void TMachineServer::Close()
{
    FTicker.stop();
    if (FServer)
        FServer->close();
    // Abort fires disconnected, which would reenter Forget; detach first.
    for (auto& [Socket, Client] : FClients) {
        Socket->disconnect(this);
        // Only clients not already forgotten are counted, so no disconnect is counted twice.
        if (!Client->Closed)
            FShared.DisconnectCount++;
        Socket->abort();
        Socket->deleteLater();
    }
    FShared.ClientCount = 0;
    FClients.clear();
    FServer.reset();
}

bool TMachineServer::IsListening() const
{
    return FServer && FServer->isListening();
}

quint16 TMachineServer::ServerPort() const
{
    return FServer ? FServer->serverPort() : 0;
}

void TMachineServer::AcceptClients()
{
    // One signal can stand for several connections, so the queue is drained.
    while (QTcpSocket* Socket = FServer->nextPendingConnection()) {
        Socket->setParent(this);
        Socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto Client = std::make_unique<TClient>();
        Client->Socket = Socket;
        Client->Timer.setSingleShot(true);
        TClient* Raw = Client.get();
        // These lambdas hold a raw TClient pointer. The timers die with the record, and Forget
        // disconnects the socket before the record is erased.
        connect(&Client->Timer, &QTimer::timeout, this, [this, Raw] { SendDueReplies(*Raw); });
        Client->StreamTimer.setSingleShot(true);
        connect(&Client->StreamTimer, &QTimer::timeout, this, [this, Raw] { Stream(*Raw); });
        // At full speed, bytesWritten drives the endless reply; with a pause, StreamTimer drives
        // it instead.
        connect(Socket, &QTcpSocket::bytesWritten, this, [this, Raw] {
            if (Raw->Streaming && FShared.EndlessPauseMs <= 0)
                Stream(*Raw);
        });
        connect(Socket, &QTcpSocket::readyRead, this, [this, Socket] { ReadRequests(Socket); });
        connect(Socket, &QTcpSocket::disconnected, this, [this, Socket] { Forget(Socket); });
        FClients.emplace(Socket, std::move(Client));
        FShared.ClientCount++;
        if (FShared.Verbose)
            std::fprintf(stderr, "client connected from %s\n", qPrintable(Socket->peerAddress().toString()));
        // Bytes may have come with the handshake already.
        if (Socket->bytesAvailable() > 0)
            ReadRequests(Socket);
    }
}

void TMachineServer::ReadRequests(QTcpSocket* Socket)
{
    const auto It = FClients.find(Socket);
    if (It == FClients.end())
        return;
    TClient& Client = *It->second;
    // A partial line stays in Input until its newline arrives.
    Client.Input += Socket->readAll();
    qsizetype End;
    // Closed is checked on each pass because HandleLine may drop the client; the abort then runs
    // Forget, which sets Closed, and the remaining lines are ignored.
    while (!Client.Closed && (End = Client.Input.indexOf('\n')) >= 0) {
        QByteArray Line = Client.Input.left(End);
        Client.Input.remove(0, End + 1);
        if (Line.endsWith('\r'))
            Line.chop(1);
        // Blank lines carry no request; answering them would put client and server out of step.
        if (Line.trimmed().isEmpty())
            continue;
        HandleLine(Client, Line);
    }
    // Only the unterminated rest is measured: 1 MiB + 1 bytes without a newline drops the client.
    if (!Client.Closed && Client.Input.size() > MaxRequestBytes)
        Drop(Client);
}

void TMachineServer::HandleLine(TClient& Client, const QByteArray& Line)
{
    {
        QMutexLocker Lock(&FShared.Mutex);
        // Every non-blank line is recorded, even when it gets no answer.
        FShared.Requests.append(Line);
    }
    if (FShared.Verbose)
        std::fprintf(stderr, "<- %s\n", Line.constData());
    if (FShared.StopAnswering)
        return;
    // The endless reply opens a JSON string and never closes it; later lines on this connection
    // are recorded but not answered.
    if (FShared.EndlessReplies) {
        if (!Client.Streaming) {
            Client.Streaming = true;
            Client.Socket->write(R"({"res":")");
            Stream(Client);
        }
        return;
    }

    QByteArray Reply = FModel.HandleRequest(Line);
    SaveStateIfChanged();
    TMachineSimulator::TReplyFilter Filter;
    {
        QMutexLocker Lock(&FShared.Mutex);
        Filter = FShared.ReplyFilter;
    }
    // The filter is copied under the mutex and called outside it, and it sees the reply without a
    // line end.
    if (Filter)
        Reply = Filter(Line, Reply);
    // The close knob is one-shot: the first request to see it takes it.
    switch (FShared.CloseMode.exchange(0)) {
    case 1:
        Drop(Client);
        return;
    // Only the first half is written, for example 20 bytes of a 41-byte reply, with no line end.
    // The flush comes before the abort because abort discards unwritten data.
    case 2:
        Client.Socket->write(Reply.left(Reply.size() / 2));
        Client.Socket->flush();
        Drop(Client);
        return;
    default:
        break;
    }
    if (FShared.GarbageReplies)
        Reply = QByteArray("\x01\x7f garbage {{ not json \xff");
    // The long reply overrides garbage because it is applied later.
    if (const int Long = FShared.LongReplyBytes; Long > 0)
        Reply = LongLine(Long);
    if (FShared.Verbose)
        std::fprintf(stderr, "-> %s\n", Reply.left(2000).constData());
    Reply += FShared.CRLFLineEnds ? "\r\n" : "\n";
    QueueReply(Client, Reply);
}

void TMachineServer::QueueReply(TClient& Client, const QByteArray& Data)
{
    // A one-shot delay takes precedence over the standing delay, for one reply only.
    const int Once = FShared.NextReplyDelayMs.exchange(0);
    const int Delay = Once > 0 ? Once : int(FShared.ReplyDelayMs);
    // A direct write is made only with an empty queue; otherwise this reply would overtake earlier
    // ones.
    if (Delay <= 0 && Client.Pending.empty()) {
        Client.Socket->write(Data);
        return;
    }
    // Replies keep request order even when the delay changes between them.
    qint64 Due = FClock.elapsed() + qMax(0, Delay);
    if (!Client.Pending.empty())
        Due = qMax(Due, Client.Pending.back().Due);
    Client.Pending.push_back({Due, Data});
    if (!Client.Timer.isActive())
        Client.Timer.start(int(qMax<qint64>(0, Client.Pending.front().Due - FClock.elapsed())));
}

void TMachineServer::SendDueReplies(TClient& Client)
{
    // Once the client is closed, pending replies are never sent.
    if (Client.Closed)
        return;
    const qint64 Now = FClock.elapsed();
    while (!Client.Pending.empty() && Client.Pending.front().Due <= Now) {
        Client.Socket->write(Client.Pending.front().Data);
        Client.Pending.pop_front();
    }
    if (!Client.Pending.empty())
        Client.Timer.start(int(qMax<qint64>(0, Client.Pending.front().Due - Now)));
}

void TMachineServer::Stream(TClient& Client)
{
    static const QByteArray Chunk(64 * 1024, 'x');
    // Turning the knob off stops the stream without writing a closing quote.
    if (Client.Closed || !FShared.EndlessReplies) {
        Client.Streaming = false;
        return;
    }
    const int Pause = FShared.EndlessPauseMs;
    if (Pause > 0) {
        Client.Socket->write(Chunk);
        Client.StreamTimer.start(Pause);
        return;
    }
    // Full speed: keep about 1 MiB queued; bytesWritten asks for more as it drains.
    while (Client.Socket->bytesToWrite() < 1024 * 1024)
        Client.Socket->write(Chunk);
}

void TMachineServer::Drop(TClient& Client)
{
    // Closed makes Drop idempotent.
    if (Client.Closed)
        return;
    // abort() emits disconnected, and Forget does the bookkeeping.
    Client.Socket->abort();
}

void TMachineServer::Forget(QTcpSocket* Socket)
{
    const auto It = FClients.find(Socket);
    // Unknown or already closed sockets are ignored, so repeated disconnected signals, or one
    // after Close, are counted once.
    if (It == FClients.end() || It->second->Closed)
        return;
    TClient& Client = *It->second;
    Client.Closed = true;
    Client.Timer.stop();
    Client.StreamTimer.stop();
    Client.Streaming = false;
    FShared.ClientCount--;
    FShared.DisconnectCount++;
    if (FShared.Verbose)
        std::fprintf(stderr, "client disconnected\n");
    // The socket may be in the middle of emitting; free it and its record once control is back in the loop.
    Socket->disconnect(this);
    QMetaObject::invokeMethod(
        this,
        [this, Socket] {
            // Close may have cleared the map and scheduled the socket's deletion already; the
            // erase count keeps that socket from being deleted twice.
            if (FClients.erase(Socket) > 0)
                Socket->deleteLater();
        },
        Qt::QueuedConnection);
}
