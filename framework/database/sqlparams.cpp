/*
 * Rewrites :NAME parameters as positional markers and records their names in marker order.
 * parseNamedParams() scans once from left to right, copying through whatever could hide a colon
 * that is not a parameter. paramNames() reuses that scan and reduces its list to distinct names.
 */
#include "framework/database/sqlparams.h"

namespace kiv {

static bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
// A digit may follow but not start a name, so the colon in 12:30 stays plain text.
static bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

ParsedSql parseNamedParams(const QString &text, const QString &marker)
{
    ParsedSql out;
    out.sql.reserve(text.size() + 16);
    const int n = text.size();
    int i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // a quoted text or name; a doubled quote stays inside
            int j = i + 1;
            // In 'a''b' j jumps from 2 to 4 over the doubled quote and stops at 5. If the quote is
            // never closed, j reaches n and the rest is copied.
            while (j < n) {
                if (text.at(j) == c) {
                    if (j + 1 < n && text.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out.sql += text.mid(i, j - i + 1);
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && text.at(i + 1) == QLatin1Char('-')) {
            int j = text.indexOf(QLatin1Char('\n'), i);
            if (j < 0)
                j = n;
            out.sql += text.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && text.at(i + 1) == QLatin1Char('*')) {
            int j = text.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            out.sql += text.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && text.at(i + 1) == QLatin1Char(':')) {
            // Both colons are consumed together; otherwise the second one in X::DATE would start a
            // parameter named DATE.
            out.sql += QLatin1String("::");
            i += 2;
        } else if (c == QLatin1Char(':') && i + 1 < n && isNameStart(text.at(i + 1))) {
            int j = i + 1;
            while (j < n && isNameChar(text.at(j)))
                ++j;
            // Repeats are kept because each marker needs its own value: "A = :id OR B = :ID" gives
            // two markers and the names ID, ID.
            out.names << text.mid(i + 1, j - i - 1).toUpper();
            out.sql += marker;
            i = j;
        } else {
            out.sql += c;
            ++i;
        }
    }
    return out;
}

QStringList paramNames(const QString &text)
{
    QStringList names = parseNamedParams(text).names;
    names.removeDuplicates();
    return names;
}

} // namespace kiv
