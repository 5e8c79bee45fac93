/*
 * Splits UTF-8 CSV text into rows of fields with a single pass and a flag for being inside quotes;
 * a leading byte order mark is removed first.
 */
#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

// RFC 4180 records: enough for what the pages write (the byte order mark is skipped).
inline QList<QStringList> ParseCsv(const QByteArray& Bytes)
{
    QString csv = QString::fromUtf8(Bytes);
    if (csv.startsWith(QChar(0xFEFF)))
        csv.remove(0, 1);
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < csv.size(); ++i) {
        const QChar c = csv[i];
        if (quoted) {
            // Inside quotes a doubled quote is one literal quote. For example, "a""b" gives a"b.
            if (c == u'"' && i + 1 < csv.size() && csv[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row.append(field);
            field.clear();
        } else if (c == u'\n') {
            row.append(field);
            field.clear();
            rows.append(row);
            row.clear();
        } else if (c != u'\r') {
            field += c;
        }
    }
    return rows;
}
