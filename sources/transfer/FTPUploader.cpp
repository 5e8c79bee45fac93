/*
 * Sends a list of local files to the machine's FTP server through one libcurl easy handle. Run
 * filters the paths down to readable files, sets the connection options once, then for each file
 * opens it, builds the URL from its escaped bare name and points both curl callbacks at a
 * TTransfer on the stack. ReadData feeds the file's bytes and TransferInfo throttles current-file
 * progress; both poll the FCancelled flag that Cancel sets from another thread. The first failure,
 * refused verification or cancellation ends the loop, and the result records what was sent.
 */
#include "transfer/FTPUploader.h"

#include "settings/SettingsManager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <curl/curl.h>
#include <memory>

namespace {
// In bytes; handed to CURLOPT_UPLOAD_BUFFERSIZE in Run.
constexpr long UploadBufferSize = 512 * 1024;

// The function-local static is initialised once even when several threads reach it together; its
// value is never read.
void InitCurl()
{
    // Once per process; later uploads share it.
    static const bool Done = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Q_UNUSED(Done);
}

// Lets unique_ptr free the easy handle on every return path of Run.
struct TCurlDeleter
{
    void operator()(CURL* Handle) const { curl_easy_cleanup(Handle); }
};

// What the curl callbacks of one file need.
struct TTransfer
{
    QFile* File = nullptr;
    // Points at the uploader's FCancelled, so a Cancel from another thread is seen inside the next
    // callback.
    const std::atomic<bool>* Cancelled = nullptr;
    // Points at the uploader's callback member; an empty function is checked for before each call.
    const std::function<void(int64_t, int64_t)>* Push = nullptr;
    int32_t IntervalMs = 0;
    // Starts as the local file size and is replaced by curl's upload total when that differs.
    int64_t Max = 0;
    int64_t Value = 0;
    // Not valid until the first push, so the first change is always pushed.
    QElapsedTimer LastPush;
};

// Progress callback; any nonzero return makes curl abort the transfer. With IntervalMs 40, counts
// reported at 0, 15 and 45 ms are pushed at 0 and 45 only, unless a new maximum or the last byte
// forces a push.
int TransferInfo(void* Data, curl_off_t, curl_off_t, curl_off_t UploadTotal, curl_off_t UploadNow)
{
    auto& transfer = *static_cast<TTransfer*>(Data);
    if (transfer.Cancelled->load())
        return 1;
    bool force = false;
    // The expected size of the transfer becomes the bar's maximum, as soon as curl knows it.
    if (UploadTotal > 0 && UploadTotal != transfer.Max) {
        transfer.Max = UploadTotal;
        force = true;
    }
    // curl calls this repeatedly with the same count; with nothing changed there is nothing to
    // push.
    if (UploadNow == transfer.Value && !force)
        return 0;
    transfer.Value = UploadNow;
    // Every push waits for the UI thread: one per buffer would slow the transfer down.
    const bool last = transfer.Max > 0 && transfer.Value >= transfer.Max;
    if (force || last || !transfer.LastPush.isValid() || transfer.LastPush.elapsed() >= transfer.IntervalMs) {
        transfer.LastPush.start();
        if (*transfer.Push)
            (*transfer.Push)(transfer.Max, transfer.Value);
    }
    // Checked again after the push, so a Cancel that arrived during it stops the transfer now.
    return transfer.Cancelled->load() ? 1 : 0;
}

// Read callback: fills up to Size*Count bytes; 0 at end of file tells curl the upload is complete,
// while a read error or cancellation aborts it.
size_t ReadData(char* Buffer, size_t Size, size_t Count, void* Data)
{
    auto& transfer = *static_cast<TTransfer*>(Data);
    if (transfer.Cancelled->load())
        return CURL_READFUNC_ABORT;
    const qint64 read = transfer.File->read(Buffer, qint64(Size * Count));
    return read < 0 ? CURL_READFUNC_ABORT : size_t(read);
}

// curl's generic text for Code, followed by the error buffer's details in parentheses; the details
// are left out when empty or equal to the generic text.
QString CurlErrorText(CURLcode Code, const char* Details)
{
    QString text = QString::fromUtf8(curl_easy_strerror(Code));
    QString details = QString::fromUtf8(Details).trimmed();
    if (!details.isEmpty() && details != text)
        text += QStringLiteral(" (") + details + QStringLiteral(")");
    return text;
}
} // namespace

TFTPUploadSettings TFTPUploadSettings::FromSettings(const TSettingsManager& Settings, const QString& CertificatesPath)
{
    TFTPUploadSettings result;
    result.Host = Settings.MachineControlHostIP.trimmed();
    const qsizetype colon = result.Host.indexOf(u':');
    if (colon >= 0)
        result.Host.truncate(colon);
    result.Port = Settings.FTPServerListenPort;
    result.Username = Settings.FTPServerUsername;
    result.Password = Settings.FTPServerPassword;
    result.SecurityPolicy = Settings.FTPServerSecurityPolicy;
    result.CertificatesPath = CertificatesPath;
    return result;
}

TFTPUploader::TFTPUploader(TFTPUploadSettings Settings) : FSettings(std::move(Settings)) {}

// Backslashes become slashes first, so "C:\jobs\part.nc" also gives "part.nc".
QString TFTPUploader::RemoteName(const QString& Path)
{
    return QFileInfo(QDir::fromNativeSeparators(Path)).fileName();
}

// Keeps the order of Paths; folders and missing or unreadable entries go to Skipped by bare name
// instead.
TTPFileInfoArray TFTPUploader::BuildFileList(const QStringList& Paths, QStringList* Skipped)
{
    TTPFileInfoArray result;
    for (const QString& path : Paths) {
        const QFileInfo info(path);
        if (info.isFile() && info.isReadable())
            result.append({path, info.size()});
        else if (Skipped)
            Skipped->append(RemoteName(path));
    }
    return result;
}

TFTPUploadResult TFTPUploader::Run(const QStringList& Paths)
{
    TFTPUploadResult result;
    // Counts every chosen path, skipped ones included, so the summary compares sent files with
    // what the operator chose.
    result.FileCount = int32_t(Paths.size());
    const TTPFileInfoArray files = BuildFileList(Paths, &result.SkippedFiles);
    // Nothing readable: no transfer and no failure, only the skipped names.
    if (files.isEmpty())
        return result;

    const auto pushCurrent = [this](int64_t Max, int64_t Value) {
        if (OnCurrentFileProgress)
            OnCurrentFileProgress(Max, Value);
    };
    const auto pushTotal = [this](int64_t Max, int64_t Value) {
        if (OnTotalFilesProgress)
            OnTotalFilesProgress(Max, Value);
    };
    int64_t total = 0;
    for (const TTPFileInfo& file : files)
        total += file.FileSize;
    // The current-file bar starts empty; the first file then sets its real size.
    pushCurrent(100, 0);
    pushTotal(total, 0);

    const auto fail = [&result](const QString& Name, const QString& Why) {
        result.FailedFile = Name;
        result.FailureText = Why;
    };

    InitCurl();
    std::unique_ptr<CURL, TCurlDeleter> curl(curl_easy_init());
    if (!curl) {
        fail(RemoteName(files.first().FileName), QStringLiteral("the FTP client could not be created"));
        return result;
    }
    CURL* handle = curl.get();
    // curl writes into this buffer during every perform, so it must live for the whole loop.
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray user = FSettings.Username.toUtf8();
    const QByteArray password = FSettings.Password.toUtf8();
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    // Keeps libcurl from using signals for its timeouts; Run blocks a thread of a multithreaded
    // program.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(handle, CURLOPT_PASSWORD, password.constData());
    // Passive mode (curl's default, never PORT) and image type, so program files arrive byte for byte.
    curl_easy_setopt(handle, CURLOPT_FTPPORT, nullptr);
    curl_easy_setopt(handle, CURLOPT_TRANSFERTEXT, 0L);
    // Files go to the login directory; no folders are created on the server.
    curl_easy_setopt(handle, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_NONE));
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, long(FSettings.ConnectTimeoutMs));
    // Example: 30000 ms gives 30 s; 500 ms would give 0 and is raised to 1.
    const long stallSeconds = std::max(1L, long(FSettings.StallTimeoutMs / 1000));
    curl_easy_setopt(handle, CURLOPT_SERVER_RESPONSE_TIMEOUT, stallSeconds);
    // Together with LOW_SPEED_TIME: less than 1 byte per second for stallSeconds aborts the
    // transfer.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, stallSeconds);
    // Without this, curl never calls TransferInfo.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &TransferInfo);
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, &ReadData);
    // Bigger pieces mean fewer reads, sends and callback rounds per file.
    curl_easy_setopt(handle, CURLOPT_UPLOAD_BUFFERSIZE, UploadBufferSize);

    QByteArray certificate, key;
    if (FSettings.SecurityPolicy == cnsp_sslvTLSv1_2) {
        // Explicit TLS on the control channel only; the data channel stays clear, as the machine expects.
        curl_easy_setopt(handle, CURLOPT_USE_SSL, long(CURLUSESSL_CONTROL));
        curl_easy_setopt(handle, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
        curl_easy_setopt(handle, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_TLSv1_2));
        // The machine's certificate is its own; like the API connection, the peer is not verified.
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 0L);
        // A client certificate is sent only when a folder is given and both files exist in it;
        // otherwise TLS runs without one.
        const QDir folder(FSettings.CertificatesPath);
        const QString certificateFile = folder.filePath(QStringLiteral("server-cert.pem"));
        const QString keyFile = folder.filePath(QStringLiteral("server-key.pem"));
        if (!FSettings.CertificatesPath.isEmpty() && QFileInfo::exists(certificateFile) && QFileInfo::exists(keyFile)) {
            certificate = QFile::encodeName(certificateFile);
            key = QFile::encodeName(keyFile);
            curl_easy_setopt(handle, CURLOPT_SSLCERT, certificate.constData());
            curl_easy_setopt(handle, CURLOPT_SSLKEY, key.constData());
        }
    }

    const QString base = QStringLiteral("ftp://%1:%2/").arg(FSettings.Host).arg(FSettings.Port);
    // Bytes of files already sent and verified; the total bar moves only by whole files.
    int64_t done = 0;
    for (const TTPFileInfo& file : files) {
        const QString name = RemoteName(file.FileName);
        // A Cancel between files stops before the next one is opened.
        if (FCancelled) {
            result.Cancelled = true;
            break;
        }
        // The current-file bar restarts at 0 of this file's size.
        pushCurrent(file.FileSize, 0);
        QFile local(file.FileName);
        // curl asks for whole buffers: Qt's own buffer would only add a copy.
        if (!local.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            // The QFile's own message becomes the failure reason.
            fail(name, local.errorString());
            break;
        }
        const QByteArray utf8Name = name.toUtf8();
        // Escaping keeps the name one path segment: "part 1.nc" becomes "part%201.nc".
        char* escaped = curl_easy_escape(handle, utf8Name.constData(), int(utf8Name.size()));
        const QByteArray url = base.toUtf8() + QByteArray(escaped ? escaped : "");
        curl_free(escaped);

        // Lives on the stack for this file's perform only; READDATA and XFERINFODATA both point at
        // it.
        TTransfer transfer;
        transfer.File = &local;
        transfer.Cancelled = &FCancelled;
        transfer.Push = &OnCurrentFileProgress;
        transfer.IntervalMs = ProgressIntervalMs;
        transfer.Max = file.FileSize;
        curl_easy_setopt(handle, CURLOPT_URL, url.constData());
        curl_easy_setopt(handle, CURLOPT_READDATA, &transfer);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
        // The size curl reports as its upload total, which TransferInfo turns into the bar's
        // maximum.
        curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.FileSize));
        // Cleared so that a message from an earlier file cannot be reported for this one.
        errorText[0] = 0;
        const CURLcode code = curl_easy_perform(handle);
        // Tested before the result code, so a transfer aborted by Cancel ends as Cancelled and not
        // as a failure.
        if (FCancelled) {
            result.Cancelled = true;
            break;
        }
        if (code != CURLE_OK) {
            fail(name, CurlErrorText(code, errorText));
            break;
        }
        QString problem;
        // Runs only after curl reported success; a refusal fails the file with the callback's
        // reason.
        if (OnVerifyStored && !OnVerifyStored(name, file.FileSize, problem)) {
            fail(name, problem);
            break;
        }
        // Example: files of 100 and 300 bytes give a total of 400; once the first is verified, the
        // total bar shows 100 of 400.
        result.SentFiles.append(name);
        done += file.FileSize;
        pushTotal(total, done);
    }
    return result;
}
