#pragma once
// The flight-leg key that travels with every list entry, the entry text of the two flight
// lists and the two text forms of keys sent to the application server.
#include "kiv21100/module/kiv21100export.h"
#include <QDateTime>
#include <QList>
#include <QString>

namespace kiv21100 {

// Identifies one leg in every remote call. Immutable once made; texts are cut to their
// widths, never filled or trimmed.
class KIV21100_EXPORT TCiaVooTrecho {
public:
    TCiaVooTrecho(const QString &cdFilial, const QString &cdCia, const QString &nrVoo, const QString &cdTrecho,
                  const QString &hrProdVoo, const QString &hrDecolVoo, const QDateTime &dtDecolVoo);

    const QString CDFILIAL;
    const QString CDCIA;
    const QString NRVOO;
    const QString CDTRECHO;
    const QString HRPRODVOO;
    const QString HRDECOLVOO;
    const QDateTime DTDECOLVOO;

    // Same leg: equal branch, airline, flight and leg, compared exactly (letter case and
    // length included); dates and times take no part.
    bool sameLeg(const TCiaVooTrecho &other) const;
};

// The value followed by blanks up to the width; a longer value is kept whole.
KIV21100_EXPORT QString Ajusta_Branco(const QString &value, int width);

// Integration mode of the branch parameters read as a whole number; empty or not a number
// counts as 1.
KIV21100_EXPORT int integrationMode(const QString &idIntKivPcp);

// The entry text of a flight (the calculated field CIAVOOTRECHO). byCompany is the ordering
// "Cia"; otherwise (ordering "Hora Vôo" or none) the time comes first.
struct EntryTextParts {
    QString sgCia, nrVoo, sgBaseOri, sgBaseDes, hrDecolVoo, hrProdVoo;
};
KIV21100_EXPORT QString entryText(const EntryTextParts &parts, const QString &idIntKivPcp, bool byCompany);
// The same for a mode already read by integrationMode.
KIV21100_EXPORT QString entryText(const EntryTextParts &parts, int integrationMode, bool byCompany);

// Flight lists: one line per key, fields separated by ø (U+00F8), each line ended by CR LF;
// dates as "dd/mm/yyyy hh:nn:ss". An empty sequence gives the empty text.
KIV21100_EXPORT QString forecastFlightList(const QList<const TCiaVooTrecho *> &keys); // CDCIAøNRVOOøCDTRECHOøDTDECOLVOO
KIV21100_EXPORT QString branchFlightList(const QList<const TCiaVooTrecho *> &keys); // CDFILIALø...øDTDECOLVOO

constexpr QChar kListSeparator = QChar(0x00F8);

} // namespace kiv21100
