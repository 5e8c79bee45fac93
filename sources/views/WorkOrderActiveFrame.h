#pragma once

#include "views/ViewFrame.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

class QFrame;
class QPlainTextEdit;
class QTabWidget;
class QTableView;
class TAPITCPEngineClient;
class THTMLLabel;
class TMachineInfoFrame;
class TWorkOrderManager;

// The eight program files of one order, read from the store at every paint (no copies kept).
class TWorkOrderActiveFilesModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum TColumn
    {
        col_Number,
        col_State,
        col_FileName,
        col_PiecesPerFile,
        col_RequestedPieces,
        col_ProducedPieces,
        col_DiscardedPieces,
        col_Count
    };
    // The file state of a named slot, for the drawn state cell.
    static constexpr int FileStateRole = Qt::UserRole + 1;

    explicit TWorkOrderActiveFilesModel(TWorkOrderManager& Store, QObject* Parent = nullptr);

    void SetOrderCode(const QString& OrderCode);
    QString OrderCode() const { return FOrderCode; }
    void SetHeaders(const QStringList& Headers);
    // Everything shown comes from the store: repaint after the store changed.
    void Refresh();

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;

private:
    TWorkOrderManager& FStore;
    QString FOrderCode;
    QStringList FHeaders;
};

// Draws the file-state swatch and text of the state column.
class TWorkOrderFileStateDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
};

// Machine page: the live machine view on top, the active work order's files and notes below.
class TWorkOrderActiveFrame : public TViewFrame
{
    Q_OBJECT

public:
    TWorkOrderActiveFrame(QWidget* Owner, TAPITCPEngineClient& APIEngineClient, TWorkOrderManager& WorkOrderManager);

    void UpdateTheme() override;
    void UpdateObjects() override;
    void WorkOrderChangesEvent(QObject* Sender, TWorkOrderChanges Changes) override;

    QString ActiveOrderCode() const { return FActiveOrderCode; }
    int ActiveOrderFileDataIndex() const { return FActiveOrderFileDataIndex; }
    TMachineInfoFrame* MachineInfoFrame() const { return FMachineInfoFrame; }
    TWorkOrderActiveFilesModel* FilesModel() const { return FFilesModel; }

    THTMLLabel* ViewNoticeLabel = nullptr;
    QWidget* ViewAreaTop = nullptr;
    QWidget* ViewAreaClient = nullptr;
    THTMLLabel* WorkOrderNoticeLabel = nullptr;
    QWidget* ActiveWorkOrderPanel = nullptr;
    QTabWidget* PageControl = nullptr;
    QFrame* WorkOrderFilesGridShape = nullptr;
    QTableView* WorkOrderFilesGrid = nullptr;
    QFrame* OrderNotesShape = nullptr;
    QPlainTextEdit* OrderNotesMemo = nullptr;
    QFrame* OperatorNotesShape = nullptr;
    QPlainTextEdit* OperatorNotesMemo = nullptr;

protected:
    void RetranslateEvent(QObject* Sender) override;

private:
    void RepaintFilesGrid();

    QString FActiveOrderCode;
    int FActiveOrderFileDataIndex = -1;
    TAPITCPEngineClient& FAPIEngineClient;
    TMachineInfoFrame* FMachineInfoFrame = nullptr; // a child of ViewAreaTop
    TWorkOrderManager& FWorkOrderManager;
    TWorkOrderActiveFilesModel* FFilesModel = nullptr;
};
