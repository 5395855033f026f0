// GeraPrevPax: a forecast per listed leg, from the latest plan (selection), the latest plan on
// the same weekday (history), the configured capacity (maximum) or the mean of recent plans
// (average).
#include "appserver/aircraft.h"
#include "appserver/failure.h"
#include "appserver/legchecks.h"
#include "appserver/rdmgeraplanvoo.h"
#include "appserver/workerdatabase.h"

#include <QHash>

namespace kiv::appserver {

namespace {
enum class Kind { Selection, History, Maximum, Average };

// The returned Kind steers buildForecast, while the code itself is stored in each row as
// idTpPrevPpt. 4 is not among the accepted codes and raises like any other text.
Kind kindOf(const QString &code)
{
    if (code == QLatin1String("1"))
        return Kind::Selection;
    if (code == QLatin1String("2"))
        return Kind::History;
    if (code == QLatin1String("3"))
        return Kind::Maximum;
    if (code == QLatin1String("5"))
        return Kind::Average;
    throw MethodFailure(QStringLiteral("Tipo de previsão %1 desconhecido: 1 (seleção), 2 (histórico), 3 (máxima) "
                                       "ou 5 (média).")
                            .arg(quoted(code)));
}

// Passengers per class of a set of plans: the plain values of one plan, or the rounded mean
// of several (a plan without a class counts as zero for it).
struct PlanQuantities {
    QHash<QString, ClassRow> byClass;
    QVector<QString> classOrder; // classes as the plans list them
    bool found = false;
};

PlanQuantities fromPlans(const QVector<SourcePlan> &plans)
{
    PlanQuantities q;
    if (plans.isEmpty())
        return q;
    q.found = true;
    QHash<QString, qint64> pax, sby;
    for (const SourcePlan &plan : plans) {
        for (const ClassRow &c : plan.classes) {
            if (!q.byClass.contains(c.cdClasse)) {
                q.byClass.insert(c.cdClasse, c);
                q.classOrder.append(c.cdClasse);
            }
            pax[c.cdClasse] += c.qtPax;
            sby[c.cdClasse] += c.qtSby;
        }
    }
    const double n = plans.size();
    for (auto it = q.byClass.begin(); it != q.byClass.end(); ++it) {
        it->qtPax = qRound(pax.value(it.key()) / n);
        it->qtSby = qRound(sby.value(it.key()) / n);
    }
    return q;
}

// The plans a kind takes its quantities from (the maximum takes none).
PlanPick pickOf(Kind kind)
{
    switch (kind) {
    case Kind::Selection: return PlanPick::LatestBefore;
    case Kind::History: return PlanPick::LatestOnWeekdayBefore;
    case Kind::Average:
    case Kind::Maximum: return PlanPick::InDaysBefore;
    }
    return PlanPick::InDaysBefore;
}

struct Request {
    QString cdFilial;
    Kind kind;
    QString kindCode;
    QString cdEquip, sgPrefixo;
    QDateTime now;
    QString idTpGer;
    int days = 0;
};

// Appends the forecast rows of one leg at a take-off; `plans` are the plans its kind takes the
// quantities from (none for the maximum).
void buildForecast(PlanStore &store, const Request &r, const Leg &leg, const QDateTime &takeOff,
                   const QVector<SourcePlan> &plans, QVector<ForecastRow> &rows)
{
    const LegKey key{leg.cdFilial, leg.cdCia, leg.nrVoo, leg.cdTrecho};
    const AircraftChoice choice = forecastAircraft(store, leg, r.cdEquip, r.sgPrefixo);
    const QVector<ClassRow> config = configurationOf(store, leg, choice);

    const PlanQuantities source = fromPlans(plans);
    if ((r.kind == Kind::History || r.kind == Kind::Average) && !source.found)
        throw MethodFailure(longMarker(QStringLiteral("Hist_N_Exi"), leg.text()));
    if (r.kind == Kind::Maximum && config.isEmpty())
        throw MethodFailure(longMarker(QStringLiteral("Evoo_N_Exi"), leg.text()));

    // The configuration gives the classes; without one, the plan the quantities come from.
    QVector<ClassRow> classes = config;
    if (classes.isEmpty())
        for (const QString &c : source.classOrder)
            classes.append(source.byClass.value(c));
    if (classes.isEmpty())
        throw MethodFailure(longMarker(QStringLiteral("Evoo_N_Exi"), leg.text()));

    for (const ClassRow &c : classes) {
        ForecastRow &f = rows.emplaceBack();
        f.leg = key;
        f.takeOff = takeOff;
        f.cls.cdClasse = c.cdClasse;
        f.cls.ordem = c.ordem.isEmpty() ? QStringLiteral("9") : c.ordem;
        if (r.kind == Kind::Maximum) {
            f.cls.qtPax = c.qtPax;
            f.cls.qtSby = c.qtSby;
        } else {
            const ClassRow planned = source.byClass.value(c.cdClasse);
            f.cls.qtPax = planned.qtPax;
            f.cls.qtSby = planned.qtSby;
        }
        f.idTpPrevPpt = r.kindCode;
        f.cdEquipPpt = choice.aircraft.cdEquip;
        f.sgPrefixoPpt = choice.aircraft.sgPrefixo;
        f.idTpGerPpt = r.idTpGer;
        f.dthrGeraPpt = r.now;
    }
}
} // namespace

QJsonValue geraPrevPax(CallContext &ctx)
{
    Request r;
    r.cdFilial = ctx.text(0);
    const QString list = ctx.text(1);
    r.kindCode = ctx.text(2);
    r.kind = kindOf(r.kindCode);
    r.cdEquip = ctx.text(3).trimmed();
    r.sgPrefixo = ctx.text(4).trimmed();
    r.now = ctx.date(5);
    r.idTpGer = ctx.text(8).left(1);
    r.days = ctx.integer(9);
    if (r.kind == Kind::Average && r.days < 1)
        throw MethodFailure(QStringLiteral("A média precisa de um número de dias maior que zero, não %1.").arg(r.days));
    if (r.kind == Kind::Average && r.days > kMaxDays)
        throw MethodFailure(
            QStringLiteral("A média vai no máximo %1 dias para trás, não %2.").arg(kMaxDays).arg(r.days));
    ctx.requireBranch(r.cdFilial);
    const QVector<ListedLeg> legs = parseForecastList(list, r.cdFilial);

    const QVector<LegTakeOff> listed = takeOffsOf(legs);
    inTransaction(ctx.sql(), scopeOf(legs), [&] {
        PlanStore &store = ctx.store();
        // The schedule, aircraft, configurations, plans and forecasts of the whole list are
        // read at once; the rows are written together once every leg passed its checks.
        store.readAhead(r.cdFilial, keysOf(legs), ListFacts::Aircraft, {r.cdEquip, r.sgPrefixo});
        const QHash<LegMoment, QString> plans = store.planSituationsOf(listed);
        QHash<LegMoment, QVector<SourcePlan>> sources;
        if (r.kind != Kind::Maximum)
            sources = store.sourcePlans(r.cdFilial, listed, pickOf(r.kind), r.days);
        QVector<ForecastRow> rows;
        rows.reserve(legs.size() * 2); // a leg has a class or two
        for (const ListedLeg &l : legs) {
            const Leg leg = scheduledLeg(store, l);
            refuseIfPlanned(plans, leg, l.takeOff);
            buildForecast(store, r, leg, l.takeOff,
                          sources.isEmpty() ? QVector<SourcePlan>() : sources.value(momentOf(l)), rows);
        }
        // Each forecast is replaced as a whole.
        store.deleteForecasts(listed);
        store.insertForecasts(rows);
    });
    return QJsonValue::Null;
}

} // namespace kiv::appserver
