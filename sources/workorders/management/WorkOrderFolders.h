#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <functional>

// Order codes come from the machine and name folders on disk, so a code is never used raw for a disk
// operation. The folder (and file) name of a code is the code with exactly these characters written as
// "%" and two upper-case hex digits of their code point:
//   - control characters (U+0000 to U+001F and U+007F),
//   - / \ : * ? " < > |  (path separators and what a Windows folder name may not hold),
//   - % itself, so the mapping can be undone,
//   - a "." at the start, so no code names a hidden folder, "." or "..", or a staging folder.
// Every other character stays as it is, so "WO-17" is stored as "WO-17" and "WO/2024/17" as
// "WO%2F2024%2F17". The codes "", "." and ".." have no folder name and never touch the disk.

// True when Code is its own folder name (nothing to escape, and not "", "." or "..").
bool IsSafeOrderCode(const QString& Code);

// The folder name of Code; empty for "", "." and "..".
QString OrderCodeToFolderName(const QString& Code);

// The code stored under folder Name; empty when Name is not a name OrderCodeToFolderName gives (a foreign
// or staging folder, a lower-case or broken escape), so such folders are never taken for an order.
QString FolderNameToOrderCode(const QString& Name);

// Replaces Root/FolderName by a new folder holding the one file that WriteFile writes (it is given the file
// name FolderName + ".xml"). The new folder is written beside the old one first and swapped in only when
// it is complete; the old folder then goes to the trash. On any failure the old folder is where it was and
// nothing new is left behind. Root ends with "/" and is created when missing.
bool ReplaceOrderFolder(const QString& Root, const QString& FolderName,
                        const std::function<bool(const QString& FileName)>& WriteFile);

// Moves a file or folder to the desktop trash; false when it could not go there (then it stays
// where it was: nothing is ever deleted outright).
bool MoveToTrash(const QString& Path, QString* PathInTrash = nullptr);

// File masks separated by ";" ("*.nc; *.txt"), matched without regard to case. "*.*" also matches names
// without a dot.
QList<QRegularExpression> ParseFileMasks(const QString& Filter);
// True when Masks is empty or one of them matches the whole of Name.
bool MatchesFileMasks(const QList<QRegularExpression>& Masks, const QString& Name);
