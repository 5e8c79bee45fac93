#pragma once

#include "api/APITypes.h"
#include "workorders/model/WorkOrderTypes.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

// The edit view's rules, free of widgets, so each one can be checked as a table.

// Leading and trailing blanks and control characters removed (a code or file name typed with a tab or a
// trailing space is the same name).
QString TrimText(const QString& Text);

// True when Text may stand in a file name: no code point 0 to 31 and none of " * / : < > ? \ |.
bool IsFileNameText(const QString& Text);

enum TOrderCodeCheck : uint8_t
{
    occ_Valid,
    occ_Empty,
    occ_InvalidCharacters,
    occ_Exists
};

// The first failing test for a new order's code (typed text, trimmed here). Exists asks the store.
TOrderCodeCheck CheckOrderCode(const QString& Text, const std::function<bool(const QString&)>& Exists);

// What one refused code shows: title, instruction and content, English (translated when shown).
struct TOrderCodeMessage
{
    QString Title;
    QString Instruction;
    // "%s" stands for the code as typed.
    QString Content;
};
TOrderCodeMessage OrderCodeMessage(TOrderCodeCheck Check);

// A slot takes part in the order when its name is not blank.
bool IsFileSlotNamed(const TWorkOrderFileData& File);
// Requested pieces are a whole number of runs of the program.
bool IsRequestedPiecesMultiple(const TWorkOrderFileData& File);
// Every named slot passes the multiple test (blank slots are not part of the order).
bool AreRequestedPiecesMultiples(const TWorkOrderData& Data);

// Which controls of the view are enabled, from the code's validity and the record.
struct TFileRowEnabling
{
    // Label, name field, trash button and both number fields.
    bool Fields = false;
    // The "..." button.
    bool FolderButton = false;
    bool operator==(const TFileRowEnabling&) const = default;
};
TFileRowEnabling FileRowEnabling(bool CodeValid, const TWorkOrderFileData& File);

// The programs the chooser offers, and the listing's entries that are files, in the order received.
inline const QString WorkOrderProgramFileFilter = QStringLiteral("*.iso;*.dnc;*.tap;*.nc;*.ncc;*.dat;*.ngc;*.txt");
TAPIWorkOrderFileInfoArray KeepProgramFiles(const TAPIWorkOrderFileInfoArray& Entries);

// Cell texts of the chooser: the name, the size in bytes, the last-write time in local time.
QString FileListSizeText(const TAPIWorkOrderFileInfo& Entry);
QString FileListDateText(const TAPIWorkOrderFileInfo& Entry);

// Pending name after a click on data row Row (1 = first entry): the entry's name when it is a file,
// otherwise empty.
QString PendingFileName(const TAPIWorkOrderFileInfoArray& Entries, int Row);

// Writes Name into slot SlotNumber (1 to 8); false, and the record unchanged, for any other number.
bool AcceptFileName(TWorkOrderData& Data, int SlotNumber, const QString& Name);

// Priority items in the order of TWorkOrderPriority, English.
QStringList OrderPriorityTexts();

// Limits of the piece counts, as ValidateEditValue takes them.
inline const QString PiecesMinText = QStringLiteral("1");
inline const QString PiecesMaxText = QStringLiteral("999999");
