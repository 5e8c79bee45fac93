#pragma once

#include "views/WorkOrderPresentation.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>

class QTableView;
class TWorkOrderManager;

// Where the grids of a page read their orders: the store's list of orders not archived, or its archive,
// by index in the store's current sort order. Nothing is copied beyond the one record asked for.
class TWorkOrderSource
{
public:
    TWorkOrderSource(TWorkOrderManager& Store, TWorkOrderGridKind Kind) : FStore(Store), FKind(Kind) {}

    TWorkOrderManager& Store() const { return FStore; }
    TWorkOrderGridKind Kind() const { return FKind; }
    int Count() const;
    bool Get(int Index, TWorkOrderData& Data) const;

private:
    TWorkOrderManager& FStore;
    TWorkOrderGridKind FKind;
};

// Roles the delegates and the header read.
enum TWorkOrderGridRole
{
    wogr_OrderState = Qt::UserRole + 1, // int: order state of a readable row (orders grid, column 0)
    wogr_Locked,                        // bool: the padlock over the order state swatch
    wogr_FileState,                     // int: file state of a named slot (files grid, column 1)
    wogr_Remaining,                     // QColor: swatch of the produced pieces column
    wogr_Clock,                         // bool: clock picture of a time row
    wogr_SortIndicator                  // header: 1 ascending, -1 descending, 0 none
};

// The orders grid: one row per order of the source (row = store index), seven columns.
class TWorkOrdersModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    TWorkOrdersModel(const TWorkOrderSource& Source, QObject* Parent = nullptr);

    // The page sets the number of rows when the store's count changes; rows past the store's end read " ***".
    void SetRowCount(int Rows);
    void SetHeaders(const QStringList& Headers);
    // Everything comes from the store at paint time: this only asks the views to paint again.
    void Refresh();

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;

private:
    TWorkOrderSource FSource;
    int FRowCount = 1;
    QStringList FHeaders;
};

// The information grid of the selected order: a title row and fourteen label/value rows.
class TWorkOrderInfoModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // SelectedIndex gives the store index of the orders grid's selected row (-1 for none).
    TWorkOrderInfoModel(const TWorkOrderSource& Source, std::function<int()> SelectedIndex, QObject* Parent = nullptr);

    void Refresh();

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;

private:
    TWorkOrderSource FSource;
    std::function<int()> FSelectedIndex;
};

// The eight program file slots of the selected order.
class TWorkOrderFilesModel : public QAbstractTableModel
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

    TWorkOrderFilesModel(const TWorkOrderSource& Source, std::function<int()> SelectedIndex, QObject* Parent = nullptr);

    void SetHeaders(const QStringList& Headers);
    void Refresh();

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& Index) const override;

private:
    TWorkOrderSource FSource;
    std::function<int()> FSelectedIndex;
    QStringList FHeaders;
};

// Draws what the grids do not show as plain text: state swatches with padlock and text, the produced
// pieces swatch and the clock of the time rows; everything else is the standard item painting.
class TWorkOrderCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;

protected:
    // A coloured text (a deadline) keeps its colour on the selected row.
    void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override;
};

// Dark header with centred white texts and the sort triangle of the sorted column.
class TWorkOrderHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    explicit TWorkOrderHeaderView(QWidget* Parent = nullptr);

protected:
    void paintSection(QPainter* Painter, const QRect& Rect, int LogicalIndex) const override;
};

// The pictures of the grids, drawn to their designed sizes: padlock 12 x 17, clock 22 x 22.
void DrawWorkOrderPadlock(QPainter* Painter, const QPoint& TopLeft);
void DrawWorkOrderClock(QPainter* Painter, const QPoint& TopLeft);
constexpr int WorkOrderClockSize = 22;

// The look every grid of these pages shares: dark header, light lines, whole-row selection, no editing.
void SetUpWorkOrderGrid(QTableView* Grid, int RowHeight);
