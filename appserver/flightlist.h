#pragma once
// The flight lists the screen sends: one line per leg, fields separated by "ø" (U+00F8), each
// line ended by CR LF, take-off as "dd/mm/yyyy hh:nn:ss".
//   forecast list  CDCIAøNRVOOøCDTRECHOøDTDECOLVOO
//   branch list    CDFILIALøCDCIAøNRVOOøCDTRECHOøDTDECOLVOO
#include <QDateTime>
#include <QString>
#include <QVector>

namespace kiv::appserver {

struct ListedLeg {
    QString cdFilial;
    QString cdCia;
    QString nrVoo;
    QString cdTrecho;
    QDateTime takeOff;
    int line = 0; // 1-based, for messages
};

// Both raise MethodFailure naming the line and what is wrong with it; an empty list fails too.
// A leg listed twice is kept once.
QVector<ListedLeg> parseForecastList(const QString &text, const QString &cdFilial);
QVector<ListedLeg> parseBranchList(const QString &text);

} // namespace kiv::appserver
