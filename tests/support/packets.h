#pragma once
// Data packets shaped like the application server's answers, for screen tests.
#include "framework/recordset/recordset.h"

#include <QDateTime>

namespace kivtest {

struct Leg {
    QString sgCia, cdCia, nrVoo, cdTrecho;
    QString sgBaseOri = QStringLiteral("POA"), sgBaseDes = QStringLiteral("GRU");
    QString hrDecolVoo = QStringLiteral("06:45"), hrProdVoo = QStringLiteral("05:30");
    QString cdFilial = QStringLiteral("0001");
    QDateTime dtDecolVoo = QDateTime(QDate(2026, 12, 18), QTime(6, 45));
};

// GetVooDisp / GetVooSelec answers (both carry the same fields; order differs by layout).
kiv::DataPacket vooDispPacket(const QList<Leg> &legs);
kiv::DataPacket vooSelecPacket(const QList<Leg> &legs);
// GetVooProd / GetVooAtendidos answers; situation is IDSITABASPV / IDSITDEL.
kiv::DataPacket vooProdPacket(const QList<Leg> &legs, const QString &situation = QStringLiteral("1"));
kiv::DataPacket vooAtendidosPacket(const QList<Leg> &legs, const QString &delivery = QStringLiteral("1"));
// GetParamComis answer.
kiv::DataPacket paramComisPacket(const QString &idIntKivPcp, const QVariant &qtMinIntBd = 60000.0,
                                 const QVariant &qtMinBreak = 30.0);
// GetPrevPaxTemp answer: one row per class (SGCLASSE, QTTOTPAXATPPT, QTPAXSBYPPT).
struct ClassRow {
    QString cdClasse, sgClasse;
    double pax = 0, standby = 0;
};
kiv::DataPacket prevPaxTempPacket(const Leg &leg, const QList<ClassRow> &classes);

} // namespace kivtest
