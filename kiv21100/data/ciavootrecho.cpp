/*
 * Builds the flight keys and the texts made from them: padded entries for display and separated
 * lines for the server. Keys are cut to their widths on construction, and the list functions then
 * join them unpadded. The display text depends on the integration mode, which decides whether a
 * time is shown and which one. The list functions only read the keys they are given; the pointers
 * must not be null.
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

// Compares the values after cutting: a company given as "ABCDE" equals "ABCD", while "01" and "01
// " differ.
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

// " 2 " gives 2 and "x" gives 1, but "0" is a valid number and stays 0, which entryText shows
// without a time.
int integrationMode(const QString &idIntKivPcp)
{
    bool ok = false;
    const int mode = idIntKivPcp.trimmed().toInt(&ok);
    return ok ? mode : 1;
}

QString entryText(const EntryTextParts &p, const QString &idIntKivPcp, bool byCompany)
{
    QString time;
    switch (integrationMode(idIntKivPcp)) {
    case 1: time = Ajusta_Branco(p.hrDecolVoo, 5); break;
    case 2: time = Ajusta_Branco(p.hrProdVoo, 5); break;
    default: break; // no time part
    }
    const QString cia = Ajusta_Branco(p.sgCia, 5);
    const QString voo = Ajusta_Branco(p.nrVoo, 5);
    const QString ori = Ajusta_Branco(p.sgBaseOri, 5);
    const QString des = Ajusta_Branco(p.sgBaseDes, 5);
    const QLatin1Char blank(' ');
    // The blanks around the time stay even when it is empty, so with parts of up to five
    // characters the text is 29 long with a time and 24 without.
    if (byCompany)
        return cia + blank + voo + blank + ori + blank + des + blank + time;
    return time + blank + cia + blank + voo + blank + ori + blank + des;
}

// An invalid date gives an empty text, so the line keeps its separators and ends with an empty
// last field.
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
