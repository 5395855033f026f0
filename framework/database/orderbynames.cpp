/*
 * Rewrites ORDER BY items that name exactly one output column into that column's position: "SELECT
 * COD, NOME AS N FROM T ORDER BY N DESC, COD" ends in "ORDER BY 2 DESC, 1". Keywords and commas
 * are located in a masked copy of equal length, and the offsets found there cut the real text. A
 * statement without a top-level SELECT, FROM and ORDER BY comes back unchanged.
 */
#include "framework/database/orderbynames.h"

#include <QRegularExpression>
#include <QStringList>
#include <QVector>

namespace kiv {

namespace {

// The text with quoted parts, comments and everything inside parentheses blanked out, so
// that keywords and commas found in it are the statement's own; positions stay the same.
QString topLevelMask(const QString &sql)
{
    QString mask = sql;
    const int n = sql.size();
    int depth = 0;
    int i = 0;
    auto blank = [&](int from, int to) {
        for (int k = from; k < to && k < n; ++k)
            mask[k] = QLatin1Char(' ');
    };
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            // A doubled quote is an escaped one and is stepped over as a pair: in 'a''b' the scan
            // stops at the last quote, not the second. Unterminated text runs to n, where blank()
            // stops too.
            while (j < n && !(sql.at(j) == c && !(j + 1 < n && sql.at(j + 1) == c)))
                j += sql.at(j) == c ? 2 : 1;
            if (depth > 0 || c == QLatin1Char('\''))
                blank(i, j + 1);
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            int j = sql.indexOf(QLatin1Char('\n'), i);
            j = j < 0 ? n : j;
            blank(i, j);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            int j = sql.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            blank(i, j);
            i = j;
        } else {
            // The parentheses stay and their content goes, so "COALESCE(A, B)" counts as one item.
            // The depth never drops below zero, so a stray closing parenthesis does not upset what
            // follows.
            if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')'))
                depth = qMax(0, depth - 1);
            else if (depth > 0)
                mask[i] = QLatin1Char(' ');
            ++i;
        }
    }
    return mask;
}

// Half-open: to is the position just after the last character.
struct Range {
    int from, to;
};

// Gives one part more than there are commas, so an empty stretch still yields one empty part.
QVector<Range> splitByCommas(const QString &mask, int from, int to)
{
    QVector<Range> parts;
    int start = from;
    for (int i = from; i < to; ++i) {
        if (mask.at(i) == QLatin1Char(',')) {
            parts.push_back({start, i});
            start = i + 1;
        }
    }
    parts.push_back({start, to});
    return parts;
}

// A quoted name keeps its case and others are upper-cased. As sort items are compared in upper
// case, an alias "nome" in quotes is not matched, while "NOME" is.
QString unquoted(const QString &name)
{
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        return name.mid(1, name.size() - 2);
    return name.toUpper();
}

} // namespace

QString resolveOrderByNames(const QString &sql)
{
    const QString mask = topLevelMask(sql);
    static const QRegularExpression selectRe(QStringLiteral("\\bSELECT\\s+((DISTINCT|ALL)\\s+)?"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression fromRe(QStringLiteral("\\bFROM\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression orderRe(QStringLiteral("\\bORDER\\s+BY\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression endRe(QStringLiteral("\\b(LIMIT|OFFSET)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression aliasRe(QStringLiteral("\\bAS\\s+(\"[^\"]+\"|[A-Za-z_][A-Za-z0-9_$]*)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression columnRe(
        QStringLiteral("^(?:[A-Za-z_][A-Za-z0-9_$]*\\.)?([A-Za-z_][A-Za-z0-9_$]*)$"));
    static const QRegularExpression itemRe(QStringLiteral("^([A-Za-z_][A-Za-z0-9_$]*)(\\s+(ASC|DESC))?$"),
                                           QRegularExpression::CaseInsensitiveOption);

    const auto select = selectRe.match(mask);
    if (!select.hasMatch())
        return sql;
    // The FROM of EXTRACT(YEAR FROM D) or of a subquery is masked, so this finds the one that ends
    // the column list.
    const auto from = fromRe.match(mask, select.capturedEnd());
    if (!from.hasMatch())
        return sql;
    QRegularExpressionMatch order;
    // The last match wins, as the statement's own ORDER BY closes it.
    for (auto it = orderRe.globalMatch(mask, from.capturedEnd()); it.hasNext();)
        order = it.next();
    if (!order.hasMatch())
        return sql;

    // the output columns' names, where they have one
    QStringList outputs;
    for (const Range &r : splitByCommas(mask, select.capturedEnd(), from.capturedStart())) {
        const QString item = sql.mid(r.from, r.to - r.from).trimmed();
        const auto alias = aliasRe.match(item);
        const auto column = columnRe.match(item);
        // An explicit AS alias comes first, then a plain column without its qualifier: T.NOME
        // gives NOME. Other expressions add an empty entry, so later columns keep their index.
        outputs << (alias.hasMatch()    ? unquoted(alias.captured(1))
                    : column.hasMatch() ? column.captured(1).toUpper()
                                        : QString());
    }

    // The sort list runs to LIMIT or OFFSET, or else to the end of the text.
    int orderEnd = sql.size();
    const auto end = endRe.match(mask, order.capturedEnd());
    if (end.hasMatch())
        orderEnd = end.capturedStart();

    QString out = sql.left(order.capturedEnd());
    int last = order.capturedEnd();
    for (const Range &r : splitByCommas(mask, order.capturedEnd(), orderEnd)) {
        const QString raw = sql.mid(r.from, r.to - r.from);
        const auto item = itemRe.match(raw.trimmed());
        // A name held by two outputs, such as ID in "SELECT A.ID, B.ID", is ambiguous and stays as
        // written. So do qualified names, expressions and items that are already numbers.
        if (item.hasMatch() && outputs.count(item.captured(1).toUpper()) == 1) {
            const int lead = raw.indexOf(item.captured(1));
            // Only the name is swapped; the separating comma, the spacing and any ASC or DESC are
            // copied, so " N DESC" becomes " 2 DESC".
            out += sql.mid(last, r.from - last) + raw.left(lead)
                   + QString::number(outputs.indexOf(item.captured(1).toUpper()) + 1)
                   + raw.mid(lead + item.captured(1).size());
        } else {
            out += sql.mid(last, r.to - last);
        }
        last = r.to;
    }
    // Carries over whatever follows the sort list, such as the LIMIT clause.
    out += sql.mid(last);
    return out;
}

} // namespace kiv
