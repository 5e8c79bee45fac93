#include "api/APITCPEngineClient.h"

#include "api/APIJSONReader.h"

#include <QDeadlineTimer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>

namespace {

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
                const char16_t Escape[6] = {u'\\', u'u', char16_t(Hex[(U >> 12) & 15]), char16_t(Hex[(U >> 8) & 15]),
                                            char16_t(Hex[(U >> 4) & 15]), char16_t(Hex[U & 15])};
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
            Socket->connectToHostEncrypted(FClientHost, FClientPort);
            Connected = Socket->waitForEncrypted(int(Deadline.remainingTime()));
            FClient = std::move(Socket);
        } else {
            FClient = std::make_unique<QTcpSocket>();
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

QByteArray TAPITCPEngineClient::SendRequestBytes(const QString& Request)
{
    if (!FClient || FClient->state() != QAbstractSocket::ConnectedState)
        throw EAPIConnectionError("not connected");

    // A late reply to an earlier, timed-out request must not be taken as this one's answer.
    do
        FClient->readAll();
    while (FClient->waitForReadyRead(0));
    if (FClient->state() != QAbstractSocket::ConnectedState)
        throw EAPIConnectionError("connection closed");

    const QDeadlineTimer Deadline(FRequestTimeout < 0 ? -1 : FRequestTimeout);
    FClient->write(ToSevenBit(Request) + "\r\n");
    while (FClient->bytesToWrite() > 0) {
        if (!FClient->waitForBytesWritten(int(Deadline.remainingTime()))) {
            if (FClient->state() != QAbstractSocket::ConnectedState)
                throw EAPIConnectionError("connection closed while writing");
            return {};
        }
    }

    const qint64 Limit = qint64(FMaxLineLength);
    for (;;) {
        if (FClient->canReadLine()) {
            QByteArray Line = FClient->readLine();
            Line.chop(1);
            if (Line.endsWith('\r'))
                Line.chop(1);
            if (Line.size() > Limit)
                throw EAPIConnectionError("reply line too long");
            return Line;
        }
        // Without a line end yet: anything beyond the limit plus CR can no longer become a valid line.
        if (FClient->bytesAvailable() > Limit + 1)
            throw EAPIConnectionError("reply line too long");
        if (!FClient->waitForReadyRead(int(Deadline.remainingTime()))) {
            if (FClient->state() != QAbstractSocket::ConnectedState)
                throw EAPIConnectionError("connection closed while reading");
            if (Deadline.hasExpired())
                return {};
        }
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
        const QByteArray Text = SendRequestBytes(Request);
        return !Text.isEmpty() && Reply.Parse(Text) && Reply.IsObject();
    } catch (const std::exception&) {
        return false;
    }
}

bool TAPITCPEngineClient::IsCommandSucceeded(const QString& Reply)
{
    if (Reply.isEmpty())
        return false;
    TAPIJSONReply Json;
    if (!Json.Parse(Reply.toUtf8()) || !Json.IsObject())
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

TAPISystemInfo TAPITCPEngineClient::GetSystemInfo()
{
    static const struct
    {
        std::string_view Path;
        QString TAPISystemInfo::*Field;
    } Reads[] = {
        {R"(["res"]["machine.name"])", &TAPISystemInfo::MachineName},
        {R"(["res"]["control.software.version"])", &TAPISystemInfo::ControlSoftwareVersion},
        {R"(["res"]["core.version"])", &TAPISystemInfo::CoreVersion},
        {R"(["res"]["api.server.version"])", &TAPISystemInfo::APIServerVersion},
        {R"(["res"]["firmware.version"])", &TAPISystemInfo::FirmwareVersion},
        {R"(["res"]["firmware.version.tag"])", &TAPISystemInfo::FirmwareVersionTag},
        {R"(["res"]["firmware.interface.level"])", &TAPISystemInfo::FirmwareInterfaceLevel},
        {R"(["res"]["order.code"])", &TAPISystemInfo::OrderCode},
        {R"(["res"]["customer.id"])", &TAPISystemInfo::CustomerId},
        {R"(["res"]["serial.number"])", &TAPISystemInfo::SerialNumber},
        {R"(["res"]["part.number"])", &TAPISystemInfo::PartNumber},
        {R"(["res"]["customization.number"])", &TAPISystemInfo::CustomizationNumber},
        {R"(["res"]["hardware.version"])", &TAPISystemInfo::HardwareVersion},
        {R"(["res"]["operative.system"])", &TAPISystemInfo::OperativeSystem},
        {R"(["res"]["operative.system.crc"])", &TAPISystemInfo::OperativeSystemCRC},
        {R"(["res"]["pld.version"])", &TAPISystemInfo::PLDVersion},
    };
    TAPISystemInfo Info;
    TAPIJSONReply Reply;
    if (!QueryReply(QStringLiteral(R"({"get":"system.info"})"), Reply))
        return Info;
    for (const auto& Read : Reads) {
        if (!Reply.ReadString(Read.Path, Info.*Read.Field)) {
            Info.Init();
            return Info;
        }
    }
    Info.HasData = true;
    return Info;
}
