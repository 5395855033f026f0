// The branch's parameters and the four flight listings of a day.
#include "appserver/failure.h"
#include "appserver/packets.h"
#include "appserver/rdmgeraplanvoo.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace kiv::appserver {

namespace {
// The caller sends these numbers, so they cannot be changed on this side alone.
enum DateType { ByTakeOff = 0, ByProduction = 1 };
enum Ordering { ByTimeWhenNoneChosen = -1, ByCompany = 0, ByTime = 1 };

struct DayQuery {
    int dateType = ByTakeOff;
    int ordering = ByCompany;
    QString cdFilial;
    QDate date;
    // Take-offs of the day lie in [from, to): production dates reach into the next day.
    QDateTime from() const { return date.startOfDay(); }
    // For 10 March the window ends at 11 March 00:00 by take-off and at 12 March 00:00 by
    // production, since a leg produced late on the 10th may leave on the 11th. The wider window
    // also takes in legs of the next production day, so whoever reads with it must filter again.
    QDateTime to() const { return date.addDays(dateType == ByProduction ? 2 : 1).startOfDay(); }
};

// Reads the parameters the four flight listings share, by position: date type, ordering, branch,
// day. Both numbers are narrowed to two values here, which lets the code below treat whatever is
// not ByTakeOff as production and whatever is not ByTime as ordering by company.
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
    // Stands before the return so that the listings reach the store only after the branch check.
    ctx.requireBranch(q.cdFilial);
    return q;
}

struct DayLeg {
    Leg leg;
    kiv::WallTime takeOff;
};
} // namespace
} // namespace kiv::appserver

Q_DECLARE_TYPEINFO(kiv::appserver::DayLeg, Q_RELOCATABLE_TYPE);

namespace kiv::appserver {
namespace {

// The legs of the schedule that operate on the query's day, by take-off or by production;
// when forecastOnly, at least those with a forecast in the day's window (the caller keeps
// those): the legs of the day the request read already, else only the legs with a forecast.
QVector<DayLeg> operatingLegs(CallContext &ctx, const DayQuery &q, bool forecastOnly)
{
    const QDate last = q.to().date().addDays(-1);
    QVector<Leg> legs;
    if (!forecastOnly)
        legs = ctx.reads().legsOfBranch(q.cdFilial, q.date, last);
    else if (const QVector<Leg> *read = ctx.reads().legsOfBranchIfRead(q.cdFilial, q.date, last))
        legs = *read;
    else
        legs = ctx.store().legsWithForecast(q.cdFilial, q.date, last, q.from(), q.to(), ctx.reads().airlineSigns());
    QVector<DayLeg> out;
    out.reserve(legs.size());
    for (Leg &leg : legs) {
        const QDate takeOffDate = q.dateType == ByTakeOff ? q.date : leg.takeOffDateForProduction(q.date);
        if (leg.operatesOn(takeOffDate)) {
            const kiv::WallTime takeOff = leg.takeOffAt(takeOffDate);
            out.append({std::move(leg), takeOff});
        }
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

// Rows (pointers into a list that does not move) in the query's order.
template <typename T, typename LegOf>
QVector<const T *> sortedRows(QVector<const T *> order, const DayQuery &q, LegOf legOf)
{
    const bool byTakeOff = q.dateType == ByTakeOff;
    std::stable_sort(order.begin(), order.end(), [&](const T *a, const T *b) {
        const Leg &la = legOf(*a);
        const Leg &lb = legOf(*b);
        if (q.ordering == ByTime) {
            // "hh:nn" texts order as their minutes; any other text by the text itself
            const int ma = byTakeOff ? la.decolMinutes : la.prodMinutes;
            const int mb = byTakeOff ? lb.decolMinutes : lb.prodMinutes;
            if (ma >= 0 && mb >= 0) {
                if (ma != mb)
                    return ma < mb;
            } else {
                const QString &ta = byTakeOff ? la.hrDecolVoo : la.hrProdVoo;
                const QString &tb = byTakeOff ? lb.hrDecolVoo : lb.hrProdVoo;
                if (const int c = QString::compare(ta, tb); c != 0)
                    return c < 0;
            }
        }
        if (const int c = QString::compare(la.sgCia, lb.sgCia); c != 0)
            return c < 0;
        if (const int c = QString::compare(la.nrVoo, lb.nrVoo); c != 0)
            return c < 0;
        return QString::compare(la.cdTrecho, lb.cdTrecho) < 0;
    });
    return order;
}

QVector<DayLeg> legsWithForecast(CallContext &ctx, const DayQuery &q, bool withForecast)
{
    // Forecasts are read before plans: a generation that commits in between then hides a leg
    // from both lists for one refresh, never shows it twice.
    QSet<LegMoment> forecasts;
    for (const auto &f : ctx.reads().forecastKeysBetween(q.cdFilial, q.from(), q.to()))
        forecasts.insert(LegMoment(f.cdCia, f.nrVoo, f.cdTrecho, f.takeOff));
    QSet<LegMoment> plans;
    if (!withForecast)
        for (const PlanRow &p : ctx.reads().plansBetween(q.cdFilial, q.from(), q.to()))
            plans.insert(LegMoment(p.leg.cdCia, p.leg.nrVoo, p.leg.cdTrecho, p.dthrPlaVooPv));

    QVector<DayLeg> out;
    QVector<DayLeg> legs = operatingLegs(ctx, q, withForecast);
    out.reserve(legs.size());
    for (DayLeg &d : legs) {
        const LegMoment id(d.leg.cdCia, d.leg.nrVoo, d.leg.cdTrecho, d.takeOff);
        if (withForecast ? forecasts.contains(id) : !forecasts.contains(id) && !plans.contains(id))
            out.append(std::move(d));
    }
    return out;
}

QVector<const DayLeg *> sortedLegs(const QVector<DayLeg> &legs, const DayQuery &q)
{
    QVector<const DayLeg *> order;
    order.reserve(legs.size());
    for (const DayLeg &d : legs)
        order.append(&d);
    return sortedRows(std::move(order), q, [](const DayLeg &d) -> const Leg & { return d.leg; });
}

// The plans of the query's day in its order, as pointers into the plans the request read.
QVector<const PlanRow *> sortedPlansOfDay(CallContext &ctx, const DayQuery &q, bool deliveredOnly)
{
    const QVector<PlanRow> &plans = ctx.reads().plansBetween(q.cdFilial, q.from(), q.to());
    QVector<const PlanRow *> order;
    order.reserve(plans.size());
    for (const PlanRow &p : plans)
        if (onDay(p.leg, p.dthrPlaVooPv, q) && (!deliveredOnly || p.delivered))
            order.append(&p);
    return sortedRows(std::move(order), q, [](const PlanRow &p) -> const Leg & { return p.leg; });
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
        // The values follow the seven fields of packets::paramComis() by position. Dates that are
        // not valid and empty database values in columns 3 to 5 go out as null; columns 1 and 2
        // are always passed as text.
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
    const QVector<DayLeg> legs = legsWithForecast(ctx, q, false);
    for (const DayLeg *row : sortedLegs(legs, q)) {
        const DayLeg &d = *row;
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
    const QVector<DayLeg> legs = legsWithForecast(ctx, q, true);
    for (const DayLeg *row : sortedLegs(legs, q)) {
        const DayLeg &d = *row;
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
    for (const PlanRow *row : sortedPlansOfDay(ctx, q, false)) {
        const PlanRow &p = *row;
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
    for (const PlanRow *row : sortedPlansOfDay(ctx, q, true)) {
        const PlanRow &p = *row;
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
