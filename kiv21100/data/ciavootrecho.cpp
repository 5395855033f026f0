/*
 * Cuts the parts of a flight-leg key to fixed widths, lays out the entries of the flight lists in
 * columns and writes sequences of keys as lines of text. The cut happens once, in the constructor,
 * so comparing and listing work on the same shortened values. Entry texts go the other way: short
 * parts are filled with blanks and long ones stay whole, and the integration mode decides which
 * time is shown, if any.
 */
#include "kiv21100/data/ciavootrecho.h"

namespace kiv21100 {

TCiaVooTrecho::TCiaVooTrecho(const QString &cdFilial, const QString &cdCia, const QString &nrVoo,
                             const QString &cdTrecho, const QString &hrProdVoo, const QString &hrDecolVoo,
                             const QDateTime &dtDecolVoo)
    : CDFILIAL(cdFilial.left(4)), CDCIA(cdCia.left(4)), NRVOO(nrVoo.left(5)), CDTRECHO(cdTrecho.left(4)),
      HRPRODVOO(hrProdVoo.left(5)), HRDECOLVOO(hrDecolVoo.left(5)), DTDECOLVOO(dtDecolVoo)
{
}

// Both sides were cut on construction, so flight numbers 123456 and 123457 have both become 12345
// and count as equal.
bool TCiaVooTrecho::sameLeg(const TCiaVooTrecho &other) const
{
    return CDFILIAL == other.CDFILIAL && CDCIA == other.CDCIA && NRVOO == other.NRVOO && CDTRECHO == other.CDTRECHO;
}

QString Ajusta_Branco(const QString &value, int width)
{
    if (value.size() >= width)
        return value;
    return value + QString(width - value.size(), QLatin1Char(' '));
}

int integrationMode(const QString &idIntKivPcp)
{
    // Blanks around the number are dropped, so " 2 " gives 2, while "2A" fails to convert and
    // gives 1. A readable 0 stays 0, which leaves the entry without a time.
    bool ok = false;
    const int mode = idIntKivPcp.trimmed().toInt(&ok);
    return ok ? mode : 1;
}

namespace {
// The value and the blanks up to the width, written straight into the text.
void appendPadded(QString &text, const QString &value, int width)
{
    text += value;
    if (value.size() < width)
        text.resize(text.size() + (width - value.size()), QLatin1Char(' '));
}
} // namespace

QString entryText(const EntryTextParts &p, const QString &idIntKivPcp, bool byCompany)
{
    return entryText(p, integrationMode(idIntKivPcp), byCompany);
}

QString entryText(const EntryTextParts &p, int mode, bool byCompany)
{
    const QString *time = nullptr;
    switch (mode) {
    case 1: time = &p.hrDecolVoo; break;
    case 2: time = &p.hrProdVoo; break;
    default: break; // no time part
    }
    const QLatin1Char blank(' ');
    QString text;
    text.reserve(30);
    const auto appendTime = [&] {
        if (time)
            appendPadded(text, *time, 5);
    };
    // The separating blank is written even when there is no time. With parts of up to five
    // characters the text is 29 long in modes 1 and 2, and 24 in other modes, where it begins with
    // a blank or, ordered by company, ends with one.
    if (!byCompany) {
        appendTime();
        text += blank;
    }
    appendPadded(text, p.sgCia, 5);
    text += blank;
    appendPadded(text, p.nrVoo, 5);
    text += blank;
    appendPadded(text, p.sgBaseOri, 5);
    text += blank;
    appendPadded(text, p.sgBaseDes, 5);
    if (byCompany) {
        text += blank;
        appendTime();
    }
    return text;
}

// An invalid date gives an empty text, so its line ends right after the last separator.
static QString flightDate(const QDateTime &dt) { return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")); }

QString forecastFlightList(const QList<const TCiaVooTrecho *> &keys)
{
    QString text;
    for (const TCiaVooTrecho *k : keys)
        text += k->CDCIA + kListSeparator + k->NRVOO + kListSeparator + k->CDTRECHO + kListSeparator
                + flightDate(k->DTDECOLVOO) + QStringLiteral("\r\n");
    return text;
}

QString branchFlightList(const QList<const TCiaVooTrecho *> &keys)
{
    QString text;
    for (const TCiaVooTrecho *k : keys)
        text += k->CDFILIAL + kListSeparator + k->CDCIA + kListSeparator + k->NRVOO + kListSeparator + k->CDTRECHO
                + kListSeparator + flightDate(k->DTDECOLVOO) + QStringLiteral("\r\n");
    return text;
}

} // namespace kiv21100
