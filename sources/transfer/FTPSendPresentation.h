#pragma once

#include "api/APITypes.h"
#include "transfer/FTPUploader.h"
#include "workorders/model/WorkOrderTypes.h"

#include <QString>
#include <cstdint>
#include <initializer_list>

class TAPITCPEngineClient;

// The FTP send page's rules, without widgets.

// Files the page lists, and the filter it asks the machine with.
inline constexpr char RemoteFileFilter[] = "*.iso;*.dnc;*.tap;*.nc;*.ncc;*.dat;*.ngc;*.txt";
// Patterns of the "File g-code" entry of the file-open dialog.
inline constexpr char LocalFilePatterns[] = "*.iso;*.dnc;*.tap;*.nc;*.ncc;*.dat;*.cnc;*.g;*.txt;*.ngc;*.stl";

// Grid columns: name, size, date.
enum TFTPFileColumn
{
    ftfc_Name,
    ftfc_Size,
    ftfc_Date,
    ftfc_Count
};

// A click on a column header: that column ascending, or descending when it already was ascending.
TWorkOrderFileInfoSortMode NextFileSortMode(TWorkOrderFileInfoSortMode Current, int Column);
// The column a mode sorts by, and whether it sorts descending.
int FileSortModeColumn(TWorkOrderFileInfoSortMode Mode);
bool IsFileSortModeDescending(TWorkOrderFileInfoSortMode Mode);

// The machine's listing as the page shows it: files only (folders dropped), sorted by Mode.
TWorkOrderFileInfoArray RemoteFileList(const TAPIWorkOrderFileInfoArray& Listing, TWorkOrderFileInfoSortMode Mode);
// Same length and every entry equal in type, name, size and the three times.
bool FileListsEqual(const TWorkOrderFileInfoArray& A, const TWorkOrderFileInfoArray& B);

// A 64-bit byte count on a bar that takes 32-bit values: both divided by the same factor so the maximum fits;
// the position is limited to 0..maximum. A maximum of 0 or less gives an empty bar of 1.
struct TProgressBarValues
{
    int32_t Max = 1;
    int32_t Value = 0;
};
TProgressBarValues ScaleToProgressBar(int64_t Max, int64_t Value);

// Replaces each %s and %d of Pattern, in order, with the next argument.
QString FormatMessage(const QString& Pattern, std::initializer_list<QString> Arguments);

// What the page says when an upload has ended, translated: "N of M files sent", and on failure which file
// failed and why, with the files sent before it; files that were gone are named too.
QString UploadSummaryText(const TFTPUploadResult& Result);

// Asks the machine for its file list and compares the stored file's size with the local one. False with a
// translated reason when the file is missing, has another size, or the machine cannot be asked.
bool VerifyStoredFile(TAPITCPEngineClient& Client, const QString& RemoteName, int64_t LocalSize, QString& Problem);
