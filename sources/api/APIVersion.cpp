/*
 * Decides whether one dotted version string is at least another. It parses both into lists of
 * unsigned numbers and compares them position by position, from the left, until two numbers
 * differ.
 */
#include "api/APIVersion.h"

#include <QList>

#include <algorithm>

bool IsAPIVersionAtLeast(const QString& Found, const QString& Required)
{
    // Each component must consist of ASCII digits only. An empty component, as in "1..2", passes
    // the digit loop but fails toULongLong. A component too large for 64 bits fails there as well.
    const auto parse = [](const QString& text, QList<qulonglong>& parts) {
        if (text.isEmpty())
            return false;
        for (const auto& piece : text.split(QLatin1Char('.'))) {
            bool ok = false;
            // Digits only: no signs, blanks or empty components.
            for (QChar c : piece)
                if (!c.isDigit() || c.unicode() > 127)
                    return false;
            const qulonglong value = piece.toULongLong(&ok);
            if (!ok)
                return false;
            parts.append(value);
        }
        return true;
    };
    QList<qulonglong> found, required;
    if (!parse(Found, found) || !parse(Required, required))
        return false;
    // Missing components count as zero, so "1.2" equals "1.2.0". Comparison is numeric, so "1.10"
    // beats "1.9" because 10 > 9.
    const qsizetype count = std::max(found.size(), required.size());
    for (qsizetype i = 0; i < count; ++i) {
        const qulonglong f = i < found.size() ? found[i] : 0;
        const qulonglong r = i < required.size() ? required[i] : 0;
        if (f != r)
            return f > r;
    }
    return true;
}
