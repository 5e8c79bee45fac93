/*
 * Shared fixtures for network tests: a certificate and key made once by the openssl command into a
 * temporary folder, and a free loopback port.
 */
#pragma once

#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

// A self-signed certificate and key for TLS peers, made once per test program.
class TTestCertificate
{
public:
    static const TTestCertificate& Get()
    {
        // Built on the first call only; the folder and both files last until the program ends.
        static TTestCertificate Instance;
        return Instance;
    }
    QString CertificateFile() const { return FDir.filePath(QStringLiteral("cert.pem")); }
    QString KeyFile() const { return FDir.filePath(QStringLiteral("key.pem")); }
    bool Ok() const { return FOk; }

private:
    TTestCertificate()
    {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                       QStringLiteral("3650"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
                       QStringLiteral("-keyout"), KeyFile(), QStringLiteral("-out"), CertificateFile()});
        // Ok() is false when openssl is missing, fails, or takes over 60 s.
        FOk = openssl.waitForFinished(60000) && openssl.exitCode() == 0;
    }
    QTemporaryDir FDir;
    bool FOk = false;
};

// A loopback port on which nothing listens.
inline quint16 ClosedPort()
{
    // Port 0 lets the system pick a free port. The server closes when the function returns, so
    // nothing listens there afterwards.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}
