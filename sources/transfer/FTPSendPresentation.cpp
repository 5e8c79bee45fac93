/*
 * Turns machine file listings into the page's sorted file list, maps header clicks to sort modes,
 * scales 64-bit progress counts into progress-bar ranges and builds the translated upload summary.
 * RemoteFileList and FileListsEqual work on the same TWorkOrderFileInfo rows, and
 * NextFileSortMode, FileSortModeColumn and IsFileSortModeDescending share one rule: each column
 * has an ascending mode followed by its descending mode. VerifyStoredFile asks the machine again
 * after an upload and compares the stored size with the local one.
 */
#include "transfer/FTPSendPresentation.h"

#include "api/APITCPEngineClient.h"
#include "settings/GNUGetTextUtils.h"

#include <algorithm>
#include <limits>

// A click on the column already sorted ascending switches to its descending mode. Any other state
// of that column falls back to ascending, so repeated clicks toggle.
TWorkOrderFileInfoSortMode NextFileSortMode(TWorkOrderFileInfoSortMode Current, int Column)
{
    TWorkOrderFileInfoSortMode base = wosm_Name_Asc;
    if (Column == ftfc_Size)
        base = wosm_Size_Asc;
    else if (Column == ftfc_Date)
        base = wosm_Date_Asc;
    else if (Column != ftfc_Name)
        return Current;
    return Current == base ? TWorkOrderFileInfoSortMode(base + 1) : base;
}

int FileSortModeColumn(TWorkOrderFileInfoSortMode Mode)
{
    // Relies on the mode pairs being ordered like the columns: mode 3 gives column 1, and the rule
    // below makes it descending.
    return int(Mode) / 2;
}

bool IsFileSortModeDescending(TWorkOrderFileInfoSortMode Mode)
{
    return int(Mode) % 2 == 1;
}

TWorkOrderFileInfoArray RemoteFileList(const TAPIWorkOrderFileInfoArray& Listing, TWorkOrderFileInfoSortMode Mode)
{
    TWorkOrderFileInfoArray result;
    for (const TAPIWorkOrderFileInfo& entry : Listing) {
        // Folders and other entry types are dropped, so the page lists plain files only.
        if (entry.FileType != uint32_t(woft_File))
            continue;
        TWorkOrderFileInfo info;
        info.FileType = woft_File;
        info.FileName = entry.FileName;
        info.FileSize = entry.FileSize;
        info.FileCreationTime = entry.FileCreationTime.AsInt64;
        info.FileLastAccessTime = entry.FileLastAccessTime.AsInt64;
        info.FileLastWriteTime = entry.FileLastWriteTime.AsInt64;
        result.append(info);
    }
    return SortWorkOrderFileInfoArray(result, Mode);
}

bool FileListsEqual(const TWorkOrderFileInfoArray& A, const TWorkOrderFileInfoArray& B)
{
    // The four-iterator form makes lists of different length unequal.
    return std::equal(A.begin(), A.end(), B.begin(), B.end(),
                      [](const TWorkOrderFileInfo& L, const TWorkOrderFileInfo& R) { return L.IsEqualTo(R); });
}

TProgressBarValues ScaleToProgressBar(int64_t Max, int64_t Value)
{
    // An unknown or empty total leaves both bar values at zero.
    if (Max <= 0)
        return {};
    constexpr int64_t limit = std::numeric_limits<int32_t>::max();
    // Keeps both values within int32: Max 5,000,000,000 gives divisor 3 and a bar maximum of
    // 1,666,666,666. Any Max up to the int32 limit gives divisor 1.
    const int64_t divisor = Max / limit + 1;
    // Clamping keeps a negative or overshooting count inside the bar.
    const int64_t value = std::clamp<int64_t>(Value, 0, Max);
    return {int32_t(Max / divisor), int32_t(value / divisor)};
}

QString FormatMessage(const QString& Pattern, std::initializer_list<QString> Arguments)
{
    QString result;
    auto argument = Arguments.begin();
    for (qsizetype i = 0; i < Pattern.size(); ++i) {
        // Only %s and %d are replaced, with the arguments taken in order. Once the arguments run
        // out, further placeholders stay as literal text, and surplus arguments are ignored.
        const bool placeholder =
            Pattern[i] == u'%' && i + 1 < Pattern.size() && (Pattern[i + 1] == u's' || Pattern[i + 1] == u'd');
        if (placeholder && argument != Arguments.end()) {
            result += *argument++;
            ++i;
        } else {
            result += Pattern[i];
        }
    }
    return result;
}

QString UploadSummaryText(const TFTPUploadResult& Result)
{
    const QString comma = QStringLiteral(", ");
    QStringList lines;
    lines.append(FormatMessage(gettext(QStringLiteral("%d of %d files sent")),
                               {QString::number(Result.SentFiles.size()), QString::number(Result.FileCount)}));
    // A failure is reported even when the upload was also cancelled.
    if (Result.Failed()) {
        lines.append(
            FormatMessage(gettext(QStringLiteral("%s was not sent: %s")), {Result.FailedFile, Result.FailureText}));
        if (Result.SentFiles.isEmpty())
            lines.append(gettext(QStringLiteral("No file was sent before it.")));
        else
            lines.append(FormatMessage(gettext(QStringLiteral("Sent before it: %s")), {Result.SentFiles.join(comma)}));
    } else if (Result.Cancelled) {
        lines.append(gettext(QStringLiteral("The upload was stopped.")));
    }
    if (!Result.SkippedFiles.isEmpty())
        lines.append(
            FormatMessage(gettext(QStringLiteral("Not found on this PC: %s")), {Result.SkippedFiles.join(comma)}));
    return lines.join(u'\n');
}

bool VerifyStoredFile(TAPITCPEngineClient& Client, const QString& RemoteName, int64_t LocalSize, QString& Problem)
{
    if (!Client.Active()) {
        Problem = gettext(QStringLiteral("it could not be checked: no connection with the machine"));
        return false;
    }
    // All files: the page's filter leaves out some of the types the operator may send.
    const TAPIWorkOrderFileInfoArray listing = Client.GetWorkOrderFileList(QString(), QStringLiteral("*.*"));
    for (const TAPIWorkOrderFileInfo& entry : listing) {
        if (entry.FileType != uint32_t(woft_File) || entry.FileName != RemoteName)
            continue;
        // Only the first entry with that name decides the result.
        if (entry.FileSize == LocalSize)
            return true;
        Problem = FormatMessage(gettext(QStringLiteral("the machine holds %s bytes instead of %s")),
                                {QString::number(entry.FileSize), QString::number(LocalSize)});
        return false;
    }
    Problem = gettext(QStringLiteral("it is not in the machine's file list after the upload"));
    return false;
}
