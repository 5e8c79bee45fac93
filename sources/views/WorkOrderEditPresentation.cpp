/*
 * Holds the edit view's rules free of widgets: trimming and the file-name character test, the
 * order-code check and its message texts, the piece-count multiple test, row enabling, the
 * chooser's filtering and cell texts, and writing a chosen name into a slot. CheckOrderCode trims,
 * then tests the characters, then asks the caller's Exists callback, stopping at the first
 * failure. AreRequestedPiecesMultiples and FileRowEnabling both count a slot only through
 * IsFileSlotNamed. No function keeps state between calls.
 */
#include "views/WorkOrderEditPresentation.h"

namespace {
bool IsBlankOrControl(QChar C)
{
    // Code points 0 to 32 count, so the space and every control character below it are trimmed;
    // other Unicode spaces such as U+00A0 stay.
    return C.unicode() <= 0x20;
}
} // namespace

QString TrimText(const QString& Text)
{
    qsizetype First = 0;
    qsizetype Last = Text.size();
    // Scans in from both ends: for " \tA1 " First stops at 2 and Last at 4, giving "A1"; an
    // all-blank text meets in the middle and yields an empty string.
    while (First < Last && IsBlankOrControl(Text[First]))
        ++First;
    while (Last > First && IsBlankOrControl(Text[Last - 1]))
        --Last;
    return Text.mid(First, Last - First);
}

bool IsFileNameText(const QString& Text)
{
    for (const QChar C : Text) {
        const char16_t U = C.unicode();
        // Unlike TrimText, the space itself passes here, so a blank inside a code or name is
        // allowed; code points from 127 up also pass.
        if (U < 0x20)
            return false;
        switch (U) {
        case u'"':
        case u'*':
        case u'/':
        case u':':
        case u'<':
        case u'>':
        case u'?':
        case u'\\':
        case u'|':
            return false;
        default:
            break;
        }
    }
    return true;
}

TOrderCodeCheck CheckOrderCode(const QString& Text, const std::function<bool(const QString&)>& Exists)
{
    const QString Code = TrimText(Text);
    if (Code.isEmpty())
        return occ_Empty;
    if (!IsFileNameText(Code))
        return occ_InvalidCharacters;
    // An empty callback skips the store lookup, so a trimmed code with allowed characters is then
    // reported valid.
    if (Exists && Exists(Code))
        return occ_Exists;
    return occ_Valid;
}

TOrderCodeMessage OrderCodeMessage(TOrderCodeCheck Check)
{
    const QString Instruction = QStringLiteral("Press OK button to continue");
    switch (Check) {
    case occ_Empty:
        return {QStringLiteral("Invalid empty Order Code field"), Instruction,
                QStringLiteral("Order Code cannot be an empty string !")};
    case occ_InvalidCharacters:
        return {QStringLiteral("Invalid data format"), Instruction,
                QStringLiteral("The entered value ' %s ' is not in a valid data format !")};
    case occ_Exists:
        return {QStringLiteral("Order Code already exists"), Instruction,
                QStringLiteral("This Order Code already exists and cannot be used !")};
    case occ_Valid:
        break;
    }
    // occ_Valid has no message: all three strings come back empty.
    return {};
}

bool IsFileSlotNamed(const TWorkOrderFileData& File)
{
    return !TrimText(File.FileName).isEmpty();
}

bool IsRequestedPiecesMultiple(const TWorkOrderFileData& File)
{
    // A record from the machine may carry 0 pieces per file: only 0 requested pieces are a multiple of it.
    if (File.PiecesPerFile == 0)
        return File.RequestedPieces == 0;
    // E.g. 50 pieces per file with 120 requested leaves remainder 20 and fails; 150 requested
    // leaves 0 and passes.
    return File.RequestedPieces % File.PiecesPerFile == 0;
}

bool AreRequestedPiecesMultiples(const TWorkOrderData& Data)
{
    for (const TWorkOrderFileData& File : Data.FileData)
        if (IsFileSlotNamed(File) && !IsRequestedPiecesMultiple(File))
            return false;
    return true;
}

TFileRowEnabling FileRowEnabling(bool CodeValid, const TWorkOrderFileData& File)
{
    // An invalid code disables the whole row, the folder button included; with a valid code the
    // folder button is always enabled and the other fields only for a named slot.
    if (!CodeValid)
        return {};
    return {IsFileSlotNamed(File), true};
}

TAPIWorkOrderFileInfoArray KeepProgramFiles(const TAPIWorkOrderFileInfoArray& Entries)
{
    TAPIWorkOrderFileInfoArray Files;
    for (const TAPIWorkOrderFileInfo& Entry : Entries)
        if (Entry.FileType == woft_File)
            Files.append(Entry);
    return Files;
}

QString FileListSizeText(const TAPIWorkOrderFileInfo& Entry)
{
    return QString::number(Entry.FileSize);
}

QString FileListDateText(const TAPIWorkOrderFileInfo& Entry)
{
    // A machine that does not know the time sends 0: no date rather than 30/12/1899.
    return Entry.FileLastWriteTime.IsNull() ? QString() : Entry.FileLastWriteTime.GetAsString();
}

QString PendingFileName(const TAPIWorkOrderFileInfoArray& Entries, int Row)
{
    // Row counts from 1 as in the chooser grid: Row 3 reads Entries[2]; rows outside 1 to the
    // entry count give an empty name.
    if (Row < 1 || Row > Entries.size())
        return {};
    const TAPIWorkOrderFileInfo& Entry = Entries[Row - 1];
    return Entry.FileType == woft_File ? Entry.FileName : QString();
}

bool AcceptFileName(TWorkOrderData& Data, int SlotNumber, const QString& Name)
{
    if (SlotNumber < 1 || SlotNumber > WorkOrderFileDataCount)
        return false;
    // Slot number 1 writes index 0; the name is stored as given, without trimming.
    Data.FileData[size_t(SlotNumber - 1)].FileName = Name;
    return true;
}

QStringList OrderPriorityTexts()
{
    return {QStringLiteral("P1 - [ Lowest Level ]"), QStringLiteral("P2 - [ Low Level ]"),
            QStringLiteral("P3 - [ Normal Level ]"), QStringLiteral("P4 - [ High Level ]"),
            QStringLiteral("P5 - [ Hightest Level ]")};
}
