#pragma once

#include <QDateTime>
#include <QString>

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
