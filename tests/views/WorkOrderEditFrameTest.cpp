/*
 * Tests the work order edit view hosted in a QDialog. The fixture puts "WO-7" into a
 * non-persistent store and replaces the message presenter with one that records each request and
 * answers Accepted. It then builds the view inside the dialog. Tests type with QTest and check
 * enabled states, red text, the record returned by Data(), the recorded messages and the dialog
 * result. A derived fixture adds a connected simulator serving sample programs so the file chooser
 * panel can be tested. Modes and data must be set in order: SetEditMode before SetData.
 */
#include "views/WorkOrderEditFrame.h"
#include "api/APITCPEngineClient.h"
#include "controls/DialogUtils.h"
#include "support/TestUtils.h"
#include "workorders/management/WorkOrderManager.h"

#include "MachineSimulator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {
// The edit view in its dialog, with the store holding "WO-7" and every message captured.
class WorkOrderEditFrameTest : public ::testing::Test
{
protected:
    // Runs for every test and for the chooser fixture's SetUp, which calls it after connecting the
    // client.
    void SetUp() override
    {
        ASSERT_TRUE(Folder.isValid());
        Store.SetPersistentMode(wopm_None);
        Store.SetWorkOrdersPath(Folder.path());
        TWorkOrderData existing;
        existing.OrderCode = QStringLiteral("WO-7");
        // Adding "WO-7" makes that code an existing one, which the new-order tests must refuse.
        ASSERT_TRUE(Store.AddWithWorkOrderData(existing));
        // Every message is recorded and answered as if OK were pressed, so no test blocks on a
        // modal box.
        SetMessagePresenter([this](const TMessageRequest& Request) {
            Messages.append(Request);
            return int(QDialog::Accepted);
        });
        // The dialog gets the view's designed size before the view is created inside it.
        Dialog.resize(TWorkOrderEditFrame::DesignedSize);
        // The dialog is the parent and deletes the view with itself, so the fixture never deletes
        // View.
        View = new TWorkOrderEditFrame(&Dialog, Client, Store);
        Dialog.show();
    }

    // The presenter lambda captures this, so it is cleared before the fixture is destroyed.
    void TearDown() override { SetMessagePresenter({}); }

    // Types into a field and confirms it with Enter, as the operator leaves it.
    void Enter(QLineEdit* Edit, const QString& Text)
    {
        // Selecting all and pressing Delete empties the field whatever it held.
        Edit->selectAll();
        QTest::keyClick(Edit, Qt::Key_Delete);
        QTest::keyClicks(Edit, Text);
        // Return confirms the value the same way leaving the field does.
        QTest::keyClick(Edit, Qt::Key_Return);
    }

    // Lets the view's timer run a few times.
    static void Ticks() { QTest::qWait(4 * TWorkOrderEditFrame::UpdateTimerInterval); }

    // A field counts as red when its palette's text colour is pure red.
    static bool IsRed(const QWidget* Widget) { return Widget->palette().color(QPalette::Text) == QColor(Qt::red); }

    QStringList MessageTitles() const
    {
        QStringList titles;
        for (const TMessageRequest& message : Messages)
            titles.append(message.Title);
        return titles;
    }

    // An order of the machine with slot 1 named (3 per file) and the requested pieces given.
    static TWorkOrderData OrderWithSlot(uint32_t RequestedPieces)
    {
        // With 3 pieces per file, a requested count of 9 is a whole multiple and 10 is not. Tests
        // use this to trigger the multiple check or avoid it.
        TWorkOrderData order;
        order.OrderCode = QStringLiteral("WO-7");
        order.FileData[0].FileName = QStringLiteral("bracket.nc");
        order.FileData[0].PiecesPerFile = 3;
        order.FileData[0].RequestedPieces = RequestedPieces;
        return order;
    }

    QTemporaryDir Folder;
    TWorkOrderManager Store;
    TAPITCPEngineClient Client;
    QDialog Dialog;
    TWorkOrderEditFrame* View = nullptr;
    QList<TMessageRequest> Messages;
};

// A connected machine serving the sample programs, a folder and a file the filter leaves out.
class WorkOrderEditFileChooserTest : public WorkOrderEditFrameTest
{
protected:
    void SetUp() override
    {
        // A second temporary folder serves as the machine's file folder, separate from the store's
        // folder.
        ASSERT_TRUE(Files.isValid());
        ASSERT_TRUE(TMachineSimulator::WriteSamplePrograms(Files.path()));
        // The sub-folder and the PDF are entries the chooser must leave out of its list.
        ASSERT_TRUE(QDir(Files.path()).mkdir(QStringLiteral("old-programs")));
        ASSERT_TRUE(WriteAll(QDir(Files.path()).filePath(QStringLiteral("drawing.pdf")), "%PDF"));
        Machine.SetFilesFolder(Files.path());
        ASSERT_TRUE(Machine.Listen());
        Client.SetPort(Machine.ServerPort());
        Client.SetRequestTimeout(3000);
        // The client is connected before the base SetUp builds the view, so the view starts with a
        // live machine.
        Client.SetActive(true);
        ASSERT_TRUE(Client.Active());
        WorkOrderEditFrameTest::SetUp();
        // Edit mode is set before the data, since SetData acts differently for a new order.
        View->SetEditMode(woem_Edit);
        View->SetData(OrderWithSlot(9));
    }

    // The data row (from 0) showing Name, or -1.
    int RowOf(const QString& Name) const
    {
        // Names are searched in column 0 of the grid's model. The result is a model row, not a
        // visual position.
        const QAbstractItemModel* model = View->FileTreeGrid->model();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 0).data().toString() == Name)
                return row;
        return -1;
    }

    QPoint CellCentre(int Row) const
    {
        // Clicks aim at the centre of the name cell, so they land on the row whatever the column
        // widths.
        return View->FileTreeGrid->visualRect(View->FileTreeGrid->model()->index(Row, 0)).center();
    }

    void ClickFile(const QString& Name)
    {
        const int row = RowOf(Name);
        // A missing name stops the test here instead of clicking an arbitrary point.
        ASSERT_GE(row, 0) << Name.toStdString();
        QTest::mouseClick(View->FileTreeGrid->viewport(), Qt::LeftButton, {}, CellCentre(row));
    }

    QTemporaryDir Files;
    TMachineSimulator Machine;
};
} // namespace

TEST_F(WorkOrderEditFrameTest, NewOrderWaitsForAFreeValidCode)
{
    EXPECT_TRUE(View->EditPanel->isVisible());
    EXPECT_FALSE(View->FileSelectPanel->isVisible());
    // Only the code, the lock tick box and Cancel are usable, and the empty code is red.
    EXPECT_TRUE(View->OrderCodeEdit->isEnabled());
    // The empty code is already shown red before anything is typed.
    EXPECT_TRUE(IsRed(View->OrderCodeEdit));
    EXPECT_TRUE(View->DraftReadOnlyCheckBox->isEnabled());
    EXPECT_TRUE(View->CancelButton->isEnabled());
    EXPECT_FALSE(View->AddButton->isEnabled());
    EXPECT_EQ(View->AddButton->text(), QStringLiteral("Add"));
    // Fields from each area of the view are listed, including the first and last "..." slot
    // buttons, and all must stay disabled until the code is valid.
    for (QWidget* field :
         {static_cast<QWidget*>(View->JobOrderCodeEdit), static_cast<QWidget*>(View->MaterialCodeEdit),
          static_cast<QWidget*>(View->OrderPriorityValue), static_cast<QWidget*>(View->UseDeadlineDateCheckBox),
          static_cast<QWidget*>(View->OrderNotesMemo), static_cast<QWidget*>(View->FileNameFolderButtons[0]),
          static_cast<QWidget*>(View->FileNameFolderButtons[7])})
        EXPECT_FALSE(field->isEnabled()) << field->objectName().toStdString();

    // An existing code keeps everything closed, on every tick.
    QTest::keyClicks(View->OrderCodeEdit, QStringLiteral("WO-7"));
    // Typing alone, without Enter, is re-checked on each timer tick. An existing code keeps the
    // view closed through all of them.
    Ticks();
    EXPECT_FALSE(View->JobOrderCodeEdit->isEnabled());
    EXPECT_FALSE(View->AddButton->isEnabled());
    EXPECT_TRUE(IsRed(View->OrderCodeEdit));

    // A free code opens the fields at the next tick, without leaving the field.
    QTest::keyClick(View->OrderCodeEdit, Qt::Key_Backspace);
    QTest::keyClicks(View->OrderCodeEdit, QStringLiteral("8"));
    // The view opens its fields from the timer, so the wait lasts up to 2000 ms for the next tick.
    ASSERT_TRUE(WaitFor([&] { return View->JobOrderCodeEdit->isEnabled(); }, 2000));
    EXPECT_TRUE(View->AddButton->isEnabled());
    EXPECT_FALSE(IsRed(View->OrderCodeEdit));
    EXPECT_TRUE(View->OrderNotesMemo->isEnabled());
    EXPECT_TRUE(View->FileNameFolderButtons[3]->isEnabled());
    // Blank slots offer only their "..." button.
    EXPECT_FALSE(View->FileNameEdits[3]->isEnabled());
    EXPECT_FALSE(View->FileNameClearButtons[3]->isEnabled());
    EXPECT_FALSE(View->PiecesPerFileEdits[3]->isEnabled());
    // Typing has not been confirmed yet, so the record still holds an empty code.
    EXPECT_EQ(View->Data().OrderCode, QString());

    // Leaving the field stores the trimmed code; the other fields follow.
    Enter(View->OrderCodeEdit, QStringLiteral("  WO-8 "));
    EXPECT_EQ(View->Data().OrderCode, QStringLiteral("WO-8"));
    Enter(View->JobOrderCodeEdit, QStringLiteral(" JOB-77 "));
    EXPECT_EQ(View->Data().JobOrderCode, QStringLiteral("JOB-77"));
    // Combo index 4 maps to wopr_Highest.
    View->OrderPriorityValue->setCurrentIndex(4);
    EXPECT_EQ(View->Data().OrderPriority, wopr_Highest);
    QTest::mouseClick(View->DraftReadOnlyCheckBox, Qt::LeftButton);
    EXPECT_TRUE(View->Data().OrderLocked);
    // None of these changes produced a message.
    EXPECT_TRUE(Messages.isEmpty());
}

TEST_F(WorkOrderEditFrameTest, MovingTheFocusLeavesTheField)
{
    Dialog.activateWindow();
    // Focus only moves inside an active window, so the test waits for activation before relying on
    // hasFocus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Dialog));
    View->OrderCodeEdit->setFocus();
    ASSERT_TRUE(WaitFor([&] { return View->OrderCodeEdit->hasFocus(); }, 2000));
    QTest::keyClicks(View->OrderCodeEdit, QStringLiteral("WO-5"));
    // The item code field opens once the typed free code is seen on a tick.
    ASSERT_TRUE(WaitFor([&] { return View->ItemCodeEdit->isEnabled(); }, 2000));
    QTest::mouseClick(View->ItemCodeEdit, Qt::LeftButton);
    ASSERT_TRUE(View->ItemCodeEdit->hasFocus());
    // Moving focus by clicking confirms the code just like Enter would.
    EXPECT_EQ(View->Data().OrderCode, QStringLiteral("WO-5"));
    QTest::keyClicks(View->ItemCodeEdit, QStringLiteral("BRK-12"));
    QTest::mouseClick(View->OrderNotesMemo->viewport(), Qt::LeftButton);
    EXPECT_EQ(View->Data().ItemCode, QStringLiteral("BRK-12"));
    QTest::keyClicks(View->OrderNotesMemo, QStringLiteral("Deburr"));
    // Return inside the memo adds a new line instead of confirming the field.
    QTest::keyClick(View->OrderNotesMemo, Qt::Key_Return);
    QTest::keyClicks(View->OrderNotesMemo, QStringLiteral("all edges"));
    QTest::mouseClick(View->DraftReadOnlyCheckBox, Qt::LeftButton);
    // Clicking the tick box takes focus from the memo, and the stored notes keep the line break.
    EXPECT_EQ(View->Data().OrderNotes, QStringLiteral("Deburr\nall edges"));
    EXPECT_TRUE(Messages.isEmpty());

    // A refused value typed before Cancel is simply dropped with the dialog.
    View->SetEditMode(woem_Edit);
    View->SetData(OrderWithSlot(9));
    View->PiecesPerFileEdits[0]->setFocus();
    View->PiecesPerFileEdits[0]->selectAll();
    // "0" is a refused count, but it is never confirmed, so no message appears.
    QTest::keyClicks(View->PiecesPerFileEdits[0], QStringLiteral("0"));
    // Cancel ends the dialog before the refused value is checked.
    QTest::mouseClick(View->CancelButton, Qt::LeftButton);
    EXPECT_TRUE(Messages.isEmpty());
    EXPECT_EQ(Dialog.result(), int(QDialog::Rejected));
}

TEST_F(WorkOrderEditFrameTest, RefusedOrderCodesShowTheirMessageAndAreNotStored)
{
    // Each case lists the typed text with the exact title and content of the message it must
    // raise.
    const struct
    {
        const char* Typed;
        const char* Title;
        const char* Content;
    } cases[] = {
        {"WO/2024/17", "Invalid data format", "The entered value ' WO/2024/17 ' is not in a valid data format !"},
        {"   ", "Invalid empty Order Code field", "Order Code cannot be an empty string !"},
        {"WO-7", "Order Code already exists", "This Order Code already exists and cannot be used !"},
    };
    for (const auto& c : cases) {
        Messages.clear();
        Enter(View->OrderCodeEdit, QString::fromUtf8(c.Typed));
        // Exactly one message per confirmed refused code. A second one would mean the field was
        // checked twice.
        ASSERT_EQ(Messages.size(), 1) << c.Typed;
        EXPECT_EQ(Messages[0].Title, QString::fromUtf8(c.Title));
        EXPECT_EQ(Messages[0].Instruction, QStringLiteral("Press OK button to continue"));
        EXPECT_EQ(Messages[0].Content, QString::fromUtf8(c.Content));
        EXPECT_TRUE(Messages[0].ExpandedText.isEmpty());
        EXPECT_FALSE(Messages[0].SizeToContent);
        // Nothing stored; the field shows the stored (empty) code again.
        EXPECT_EQ(View->Data().OrderCode, QString());
        EXPECT_EQ(View->OrderCodeEdit->text(), QString());
    }
}

TEST_F(WorkOrderEditFrameTest, RefusedPieceCountsShowThePreviousValueAgain)
{
    View->SetEditMode(woem_Edit);
    View->SetData(OrderWithSlot(9));
    QLineEdit* pieces = View->PiecesPerFileEdits[0];
    QLineEdit* requested = View->RequestedPiecesEdits[0];
    // SetData fills the pieces field from the record before any typing.
    ASSERT_EQ(pieces->text(), QStringLiteral("3"));

    const struct
    {
        QLineEdit* Field;
        const char* Typed;
        const char* Title;
    } refused[] = {{pieces, "0", "Entered value out of bounds"},
                   {pieces, "1000000", "Entered value out of bounds"},
                   {requested, "0", "Entered value out of bounds"},
                   {requested, "12a", "Invalid data format"},
                   {requested, "", "Invalid data format"}};
    // Every refused entry leaves both stored counts at 3 and 9, and both fields show those values
    // again.
    for (const auto& c : refused) {
        Messages.clear();
        Enter(c.Field, QString::fromUtf8(c.Typed));
        ASSERT_EQ(Messages.size(), 1) << c.Typed;
        EXPECT_EQ(Messages[0].Title, QString::fromUtf8(c.Title)) << c.Typed;
        EXPECT_EQ(View->Data().FileData[0].PiecesPerFile, 3u);
        EXPECT_EQ(View->Data().FileData[0].RequestedPieces, 9u);
        EXPECT_EQ(pieces->text(), QStringLiteral("3"));
        EXPECT_EQ(requested->text(), QStringLiteral("9"));
    }
    // After the loop, Messages[0] comes from the last case, the empty text, and a format error
    // carries no expanded text.
    EXPECT_EQ(Messages[0].ExpandedText.isEmpty(), true);
    Messages.clear();
    Enter(pieces, QStringLiteral("0"));
    // An out-of-bounds message explains the allowed range in its expanded text.
    EXPECT_EQ(Messages.value(0).ExpandedText, QStringLiteral("Valid data range is from 1 to 999999."));

    // The bounds themselves are accepted.
    Messages.clear();
    // 999999 and 1 are the range ends, and both are accepted silently.
    Enter(pieces, QStringLiteral("999999"));
    Enter(requested, QStringLiteral("1"));
    EXPECT_TRUE(Messages.isEmpty());
    EXPECT_EQ(View->Data().FileData[0].PiecesPerFile, 999999u);
    EXPECT_EQ(View->Data().FileData[0].RequestedPieces, 1u);
}

TEST_F(WorkOrderEditFrameTest, RequestedPiecesThatAreNoMultipleKeepTheDialogOpen)
{
    View->SetEditMode(woem_Edit);
    View->SetData(OrderWithSlot(10));
    // 10 is no multiple of 3, so SetData alone already marks the requested field red.
    EXPECT_TRUE(IsRed(View->RequestedPiecesEdits[0]));
    // Add runs the multiple check and refuses, leaving the dialog open.
    QTest::mouseClick(View->AddButton, Qt::LeftButton);
    ASSERT_EQ(MessageTitles(), QStringList{QStringLiteral("Invalid Requested Pieces field")});
    EXPECT_TRUE(Messages[0].Content.startsWith(QStringLiteral(
        "Attention: One or more 'Requested Pieces' fields do not match the 'Pieces per File' multiple.\n\nPlease")));
    EXPECT_TRUE(Dialog.isVisible());
    // A modal result of 0 means the view has not ended the dialog.
    EXPECT_EQ(View->ModalResult(), 0);

    // 12 is four runs of three: accepted.
    Enter(View->RequestedPiecesEdits[0], QStringLiteral("12"));
    EXPECT_FALSE(IsRed(View->RequestedPiecesEdits[0]));
    QTest::mouseClick(View->AddButton, Qt::LeftButton);
    // The count stays at 1: the accepted Add raised no new message.
    EXPECT_EQ(Messages.size(), 1);
    EXPECT_FALSE(Dialog.isVisible());
    EXPECT_EQ(Dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(View->Data().FileData[0].RequestedPieces, 12u);
}

TEST_F(WorkOrderEditFrameTest, ClearedSlotLeavesTheMultipleTest)
{
    TWorkOrderData order = OrderWithSlot(9);
    order.FileData[4].FileName = QStringLiteral("cover.nc");
    order.FileData[4].PiecesPerFile = 4;
    order.FileData[4].RequestedPieces = 10;
    View->SetEditMode(woem_Edit);
    View->SetData(order);
    // 10 is no multiple of 4, so slot 4 starts red.
    EXPECT_TRUE(IsRed(View->RequestedPiecesEdits[4]));
    ASSERT_TRUE(View->FileNameClearButtons[4]->isEnabled());

    // Clearing empties both the name and the requested fields on screen and swaps which button is
    // usable.
    QTest::mouseClick(View->FileNameClearButtons[4], Qt::LeftButton);
    EXPECT_EQ(View->FileNameEdits[4]->text(), QString());
    EXPECT_EQ(View->RequestedPiecesEdits[4]->text(), QString());
    EXPECT_FALSE(View->FileNameClearButtons[4]->isEnabled());
    EXPECT_TRUE(View->FileNameFolderButtons[4]->isEnabled());
    // Only the name goes; the counts stay in the record.
    EXPECT_EQ(View->Data().FileData[4].FileName, QString());
    EXPECT_EQ(View->Data().FileData[4].RequestedPieces, 10u);

    // Add passes because a slot without a name is skipped by the multiple check, even with 10 of 4
    // still stored.
    QTest::mouseClick(View->AddButton, Qt::LeftButton);
    EXPECT_TRUE(Messages.isEmpty());
    EXPECT_EQ(View->ModalResult(), int(QDialog::Accepted));
}

TEST_F(WorkOrderEditFrameTest, CancelEndsTheDialogWithoutAnyCheck)
{
    View->SetEditMode(woem_Edit);
    View->SetData(OrderWithSlot(10));
    // Cancel ends the dialog without the multiple check that Add would run on 10 of 3.
    QTest::mouseClick(View->CancelButton, Qt::LeftButton);
    EXPECT_TRUE(Messages.isEmpty());
    EXPECT_FALSE(Dialog.isVisible());
    EXPECT_EQ(Dialog.result(), int(QDialog::Rejected));
}

TEST_F(WorkOrderEditFrameTest, EditModeOpensEveryFieldWhateverTheCode)
{
    TWorkOrderData order = OrderWithSlot(9);
    order.JobOrderCode = QStringLiteral("JOB-1");
    // Notes with a line break, quotes and a backslash check that the memo round-trips the text
    // unchanged.
    order.OrderNotes = QStringLiteral("line one\nline \"two\" \\ end");
    order.OrderPriority = wopr_Low;
    order.OrderLocked = true;
    View->SetEditMode(woem_Edit);
    View->SetData(order);
    // The ticks make sure the timer, which opens and closes fields by code in new mode, leaves the
    // edit layout alone.
    Ticks();
    // In edit mode the code cannot change, and it is not red even though "WO-7" exists in the
    // store.
    EXPECT_FALSE(View->OrderCodeEdit->isEnabled());
    EXPECT_EQ(View->OrderCodeEdit->text(), QStringLiteral("WO-7"));
    EXPECT_FALSE(IsRed(View->OrderCodeEdit));
    // In edit mode the confirm button reads "Save" instead of "Add".
    EXPECT_EQ(View->AddButton->text(), QStringLiteral("Save"));
    EXPECT_TRUE(View->AddButton->isEnabled());
    EXPECT_TRUE(View->JobOrderCodeEdit->isEnabled());
    EXPECT_EQ(View->JobOrderCodeEdit->text(), QStringLiteral("JOB-1"));
    EXPECT_EQ(View->OrderNotesMemo->toPlainText(), order.OrderNotes);
    EXPECT_EQ(View->OrderPriorityValue->currentIndex(), int(wopr_Low));
    EXPECT_TRUE(View->DraftReadOnlyCheckBox->isChecked());
    EXPECT_EQ(View->FileNameEdits[0]->text(), QStringLiteral("bracket.nc"));
    EXPECT_TRUE(View->FileNameClearButtons[0]->isEnabled());
    // Unchanged by showing it: the caller gets back what it gave.
    EXPECT_TRUE(View->Data().IsEqualTo(order));
}

TEST_F(WorkOrderEditFrameTest, DeadlineIsPickedInLocalTimeAndStoredAsUTC)
{
    View->SetEditMode(woem_Edit);
    TWorkOrderData order = OrderWithSlot(9);
    // 09:00 UTC in winter is 10:00 in Rome.
    order.DeadlineDateTime.SetFromQDateTime(QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC));
    View->SetData(order);
    QDateTimeEdit* picker = View->DeadlineDateTimeEdit;
    // UseDeadlineDateTime is off in this record, so the picker is disabled and shows no time.
    EXPECT_FALSE(picker->isEnabled());
    EXPECT_TRUE(picker->text().trimmed().isEmpty()) << picker->text().toStdString();

    QTest::mouseClick(View->UseDeadlineDateCheckBox, Qt::LeftButton);
    EXPECT_TRUE(View->Data().UseDeadlineDateTime);
    EXPECT_TRUE(picker->isEnabled());
    // The picker shows local time, with two leading spaces before the date.
    EXPECT_EQ(picker->text(), QStringLiteral("  15/01/2026 10:00"));
    // Turning the deadline on keeps the stored instant unchanged.
    EXPECT_EQ(View->Data().DeadlineDateTime.AsInt64, order.DeadlineDateTime.AsInt64);

    // The operator picks 10:30 on the day summer time starts in Rome: 08:30 UTC.
    picker->setDateTime(QDateTime(QDate(2026, 3, 29), QTime(10, 30)));
    TAPIDateTime expected;
    expected.SetFromQDateTime(QDateTime(QDate(2026, 3, 29), QTime(8, 30), Qt::UTC));
    EXPECT_EQ(View->Data().DeadlineDateTime.AsInt64, expected.AsInt64);

    QTest::mouseClick(View->UseDeadlineDateCheckBox, Qt::LeftButton);
    EXPECT_FALSE(View->Data().UseDeadlineDateTime);
    EXPECT_FALSE(picker->isEnabled());
    // Turning the deadline off blanks the picker, but the stored instant is kept.
    EXPECT_TRUE(picker->text().trimmed().isEmpty());
    EXPECT_EQ(View->Data().DeadlineDateTime.AsInt64, expected.AsInt64);
}

TEST_F(WorkOrderEditFrameTest, UnsetDeadlineGetsTheShownTimeWhenEnabled)
{
    // A free code opens the deadline tick box, while the record still has no deadline.
    Enter(View->OrderCodeEdit, QStringLiteral("WO-9"));
    ASSERT_TRUE(View->Data().DeadlineDateTime.IsNull());
    ASSERT_TRUE(View->UseDeadlineDateCheckBox->isEnabled());
    QTest::mouseClick(View->UseDeadlineDateCheckBox, Qt::LeftButton);
    // Enabling the deadline on a null value gives it a value at once.
    ASSERT_FALSE(View->Data().DeadlineDateTime.IsNull());
    // What is stored is what the picker shows.
    EXPECT_EQ(DateTimeToQDateTime(View->Data().DeadlineDateTime.GetAsDateTime()),
              View->DeadlineDateTimeEdit->dateTime());
}

TEST_F(WorkOrderEditFrameTest, RecordGivenForANewOrderStartsWithTheDeadlineNow)
{
    TWorkOrderData order = OrderWithSlot(9);
    order.OrderCode = QStringLiteral("WO-9");
    order.DeadlineDateTime.SetFromQDateTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC));
    TAPIDateTime before;
    before.SetToNow();
    // In the default new-order mode SetData replaces the given deadline with the current time,
    // which must lie between the two readings.
    View->SetData(order);
    TAPIDateTime after;
    after.SetToNow();
    EXPECT_GE(View->Data().DeadlineDateTime.AsInt64, before.AsInt64);
    EXPECT_LE(View->Data().DeadlineDateTime.AsInt64, after.AsInt64);
    // The rest of the record, such as the code, is kept.
    EXPECT_EQ(View->Data().OrderCode, QStringLiteral("WO-9"));

    // Editing keeps the order's own deadline.
    View->SetEditMode(woem_Edit);
    // In edit mode the record's own deadline survives SetData.
    View->SetData(order);
    EXPECT_EQ(View->Data().DeadlineDateTime.AsInt64, order.DeadlineDateTime.AsInt64);
}

TEST_F(WorkOrderEditFrameTest, NoListingNoChooser)
{
    View->SetEditMode(woem_Edit);
    View->SetData(OrderWithSlot(9));
    // Not connected: nothing is asked, nothing shown.
    QTest::mouseClick(View->FileNameFolderButtons[1], Qt::LeftButton);
    EXPECT_TRUE(View->EditPanel->isVisible());
    EXPECT_FALSE(View->FileSelectPanel->isVisible());

    // Connected, but the machine has no program in its folder (only a folder).
    QTemporaryDir empty;
    ASSERT_TRUE(QDir(empty.path()).mkdir(QStringLiteral("sub")));
    TMachineSimulator machine;
    machine.SetFilesFolder(empty.path());
    ASSERT_TRUE(machine.Listen());
    Client.SetPort(machine.ServerPort());
    Client.SetActive(true);
    ASSERT_TRUE(Client.Active());
    QTest::mouseClick(View->FileNameFolderButtons[1], Qt::LeftButton);
    // Exactly one request was sent: the file listing.
    EXPECT_EQ(machine.ReceivedRequests().size(), 1);
    EXPECT_TRUE(View->EditPanel->isVisible());
    // A listing holding only a folder gives no file to choose, so the edit panel stays up without
    // any message.
    EXPECT_FALSE(View->FileSelectPanel->isVisible());
    EXPECT_TRUE(Messages.isEmpty());
    // The client is deactivated before the local simulator goes out of scope.
    Client.SetActive(false);
}

TEST_F(WorkOrderEditFileChooserTest, ChoosesAProgramFromTheMachine)
{
    QTest::mouseClick(View->FileNameFolderButtons[1], Qt::LeftButton);
    ASSERT_TRUE(View->FileSelectPanel->isVisible());
    EXPECT_FALSE(View->EditPanel->isVisible());
    // The "..." button of slot index 1 leaves FileNameToSelect at 2.
    EXPECT_EQ(View->FileNameToSelect(), 2);
    const QList<QByteArray> requests = Machine.ReceivedRequests();
    ASSERT_FALSE(requests.isEmpty());
    // The listing request asks for the root path with the program file filter, so the PDF is
    // filtered by the machine.
    EXPECT_TRUE(requests.last().contains(
        R"({"get":"work.order.file.list","path":"","file.filter":"*.iso;*.dnc;*.tap;*.nc;*.ncc;*.dat;*.ngc;*.txt"})"))
        << requests.last().toStdString();

    // The folder is dropped, the PDF never listed: the three programs, in the machine's order.
    QStringList names;
    for (const TAPIWorkOrderFileInfo& entry : View->FileList())
        names.append(entry.FileName);
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("bracket.nc"), QStringLiteral("flange.nc"), QStringLiteral("plate.tap")}));
    EXPECT_EQ(View->FileTreeGrid->model()->rowCount(), 3);
    // The size column shows the file's byte count as a plain number.
    EXPECT_EQ(View->FileTreeGrid->model()->index(0, 1).data().toString(),
              QString::number(QFileInfo(QDir(Files.path()).filePath(QStringLiteral("bracket.nc"))).size()));
    // Whole rows only, within the view.
    EXPECT_LE(View->FileTreeGrid->geometry().bottom(), View->height() - View->FileTreeGrid->y());
    // After removing both frame borders, the grid's height is a whole multiple of 29 pixels, so no
    // row is cut off.
    EXPECT_EQ((View->FileTreeGrid->height() - 2 * View->FileTreeGrid->frameWidth()) % 29, 0);
    // OK stays disabled until a file is picked.
    EXPECT_FALSE(View->FileSelectOkButton->isEnabled());

    // Size and Date columns come and go.
    QTest::mouseClick(View->FileVisibilitySizeButton, Qt::LeftButton);
    EXPECT_TRUE(View->FileTreeGrid->isColumnHidden(1));
    QTest::mouseClick(View->FileVisibilityDateButton, Qt::LeftButton);
    EXPECT_TRUE(View->FileTreeGrid->isColumnHidden(2));
    QTest::mouseClick(View->FileVisibilitySizeButton, Qt::LeftButton);
    EXPECT_FALSE(View->FileTreeGrid->isColumnHidden(1));
    EXPECT_TRUE(View->FileTreeGrid->isColumnHidden(2));

    // A single click selects the file but does not take it.
    ClickFile(QStringLiteral("flange.nc"));
    EXPECT_EQ(View->FileSelected(), QStringLiteral("flange.nc"));
    EXPECT_TRUE(View->FileSelectOkButton->isEnabled());
    QTest::mouseClick(View->FileSelectOkButton, Qt::LeftButton);
    EXPECT_FALSE(View->FileSelectPanel->isVisible());
    EXPECT_TRUE(View->EditPanel->isVisible());
    EXPECT_EQ(View->Data().FileData[1].FileName, QStringLiteral("flange.nc"));
    EXPECT_EQ(View->FileNameEdits[1]->text(), QStringLiteral("flange.nc"));
    // A newly chosen program gets 1 piece per file.
    EXPECT_EQ(View->PiecesPerFileEdits[1]->text(), QStringLiteral("1"));
    EXPECT_TRUE(View->FileNameClearButtons[1]->isEnabled());

    // The pending name survives: OK is usable at once on reopening; Cancel changes nothing.
    QTest::mouseClick(View->FileNameFolderButtons[2], Qt::LeftButton);
    ASSERT_TRUE(View->FileSelectPanel->isVisible());
    // The name picked before is still pending, so OK is usable at once for the new slot.
    EXPECT_TRUE(View->FileSelectOkButton->isEnabled());
    QTest::mouseClick(View->FileSelectCancelButton, Qt::LeftButton);
    EXPECT_TRUE(View->EditPanel->isVisible());
    // Cancel left slot 2 empty.
    EXPECT_EQ(View->Data().FileData[2].FileName, QString());

    // A double click takes the file at once.
    QTest::mouseClick(View->FileNameFolderButtons[2], Qt::LeftButton);
    // Let the view lay out its rows before aiming at one.
    QCoreApplication::processEvents();
    ASSERT_TRUE(View->FileSelectPanel->isVisible());
    const int row = RowOf(QStringLiteral("plate.tap"));
    ASSERT_GE(row, 0);
    // What a mouse sends for a double click; QTest's double click alone has no press before it.
    QWidget* viewport = View->FileTreeGrid->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, CellCentre(row));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, CellCentre(row));
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, CellCentre(row));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, CellCentre(row));
    EXPECT_FALSE(View->FileSelectPanel->isVisible());
    EXPECT_EQ(View->Data().FileData[2].FileName, QStringLiteral("plate.tap"));
    // Taking plate.tap for slot 2 leaves slot 0's program untouched.
    EXPECT_EQ(View->Data().FileData[0].FileName, QStringLiteral("bracket.nc"));
    EXPECT_TRUE(Messages.isEmpty());
}
