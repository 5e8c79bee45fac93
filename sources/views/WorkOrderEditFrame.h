#pragma once

#include "api/APITypes.h"
#include "workorders/model/WorkOrderTypes.h"

#include <QAbstractTableModel>
#include <QFrame>
#include <QIcon>
#include <QSize>
#include <QStyledItemDelegate>
#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTimer;
class QToolButton;
class TAPITCPEngineClient;
class TGradientArea;
class TWorkOrderManager;

enum TWorkOrderEditMode : uint8_t
{
    woem_Add,
    woem_Edit
};

// The chooser's listing, read from the view's file list at every paint (no copies kept).
class TWorkOrderFileListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum TColumn
    {
        col_FileName,
        col_Size,
        col_Date,
        col_Count
    };

    TWorkOrderFileListModel(const TAPIWorkOrderFileInfoArray& Files, QObject* Parent = nullptr);

    void SetHeaders(const QStringList& Headers);
    // The list was replaced.
    void Reset();

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;

private:
    const TAPIWorkOrderFileInfoArray& FFiles;
    QStringList FHeaders;
};

// Draws the chooser's cells: one line, cut with an ellipsis, 8 pixels in from the aligned edge.
class TWorkOrderFileListDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
};

// The work order editor shown inside the list page's modal Add/Edit dialog. The caller reads Data()
// (FData) after the dialog has closed; the dialog ends with Accepted only through the Add/Save button.
class TWorkOrderEditFrame : public QFrame
{
    Q_OBJECT

public:
    // Owner is the dialog window: Add/Save and Cancel end it with Accepted / Rejected.
    TWorkOrderEditFrame(QWidget* Owner, TAPITCPEngineClient& APIEngineClient, TWorkOrderManager& WorkOrderManager);
    ~TWorkOrderEditFrame() override;

    // The size the view is laid out for; the dialog's client size.
    static constexpr QSize DesignedSize{969, 496};
    // The validity of a typed code is checked on this cadence, not on every keystroke.
    static constexpr int UpdateTimerInterval = 15;

    TWorkOrderEditMode EditMode() const { return FEditMode; }
    void SetEditMode(TWorkOrderEditMode Value);

    // The edited record. In woem_Add the deadline of the copy is set to now.
    void SetData(const TWorkOrderData& Value);
    const TWorkOrderData& Data() const { return FData; }
    // Resets the record to the defaults of a new order.
    void InitData();

    // QDialog::Accepted or QDialog::Rejected once Add/Save or Cancel ended the view; 0 before.
    int ModalResult() const { return FModalResult; }

    // The chooser's state: the listing shown, the pending name and the slot it goes to (1 to 8).
    const TAPIWorkOrderFileInfoArray& FileList() const { return FFileList; }
    const QString& FileSelected() const { return FFileSelected; }
    int FileNameToSelect() const { return FFileNameToSelect; }

    // Handlers, by the component that raised them.
    void ButtonClick(QObject* Sender);
    void CheckBoxClick(QObject* Sender);
    void ComboBoxChange(QObject* Sender);
    void DateTimeChange(QObject* Sender);
    // False when the entry was refused (its message was shown and the stored value is back in the field).
    bool EditExit(QObject* Sender);
    void FileSelectButtonClick(QObject* Sender);
    // Rows count from 1 (row 0 is the header).
    void FileTreeGridClickCell(int ARow, int ACol);
    void FileTreeGridDblClickCell(int ARow, int ACol);
    void FileVisibilityButtonClick(QObject* Sender);
    void UpdateTimerTimer();

    QWidget* EditPanel = nullptr;
    QLabel* GeneralLabel = nullptr;
    QLabel* OrderCodeLabel = nullptr;
    QLineEdit* OrderCodeEdit = nullptr;
    QLabel* JobOrderCodeLabel = nullptr;
    QLineEdit* JobOrderCodeEdit = nullptr;
    QLabel* CustomerCodeLabel = nullptr;
    QLineEdit* CustomerCodeEdit = nullptr;
    QLabel* ItemCodeLabel = nullptr;
    QLineEdit* ItemCodeEdit = nullptr;
    QLabel* MaterialCodeLabel = nullptr;
    QLineEdit* MaterialCodeEdit = nullptr;
    QLabel* OrderPriorityLabel = nullptr;
    QComboBox* OrderPriorityValue = nullptr;
    QCheckBox* UseDeadlineDateCheckBox = nullptr;
    QLabel* DeadlineDateTimeLabel = nullptr;
    QDateTimeEdit* DeadlineDateTimeEdit = nullptr;
    TGradientArea* SeparatorGradientArea = nullptr;
    QLabel* FileNameLabel = nullptr;
    QLabel* PiecesPerFileLabel = nullptr;
    QLabel* RequestedPiecesLabel = nullptr;
    // Rows 01 to 08 at index 0 to 7.
    std::array<QLabel*, WorkOrderFileDataCount> FileNameRowLabels{};
    std::array<QLineEdit*, WorkOrderFileDataCount> FileNameEdits{};
    std::array<QPushButton*, WorkOrderFileDataCount> FileNameFolderButtons{};
    std::array<QToolButton*, WorkOrderFileDataCount> FileNameClearButtons{};
    std::array<QLineEdit*, WorkOrderFileDataCount> PiecesPerFileEdits{};
    std::array<QLineEdit*, WorkOrderFileDataCount> RequestedPiecesEdits{};
    QLabel* OrderNotesLabel = nullptr;
    QPlainTextEdit* OrderNotesMemo = nullptr;
    QCheckBox* DraftReadOnlyCheckBox = nullptr;
    QPushButton* AddButton = nullptr;
    QPushButton* CancelButton = nullptr;

    QWidget* FileSelectPanel = nullptr;
    QWidget* FileTreeViewPanel = nullptr;
    QTableView* FileTreeGrid = nullptr;
    QPushButton* FileVisibilitySizeButton = nullptr;
    QPushButton* FileVisibilityDateButton = nullptr;
    QPushButton* FileSelectOkButton = nullptr;
    QPushButton* FileSelectCancelButton = nullptr;

    QTimer* UpdateTimer = nullptr;
    // The 18 x 18 trash picture of the clear buttons.
    QIcon ImageList;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void CreateEditPanel();
    void CreateFileSelectPanel();
    // Fills the controls from FData, then runs the timer step once.
    void RefreshFields();
    // Enabled: the record's deadline in local time; otherwise the picker shows nothing.
    void ShowDeadline(bool Enabled, bool Force);
    bool OrderCodeExit();
    bool PiecesExit(QLineEdit* Edit, bool RequestedPieces);
    void OpenFileSelect();
    void CloseFileSelect(bool Accept);
    void CloseView(int Result);
    int RowOf(QObject* Sender, const std::array<QLineEdit*, WorkOrderFileDataCount>& Edits) const;

    TAPITCPEngineClient& FAPIEngineClient;
    TWorkOrderEditMode FEditMode = woem_Add;
    TWorkOrderData FData;
    TAPIWorkOrderFileInfoArray FFileList;
    int FFileNameToSelect = 0;
    QString FFileSelected;
    bool FInUpdate = false;
    TWorkOrderManager& FWorkOrderManager;
    TWorkOrderFileListModel* FFileListModel = nullptr;
    bool FInExit = false;
    bool FDeadlineShown = false;
    int FModalResult = 0;
};
