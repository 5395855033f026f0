// The branch's parameters and the four flight listings of a day.
#include "appserver/failure.h"
#include "appserver/packets.h"
#include "appserver/rdmgeraplanvoo.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace kiv::appserver {

namespace {
enum DateType { ByTakeOff = 0, ByProduction = 1 };
enum Ordering { ByTimeWhenNoneChosen = -1, ByCompany = 0, ByTime = 1 };

struct DayQuery {
    int dateType = ByTakeOff;
    int ordering = ByCompany;
    QString cdFilial;
    QDate date;
    // Take-offs of the day lie in [from, to): production dates reach into the next day.
    QDateTime from() const { return date.startOfDay(); }
    QDateTime to() const { return date.addDays(dateType == ByProduction ? 2 : 1).startOfDay(); }
};

DayQuery readDayQuery(CallContext &ctx)
{
    DayQuery q;
    q.dateType = ctx.integer(0);
    q.ordering = ctx.integer(1);
    q.cdFilial = ctx.text(2);
    q.date = ctx.day(3);
    if (q.dateType != ByTakeOff && q.dateType != ByProduction)
        throw MethodFailure(
            QStringLiteral("O tipo de data deve ser 0 (decolagem) ou 1 (produção), não %1.").arg(q.dateType));
    // The screen sends -1 when its ordering box shows no item, which orders by time.
    if (q.ordering == ByTimeWhenNoneChosen)
        q.ordering = ByTime;
    if (q.ordering != ByCompany && q.ordering != ByTime)
        throw MethodFailure(
            QStringLiteral("A ordenação deve ser 0 (companhia) ou 1 (horário), não %1.").arg(q.ordering));
    ctx.requireBranch(q.cdFilial);
    return q;
}

struct DayLeg {
    Leg leg;
    kiv::WallTime takeOff;
};

// The legs of the schedule that operate on the query's day, by take-off or by production;
// only those with a forecast in the day's window when asked.
QVector<DayLeg> operatingLegs(PlanStore &store, const DayQuery &q, bool forecastOnly)
{
    const QDate last = q.to().date().addDays(-1);
    const QVector<Leg> legs = forecastOnly ? store.legsWithForecast(q.cdFilial, q.date, last, q.from(), q.to())
                                           : store.legsOfBranch(q.cdFilial, q.date, last);
    QVector<DayLeg> out;
    for (const Leg &leg : legs) {
        const QDate takeOffDate = q.dateType == ByTakeOff ? q.date : leg.takeOffDateForProduction(q.date);
        if (leg.operatesOn(takeOffDate))
            out.append({leg, leg.takeOffAt(takeOffDate)});
    }
    return out;
}

// Whether a plan or leg falls on the query's day by its take-off.
bool onDay(const Leg &leg, const kiv::WallTime &takeOff, const DayQuery &q)
{
    if (q.dateType == ByTakeOff || !leg.validTimes())
        return takeOff.date == q.date;
    return leg.productionDate(takeOff.date) == q.date;
}

template <typename T, typename LegOf>
void sortRows(QVector<T> &rows, const DayQuery &q, LegOf legOf)
{
    std::stable_sort(rows.begin(), rows.end(), [&](const T &a, const T &b) {
        const Leg &la = legOf(a);
        const Leg &lb = legOf(b);
        if (q.ordering == ByTime) {
            const QString &ta = q.dateType == ByTakeOff ? la.hrDecolVoo : la.hrProdVoo;
            const QString &tb = q.dateType == ByTakeOff ? lb.hrDecolVoo : lb.hrProdVoo;
            if (ta != tb)
                return ta < tb;
        }
        if (la.sgCia != lb.sgCia)
            return la.sgCia < lb.sgCia;
        if (la.nrVoo != lb.nrVoo)
            return la.nrVoo < lb.nrVoo;
        return la.cdTrecho < lb.cdTrecho;
    });
}

QVector<DayLeg> legsWithForecast(PlanStore &store, const DayQuery &q, bool withForecast)
{
    // Forecasts are read before plans: a generation that commits in between then hides a leg
    // from both lists for one refresh, never shows it twice.
    QSet<LegMoment> forecasts;
    for (const auto &f : store.forecastKeysBetween(q.cdFilial, q.from(), q.to()))
        forecasts.insert(LegMoment(f.cdCia, f.nrVoo, f.cdTrecho, f.takeOff));
    QSet<LegMoment> plans;
    if (!withForecast)
        for (const PlanRow &p : store.plansBetween(q.cdFilial, q.from(), q.to()))
            plans.insert(LegMoment(p.leg.cdCia, p.leg.nrVoo, p.leg.cdTrecho, p.dthrPlaVooPv));

    QVector<DayLeg> out;
    for (const DayLeg &d : operatingLegs(store, q, withForecast)) {
        const LegMoment id(d.leg.cdCia, d.leg.nrVoo, d.leg.cdTrecho, d.takeOff);
        if (withForecast ? forecasts.contains(id) : !forecasts.contains(id) && !plans.contains(id))
            out.append(d);
    }
    sortRows(out, q, [](const DayLeg &d) -> const Leg & { return d.leg; });
    return out;
}

QVector<PlanRow> plansOfDay(PlanStore &store, const DayQuery &q, bool deliveredOnly)
{
    QVector<PlanRow> out;
    for (const PlanRow &p : store.plansBetween(q.cdFilial, q.from(), q.to()))
        if (onDay(p.leg, p.dthrPlaVooPv, q) && (!deliveredOnly || p.delivered))
            out.append(p);
    sortRows(out, q, [](const PlanRow &p) -> const Leg & { return p.leg; });
    return out;
}
} // namespace

QJsonValue getParamComis(CallContext &ctx)
{
    const QString cdFilial = ctx.text(0);
    ctx.requireBranch(cdFilial);
    kiv::DataPacket packet = packets::paramComis();
    const SqlRows rows = ctx.store().paramComis(cdFilial);
    for (const QVariantList &r : rows.rows) {
        const QDateTime last = dateTimeOf(r.at(0));
        const QDateTime lock = dateTimeOf(r.at(6));
        packet.rows.append({last.isValid() ? QVariant(last) : packets::null(), textOf(r.at(1)), textOf(r.at(2)),
                            r.at(3).isNull() ? packets::null() : QVariant(r.at(3).toDouble()),
                            r.at(4).isNull() ? packets::null() : QVariant(r.at(4).toDouble()),
                            r.at(5).isNull() ? packets::null() : QVariant(textOf(r.at(5))),
                            lock.isValid() ? QVariant(lock) : packets::null()});
    }
    return packet.toJson();
}

PacketJson getVooDisp(CallContext &ctx)
{
    const DayQuery q = readDayQuery(ctx);
    PacketWriter packet(packets::vooDisp());
    for (const DayLeg &d : legsWithForecast(ctx.store(), q, false)) {
        const Leg &l = d.leg;
        for (const QString *v : {&l.sgCia, &l.cdCia, &l.nrVoo, &l.cdTrecho, &l.idTipVoo, &l.sgBaseOri, &l.sgBaseDes,
                                 &l.cdFilial, &l.hrProdVoo, &l.hrDecolVoo})
            packet.text(*v);
        packet.dateTime(d.takeOff);
    }
    return packet.finish();
}

PacketJson getVooSelec(CallContext &ctx)
{
    const DayQuery q = readDayQuery(ctx);
    PacketWriter packet(packets::vooSelec());
    for (const DayLeg &d : legsWithForecast(ctx.store(), q, true)) {
        const Leg &l = d.leg;
        for (const QString *v : {&l.sgCia, &l.cdCia, &l.nrVoo, &l.cdTrecho, &l.idTipVoo, &l.sgBaseOri, &l.cdFilial,
                                 &l.hrProdVoo, &l.hrDecolVoo})
            packet.text(*v);
        packet.dateTime(d.takeOff);
        packet.text(l.sgBaseDes);
    }
    return packet.finish();
}

PacketJson getVooProd(CallContext &ctx)
{
    const DayQuery q = readDayQuery(ctx);
    PacketWriter packet(packets::vooProd());
    for (const PlanRow &p : plansOfDay(ctx.store(), q, false)) {
        const Leg &l = p.leg;
        for (const QString *v : {&l.sgCia, &l.nrVoo, &l.sgBaseOri, &l.sgBaseDes, &l.cdCia, &l.cdTrecho, &l.idTipVoo})
            packet.text(*v);
        packet.dateTime(p.dthrPlaVooPv);
        for (const QString *v : {&p.idSitAbasPv, &l.hrProdVoo, &l.hrDecolVoo})
            packet.text(*v);
    }
    return packet.finish();
}

PacketJson getVooAtendidos(CallContext &ctx)
{
    const DayQuery q = readDayQuery(ctx);
    PacketWriter packet(packets::vooAtendidos());
    for (const PlanRow &p : plansOfDay(ctx.store(), q, true)) {
        const Leg &l = p.leg;
        for (const QString *v :
             {&p.idSitDel, &l.sgCia, &l.nrVoo, &l.sgBaseOri, &l.sgBaseDes, &l.cdCia, &l.cdTrecho, &l.idTipVoo})
            packet.text(*v);
        packet.dateTime(p.dthrPlaVooPv);
        packet.text(p.idSitAbasPv);
        packet.text(l.hrDecolVoo);
    }
    return packet.finish();
}

} // namespace kiv::appserver
