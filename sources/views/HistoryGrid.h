#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class QTableView;
class QDateEdit;
class QWidget;

// What the history pages share: the grid look of the other lists, the notice text, dates, file writing.
void StyleHistoryGrid(QTableView* Grid);
QString HistoryNoticeHtml(const QString& Text);
QString HistoryDateTimeText(int64_t Ms);
QDateEdit* NewHistoryDateEdit(QWidget* Parent, const QString& Name, QDate Date);
// UTF-8 with a byte order mark, so spreadsheets take the accents right; written atomically.
bool WriteHistoryTextFile(const QString& FileName, const QString& Text);

// A read-only grid over the page's list of rows; the page says what a cell shows for each role.
template <typename TRow, int ColumnCount> class THistoryRowsModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& Parent) const override { return Parent.isValid() ? 0 : int(FRows.size()); }
    int columnCount(const QModelIndex& Parent) const override { return Parent.isValid() ? 0 : ColumnCount; }
    QVariant data(const QModelIndex& Index, int Role) const override
    {
        if (!Index.isValid() || Index.row() >= FRows.size())
            return {};
        return Cell(FRows[Index.row()], Index.column(), Role);
    }
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override
    {
        if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole || Section < 0 || Section >= ColumnCount)
            return {};
        return Headers().value(Section);
    }
    void SetRows(const QList<TRow>& Rows)
    {
        beginResetModel();
        FRows = Rows;
        endResetModel();
    }
    void HeadersChanged() { emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1); }

protected:
    virtual QVariant Cell(const TRow& Row, int Column, int Role) const = 0;
    virtual QStringList Headers() const = 0;

private:
    QList<TRow> FRows;
};
