#pragma once

#include "api/APITypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>

class TSettingsManager;

// One file of an upload: full local path and size in bytes.
struct TTPFileInfo
{
    QString FileName;
    int64_t FileSize = 0;
};

using TTPFileInfoArray = QList<TTPFileInfo>;

// What an upload needs to know, taken once when it starts.
struct TFTPUploadSettings
{
    QString Host = QStringLiteral("127.0.0.1");
    uint16_t Port = 21;
    QString Username = QStringLiteral("anonymous");
    QString Password;
    TConnectionSecurityPolicy SecurityPolicy = cnsp_None;
    // Folder holding server-cert.pem and server-key.pem, used with TLS when they are there.
    QString CertificatesPath;
    int32_t ConnectTimeoutMs = 6000;
    // A transfer that moves nothing for this long has failed (a server that stopped answering).
    int32_t StallTimeoutMs = 30000;

    // The five fields of the settings model; a ":port" after the machine address belongs to the API.
    static TFTPUploadSettings FromSettings(const TSettingsManager& Settings, const QString& CertificatesPath);
};

// How an upload ended. Names are bare file names, as stored on the server.
struct TFTPUploadResult
{
    // Files the operator chose.
    int32_t FileCount = 0;
    QStringList SentFiles;
    // Chosen files that were gone or unreadable when the upload began.
    QStringList SkippedFiles;
    // The file that failed (the upload stops there) and why; both empty when nothing failed.
    QString FailedFile;
    QString FailureText;
    // Stopped from outside (the program is closing).
    bool Cancelled = false;

    bool Failed() const { return !FailedFile.isEmpty(); }
};

// Uploads files over FTP with libcurl: passive mode, binary type, optionally explicit TLS 1.2 on the control
// channel, one connection for all files, each file stored under its bare name in the login directory.
// Run blocks its thread; Cancel may be called from any other. Shows nothing: everything goes to the callbacks
// and into the result.
class TFTPUploader
{
public:
    explicit TFTPUploader(TFTPUploadSettings Settings);
    TFTPUploader(const TFTPUploader&) = delete;
    TFTPUploader& operator=(const TFTPUploader&) = delete;

    // The current-file bar (maximum, position) and the total bar, in bytes.
    std::function<void(int64_t Max, int64_t Value)> OnCurrentFileProgress;
    std::function<void(int64_t Max, int64_t Value)> OnTotalFilesProgress;
    // Checks a stored file on the machine; false with a reason fails the file. Not set: no check.
    std::function<bool(const QString& RemoteName, int64_t LocalSize, QString& Problem)> OnVerifyStored;

    // Pushes of the current-file bar during a transfer are at least this far apart (the last one always comes).
    int32_t ProgressIntervalMs = 40;

    TFTPUploadResult Run(const QStringList& Paths);
    void Cancel() { FCancelled = true; }
    bool IsCancelled() const { return FCancelled; }

    // The upload list: existing readable files in the given order, with their sizes.
    static TTPFileInfoArray BuildFileList(const QStringList& Paths, QStringList* Skipped = nullptr);
    // The file name without any folder, the name it is stored under.
    static QString RemoteName(const QString& Path);

private:
    TFTPUploadSettings FSettings;
    std::atomic<bool> FCancelled{false};
};
