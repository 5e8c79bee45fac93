/*
 * Checks the pure helpers behind the work-order edit view by calling them directly with hand-built
 * orders, slots and listing entries, so no widget, store or machine is involved. The order-code
 * check gets its existence lookup as a function argument, and Exists fixes that lookup to a single
 * known code. Most cases are tables: the order of entries shows which refusal wins when more than
 * one applies, and the numeric cases trace the piece-count rule through its zero and large edges.
 * The file-chooser helpers are checked on one mixed listing of files and folders, including how
 * 1-based rows and slots map onto 0-based arrays.
 */
#include "views/WorkOrderEditPresentation.h"
#include "support/TestUtils.h"

#include <gtest/gtest.h>

namespace {
// One row of the code-check table: the raw text as UTF-8 bytes and the outcome CheckOrderCode must
// return for that text.
struct TCodeCase
{
    const char* Text;
    TOrderCodeCheck Expected;
};

// Parameterised over TCodeCase, so each code in the table runs as its own test instance and fails
// on its own.
class OrderCodeCheckTest : public ::testing::TestWithParam<TCodeCase>
{
};

// The store holds "WO-7" only.
bool Exists(const QString& Code)
{
    // The comparison is exact and case-sensitive, which is why "wo-7" in the table comes out valid
    // and not as an existing code.
    return Code == QStringLiteral("WO-7");
}

// Builds one file slot with only the name and the two counts the multiple rule reads; every other
// field keeps its default.
TWorkOrderFileData Slot(const char* Name, uint32_t PiecesPerFile, uint32_t RequestedPieces)
{
    TWorkOrderFileData file;
    file.FileName = QString::fromUtf8(Name);
    file.PiecesPerFile = PiecesPerFile;
    file.RequestedPieces = RequestedPieces;
    return file;
}

// Builds one chooser listing entry; Type takes a woft_ value, so files and folders go through the
// same helper.
TAPIWorkOrderFileInfo Entry(uint32_t Type, const char* Name)
{
    TAPIWorkOrderFileInfo entry;
    entry.FileType = Type;
    entry.FileName = QString::fromUtf8(Name);
    return entry;
}
} // namespace

TEST_P(OrderCodeCheckTest, FirstFailingTestWins)
{
    // The text is converted from UTF-8 so the non-ASCII cases reach the check as characters; the
    // streamed text names the failing case in the report.
    EXPECT_EQ(CheckOrderCode(QString::fromUtf8(GetParam().Text), Exists), GetParam().Expected) << GetParam().Text;
}

// Blank-only text counts as empty, inner spaces and letters outside ASCII pass, and any slash,
// backslash, colon, asterisk, question mark, quote, angle bracket, pipe or control character such
// as 0x01 or 0x1F is refused.
INSTANTIATE_TEST_SUITE_P(
    Codes, OrderCodeCheckTest,
    ::testing::Values(TCodeCase{"", occ_Empty}, TCodeCase{"   ", occ_Empty}, TCodeCase{"\t\r\n", occ_Empty},
                      TCodeCase{"WO-8", occ_Valid}, TCodeCase{"  WO-8\t", occ_Valid},
                      TCodeCase{"Ordine 12 à", occ_Valid}, TCodeCase{"WO-\xF0\x9F\x94\xA7", occ_Valid},
                      TCodeCase{"WO/2024/17", occ_InvalidCharacters}, TCodeCase{"WO\\1", occ_InvalidCharacters},
                      TCodeCase{"A:B", occ_InvalidCharacters}, TCodeCase{"A*", occ_InvalidCharacters},
                      TCodeCase{"A?", occ_InvalidCharacters}, TCodeCase{"\"A\"", occ_InvalidCharacters},
                      TCodeCase{"<A>", occ_InvalidCharacters}, TCodeCase{"A|B", occ_InvalidCharacters},
                      TCodeCase{"A\x01"
                                "B",
                                occ_InvalidCharacters},
                      TCodeCase{"A\x1F"
                                "B",
                                occ_InvalidCharacters},
                      // Trimmed before the store is asked; a bad character is reported before existence.
                      TCodeCase{"WO-7", occ_Exists}, TCodeCase{" WO-7 ", occ_Exists},
                      TCodeCase{"WO-7/", occ_InvalidCharacters}, TCodeCase{"wo-7", occ_Valid}));

TEST(WorkOrderEditPresentationTest, EachRefusedCodeHasItsMessage)
{
    EXPECT_EQ(OrderCodeMessage(occ_Empty).Title, QStringLiteral("Invalid empty Order Code field"));
    EXPECT_EQ(OrderCodeMessage(occ_InvalidCharacters).Title, QStringLiteral("Invalid data format"));
    // The invalid-characters content keeps a literal "' %s '" placeholder, so the text is not
    // filled in by OrderCodeMessage itself.
    EXPECT_TRUE(OrderCodeMessage(occ_InvalidCharacters).Content.contains(QStringLiteral("' %s '")));
    EXPECT_EQ(OrderCodeMessage(occ_Exists).Title, QStringLiteral("Order Code already exists"));
    for (TOrderCodeCheck check : {occ_Empty, occ_InvalidCharacters, occ_Exists})
        EXPECT_EQ(OrderCodeMessage(check).Instruction, QStringLiteral("Press OK button to continue"));
    // occ_Valid maps to a message whose title is empty.
    EXPECT_TRUE(OrderCodeMessage(occ_Valid).Title.isEmpty());
}

TEST(WorkOrderEditPresentationTest, RequestedPiecesMustBeWholeRuns)
{
    // Multiple means RequestedPieces is a whole number of runs of PiecesPerFile: 10 of 3 fails
    // because 10 = 3 * 3 + 1, 9 and 12 of 3 pass, 2 of 3 fails, 0 requested passes for any size,
    // and a size of 0 passes only with 0 requested.
    const struct
    {
        uint32_t PiecesPerFile;
        uint32_t RequestedPieces;
        bool Multiple;
    } cases[] = {{3, 10, false}, {3, 9, true}, {3, 12, true},          {3, 2, false},
                 {1, 1, true},   {7, 0, true}, {999999, 999999, true}, {999999, 999998, false},
                 {0, 0, true},   {0, 5, false} /* a record from the machine may carry 0 */};
    for (const auto& c : cases)
        EXPECT_EQ(IsRequestedPiecesMultiple(Slot("a.nc", c.PiecesPerFile, c.RequestedPieces)), c.Multiple)
            << c.PiecesPerFile << " per file, " << c.RequestedPieces << " requested";
}

TEST(WorkOrderEditPresentationTest, OnlyNamedSlotsTakePartInTheMultipleTest)
{
    TWorkOrderData order;
    // Nine pieces at three per file is exactly three runs, so an order with this one slot passes.
    order.FileData[0] = Slot("bracket.nc", 3, 9);
    EXPECT_TRUE(AreRequestedPiecesMultiples(order));

    // Cleared by its trash button (counts kept) or holding only blanks: not part of the order.
    order.FileData[1] = Slot("", 3, 10);
    order.FileData[2] = Slot(" \t ", 4, 7);
    // Slots 2 and 3 would fail the rule (10 of 3, 7 of 4), yet the order still passes because
    // neither has a name once trimmed.
    EXPECT_TRUE(AreRequestedPiecesMultiples(order));
    EXPECT_FALSE(IsFileSlotNamed(order.FileData[2]));

    // Slot 8 is the last in the array; naming it with 10 of 3 makes the whole order fail, so the
    // check reaches the end of the array.
    order.FileData[7] = Slot("cover.nc", 3, 10);
    EXPECT_FALSE(AreRequestedPiecesMultiples(order));
}

TEST(WorkOrderEditPresentationTest, FileRowEnabling)
{
    const TWorkOrderFileData named = Slot("bracket.nc", 1, 1);
    const TWorkOrderFileData blank = Slot("  ", 1, 1);
    // The first flag is set only when the row is enabled and the slot is named; the second follows
    // the row flag alone, named or blank.
    EXPECT_EQ(FileRowEnabling(true, named), (TFileRowEnabling{true, true}));
    EXPECT_EQ(FileRowEnabling(true, blank), (TFileRowEnabling{false, true}));
    EXPECT_EQ(FileRowEnabling(false, named), (TFileRowEnabling{false, false}));
    EXPECT_EQ(FileRowEnabling(false, blank), (TFileRowEnabling{false, false}));
}

TEST(WorkOrderEditPresentationTest, ChooserKeepsFilesInTheOrderReceived)
{
    // A folder called "x.nc" is still dropped, so the entry type decides what is kept, not the
    // extension.
    const TAPIWorkOrderFileInfoArray listing = {Entry(woft_Directory, "old"), Entry(woft_File, "plate.tap"),
                                                Entry(woft_File, "bracket.nc"), Entry(woft_Directory, "x.nc"),
                                                Entry(woft_File, "flange.nc")};
    const TAPIWorkOrderFileInfoArray files = KeepProgramFiles(listing);
    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(files[0].FileName, QStringLiteral("plate.tap"));
    EXPECT_EQ(files[1].FileName, QStringLiteral("bracket.nc"));
    EXPECT_EQ(files[2].FileName, QStringLiteral("flange.nc"));
    EXPECT_TRUE(KeepProgramFiles({Entry(woft_Directory, "only-a-folder")}).isEmpty());

    // Row 1 is the first entry; a folder row or a row outside the list gives no pending name.
    EXPECT_EQ(PendingFileName(listing, 2), QStringLiteral("plate.tap"));
    // Row 5 is the fifth entry, the last file; rows 1 and 4 are folders, and 0, -1 and 6 fall
    // outside the five entries.
    EXPECT_EQ(PendingFileName(listing, 5), QStringLiteral("flange.nc"));
    for (int row : {-1, 0, 1, 4, 6})
        EXPECT_EQ(PendingFileName(listing, row), QString()) << row;
}

TEST(WorkOrderEditPresentationTest, ChosenNameGoesToSlotsOneToEightOnly)
{
    TWorkOrderData order;
    // Slots are numbered 1 to 8 in this call and land in FileData indices 0 to 7.
    EXPECT_TRUE(AcceptFileName(order, 1, QStringLiteral("a.nc")));
    EXPECT_TRUE(AcceptFileName(order, 8, QStringLiteral("h.nc")));
    EXPECT_EQ(order.FileData[0].FileName, QStringLiteral("a.nc"));
    EXPECT_EQ(order.FileData[7].FileName, QStringLiteral("h.nc"));
    // A copy taken before the refused calls lets IsEqualTo show that slot numbers 0, 9 and -1
    // leave every field of the order unchanged.
    const TWorkOrderData before = order.Clone();
    for (int slot : {0, 9, -1})
        EXPECT_FALSE(AcceptFileName(order, slot, QStringLiteral("x.nc"))) << slot;
    EXPECT_TRUE(order.IsEqualTo(before));
}

TEST(WorkOrderEditPresentationTest, ChooserCellTexts)
{
    TAPIWorkOrderFileInfo entry = Entry(woft_File, "bracket.nc");
    // A size one past the largest 32-bit unsigned value is printed whole, with no grouping or
    // units, so the size text is not cut to 32 bits.
    entry.FileSize = 4294967296LL;
    EXPECT_EQ(FileListSizeText(entry), QStringLiteral("4294967296"));
    // An entry whose write time was never set gives an empty date text.
    EXPECT_EQ(FileListDateText(entry), QString());
    // 2026-07-01 10:20:30 UTC is 12:20:30 in Rome (summer time).
    entry.FileLastWriteTime.SetFromQDateTime(QDateTime(QDate(2026, 7, 1), QTime(10, 20, 30), Qt::UTC));
    // The date text is day/month/year with a 24-hour clock in local time, two hours ahead of the
    // UTC input here.
    EXPECT_EQ(FileListDateText(entry), QStringLiteral("01/07/2026 12:20:30"));
}

TEST(WorkOrderEditPresentationTest, TrimRemovesBlanksAndControlsAtBothEndsOnly)
{
    // The inner space of "WO 1" stays; the leading tab and space and the trailing 0x01 control
    // character go.
    EXPECT_EQ(TrimText(QStringLiteral("\t WO 1 \x01")), QStringLiteral("WO 1"));
    EXPECT_EQ(TrimText(QStringLiteral("   ")), QString());
    // Null input gives the same empty result as blank-only input.
    EXPECT_EQ(TrimText(QString()), QString());
}
