/*
 * Helpers shared by the history pages: grid styling, notice HTML, date text, date edits and
 * writing export files.
 */
#include "views/HistoryGrid.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QSaveFile>
#include <QTableView>

// Hidden fixed-height row headers, whole-row single selection and no editing make the grid a
// read-only list.
void StyleHistoryGrid(QTableView* Grid)
{
    Grid->verticalHeader()->setVisible(false);
    Grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Grid->verticalHeader()->setDefaultSectionSize(26);
    Grid->setWordWrap(false);
    Grid->setTextElideMode(Qt::ElideRight);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setAlternatingRowColors(true);
    Grid->horizontalHeader()->setHighlightSections(false);
    Grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Grid->setStyleSheet(QStringLiteral(
        "QTableView { border: 1px solid #D4D4D4; gridline-color: #D4D4D4; background-color: white; "
        "alternate-background-color: #F6F6F6; selection-background-color: #F6DCC6; selection-color: black; }"
        "QTableView::item { padding-left: 8px; padding-right: 8px; }"
        "QHeaderView::section { background-color: #333333; color: white; border: none; "
        "border-right: 1px solid #D4D4D4; padding: 4px 8px; }"));
}

QString HistoryNoticeHtml(const QString& Text)
{
    // The text is HTML-escaped before it goes into the markup.
    return QStringLiteral("<P align=\"center\"><FONT  size=\"12\" face=\"Roboto Black\"><B>%1</FONT></B></P>")
        .arg(Text.toHtmlEscaped());
}

QString HistoryDateTimeText(int64_t Ms)
{
    // Local time of the computer running the program, day first.
    return QDateTime::fromMSecsSinceEpoch(Ms).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QDateEdit* NewHistoryDateEdit(QWidget* Parent, const QString& Name, QDate Date)
{
    // The edit is owned by Parent; its display format matches the date part of
    // HistoryDateTimeText.
    auto* edit = new QDateEdit(Date, Parent);
    edit->setObjectName(Name);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return edit;
}

bool WriteHistoryTextFile(const QString& FileName, const QString& Text)
{
    // QSaveFile writes to a temporary file and replaces FileName only on a successful commit, so a
    // failed write leaves any existing file as it was.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("\xEF\xBB\xBF");
    file.write(Text.toUtf8());
    return file.commit();
}
