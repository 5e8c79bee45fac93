// The channel itself: connecting, the line framing of one request and its reply with a total deadline, and the
// escaping shared by every request text. Queries and commands are in APIClientQueries.cpp and
// APIClientCommands.cpp.
#include "api/APITCPEngineClient.h"

#include "api/APIJSONReader.h"

#include <QDeadlineTimer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>

namespace {

// Bytes the socket buffers before we take them: what a peer can make us hold beyond the reply line itself.
constexpr qint64 SocketReadBuffer = 1 << 20;

// Requests go out as 7-bit text; anything else would not survive the machine's reader.
QByteArray ToSevenBit(const QString& Text)
{
    QByteArray Bytes;
    Bytes.reserve(Text.size() + 2);
    for (const QChar C : Text)
        Bytes += C.unicode() < 128 ? char(C.unicode()) : '?';
    return Bytes;
}

void AppendEscaped(QString& Result, const QString& Text)
{
    static const char Hex[] = "0123456789ABCDEF";
    for (const QChar C : Text) {
        const char16_t U = C.unicode();
        switch (U) {
        case u'"':
            Result += u"\\\"";
            break;
        case u'\\':
            Result += u"\\\\";
            break;
        case u'\b':
            Result += u"\\b";
            break;
        case u'\t':
            Result += u"\\t";
            break;
        case u'\n':
            Result += u"\\n";
            break;
        case u'\f':
            Result += u"\\f";
            break;
        case u'\r':
            Result += u"\\r";
            break;
        default:
            if (U < 32 || U > 127) {
                const char16_t Escape[6] = {u'\\',
                                            u'u',
                                            char16_t(Hex[(U >> 12) & 15]),
                                            char16_t(Hex[(U >> 8) & 15]),
                                            char16_t(Hex[(U >> 4) & 15]),
                                            char16_t(Hex[U & 15])};
                Result.append(reinterpret_cast<const QChar*>(Escape), 6);
            } else {
                Result += C;
            }
        }
    }
}

} // namespace

TAPITCPEngineClient::TAPITCPEngineClient() = default;

TAPITCPEngineClient::~TAPITCPEngineClient()
{
    SetActive(false);
    FreeClient();
}

bool TAPITCPEngineClient::Active() const
{
    if (!FClient || FClient->state() != QAbstractSocket::ConnectedState)
        return false;
    // Without an event loop the socket notices a peer close only when it is polled.
    if (FClient->bytesAvailable() == 0)
        FClient->waitForReadyRead(0);
    return FClient->state() == QAbstractSocket::ConnectedState;
}

void TAPITCPEngineClient::SetActive(bool Value)
{
    if (Value) {
        if (Active())
            return;
        FreeClient();
        const QDeadlineTimer Deadline(FRequestTimeout < 0 ? -1 : FRequestTimeout);
        bool Connected = false;
        if (FSecurityPolicy == cnsp_sslvTLSv1_2) {
            // The system OpenSSL serves; FOpenSSLDLLPath is kept for platforms that ship their own copy.
            if (!QSslSocket::supportsSsl())
                return;
            auto Socket = std::make_unique<QSslSocket>();
            QSslConfiguration Config = QSslConfiguration::defaultConfiguration();
            Config.setProtocol(QSsl::TlsV1_2);
            Config.setPeerVerifyMode(QSslSocket::VerifyNone);
            Socket->setSslConfiguration(Config);
            Socket->setReadBufferSize(SocketReadBuffer);
            Socket->connectToHostEncrypted(FClientHost, FClientPort);
            Connected = Socket->waitForEncrypted(int(Deadline.remainingTime()));
            FClient = std::move(Socket);
        } else {
            FClient = std::make_unique<QTcpSocket>();
            FClient->setReadBufferSize(SocketReadBuffer);
            FClient->connectToHost(FClientHost, FClientPort);
            Connected = FClient->waitForConnected(int(Deadline.remainingTime()));
        }
        if (Connected) {
            FClient->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        } else {
            FreeClient();
        }
        return;
    }
    if (!Active())
        return;
    FClient->disconnect();
    FClient->disconnectFromHost();
    if (FClient->state() != QAbstractSocket::UnconnectedState)
        FClient->abort();
    FreeClient();
}

void TAPITCPEngineClient::FreeClient()
{
    if (FClient) {
        FClient->disconnect();
        FClient->abort();
    }
    FClient.reset();
}

void TAPITCPEngineClient::SetHost(const QString& Value)
{
    if (!Active())
        FClientHost = Value;
}

void TAPITCPEngineClient::SetPort(quint16 Value)
{
    if (!Active())
        FClientPort = Value;
}

QString TAPITCPEngineClient::SendRequest(const QString& Request)
{
    return QString::fromUtf8(SendRequestBytes(Request));
}

void TAPITCPEngineClient::Fail(const char* Reason)
{
    // Whatever the peer still sends belongs to no request of ours: only a new connection is in step again.
    FreeClient();
    throw EAPIConnectionError(Reason);
}

QByteArray TAPITCPEngineClient::SendRequestBytes(const QString& Request)
{
    if (!FClient || FClient->state() != QAbstractSocket::ConnectedState)
        throw EAPIConnectionError("not connected");

    // A time-out closes the connection, so nothing should be waiting; what a peer sent unasked is no answer.
    // Read once and drop: a peer that never stops sending must not keep us here.
    FClient->waitForReadyRead(0);
    FClient->skip(FClient->bytesAvailable());
    if (FClient->state() != QAbstractSocket::ConnectedState)
        Fail("connection closed");

    const QDeadlineTimer Deadline(FRequestTimeout < 0 ? -1 : FRequestTimeout);
    FClient->write(ToSevenBit(Request) + "\r\n");
    // A request line fits the socket buffer: hand it over now; anything left is written while waiting to read.
    FClient->flush();

    // The longest line we take plus its CR LF: nothing beyond that is ever buffered.
    const qint64 Room = qint64(FMaxLineLength) + 2;
    QByteArray Line;
    FReplyBufferPeak = 0;
    for (;;) {
        while (FClient->bytesAvailable() > 0) {
            const qsizetype Scanned = Line.size();
            const qint64 Take = qMin(FClient->bytesAvailable(), Room - qint64(Scanned));
            // Grown by doubling, but never past the room: the buffer's size is bounded, not only its content.
            if (qint64(Scanned) + Take > qint64(Line.capacity()))
                Line.reserve(qsizetype(qMin(Room, qMax(qint64(Line.capacity()) * 2, qint64(Scanned) + Take))));
            Line.resize(Scanned + qsizetype(Take));
            const qint64 Got = FClient->read(Line.data() + Scanned, Take);
            Line.resize(Scanned + qsizetype(qMax<qint64>(Got, 0)));
            FReplyBufferPeak = qMax(FReplyBufferPeak, qint64(Line.capacity()) + FClient->bytesAvailable());
            // Only the new bytes are searched: the reading cost stays linear in the reply's length.
            const qsizetype End = Line.indexOf('\n', Scanned);
            if (End >= 0) {
                // Bytes after the line answer nothing we asked; they go with it.
                Line.truncate(End);
                if (Line.endsWith('\r'))
                    Line.chop(1);
                if (Line.size() > FMaxLineLength)
                    Fail("reply line too long");
                return Line;
            }
            if (Line.size() >= Room)
                Fail("reply line too long");
            if (Got <= 0)
                break;
        }
        // Checked on every pass, not only when a wait fails: a peer that keeps sending must not hold us past it.
        if (Deadline.hasExpired()) {
            // The late reply would be read as the answer to the next request.
            FreeClient();
            return {};
        }
        if (!FClient->waitForReadyRead(int(Deadline.remainingTime())) &&
            FClient->state() != QAbstractSocket::ConnectedState)
            Fail("connection closed while reading");
    }
}

bool TAPITCPEngineClient::SendCommand(const QString& Request)
{
    if (!Active())
        return false;
    try {
        return IsCommandSucceeded(SendRequest(Request));
    } catch (const std::exception&) {
        return false;
    }
}

bool TAPITCPEngineClient::QueryReply(const QString& Request, TAPIJSONReply& Reply)
{
    if (!Active())
        return false;
    try {
        return Reply.ParseObject(SendRequestBytes(Request));
    } catch (const std::exception&) {
        return false;
    }
}

bool TAPITCPEngineClient::IsCommandSucceeded(const QString& Reply)
{
    TAPIJSONReply Json;
    if (!Json.ParseObject(Reply.toUtf8()))
        return false;
    QString Result;
    if (!Json.ReadString(R"(["res"])", Result))
        return false;
    return Result.toLower() == u"true";
}

QString TAPITCPEngineClient::JSONEscapeString(const QString& Text)
{
    QString Result;
    Result.reserve(Text.size() + 8);
    AppendEscaped(Result, Text);
    return Result;
}

QString TAPITCPEngineClient::JSONQuoteString(const QString& Text)
{
    // Control characters and characters above 127 are escaped too, so free texts always travel as valid
    // 7-bit JSON and reach the machine unchanged.
    QString Result;
    Result.reserve(Text.size() + 10);
    Result += u'"';
    AppendEscaped(Result, Text);
    Result += u'"';
    return Result;
}
