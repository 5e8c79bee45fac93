/*
 * Runs TFTPUploader against a local FTP server, once with plain FTP and once with explicit TLS.
 * The parameter decides the security policy, and for TLS the shared test certificate is copied to
 * where the upload looks for it. Some tests also start a machine simulator over the server's
 * folder, so VerifyStoredFile can confirm each upload through the API. Progress callbacks are
 * recorded as pairs so bar pushes can be checked, and separate cases check refused logins and runs
 * with only missing files.
 */
#include "transfer/FTPUploader.h"
#include "api/APITCPEngineClient.h"
#include "support/TestUtils.h"
#include "transfer/FTPSendPresentation.h"
#include "transfer/TestFTPServer.h"

#include "MachineSimulator.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
struct TBarPush
{
    // Max and Value are recorded exactly as the uploader reported them, before any scaling to a
    // bar.
    int64_t Max;
    int64_t Value;
};

// Uploads against a real pyftpdlib, plain or with explicit TLS on the control channel.
class FTPUploaderTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Local.isValid());
        ASSERT_TRUE(Remote.isValid());
    }

    bool TLS() const { return GetParam(); }

    void StartServer(TTestFTPServer::TOptions Options = {})
    {
        // The TLS setting always comes from the test parameter, overriding whatever the caller
        // passed.
        Options.TLS = TLS();
        ASSERT_TRUE(Server.Start(Remote.path(), Options)) << "pyftpdlib did not start";
        Settings.Port = Server.Port();
        Settings.Username = QLatin1String(TTestFTPServer::User);
        Settings.Password = QLatin1String(TTestFTPServer::Password);
        Settings.SecurityPolicy = TLS() ? cnsp_sslvTLSv1_2 : cnsp_None;
        if (TLS()) {
            // The program's own certificate and key, beside it, as the TLS upload takes them.
            const QString folder = Local.filePath(QStringLiteral("certificates"));
            QDir().mkpath(folder);
            ASSERT_TRUE(QFile::copy(TTestCertificate::Get().CertificateFile(),
                                    QDir(folder).filePath(QStringLiteral("server-cert.pem"))));
            ASSERT_TRUE(QFile::copy(TTestCertificate::Get().KeyFile(),
                                    QDir(folder).filePath(QStringLiteral("server-key.pem"))));
            Settings.CertificatesPath = folder;
        }
    }

    // The machine lists the folder the FTP server stores into, so uploads can be checked through the API.
    void StartMachine()
    {
        Machine.SetFilesFolder(Remote.path());
        ASSERT_TRUE(Machine.Listen());
        Client.SetPort(Machine.ServerPort());
        Client.SetRequestTimeout(3000);
        Client.SetActive(true);
        ASSERT_TRUE(Client.Active());
    }

    QString LocalFile(const QString& Name, const QByteArray& Bytes)
    {
        const QString path = Local.filePath(Name);
        WriteAll(path, Bytes);
        return path;
    }

    TFTPUploadResult Upload(TFTPUploader& Uploader, const QStringList& Paths)
    {
        // Both callbacks are set before Run, so every push is captured, including the first one.
        Uploader.OnCurrentFileProgress = [this](int64_t Max, int64_t Value) { Current.append({Max, Value}); };
        Uploader.OnTotalFilesProgress = [this](int64_t Max, int64_t Value) { Total.append({Max, Value}); };
        return Uploader.Run(Paths);
    }

    QByteArray Stored(const QString& Name) const { return ReadAll(QDir(Remote.path()).filePath(Name)); }

    QTemporaryDir Local;
    QTemporaryDir Remote;
    TTestFTPServer Server;
    TFTPUploadSettings Settings;
    TMachineSimulator Machine;
    TAPITCPEngineClient Client;
    QList<TBarPush> Current;
    QList<TBarPush> Total;
};

QByteArray Pattern(int Size, char Seed)
{
    // Each byte cycles through 61 values starting at Seed. For example, Pattern(3, 'a') gives
    // "abc", and byte 61 wraps back to Seed.
    QByteArray bytes(Size, Seed);
    for (int i = 0; i < Size; ++i)
        bytes[i] = char(Seed + i % 61);
    return bytes;
}
} // namespace

TEST_P(FTPUploaderTest, SkipsAFileDeletedMeanwhileAndVerifiesTheOthers)
{
    StartServer();
    StartMachine();
    const QString a = LocalFile(QStringLiteral("a.nc"), Pattern(1000, 'a'));
    const QString b = LocalFile(QStringLiteral("b.nc"), Pattern(2500, 'b'));
    const QString c = LocalFile(QStringLiteral("c.nc"), Pattern(4000, 'c'));
    ASSERT_TRUE(QFile::remove(b));

    TFTPUploader uploader(Settings);
    // Each stored file is checked through the machine API after its upload.
    uploader.OnVerifyStored = [this](const QString& Name, int64_t Size, QString& Problem) {
        return VerifyStoredFile(Client, Name, Size, Problem);
    };
    const TFTPUploadResult result = Upload(uploader, {a, b, c});

    EXPECT_FALSE(result.Failed()) << result.FailedFile.toStdString() << ": " << result.FailureText.toStdString();
    EXPECT_EQ(result.FileCount, 3);
    EXPECT_EQ(result.SentFiles, QStringList({QStringLiteral("a.nc"), QStringLiteral("c.nc")}));
    EXPECT_EQ(result.SkippedFiles, QStringList({QStringLiteral("b.nc")}));
    EXPECT_EQ(Stored(QStringLiteral("a.nc")), Pattern(1000, 'a'));
    EXPECT_EQ(Stored(QStringLiteral("c.nc")), Pattern(4000, 'c'));
    EXPECT_FALSE(QFileInfo::exists(QDir(Remote.path()).filePath(QStringLiteral("b.nc"))));

    // The total bar spans the two files that exist, and ends full.
    ASSERT_FALSE(Total.isEmpty());
    // The total bar spans 1000 + 4000 = 5000 bytes; the deleted file is left out from the first
    // push onward.
    EXPECT_EQ(Total.first().Max, 5000);
    EXPECT_EQ(Total.first().Value, 0);
    EXPECT_EQ(Total.last().Max, 5000);
    EXPECT_EQ(Total.last().Value, 5000);
    // Each file's bar ends at its own size.
    ASSERT_FALSE(Current.isEmpty());
    // The last file-bar push belongs to c.nc, the last file sent.
    EXPECT_EQ(Current.last().Max, 4000);
    EXPECT_EQ(Current.last().Value, 4000);
    EXPECT_TRUE(std::any_of(Current.begin(), Current.end(),
                            [](const TBarPush& Push) { return Push.Max == 1000 && Push.Value == 1000; }));
}

TEST_P(FTPUploaderTest, FiftyMegabytesArriveByteIdenticalUnderTheBareName)
{
    StartServer();
    // Every byte value, line ends of both kinds included: a text-mode transfer would change them.
    QByteArray bytes(50 * 1024 * 1024, 0);
    // A fixed seed gives the same 50 MiB on every run.
    QRandomGenerator random(42);
    // fillRange counts 32-bit words, so a quarter of the byte size fills the whole buffer.
    random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    bytes.replace(0, 4, "\r\n\n\r");
    // The path has nested folders, a space and non-ASCII letters; only the last part may reach the
    // server.
    const QString path = LocalFile(QStringLiteral("deep/folder with space/pièce à 1.bin"), bytes);

    TFTPUploader uploader(Settings);
    const TFTPUploadResult result = Upload(uploader, {path});

    ASSERT_FALSE(result.Failed()) << result.FailureText.toStdString();
    EXPECT_EQ(result.SentFiles, QStringList({Text("pièce à 1.bin")}));
    // Only the file itself: no folder was created on the server.
    EXPECT_EQ(QDir(Remote.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({Text("pièce à 1.bin")}));
    EXPECT_TRUE(Stored(Text("pièce à 1.bin")) == bytes);
}

TEST_P(FTPUploaderTest, ServerGoneMidFileNamesThatFileAndKeepsTheEarlierOne)
{
    // Slow enough that the server can be switched off while the second file is on its way.
    StartServer({.Throttle = 256 * 1024});
    const QString first = LocalFile(QStringLiteral("first.nc"), Pattern(1000, 'f'));
    const QString big = LocalFile(QStringLiteral("big.bin"), Pattern(4 * 1024 * 1024, 'g'));

    TFTPUploader uploader(Settings);
    uploader.OnCurrentFileProgress = [this](int64_t Max, int64_t Value) {
        // Only the big file's pushes match, so first.nc completes before the kill.
        if (Max == 4 * 1024 * 1024 && Value > 0)
            Server.Kill();
    };
    QElapsedTimer clock;
    clock.start();
    const TFTPUploadResult result = uploader.Run({first, big});

    // The run must end within 20 s, so the uploader gives up on the dead server.
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_EQ(result.FailedFile, QStringLiteral("big.bin"));
    EXPECT_FALSE(result.FailureText.isEmpty());
    EXPECT_EQ(result.SentFiles, QStringList({QStringLiteral("first.nc")}));
    EXPECT_EQ(Stored(QStringLiteral("first.nc")), Pattern(1000, 'f'));
    const QString summary = UploadSummaryText(result);
    EXPECT_TRUE(summary.contains(QStringLiteral("1 of 2 files sent"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("big.bin was not sent: ") + result.FailureText));
    EXPECT_TRUE(summary.contains(QStringLiteral("Sent before it: first.nc")));
}

TEST_P(FTPUploaderTest, AFileTheMachineHoldsShorterFailsTheUpload)
{
    // With Keep set to 500, the test expects the server to store only 500 bytes of a.nc, and the
    // size check then fails.
    StartServer({.Keep = 500});
    StartMachine();
    const QString a = LocalFile(QStringLiteral("a.nc"), Pattern(1000, 'a'));
    const QString b = LocalFile(QStringLiteral("b.nc"), Pattern(2000, 'b'));

    TFTPUploader uploader(Settings);
    uploader.OnVerifyStored = [this](const QString& Name, int64_t Size, QString& Problem) {
        return VerifyStoredFile(Client, Name, Size, Problem);
    };
    const TFTPUploadResult result = Upload(uploader, {a, b});

    EXPECT_EQ(result.FailedFile, QStringLiteral("a.nc"));
    EXPECT_EQ(result.FailureText, QStringLiteral("the machine holds 500 bytes instead of 1000"));
    EXPECT_TRUE(result.SentFiles.isEmpty());
    // The upload stops at the failed file.
    EXPECT_FALSE(QFileInfo::exists(QDir(Remote.path()).filePath(QStringLiteral("b.nc"))));
}

TEST_P(FTPUploaderTest, StopsThroughTheTransferCallback)
{
    StartServer({.Throttle = 64 * 1024});
    const QString big = LocalFile(QStringLiteral("big.bin"), Pattern(4 * 1024 * 1024, 'g'));

    TFTPUploader uploader(Settings);
    // Cancel is called from inside the progress callback, on the thread running Run.
    uploader.OnCurrentFileProgress = [&uploader](int64_t, int64_t Value) {
        if (Value > 0)
            uploader.Cancel();
    };
    QElapsedTimer clock;
    clock.start();
    const TFTPUploadResult result = uploader.Run({big});

    // At 64 KiB/s the whole file would take a minute.
    EXPECT_LT(clock.elapsed(), 10000);
    // A cancelled run is neither a failure nor a success for any file.
    EXPECT_TRUE(result.Cancelled);
    EXPECT_FALSE(result.Failed());
    EXPECT_TRUE(result.SentFiles.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Security, FTPUploaderTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& Info) { return Info.param ? "TLS" : "Plain"; });

// A refused login and a server that insists on TLS end the upload at the first file, with curl's reason.
TEST(FTPUploaderFailureTest, RefusedLoginsNameTheFirstFile)
{
    QTemporaryDir local, remote;
    ASSERT_TRUE(local.isValid() && remote.isValid());
    TTestFTPServer server;
    // This server requires TLS, which is what the second case relies on.
    ASSERT_TRUE(server.Start(remote.path(), {.TLS = true}));
    const QString file = local.filePath(QStringLiteral("part.nc"));
    WriteAll(file, "G0 X0\n");

    struct TCase
    {
        const char* Name;
        const char* Password;
        TConnectionSecurityPolicy Policy;
        const char* Reason;
    };
    const TCase cases[] = {
        {"wrong password", "not-the-password", cnsp_sslvTLSv1_2, "Login denied"},
        {"plain login to a server that requires TLS", TTestFTPServer::Password, cnsp_None, "Login denied"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFTPUploadSettings settings;
        settings.Port = server.Port();
        settings.Username = QLatin1String(TTestFTPServer::User);
        settings.Password = QLatin1String(c.Password);
        settings.SecurityPolicy = c.Policy;
        TFTPUploader uploader(settings);
        const TFTPUploadResult result = uploader.Run({file});
        EXPECT_EQ(result.FailedFile, QStringLiteral("part.nc"));
        EXPECT_TRUE(result.FailureText.startsWith(QLatin1String(c.Reason))) << result.FailureText.toStdString();
        EXPECT_TRUE(result.SentFiles.isEmpty());
        // After each refused case the server folder must still be empty.
        EXPECT_TRUE(QDir(remote.path()).isEmpty());
    }
}

TEST(FTPUploaderFailureTest, OnlyMissingFilesMakeNoConnection)
{
    // The listener stands in for a server; any connection attempt would show up on it.
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    TFTPUploadSettings settings;
    settings.Port = listener.serverPort();
    QTemporaryDir local;
    ASSERT_TRUE(local.isValid());

    TFTPUploader uploader(settings);
    int pushes = 0;
    uploader.OnCurrentFileProgress = [&pushes](int64_t, int64_t) { ++pushes; };
    uploader.OnTotalFilesProgress = [&pushes](int64_t, int64_t) { ++pushes; };
    const TFTPUploadResult result =
        uploader.Run({local.filePath(QStringLiteral("gone.nc")), local.filePath(QStringLiteral("also gone.tap"))});

    // Nothing may connect within 300 ms, and no progress may be pushed when every file is missing.
    EXPECT_FALSE(listener.waitForNewConnection(300));
    EXPECT_EQ(pushes, 0);
    EXPECT_FALSE(result.Failed());
    EXPECT_EQ(result.FileCount, 2);
    // Missing files are listed in the order given.
    EXPECT_EQ(result.SkippedFiles, QStringList({QStringLiteral("gone.nc"), QStringLiteral("also gone.tap")}));
    EXPECT_EQ(UploadSummaryText(result),
              QStringLiteral("0 of 2 files sent\nNot found on this PC: gone.nc, also gone.tap"));
}
