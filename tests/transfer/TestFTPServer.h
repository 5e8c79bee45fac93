#pragma once

#include "support/TestPeers.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

// A real FTP server (pyftpdlib under Debian's /usr/bin/python3) on a free loopback port, serving Root.
class TTestFTPServer
{
public:
    struct TOptions
    {
        bool TLS = false;
        // Bytes per second accepted on uploads; 0 for no limit.
        int Throttle = 0;
        // Every stored file keeps only its first Keep bytes; -1 keeps them all.
        int Keep = -1;
    };

    static constexpr const char* User = "kelvane";
    static constexpr const char* Password = "secret";

    ~TTestFTPServer() { Kill(); }

    // The script beside this header in the source tree. Ninja names sources relative to the build folder,
    // the parent of the programs' folder.
    static QString Script()
    {
        const QString header = QString::fromUtf8(__FILE__);
        const QString base = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(".."));
        const QFileInfo info(QDir::isRelativePath(header) ? QDir(base).filePath(header) : header);
        return info.dir().absoluteFilePath(QStringLiteral("ftp_server.py"));
    }

    bool Start(const QString& Root, const TOptions& Options)
    {
        QStringList arguments{Script(),
                              QStringLiteral("--root"),
                              Root,
                              QStringLiteral("--user"),
                              QLatin1String(User),
                              QStringLiteral("--password"),
                              QLatin1String(Password)};
        if (Options.TLS) {
            const TTestCertificate& certificate = TTestCertificate::Get();
            if (!certificate.Ok())
                return false;
            arguments << QStringLiteral("--cert") << certificate.CertificateFile() << QStringLiteral("--key")
                      << certificate.KeyFile();
        }
        if (Options.Throttle > 0)
            arguments << QStringLiteral("--throttle") << QString::number(Options.Throttle);
        if (Options.Keep >= 0)
            arguments << QStringLiteral("--keep") << QString::number(Options.Keep);
        FProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        FProcess.start(QStringLiteral("/usr/bin/python3"), arguments);
        if (!FProcess.waitForStarted(10000))
            return false;
        QDeadlineTimer deadline(15000);
        QByteArray output;
        while (!deadline.hasExpired() && FProcess.state() == QProcess::Running) {
            FProcess.waitForReadyRead(100);
            output += FProcess.readAllStandardOutput();
            const qsizetype at = output.indexOf("PORT ");
            const qsizetype end = output.indexOf('\n', at);
            if (at >= 0 && end > at) {
                FPort = quint16(output.mid(at + 5, end - at - 5).trimmed().toUInt());
                return FPort != 0;
            }
        }
        return false;
    }

    quint16 Port() const { return FPort; }
    // Gone at once, like a machine that was switched off: no goodbye on open connections.
    void Kill()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
    }

private:
    QProcess FProcess;
    quint16 FPort = 0;
};
