/*
 * Tests the pure helpers behind the send page: the sort-mode cycle driven by header clicks,
 * scaling 64-bit byte counts into int progress bars, building and comparing the remote file list,
 * the upload summary text, and VerifyStoredFile, which asks a machine simulator whether an
 * uploaded file is listed with the right size.
 */
#include "transfer/FTPSendPresentation.h"
#include "api/APITCPEngineClient.h"
#include "support/TestUtils.h"

#include "MachineSimulator.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

TEST(FTPSendPresentationTest, HeaderClicksCycleTheSortMode)
{
    struct TCase
    {
        TWorkOrderFileInfoSortMode Current;
        int Column;
        TWorkOrderFileInfoSortMode Next;
    };
    // Clicking the column already sorted flips the direction, and clicking another of the three
    // columns starts it ascending.
    const TCase cases[] = {
        {wosm_Name_Asc, ftfc_Name, wosm_Name_Dsc},
        {wosm_Name_Dsc, ftfc_Name, wosm_Name_Asc},
        {wosm_Name_Asc, ftfc_Size, wosm_Size_Asc},
        {wosm_Size_Asc, ftfc_Size, wosm_Size_Dsc},
        {wosm_Size_Dsc, ftfc_Size, wosm_Size_Asc},
        {wosm_Size_Dsc, ftfc_Date, wosm_Date_Asc},
        {wosm_Date_Asc, ftfc_Date, wosm_Date_Dsc},
        {wosm_Date_Dsc, ftfc_Name, wosm_Name_Asc},
        // Outside the three columns nothing changes.
        {wosm_Size_Dsc, 3, wosm_Size_Dsc},
        {wosm_Size_Dsc, -1, wosm_Size_Dsc},
    };
    for (const TCase& c : cases) {
        // The trace names the failing case in the test output.
        SCOPED_TRACE(::testing::Message() << int(c.Current) << " click " << c.Column);
        EXPECT_EQ(NextFileSortMode(c.Current, c.Column), c.Next);
    }
    EXPECT_EQ(FileSortModeColumn(wosm_Size_Dsc), int(ftfc_Size));
    EXPECT_TRUE(IsFileSortModeDescending(wosm_Size_Dsc));
    EXPECT_FALSE(IsFileSortModeDescending(wosm_Date_Asc));
}

TEST(FTPSendPresentationTest, ByteCountsFitTheBars)
{
    // The expected bars fit dividing both numbers by the smallest whole divisor that brings Max
    // below the int32 maximum. int32Max needs 2, so 7 becomes 3; 5 GiB needs 3.
    constexpr int64_t int32Max = std::numeric_limits<int32_t>::max();
    struct TCase
    {
        int64_t Max, Value;
        int32_t BarMax, BarValue;
    };
    const TCase cases[] = {
        {0, 0, 1, 0},         // an empty file: an empty bar, never a busy one
        {-5, 3, 1, 0},        //
        {100, 40, 100, 40},   //
        {100, 140, 100, 100}, // never past the end
        {100, -1, 100, 0},    //
        {int32Max - 1, int32Max - 1, int32_t(int32Max - 1), int32_t(int32Max - 1)},
        {int32Max, 7, int32_t(int32Max / 2), 3},
        {5LL << 30, 5LL << 30, int32_t((5LL << 30) / 3), int32_t((5LL << 30) / 3)}, // 5 GiB, finished
        {5LL << 30, 5LL << 29, int32_t((5LL << 30) / 3), int32_t((5LL << 29) / 3)}, // 5 GiB, half way
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Max << " / " << c.Value);
        const TProgressBarValues bar = ScaleToProgressBar(c.Max, c.Value);
        EXPECT_EQ(bar.Max, c.BarMax);
        EXPECT_EQ(bar.Value, c.BarValue);
        // Every case must also give a positive maximum and a value no higher than it.
        EXPECT_GT(bar.Max, 0);
        EXPECT_LE(bar.Value, bar.Max);
    }
}

TEST(FTPSendPresentationTest, TheListDropsFoldersAndFollowsTheSortMode)
{
    const auto entry = [](uint32_t Type, const char* Name, int64_t Size, int64_t Written) {
        TAPIWorkOrderFileInfo info;
        info.FileType = Type;
        info.FileName = QLatin1String(Name);
        info.FileSize = Size;
        info.FileLastWriteTime.AsInt64 = Written;
        return info;
    };
    // The entry of type 0 ("archive") appears in none of the expected lists.
    const TAPIWorkOrderFileInfoArray listing = {entry(1, "b.nc", 30, 300), entry(0, "archive", 0, 999),
                                                entry(1, "A.tap", 20, 100), entry(1, "c.iso", 10, 200)};
    const auto names = [](const TWorkOrderFileInfoArray& Files) {
        QStringList result;
        for (const TWorkOrderFileInfo& file : Files)
            result.append(file.FileName);
        return result.join(u' ');
    };
    EXPECT_EQ(names(RemoteFileList(listing, wosm_Name_Asc)), QStringLiteral("A.tap b.nc c.iso"));
    EXPECT_EQ(names(RemoteFileList(listing, wosm_Name_Dsc)), QStringLiteral("c.iso b.nc A.tap"));
    // Size descending: 30, 20, 10. Date ascending below uses the write times 100, 200, 300.
    EXPECT_EQ(names(RemoteFileList(listing, wosm_Size_Dsc)), QStringLiteral("b.nc A.tap c.iso"));
    EXPECT_EQ(names(RemoteFileList(listing, wosm_Date_Asc)), QStringLiteral("A.tap c.iso b.nc"));
    // The write time is carried over as its raw int64 value.
    EXPECT_EQ(RemoteFileList(listing, wosm_Name_Asc).first().FileLastWriteTime, 100);

    const TWorkOrderFileInfoArray shown = RemoteFileList(listing, wosm_Name_Asc);
    // Equality depends on order, on every compared field including the access time, and on length.
    EXPECT_TRUE(FileListsEqual(shown, RemoteFileList(listing, wosm_Name_Asc)));
    EXPECT_FALSE(FileListsEqual(shown, RemoteFileList(listing, wosm_Size_Asc)));
    TWorkOrderFileInfoArray touched = shown;
    touched[1].FileLastAccessTime += 1;
    EXPECT_FALSE(FileListsEqual(shown, touched));
    EXPECT_FALSE(FileListsEqual(shown, shown.mid(1)));
}

TEST(FTPSendPresentationTest, SummaryNamesWhatWasSentAndWhatFailed)
{
    TFTPUploadResult sent;
    sent.FileCount = 2;
    sent.SentFiles = {QStringLiteral("a.nc"), QStringLiteral("b.nc")};
    // When nothing failed or was skipped, the summary is the count line alone.
    EXPECT_EQ(UploadSummaryText(sent), QStringLiteral("2 of 2 files sent"));

    TFTPUploadResult failedFirst;
    failedFirst.FileCount = 1;
    failedFirst.FailedFile = QStringLiteral("a.nc");
    failedFirst.FailureText = QStringLiteral("Login denied");
    // When the first file fails, "No file was sent before it." takes the place of the list of
    // earlier files.
    EXPECT_EQ(UploadSummaryText(failedFirst),
              QStringLiteral("0 of 1 files sent\na.nc was not sent: Login denied\nNo file was sent before it."));

    // A reason holding placeholders of its own is taken as it is.
    TFTPUploadResult failedLater = failedFirst;
    failedLater.FileCount = 4;
    failedLater.SentFiles = {QStringLiteral("x.nc"), QStringLiteral("y.nc")};
    // The text contains % signs; it must come out unchanged.
    failedLater.FailureText = QStringLiteral("100%d done %s");
    failedLater.SkippedFiles = {QStringLiteral("gone.nc")};
    EXPECT_EQ(UploadSummaryText(failedLater),
              QStringLiteral("2 of 4 files sent\na.nc was not sent: 100%d done %s\nSent before it: x.nc, y.nc\n"
                             "Not found on this PC: gone.nc"));
}

TEST(FTPSendPresentationTest, StoredFilesAreCheckedThroughTheMachine)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    WriteAll(folder.filePath(QStringLiteral("part.nc")), QByteArray(10, 'x'));
    QDir(folder.path()).mkdir(QStringLiteral("folder.nc"));
    TMachineSimulator machine;
    machine.SetFilesFolder(folder.path());
    ASSERT_TRUE(machine.Listen());
    TAPITCPEngineClient client;
    client.SetPort(machine.ServerPort());
    client.SetRequestTimeout(3000);

    QString problem;
    // Without an active client the check fails with a connection problem and sends no request.
    EXPECT_FALSE(VerifyStoredFile(client, QStringLiteral("part.nc"), 10, problem));
    EXPECT_EQ(problem, QStringLiteral("it could not be checked: no connection with the machine"));

    client.SetActive(true);
    ASSERT_TRUE(client.Active());
    struct TCase
    {
        const char* Name;
        int64_t Size;
        bool Ok;
        const char* Problem;
    };
    const TCase cases[] = {
        {"part.nc", 10, true, ""},
        {"part.nc", 11, false, "the machine holds 10 bytes instead of 11"},
        {"PART.NC", 10, false, "it is not in the machine's file list after the upload"},
        {"folder.nc", 0, false, "it is not in the machine's file list after the upload"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        problem.clear();
        EXPECT_EQ(VerifyStoredFile(client, QLatin1String(c.Name), c.Size, problem), c.Ok);
        EXPECT_EQ(problem, QLatin1String(c.Problem));
    }
}
