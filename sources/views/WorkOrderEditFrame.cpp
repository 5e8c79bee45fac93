/*
 * Edits one work-order record held in FData through two panels that share the same area: an edit
 * panel with the order codes, priority, deadline, one row per program-file slot, notes and
 * Add/Cancel, and a file select panel with a table of program files from the engine client, backed
 * by TWorkOrderFileListModel and painted by TWorkOrderFileListDelegate. RefreshFields copies FData
 * into the widgets while FInUpdate and signal blockers keep the handlers quiet. Typed values go
 * back into FData on Enter or focus loss, through eventFilter and EditExit; clicks and changes go
 * back through their own handlers. A timer calls UpdateTimerTimer, which checks the order code
 * again and enables fields to match. Add and Cancel end the enclosing dialog through CloseView.
 */
#include "views/WorkOrderEditFrame.h"

#include "api/APIDateTime.h"
#include "api/APITCPEngineClient.h"
#include "controls/DialogUtils.h"
#include "controls/EditUtils.h"
#include "controls/GradientArea.h"
#include "settings/GNUGetTextUtils.h"
#include "views/WorkOrderEditPresentation.h"
#include "workorders/management/WorkOrderManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSvgRenderer>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

namespace {
const QColor GridLineColor(0xD4, 0xD4, 0xD4);
const QColor EvenRowColor(0xF6, 0xF6, 0xF6);
// The delegate paints selected and focused cells in this colour instead of the model's background.
const QColor SelectedRowColor(0xF6, 0xDC, 0xC6);
// Text colour of the order code field while the code is refused, and of a Requested Pieces field
// whose value fails IsRequestedPiecesMultiple.
const QColor RefusedColor(0xFF, 0x00, 0x00);
// Used for both the data rows and the column header, and OpenFileSelect sizes the grid to a whole
// number of these rows.
constexpr int GridRowHeight = 29;
// Two leading blanks keep the date off the picker's border.
const QString DeadlineFormat = QStringLiteral("  dd/MM/yyyy hh:mm");

// Our own trash can, drawn for 18 x 18.
const char TrashSvg[] = R"(<svg xmlns="http://www.w3.org/2000/svg" width="18" height="18" viewBox="0 0 18 18">
<path d="M6.5 2.5h5v1.5h-5z" fill="#5A5A5A"/>
<rect x="2.5" y="4" width="13" height="2" rx="0.6" fill="#5A5A5A"/>
<path d="M4 6.5h10l-0.9 9.2a1.2 1.2 0 0 1-1.2 1.1H6.1a1.2 1.2 0 0 1-1.2-1.1z" fill="#8C8C8C"/>
<path d="M7 8.5v6M9 8.5v6M11 8.5v6" stroke="#FFFFFF" stroke-width="1" stroke-linecap="round"/>
</svg>)";

// Renders the SVG once into a transparent 18 x 18 pixmap, and the constructor keeps it in
// ImageList for every clear button. The size passed is sizeof minus one, so the renderer gets the
// markup without the array's terminating NUL. fromRawData does not copy, which works here only
// because the array is static.
QIcon TrashIcon()
{
    QSvgRenderer renderer(QByteArray::fromRawData(TrashSvg, int(sizeof(TrashSvg) - 1)));
    QPixmap picture(18, 18);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    renderer.render(&painter);
    return QIcon(picture);
}

// Grey section header; its text carries one blank on each side.
QLabel* SectionHeader(QWidget* Parent, const QString& Name, const QRect& Geometry)
{
    // The label is created without text; the constructor sets its caption later through
    // SectionText, after every widget exists.
    auto* label = new QLabel(Parent);
    label->setObjectName(Name);
    label->setGeometry(Geometry);
    label->setIndent(14);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setStyleSheet(QStringLiteral("QLabel { background-color: #808080; color: white; }"));
    return label;
}

// Translates the English caption with gettext and pads it with one blank on each side;
// untranslated, "General" becomes " General ".
QString SectionText(const char* English)
{
    return QStringLiteral(" ") + gettext(QLatin1String(English)) + QStringLiteral(" ");
}

// Compares first, so the timer can call this on every tick without setting a palette that is
// already right.
void SetTextColor(QWidget* Widget, const QColor& Color)
{
    QPalette palette = Widget->palette();
    if (palette.color(QPalette::Text) == Color)
        return;
    palette.setColor(QPalette::Text, Color);
    Widget->setPalette(palette);
}

// Takes the Text colour from the application palette, not the widget's, so a field that was
// painted RefusedColor goes back to the normal colour.
QColor WindowTextColor()
{
    return QApplication::palette().color(QPalette::Text);
}

// Drops seconds and milliseconds to match the minute-only display format; 14:37:52.310 becomes
// 14:37:00.000.
QDateTime LocalPickerTime(const TAPIDateTime& Value)
{
    // An unset deadline shows the current minute; it is stored once the operator enables the deadline.
    const QDateTime local = Value.IsNull() ? QDateTime::currentDateTime() : DateTimeToQDateTime(Value.GetAsDateTime());
    const QTime time = local.time();
    return QDateTime(local.date(), QTime(time.hour(), time.minute()));
}

void ShowOrderCodeMessage(TOrderCodeCheck Check, const QString& Typed)
{
    // Replaces each "%s" in the translated content with the text exactly as typed, before any
    // trimming.
    const TOrderCodeMessage message = OrderCodeMessage(Check);
    QString content = gettext(message.Content);
    content.replace(QStringLiteral("%s"), Typed);
    ShowErrorMessage(gettext(message.Title), gettext(message.Instruction), content, QString(), false);
}
} // namespace

// ---- file list model ----

TWorkOrderFileListModel::TWorkOrderFileListModel(const TAPIWorkOrderFileInfoArray& Files, QObject* Parent)
    : QAbstractTableModel(Parent), FFiles(Files)
{}

// Emits headerDataChanged for every column so an attached header repaints with the new captions.
void TWorkOrderFileListModel::SetHeaders(const QStringList& Headers)
{
    FHeaders = Headers;
    emit headerDataChanged(Qt::Horizontal, 0, col_Count - 1);
}

// An empty begin/end pair makes the view drop everything and query rowCount and data again;
// callers use it after FFileList changes.
void TWorkOrderFileListModel::Reset()
{
    beginResetModel();
    endResetModel();
}

// A flat table: only the invisible root has rows, and there is one row per file entry.
int TWorkOrderFileListModel::rowCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : int(FFiles.size());
}

int TWorkOrderFileListModel::columnCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : col_Count;
}

QVariant TWorkOrderFileListModel::data(const QModelIndex& Index, int Role) const
{
    // Also rejects indexes that point past the current list, for example a stale index after a
    // Reset.
    if (!Index.isValid() || Index.row() >= FFiles.size())
        return {};
    const TAPIWorkOrderFileInfo& entry = FFiles[Index.row()];
    switch (Role) {
    case Qt::DisplayRole:
        switch (Index.column()) {
        case col_FileName:
            return entry.FileName;
        case col_Size:
            return FileListSizeText(entry);
        case col_Date:
            return FileListDateText(entry);
        default:
            return {};
        }
    // The delegate reads this role to decide which edge gets its padding; headerData aligns the
    // column captions the same way.
    case Qt::TextAlignmentRole:
        switch (Index.column()) {
        case col_Size:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        case col_Date:
            return int(Qt::AlignCenter);
        default:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    // Row index 0 is white, index 1 gets EvenRowColor, index 2 white again, and so on.
    case Qt::BackgroundRole:
        // Grid row 1 (the first entry) is white.
        return Index.row() % 2 == 0 ? QColor(Qt::white) : EvenRowColor;
    default:
        return {};
    }
}

// Only horizontal captions exist; the vertical header is hidden anyway.
QVariant TWorkOrderFileListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation != Qt::Horizontal || Section < 0 || Section >= col_Count)
        return {};
    // If SetHeaders gave fewer captions than columns, the extra columns get an empty caption.
    if (Role == Qt::DisplayRole)
        return Section < FHeaders.size() ? FHeaders[Section] : QString();
    if (Role == Qt::TextAlignmentRole)
        return int(Section == col_FileName ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    return {};
}

void TWorkOrderFileListDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option,
                                       const QModelIndex& Index) const
{
    // Painting is done by hand, so the painter state is saved and restored and changes here do not
    // carry over to the next cell.
    Painter->save();
    // A cell that only has the focus is painted like a selected one as well.
    const bool selected = Option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
    // The whole cell is filled first, so the selection colour replaces the model's background and
    // does not blend with it.
    Painter->fillRect(Option.rect, selected ? SelectedRowColor : Index.data(Qt::BackgroundRole).value<QColor>());
    const Qt::Alignment alignment = Qt::Alignment::fromInt(Index.data(Qt::TextAlignmentRole).toInt());
    // 8 pixels in from the edge the text is aligned to; centred text uses the whole cell.
    QRect area = Option.rect;
    if (alignment & Qt::AlignLeft)
        area.setLeft(area.left() + 8);
    else if (alignment & Qt::AlignRight)
        area.setRight(area.right() - 8);
    // Long text is cut to the padded width and ends in an ellipsis on the right, because wrapping
    // is off and each row has a fixed height.
    const QString text = Option.fontMetrics.elidedText(Index.data().toString(), Qt::ElideRight, area.width());
    Painter->setPen(Option.palette.color(QPalette::Text));
    Painter->drawText(area, alignment.toInt() | Qt::TextSingleLine, text);
    Painter->restore();
}

// ---- view ----

TWorkOrderEditFrame::TWorkOrderEditFrame(QWidget* Owner, TAPITCPEngineClient& APIEngineClient,
                                         TWorkOrderManager& WorkOrderManager)
    : QFrame(Owner), FAPIEngineClient(APIEngineClient), FWorkOrderManager(WorkOrderManager)
{
    setFrameShape(QFrame::NoFrame);
    // Every child is placed at fixed pixel positions inside DesignedSize, and nothing relayouts
    // them.
    resize(DesignedSize);
    // Must come before CreateEditPanel, because each clear button takes this icon when it is
    // created.
    ImageList = TrashIcon();
    FData.Init();
    // CreateFileSelectPanel creates FFileListModel, so it must run before SetHeaders below.
    CreateEditPanel();
    CreateFileSelectPanel();

    // Captions are translated once: each dialog creates a new view.
    FInUpdate = true;
    GeneralLabel->setText(SectionText("General"));
    FileNameLabel->setText(SectionText("File Name"));
    PiecesPerFileLabel->setText(SectionText("Pieces per File"));
    RequestedPiecesLabel->setText(SectionText("Requested Pieces"));
    OrderNotesLabel->setText(SectionText("Order Notes"));
    OrderCodeLabel->setText(gettext(QStringLiteral("Order Code")));
    JobOrderCodeLabel->setText(gettext(QStringLiteral("Job Order Code")));
    CustomerCodeLabel->setText(gettext(QStringLiteral("Customer Code")));
    ItemCodeLabel->setText(gettext(QStringLiteral("Item Code")));
    MaterialCodeLabel->setText(gettext(QStringLiteral("Material Code")));
    OrderPriorityLabel->setText(gettext(QStringLiteral("Priority")));
    UseDeadlineDateCheckBox->setText(gettext(QStringLiteral("Enable the Deadline Date")));
    DeadlineDateTimeLabel->setText(gettext(QStringLiteral("Deadline Date")));
    DraftReadOnlyCheckBox->setText(gettext(QStringLiteral("Draft Visible but Not Editable by Machine Operator")));
    FileVisibilitySizeButton->setText(gettext(QStringLiteral("Size")));
    FileVisibilityDateButton->setText(gettext(QStringLiteral("Date")));
    FileSelectOkButton->setText(gettext(QStringLiteral("OK")));
    FileSelectCancelButton->setText(gettext(QStringLiteral("Cancel")));
    FFileListModel->SetHeaders(
        {gettext(QStringLiteral("File Name")), gettext(QStringLiteral("Size")), gettext(QStringLiteral("Date"))});
    for (const QString& text : OrderPriorityTexts())
        OrderPriorityValue->addItem(gettext(text));
    DraftReadOnlyCheckBox->show();
    FInUpdate = false;

    // The check runs again every UpdateTimerInterval, so another order taking the same code turns
    // this field red without any input here.
    UpdateTimer = new QTimer(this);
    UpdateTimer->setObjectName(QStringLiteral("UpdateTimer"));
    UpdateTimer->setInterval(UpdateTimerInterval);
    connect(UpdateTimer, &QTimer::timeout, this, [this] { UpdateTimerTimer(); });
    UpdateTimer->start();

    // RefreshFields ends by calling UpdateTimerTimer, so the first enabled and disabled state is
    // set before the first tick.
    RefreshFields();
}

TWorkOrderEditFrame::~TWorkOrderEditFrame()
{
    // The fields outlive this part of the object for a moment; their focus events must not reach it.
    for (QObject* child : EditPanel->children())
        child->removeEventFilter(this);
}

void TWorkOrderEditFrame::CreateEditPanel()
{
    EditPanel = new QWidget(this);
    EditPanel->setObjectName(QStringLiteral("EditPanel"));
    EditPanel->setGeometry(0, 0, DesignedSize.width(), DesignedSize.height());

    // The filter sends Enter and focus loss to eventFilter, and from there to EditExit, which
    // stores the value in FData.
    const auto lineEdit = [this](const QString& Name, const QRect& Geometry) {
        auto* edit = new QLineEdit(EditPanel);
        edit->setObjectName(Name);
        edit->setGeometry(Geometry);
        edit->installEventFilter(this);
        return edit;
    };
    const auto label = [this](const QString& Name, const QRect& Geometry) {
        auto* l = new QLabel(EditPanel);
        l->setObjectName(Name);
        l->setGeometry(Geometry);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return l;
    };
    // Each button passes itself to ButtonClick, which tells the buttons apart by comparing
    // pointers.
    const auto pushButton = [this](const QString& Name, const QRect& Geometry) {
        auto* button = new QPushButton(EditPanel);
        button->setObjectName(Name);
        button->setGeometry(Geometry);
        // Enter belongs to the fields (it confirms a value), never to a dialog default button.
        button->setAutoDefault(false);
        button->setDefault(false);
        connect(button, &QPushButton::clicked, this, [this, button] { ButtonClick(button); });
        return button;
    };

    // Left column: general fields.
    GeneralLabel = SectionHeader(EditPanel, QStringLiteral("GeneralLabel"), QRect(8, 8, 322, 24));
    const int labelX = 16;
    const int labelWidth = 134;
    const int fieldX = 152;
    const int fieldWidth = 178;
    // Row n sits at 42 + 30n; the codes fill rows 0 to 4, priority row 5 (y 192), the deadline
    // checkbox row 6 (222) and the picker row 7 (252).
    const auto rowY = [](int Row) { return 42 + Row * 30; };
    // The fields are references to the frame's own members, so the assignments in the loop set the
    // frame's label and edit pointers.
    const struct
    {
        QLabel*& Label;
        QLineEdit*& Edit;
        const char* Name;
    } codes[] = {{OrderCodeLabel, OrderCodeEdit, "OrderCode"},
                 {JobOrderCodeLabel, JobOrderCodeEdit, "JobOrderCode"},
                 {CustomerCodeLabel, CustomerCodeEdit, "CustomerCode"},
                 {ItemCodeLabel, ItemCodeEdit, "ItemCode"},
                 {MaterialCodeLabel, MaterialCodeEdit, "MaterialCode"}};
    int row = 0;
    for (const auto& code : codes) {
        const QString name = QLatin1String(code.Name);
        code.Label = label(name + QStringLiteral("Label"), QRect(labelX, rowY(row), labelWidth, 24));
        code.Edit = lineEdit(name + QStringLiteral("Edit"), QRect(fieldX, rowY(row), fieldWidth, 24));
        ++row;
    }
    OrderPriorityLabel = label(QStringLiteral("OrderPriorityLabel"), QRect(labelX, rowY(row), labelWidth, 24));
    OrderPriorityValue = new QComboBox(EditPanel);
    OrderPriorityValue->setObjectName(QStringLiteral("OrderPriorityValue"));
    OrderPriorityValue->setGeometry(fieldX, rowY(row), fieldWidth, 24);
    OrderPriorityValue->setEditable(false);
    // ComboBoxChange writes the chosen index into FData.OrderPriority.
    connect(OrderPriorityValue, &QComboBox::currentIndexChanged, this, [this] { ComboBoxChange(OrderPriorityValue); });
    ++row;
    UseDeadlineDateCheckBox = new QCheckBox(EditPanel);
    UseDeadlineDateCheckBox->setObjectName(QStringLiteral("UseDeadlineDateCheckBox"));
    UseDeadlineDateCheckBox->setGeometry(labelX, rowY(row), 314, 24);
    // clicked fires only on user action and not on setChecked, so RefreshFields can set the box
    // without calling CheckBoxClick.
    connect(UseDeadlineDateCheckBox, &QCheckBox::clicked, this, [this] { CheckBoxClick(UseDeadlineDateCheckBox); });
    ++row;
    DeadlineDateTimeLabel = label(QStringLiteral("DeadlineDateTimeLabel"), QRect(labelX, rowY(row), labelWidth, 24));
    DeadlineDateTimeEdit = new QDateTimeEdit(EditPanel);
    DeadlineDateTimeEdit->setObjectName(QStringLiteral("DeadlineDateTimeEdit"));
    DeadlineDateTimeEdit->setGeometry(fieldX, rowY(row), fieldWidth, 24);
    // Local time matches LocalPickerTime, which builds the value shown here.
    DeadlineDateTimeEdit->setTimeSpec(Qt::LocalTime);
    DeadlineDateTimeEdit->setCalendarPopup(true);
    DeadlineDateTimeEdit->setDisplayFormat(DeadlineFormat);
    // A picker cannot show an empty format: a deadline that does not apply is its minimum, shown as a blank.
    DeadlineDateTimeEdit->setSpecialValueText(QStringLiteral(" "));
    // DateTimeChange has no FInUpdate guard; the picker's signals are blocked instead wherever the
    // code sets its value.
    connect(DeadlineDateTimeEdit, &QDateTimeEdit::dateTimeChanged, this,
            [this] { DateTimeChange(DeadlineDateTimeEdit); });

    SeparatorGradientArea = new TGradientArea(EditPanel);
    SeparatorGradientArea->setObjectName(QStringLiteral("SeparatorGradientArea"));
    SeparatorGradientArea->setGeometry(338, 8, 2, 278);
    // A vertical line that goes from the button colour through the middle colour and back to the
    // button colour, between the two columns.
    SeparatorGradientArea->SetDirection(gdVertical);
    SeparatorGradientArea->SetColor(palette().color(QPalette::Button));
    SeparatorGradientArea->SetColorMiddle(QColor(0x80, 0x80, 0x80));
    SeparatorGradientArea->SetColorTo(palette().color(QPalette::Button));

    // Right part: the eight program file rows.
    FileNameLabel = SectionHeader(EditPanel, QStringLiteral("FileNameLabel"), QRect(346, 8, 286, 24));
    PiecesPerFileLabel = SectionHeader(EditPanel, QStringLiteral("PiecesPerFileLabel"), QRect(636, 8, 150, 24));
    RequestedPiecesLabel = SectionHeader(EditPanel, QStringLiteral("RequestedPiecesLabel"), QRect(790, 8, 171, 24));
    // File rows use the same rowY as the left column, so slot n lines up with left row n.
    for (int slot = 0; slot < WorkOrderFileDataCount; ++slot) {
        // Zero-padded to two digits for object names: slot 0 gives "01" and "FileName01Edit",
        // while its label shows "1".
        const QString number = QStringLiteral("%1").arg(slot + 1, 2, 10, QLatin1Char('0'));
        const int y = rowY(slot);
        FileNameRowLabels[slot] = label(QStringLiteral("FileName%1Label").arg(number), QRect(348, y, 16, 24));
        FileNameRowLabels[slot]->setText(QString::number(slot + 1));
        FileNameRowLabels[slot]->setAlignment(Qt::AlignCenter);
        FileNameEdits[slot] = lineEdit(QStringLiteral("FileName%1Edit").arg(number), QRect(366, y, 200, 24));
        // The name can only be set by the file select panel or emptied by the clear button; the
        // filter still reaches it, but EditExit stores nothing for it.
        FileNameEdits[slot]->setReadOnly(true);
        FileNameFolderButtons[slot] =
            pushButton(QStringLiteral("FileName%1FolderButton").arg(number), QRect(570, y, 26, 24));
        FileNameFolderButtons[slot]->setText(QStringLiteral("..."));
        auto* clear = new QToolButton(EditPanel);
        clear->setObjectName(QStringLiteral("FileName%1ClearButton").arg(number));
        clear->setGeometry(600, y, 26, 24);
        clear->setIcon(ImageList);
        clear->setIconSize(QSize(18, 18));
        // Like every button, it takes the focus, so the field being typed in is left (and kept) first.
        clear->setFocusPolicy(Qt::StrongFocus);
        connect(clear, &QToolButton::clicked, this, [this, clear] { ButtonClick(clear); });
        FileNameClearButtons[slot] = clear;
        PiecesPerFileEdits[slot] = lineEdit(QStringLiteral("PiecesPerFile%1Edit").arg(number), QRect(640, y, 142, 24));
        RequestedPiecesEdits[slot] =
            lineEdit(QStringLiteral("RequestedPieces%1Edit").arg(number), QRect(794, y, 163, 24));
        // Right-aligned because these fields hold counts.
        PiecesPerFileEdits[slot]->setAlignment(Qt::AlignRight);
        RequestedPiecesEdits[slot]->setAlignment(Qt::AlignRight);
    }

    OrderNotesLabel = SectionHeader(EditPanel, QStringLiteral("OrderNotesLabel"), QRect(8, 294, 953, 24));
    OrderNotesMemo = new QPlainTextEdit(EditPanel);
    OrderNotesMemo->setObjectName(QStringLiteral("OrderNotesMemo"));
    OrderNotesMemo->setGeometry(8, 322, 953, 116);
    OrderNotesMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    OrderNotesMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    OrderNotesMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Focus loss stores the notes; eventFilter lets Enter through here so the memo can take new
    // lines.
    OrderNotesMemo->installEventFilter(this);

    DraftReadOnlyCheckBox = new QCheckBox(EditPanel);
    DraftReadOnlyCheckBox->setObjectName(QStringLiteral("DraftReadOnlyCheckBox"));
    DraftReadOnlyCheckBox->setGeometry(8, 452, 620, 28);
    connect(DraftReadOnlyCheckBox, &QCheckBox::clicked, this, [this] { CheckBoxClick(DraftReadOnlyCheckBox); });
    AddButton = pushButton(QStringLiteral("AddButton"), QRect(749, 448, 102, 36));
    CancelButton = pushButton(QStringLiteral("CancelButton"), QRect(859, 448, 102, 36));
}

void TWorkOrderEditFrame::CreateFileSelectPanel()
{
    FileSelectPanel = new QWidget(this);
    FileSelectPanel->setObjectName(QStringLiteral("FileSelectPanel"));
    FileSelectPanel->setGeometry(0, 0, DesignedSize.width(), DesignedSize.height());
    // Lies over EditPanel with the same geometry; OpenFileSelect and CloseFileSelect swap the two
    // by hiding one and showing the other.
    FileSelectPanel->hide();

    const int buttonWidth = 110;
    const int right = DesignedSize.width() - 8;
    FileTreeViewPanel = new QWidget(FileSelectPanel);
    FileTreeViewPanel->setObjectName(QStringLiteral("FileTreeViewPanel"));
    // Leaves a strip on the right, buttonWidth wide plus an 8-pixel gap, for the button column.
    FileTreeViewPanel->setGeometry(0, 0, right - buttonWidth - 8, DesignedSize.height());

    // The model shows FFileList, which OpenFileSelect fills before calling Reset.
    FFileListModel = new TWorkOrderFileListModel(FFileList, this);
    FileTreeGrid = new QTableView(FileTreeViewPanel);
    FileTreeGrid->setObjectName(QStringLiteral("FileTreeGrid"));
    FileTreeGrid->setGeometry(8, 8, FileTreeViewPanel->width() - 16, DesignedSize.height() - 16);
    FileTreeGrid->setModel(FFileListModel);
    FileTreeGrid->setItemDelegate(new TWorkOrderFileListDelegate(FileTreeGrid));
    FileTreeGrid->verticalHeader()->hide();
    FileTreeGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FileTreeGrid->verticalHeader()->setDefaultSectionSize(GridRowHeight);
    FileTreeGrid->horizontalHeader()->setFixedHeight(GridRowHeight);
    FileTreeGrid->horizontalHeader()->setHighlightSections(false);
    FileTreeGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FileTreeGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FileTreeGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FileTreeGrid->setWordWrap(false);
    FileTreeGrid->setStyleSheet(QStringLiteral("QTableView { border: 1px solid #D4D4D4; gridline-color: #D4D4D4; }"
                                               "QHeaderView::section { background-color: #333333; color: white; "
                                               "border: none; border-right: 1px solid #D4D4D4; padding: 0 8px; }"));
    // The name column takes all the width the two fixed columns leave over.
    FileTreeGrid->horizontalHeader()->setSectionResizeMode(TWorkOrderFileListModel::col_FileName, QHeaderView::Stretch);
    FileTreeGrid->horizontalHeader()->setSectionResizeMode(TWorkOrderFileListModel::col_Size, QHeaderView::Fixed);
    FileTreeGrid->horizontalHeader()->setSectionResizeMode(TWorkOrderFileListModel::col_Date, QHeaderView::Fixed);
    FileTreeGrid->setColumnWidth(TWorkOrderFileListModel::col_Size, 90);
    // Wide enough for a whole date and time in the fonts of this desktop.
    FileTreeGrid->setColumnWidth(TWorkOrderFileListModel::col_Date, 140);
    // Rows are passed to the handlers counted from 1, the way PendingFileName takes them.
    connect(FileTreeGrid, &QTableView::clicked, this,
            [this](const QModelIndex& Index) { FileTreeGridClickCell(Index.row() + 1, Index.column()); });
    connect(FileTreeGrid, &QTableView::doubleClicked, this,
            [this](const QModelIndex& Index) { FileTreeGridDblClickCell(Index.row() + 1, Index.column()); });

    const auto button = [this, right, buttonWidth](const QString& Name, int Y) {
        auto* b = new QPushButton(FileSelectPanel);
        b->setObjectName(Name);
        b->setGeometry(right - buttonWidth, Y, buttonWidth, 36);
        b->setAutoDefault(false);
        b->setDefault(false);
        return b;
    };
    FileVisibilitySizeButton = button(QStringLiteral("FileVisibilitySizeButton"), 8);
    FileVisibilityDateButton = button(QStringLiteral("FileVisibilityDateButton"), 52);
    // The two bottom buttons are 36 high with 8-pixel gaps: OK ends at height - 52 and Cancel at
    // height - 8.
    FileSelectOkButton = button(QStringLiteral("FileSelectOkButton"), DesignedSize.height() - 88);
    FileSelectCancelButton = button(QStringLiteral("FileSelectCancelButton"), DesignedSize.height() - 44);
    for (QPushButton* b : {FileVisibilitySizeButton, FileVisibilityDateButton})
        connect(b, &QPushButton::clicked, this, [this, b] { FileVisibilityButtonClick(b); });
    for (QPushButton* b : {FileSelectOkButton, FileSelectCancelButton})
        connect(b, &QPushButton::clicked, this, [this, b] { FileSelectButtonClick(b); });
}

// Only a new order can have its code typed in. SetData reads FEditMode, so the mode should be set
// before the data.
void TWorkOrderEditFrame::SetEditMode(TWorkOrderEditMode Value)
{
    FEditMode = Value;
    OrderCodeEdit->setEnabled(FEditMode == woem_Add);
    RefreshFields();
}

void TWorkOrderEditFrame::SetData(const TWorkOrderData& Value)
{
    // In add mode the deadline is reset to the current time, whatever value was passed in.
    FData.Assign(Value);
    if (FEditMode == woem_Add)
        FData.DeadlineDateTime.SetToNow();
    RefreshFields();
}

void TWorkOrderEditFrame::InitData()
{
    FData.Init();
    RefreshFields();
}

void TWorkOrderEditFrame::RefreshFields()
{
    // The flag stops the handlers from copying back values that are being shown, and the blockers
    // stop the two widgets whose signals would do so.
    FInUpdate = true;
    {
        const QSignalBlocker blockPicker(DeadlineDateTimeEdit);
        const QSignalBlocker blockPriority(OrderPriorityValue);
        OrderCodeEdit->setText(FData.OrderCode);
        JobOrderCodeEdit->setText(FData.JobOrderCode);
        CustomerCodeEdit->setText(FData.CustomerCode);
        ItemCodeEdit->setText(FData.ItemCode);
        MaterialCodeEdit->setText(FData.MaterialCode);
        // Setting the text only when it differs keeps the memo's cursor and scroll position while
        // it is being edited.
        if (OrderNotesMemo->toPlainText() != FData.OrderNotes)
            OrderNotesMemo->setPlainText(FData.OrderNotes);

        // An out-of-range priority leaves the combo box with no current item rather than a wrong
        // one.
        OrderPriorityValue->setCurrentIndex(
            int(FData.OrderPriority) < OrderPriorityValue->count() ? int(FData.OrderPriority) : -1);
        UseDeadlineDateCheckBox->setChecked(FData.UseDeadlineDateTime);

        for (int slot = 0; slot < WorkOrderFileDataCount; ++slot) {
            const TWorkOrderFileData& file = FData.FileData[size_t(slot)];
            // An unnamed slot shows empty fields even if FData still holds piece counts for it.
            if (IsFileSlotNamed(file)) {
                FileNameEdits[slot]->setText(TrimText(file.FileName));
                PiecesPerFileEdits[slot]->setText(QString::number(file.PiecesPerFile));
                RequestedPiecesEdits[slot]->setText(QString::number(file.RequestedPieces));
                // RefusedColor marks a requested count that fails IsRequestedPiecesMultiple; Add
                // is refused on the same kind of check.
                SetTextColor(RequestedPiecesEdits[slot],
                             IsRequestedPiecesMultiple(file) ? WindowTextColor() : RefusedColor);
            } else {
                FileNameEdits[slot]->clear();
                PiecesPerFileEdits[slot]->clear();
                RequestedPiecesEdits[slot]->clear();
                SetTextColor(RequestedPiecesEdits[slot], WindowTextColor());
            }
        }
        DraftReadOnlyCheckBox->setChecked(FData.OrderLocked);
        AddButton->setText(FEditMode == woem_Add ? gettext(QStringLiteral("Add")) : gettext(QStringLiteral("Save")));
        CancelButton->setText(gettext(QStringLiteral("Cancel")));
    }
    FInUpdate = false;
    // Forced, so the picker shows the record's current deadline even when its enabled state does
    // not change; UpdateTimerTimer may then switch it.
    ShowDeadline(FDeadlineShown, true);
    UpdateTimerTimer();
}

void TWorkOrderEditFrame::ShowDeadline(bool Enabled, bool Force)
{
    if (Enabled == FDeadlineShown && !Force)
        return;
    FDeadlineShown = Enabled;
    // Showing the record is no change of it.
    const QSignalBlocker block(DeadlineDateTimeEdit);
    // When disabled, the picker is set to its minimum, and the special value text shows that as a
    // blank.
    DeadlineDateTimeEdit->setDateTime(Enabled ? LocalPickerTime(FData.DeadlineDateTime)
                                              : DeadlineDateTimeEdit->minimumDateTime());
}

void TWorkOrderEditFrame::UpdateTimerTimer()
{
    // When editing, the code cannot be changed and always counts as valid. When adding, it must
    // pass CheckOrderCode, with the manager's ExistOrderCode as the duplicate test.
    const bool valid = FEditMode == woem_Edit || CheckOrderCode(OrderCodeEdit->text(), [this](const QString& Code) {
                                                     return FWorkOrderManager.ExistOrderCode(Code);
                                                 }) == occ_Valid;
    SetTextColor(OrderCodeEdit, valid ? WindowTextColor() : RefusedColor);
    // The order code field stays enabled, but nothing else on the left can be entered until the
    // code is valid.
    AddButton->setEnabled(valid);
    for (QWidget* widget : std::initializer_list<QWidget*>{
             JobOrderCodeLabel, JobOrderCodeEdit, CustomerCodeLabel, CustomerCodeEdit, ItemCodeLabel, ItemCodeEdit,
             MaterialCodeLabel, MaterialCodeEdit, OrderPriorityLabel, OrderPriorityValue, UseDeadlineDateCheckBox,
             OrderNotesLabel, OrderNotesMemo})
        widget->setEnabled(valid);

    // The picker takes input only when the code is valid and the record uses a deadline.
    const bool deadline = valid && FData.UseDeadlineDateTime;
    DeadlineDateTimeLabel->setEnabled(deadline);
    DeadlineDateTimeEdit->setEnabled(deadline);
    // Not forced, so the picker is rewritten only when its shown state changes and not on every
    // tick.
    ShowDeadline(deadline, false);

    for (int slot = 0; slot < WorkOrderFileDataCount; ++slot) {
        const TFileRowEnabling row = FileRowEnabling(valid, FData.FileData[size_t(slot)]);
        for (QWidget* widget :
             std::initializer_list<QWidget*>{FileNameRowLabels[slot], FileNameEdits[slot], FileNameClearButtons[slot],
                                             PiecesPerFileEdits[slot], RequestedPiecesEdits[slot]})
            widget->setEnabled(row.Fields);
        FileNameFolderButtons[slot]->setEnabled(row.FolderButton);
    }
    // OK needs a file name chosen in the grid.
    FileSelectOkButton->setEnabled(!FFileSelected.isEmpty());
}

// Linear search; -1 means Sender is not in the array.
int TWorkOrderEditFrame::RowOf(QObject* Sender, const std::array<QLineEdit*, WorkOrderFileDataCount>& Edits) const
{
    for (int slot = 0; slot < WorkOrderFileDataCount; ++slot)
        if (Edits[slot] == Sender)
            return slot;
    return -1;
}

bool TWorkOrderEditFrame::EditExit(QObject* Sender)
{
    // Exits while fields are being filled are ignored, and so are exits that happen while a
    // refusal message is open.
    if (FInUpdate || FInExit)
        return true;
    // A refused entry shows a modal message: the focus it takes must not end in a second exit.
    FInExit = true;
    bool accepted = true;
    if (Sender == OrderCodeEdit)
        accepted = OrderCodeExit();
    else if (Sender == JobOrderCodeEdit)
        FData.JobOrderCode = TrimText(JobOrderCodeEdit->text());
    else if (Sender == CustomerCodeEdit)
        FData.CustomerCode = TrimText(CustomerCodeEdit->text());
    else if (Sender == ItemCodeEdit)
        FData.ItemCode = TrimText(ItemCodeEdit->text());
    else if (Sender == MaterialCodeEdit)
        FData.MaterialCode = TrimText(MaterialCodeEdit->text());
    else if (Sender == OrderNotesMemo)
        FData.OrderNotes = OrderNotesMemo->toPlainText();
    else if (RowOf(Sender, PiecesPerFileEdits) >= 0)
        accepted = PiecesExit(PiecesPerFileEdits[size_t(RowOf(Sender, PiecesPerFileEdits))], false);
    else if (RowOf(Sender, RequestedPiecesEdits) >= 0)
        accepted = PiecesExit(RequestedPiecesEdits[size_t(RowOf(Sender, RequestedPiecesEdits))], true);
    // Cleared before RefreshFields, which puts the stored values back into the fields: a refused
    // entry goes back to the last accepted value, and an accepted one shows trimmed.
    FInExit = false;
    RefreshFields();
    return accepted;
}

bool TWorkOrderEditFrame::OrderCodeExit()
{
    // The raw text is checked, but the value stored is trimmed.
    const QString typed = OrderCodeEdit->text();
    const TOrderCodeCheck check =
        CheckOrderCode(typed, [this](const QString& Code) { return FWorkOrderManager.ExistOrderCode(Code); });
    if (check != occ_Valid) {
        ShowOrderCodeMessage(check, typed);
        return false;
    }
    FData.OrderCode = TrimText(typed);
    return true;
}

bool TWorkOrderEditFrame::PiecesExit(QLineEdit* Edit, bool RequestedPieces)
{
    const int slot = RowOf(Edit, RequestedPieces ? RequestedPiecesEdits : PiecesPerFileEdits);
    int64_t value = 0;
    // If the value is refused, nothing is stored and RefreshFields then puts back the previous
    // count.
    if (!ValidateEditValue(UnitsModeMetric, Edit->text(), u'L', PiecesMinText, PiecesMaxText, 0, 3, value))
        return false;
    TWorkOrderFileData& file = FData.FileData[size_t(slot)];
    (RequestedPieces ? file.RequestedPieces : file.PiecesPerFile) = uint32_t(value);
    return true;
}

void TWorkOrderEditFrame::ButtonClick(QObject* Sender)
{
    // Ignores clicks that arrive while fields are being filled.
    if (FInUpdate)
        return;
    for (int slot = 0; slot < WorkOrderFileDataCount; ++slot) {
        if (Sender == FileNameFolderButtons[slot]) {
            // Stored counted from 1 (slot 0 becomes 1); CloseFileSelect passes it to
            // AcceptFileName.
            FFileNameToSelect = slot + 1;
            OpenFileSelect();
            return;
        }
        if (Sender == FileNameClearButtons[slot]) {
            // The piece counts stay: choosing a program again brings them back.
            FData.FileData[size_t(slot)].FileName.clear();
            RefreshFields();
            return;
        }
    }
    if (Sender == AddButton) {
        // The same test that turns single fields red; while any slot fails it, the dialog stays
        // open.
        if (!AreRequestedPiecesMultiples(FData)) {
            ShowErrorMessage(
                gettext(QStringLiteral("Invalid Requested Pieces field")),
                gettext(QStringLiteral("Press OK button to continue")),
                gettext(QStringLiteral(
                    "Attention: One or more 'Requested Pieces' fields do not match the 'Pieces per File' multiple.")) +
                    QStringLiteral("\n\n") +
                    gettext(QStringLiteral("Please ensure each 'Requested Pieces' amount is a multiple of its "
                                           "corresponding 'Pieces per File' to proceed.")),
                QString(), false);
            return;
        }
        CloseView(QDialog::Accepted);
    } else if (Sender == CancelButton) {
        CloseView(QDialog::Rejected);
    }
}

// FModalResult is always set; the dialog is ended only if the top-level window is a QDialog.
void TWorkOrderEditFrame::CloseView(int Result)
{
    FModalResult = Result;
    if (auto* dialog = qobject_cast<QDialog*>(window()))
        dialog->done(Result);
}

void TWorkOrderEditFrame::CheckBoxClick(QObject* Sender)
{
    if (FInUpdate)
        return;
    if (Sender == UseDeadlineDateCheckBox) {
        // The refresh below enables the picker through UpdateTimerTimer and shows the stored
        // deadline.
        FData.UseDeadlineDateTime = UseDeadlineDateCheckBox->isChecked();
        // What the picker shows is what is kept: an unset deadline becomes the time on display.
        if (FData.UseDeadlineDateTime && FData.DeadlineDateTime.IsNull())
            FData.DeadlineDateTime.SetFromDateTime(QDateTimeToDateTime(LocalPickerTime(FData.DeadlineDateTime)), true);
        RefreshFields();
    } else if (Sender == DraftReadOnlyCheckBox) {
        // No refresh is needed, because no other field depends on this flag.
        FData.OrderLocked = DraftReadOnlyCheckBox->isChecked();
    }
}

void TWorkOrderEditFrame::ComboBoxChange(QObject* Sender)
{
    if (FInUpdate || Sender != OrderPriorityValue || OrderPriorityValue->currentIndex() < 0)
        return;
    // The combo box index is taken directly as the enum value, so OrderPriorityTexts must list the
    // priorities in the enum's order.
    FData.OrderPriority = TWorkOrderPriority(OrderPriorityValue->currentIndex());
}

void TWorkOrderEditFrame::DateTimeChange(QObject* Sender)
{
    if (Sender != DeadlineDateTimeEdit)
        return;
    // Every change of the picker's value while its signals are not blocked is stored at once.
    FData.DeadlineDateTime.SetFromDateTime(QDateTimeToDateTime(DeadlineDateTimeEdit->dateTime()), true);
}

void TWorkOrderEditFrame::OpenFileSelect()
{
    // Does nothing if the panel is already showing.
    if (!FileSelectPanel->isHidden())
        return;
    FFileList.clear();
    TAPIWorkOrderFileInfoArray entries;
    // A failed call is handled like an empty listing.
    try {
        entries = FAPIEngineClient.GetWorkOrderFileList(QString(), WorkOrderProgramFileFilter);
    } catch (...) {
        entries.clear();
    }
    // Folders cannot be chosen: a listing of folders only is as good as no listing.
    const TAPIWorkOrderFileInfoArray files = KeepProgramFiles(entries);
    // With nothing to choose from, the edit panel stays and the list is left empty.
    if (files.isEmpty()) {
        FFileListModel->Reset();
        return;
    }
    FFileList = files;
    FFileListModel->Reset();
    const int top = FileTreeGrid->y();
    const int frame = 2 * FileTreeGrid->frameWidth();
    // Fits whole rows between equal top and bottom margins; with a height of 490, a top of 8 and a
    // frame of 2, (490 - 16 - 2) / 29 = 16 rows, and the grid becomes 466 high.
    const int rows = (height() - 2 * top - frame) / GridRowHeight;
    FileTreeGrid->resize(FileTreeGrid->width(), rows * GridRowHeight + frame);
    EditPanel->hide();
    FileSelectPanel->show();
    UpdateTimerTimer();
}

void TWorkOrderEditFrame::CloseFileSelect(bool Accept)
{
    // Writes the chosen name into slot FFileNameToSelect; Cancel leaves FData unchanged.
    if (Accept)
        AcceptFileName(FData, FFileNameToSelect, FFileSelected);
    FileSelectPanel->hide();
    EditPanel->show();
    RefreshFields();
}

void TWorkOrderEditFrame::FileSelectButtonClick(QObject* Sender)
{
    if (Sender == FileSelectOkButton) {
        // Checked again here, although the timer already keeps OK disabled without a selection.
        if (!FFileSelected.isEmpty())
            CloseFileSelect(true);
    } else if (Sender == FileSelectCancelButton) {
        CloseFileSelect(false);
    }
}

void TWorkOrderEditFrame::FileTreeGridClickCell(int ARow, int)
{
    if (ARow < 1)
        return;
    // Whatever PendingFileName returns for the row becomes the selection, and the next line
    // enables OK to match.
    FFileSelected = PendingFileName(FFileList, ARow);
    UpdateTimerTimer();
}

void TWorkOrderEditFrame::FileTreeGridDblClickCell(int ARow, int)
{
    if (ARow < 1)
        return;
    // A double click confirms at once, unless the row gives no name.
    const QString name = PendingFileName(FFileList, ARow);
    if (name.isEmpty())
        return;
    FFileSelected = name;
    CloseFileSelect(true);
}

void TWorkOrderEditFrame::FileVisibilityButtonClick(QObject* Sender)
{
    // Each button shows or hides its own column; column widths are kept for when it is shown
    // again.
    const int column = Sender == FileVisibilitySizeButton   ? int(TWorkOrderFileListModel::col_Size)
                       : Sender == FileVisibilityDateButton ? int(TWorkOrderFileListModel::col_Date)
                                                            : -1;
    if (column >= 0)
        FileTreeGrid->setColumnHidden(column, !FileTreeGrid->isColumnHidden(column));
}

bool TWorkOrderEditFrame::eventFilter(QObject* Watched, QEvent* Event)
{
    // In every filtered field except the memo, Enter commits the value and is consumed, so no
    // other widget or dialog acts on it.
    if (Event->type() == QEvent::KeyPress && Watched != OrderNotesMemo) {
        const int key = static_cast<QKeyEvent*>(Event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            EditExit(Watched);
            return true;
        }
    } else if (Event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(Event)->reason();
        // Another window (a message, the picker's calendar) taking the focus is no leaving of the field, and
        // neither is going to Cancel: a value about to be thrown away is not worth a message.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            QApplication::focusWidget() != CancelButton)
            EditExit(Watched);
    }
    // Every other event, and the focus-out after it has been handled, still goes on to normal
    // processing.
    return QFrame::eventFilter(Watched, Event);
}
