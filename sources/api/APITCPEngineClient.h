#pragma once

#include "api/APITypes.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>

class QTcpSocket;
class TAPIJSONReply;

// Raised inside the client when the connection fails during a request; never leaves the class.
class EAPIConnectionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The one channel to the machine: one JSON request line, one reply line, plain TCP or TLS 1.2.
// Synchronous (waitFor...), so it may run on a thread without an event loop; one thread at a time.
class TAPITCPEngineClient
{
public:
    TAPITCPEngineClient();
    ~TAPITCPEngineClient();
    TAPITCPEngineClient(const TAPITCPEngineClient&) = delete;
    TAPITCPEngineClient& operator=(const TAPITCPEngineClient&) = delete;

    bool Active() const;
    // Connects or disconnects; a failed attempt leaves the client inactive and never throws.
    void SetActive(bool Value);

    QString Host() const { return FClientHost; }
    void SetHost(const QString& Value);
    quint16 Port() const { return FClientPort; }
    void SetPort(quint16 Value);
    QString CertificatesPath() const { return FCertificatesPath; }
    void SetCertificatesPath(const QString& Value) { FCertificatesPath = Value; }
    QString OpenSSLDLLPath() const { return FOpenSSLDLLPath; }
    void SetOpenSSLDLLPath(const QString& Value) { FOpenSSLDLLPath = Value; }
    int32_t MaxLineLength() const { return FMaxLineLength; }
    void SetMaxLineLength(int32_t Value) { FMaxLineLength = Value; }
    int32_t RequestTimeout() const { return FRequestTimeout; }
    void SetRequestTimeout(int32_t Value) { FRequestTimeout = Value; }
    TConnectionSecurityPolicy SecurityPolicy() const { return FSecurityPolicy; }
    void SetSecurityPolicy(TConnectionSecurityPolicy Value) { FSecurityPolicy = Value; }

    TAPISystemInfo GetSystemInfo();

private:
    friend class TAPITCPEngineClientTestAccess;

    // The reply line without its line end; empty on time-out. Throws EAPIConnectionError when the
    // connection is closed or fails, or the line is longer than MaxLineLength.
    QString SendRequest(const QString& Request);
    QByteArray SendRequestBytes(const QString& Request);
    bool SendCommand(const QString& Request);
    // The shared start of every query: sends, then parses a reply whose top level is an object.
    bool QueryReply(const QString& Request, TAPIJSONReply& Reply);

    static bool IsCommandSucceeded(const QString& Reply);
    static QString JSONEscapeString(const QString& Text);
    static QString JSONQuoteString(const QString& Text);

    void FreeClient();

    QString FCertificatesPath;
    // A QSslSocket when the policy asks for TLS: the TLS layer lives inside the socket.
    std::unique_ptr<QTcpSocket> FClient;
    QString FClientHost = QStringLiteral("127.0.0.1");
    quint16 FClientPort = 8000;
    int32_t FMaxLineLength = 536870912;
    QString FOpenSSLDLLPath;
    int32_t FRequestTimeout = 400;
    TConnectionSecurityPolicy FSecurityPolicy = cnsp_None;
};
