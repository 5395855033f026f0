// Forecasts of single legs: read, drop, re-class for another aircraft; the zero-quantity list.
#include "appserver/aircraft.h"
#include "appserver/failure.h"
#include "appserver/legchecks.h"
#include "appserver/packets.h"
#include "appserver/rdmgeraplanvoo.h"
#include "appserver/workerdatabase.h"
#include "framework/protocol/jsonrpc.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace kiv::appserver {

namespace {
QVariant textOrNull(const QVariant &v) { return v.isNull() ? packets::null() : QVariant(v.toString()); }

QVariant numberOrNull(const QVariant &v) { return v.isNull() ? packets::null() : QVariant(v.toDouble()); }

void requireBranches(CallContext &ctx, const QVector<ListedLeg> &legs)
{
    QSet<QString> known;
    for (const ListedLeg &l : legs) {
        if (!known.contains(l.cdFilial))
            ctx.requireBranch(l.cdFilial);
        known.insert(l.cdFilial);
    }
}

// The aircraft named for a change: the prefix must be a registration of the airline at the
// branch (it brings its equipment), the equipment one the airline flies there.
Aircraft changedAircraft(PlanStore &store, const Leg &leg, const QString &cdEquip, const QString &sgPrefixo)
{
    Aircraft a{cdEquip, sgPrefixo};
    if (!sgPrefixo.isEmpty()) {
        const std::optional<QString> equip = store.prefixEquipment(leg.cdFilial, leg.cdCia, sgPrefixo);
        if (!equip)
            throw MethodFailure(QStringLiteral("O prefixo %1 não pertence à companhia %2 na filial %3.")
                                    .arg(quoted(sgPrefixo), quoted(leg.sgCia), quoted(leg.cdFilial)));
        if (!cdEquip.isEmpty() && *equip != cdEquip)
            throw MethodFailure(QStringLiteral("O prefixo %1 é do equipamento %2, não do %3.")
                                    .arg(quoted(sgPrefixo), quoted(*equip), quoted(cdEquip)));
        a.cdEquip = *equip;
    }
    if (!store.airlineFlies(leg.cdFilial, leg.cdCia, a.cdEquip))
        throw MethodFailure(QStringLiteral("A companhia %1 não opera o equipamento %2 na filial %3.")
                                .arg(quoted(leg.sgCia), quoted(a.cdEquip), quoted(leg.cdFilial)));
    return a;
}
} // namespace

QJsonValue limpaTodaPrevPaxTemp(CallContext &ctx)
{
    const QVector<ListedLeg> legs = parseBranchList(ctx.text(0));
    requireBranches(ctx, legs);
    inTransaction(ctx.sql(), scopeOf(legs), [&] { ctx.store().deleteForecasts(takeOffsOf(legs)); });
    return QJsonValue::Null;
}

QJsonValue getPrevPaxTemp(CallContext &ctx)
{
    const QString cdFilial = ctx.text(0);
    const LegKey key{cdFilial, ctx.text(1), ctx.text(2), ctx.text(3)};
    const QDateTime takeOff = ctx.date(4);
    ctx.requireBranch(cdFilial);
    kiv::DataPacket packet = packets::prevPaxTemp();
    const SqlRows rows = ctx.store().forecastPacketRows(key, takeOff);
    for (const QVariantList &r : rows.rows) {
        packet.rows.append({textOf(r.at(0)), textOf(r.at(1)), textOf(r.at(2)), textOf(r.at(3)), textOf(r.at(4)),
                            numberOrNull(r.at(5)), numberOrNull(r.at(6)), dateTimeOf(r.at(7)), textOrNull(r.at(8)),
                            textOrNull(r.at(9)), textOrNull(r.at(10)), textOrNull(r.at(11)), textOrNull(r.at(12)),
                            textOrNull(r.at(13)), textOrNull(r.at(14)), textOf(r.at(15))});
    }
    // The take-off comes back to the second, as the forecast keeps it.
    ctx.setParam(4, rpc::toWire(takeOff));
    return packet.toJson();
}

QJsonValue atualizaPrefEqui(CallContext &ctx)
{
    const QString cdFilial = ctx.text(0);
    const QVector<ListedLeg> legs = parseBranchList(ctx.text(1));
    const QString cdEquip = ctx.text(2).trimmed();
    const QString sgPrefixo = ctx.text(3).trimmed();
    ctx.requireBranch(cdFilial);
    if (cdEquip.isEmpty() && sgPrefixo.isEmpty())
        throw MethodFailure(QStringLiteral("Informe o equipamento ou o prefixo da troca."));
    if (!cdEquip.isEmpty() && !ctx.store().equipmentExists(cdEquip))
        throw MethodFailure(QStringLiteral("Equipamento %1 não cadastrado.").arg(quoted(cdEquip)));
    for (const ListedLeg &l : legs)
        requireSameBranch(l, cdFilial);

    Aircraft applied;
    inTransaction(ctx.sql(), scopeOf(legs), [&] {
        PlanStore &store = ctx.store();
        // The schedule, the aircraft's registrations and configurations and the forecasts of
        // the whole list are read at once.
        store.readAhead(cdFilial, keysOf(legs), ListFacts::Aircraft, {cdEquip, sgPrefixo});
        const QHash<LegMoment, QVector<ForecastRow>> forecasts = store.forecastsOf(takeOffsOf(legs));
        for (const ListedLeg &listed : legs) {
            const Leg leg = scheduledLeg(store, listed);
            const LegKey key = keyOf(listed);
            const QVector<ForecastRow> current = forecasts.value(momentOf(listed));
            if (current.isEmpty())
                throw MethodFailure(QStringLiteral("O vôo %1 não tem previsão de passageiros para %2.")
                                        .arg(leg.text(), dateTimeText(listed.takeOff)));
            const Aircraft aircraft = changedAircraft(store, leg, cdEquip, sgPrefixo);
            const QVector<ClassRow> config = configurationOf(store, leg, {aircraft, false});
            if (config.isEmpty())
                throw MethodFailure(longMarker(QStringLiteral("Evoo_N_Exi"), leg.text()));

            // A class that stays keeps its quantities, a new one starts at zero, one the aircraft
            // lacks goes.
            QSet<QString> kept;
            for (const ClassRow &c : config) {
                kept.insert(c.cdClasse);
                const QString ordem = c.ordem.isEmpty() ? QStringLiteral("9") : c.ordem;
                const auto old = std::find_if(current.begin(), current.end(),
                                              [&](const ForecastRow &f) { return f.cls.cdClasse == c.cdClasse; });
                if (old != current.end()) {
                    store.setForecastAircraft(key, listed.takeOff, c.cdClasse, ordem, aircraft);
                } else {
                    ForecastRow f = current.first();
                    f.cls = ClassRow{c.cdClasse, ordem, 0, 0};
                    f.cdEquipPpt = aircraft.cdEquip;
                    f.sgPrefixoPpt = aircraft.sgPrefixo;
                    store.insertForecasts({f});
                }
            }
            for (const ForecastRow &f : current)
                if (!kept.contains(f.cls.cdClasse))
                    store.deleteForecastClass(key, listed.takeOff, f.cls.cdClasse);
            if (applied.cdEquip.isEmpty())
                applied = aircraft;
        }
    });
    // By reference: the equipment a prefix brought comes back to the caller.
    ctx.setParam(2, applied.cdEquip);
    ctx.setParam(3, applied.sgPrefixo);
    return QJsonValue::Null;
}

QJsonValue getPrevPaxTempZerada(CallContext &ctx)
{
    const QString cdFilial = ctx.text(0);
    ctx.requireBranch(cdFilial);
    SqlRows rows = ctx.store().zeroForecastRows(cdFilial);
    // SGCIA, NRVOOPPT, CDTRECHOPPT, then ORDEM and CDCLASSEPPT
    std::sort(rows.rows.begin(), rows.rows.end(), [](const QVariantList &a, const QVariantList &b) {
        for (int col : {1, 2, 3, 10, 4, 9}) {
            const QString x = textOf(a.at(col)), y = textOf(b.at(col));
            if (x != y)
                return col == 9 ? intOf(a.at(col)) < intOf(b.at(col)) : x < y;
        }
        return false;
    });
    kiv::DataPacket packet = packets::prevPaxTempZerada();
    for (const QVariantList &r : rows.rows)
        packet.rows.append({textOf(r.at(0)), textOf(r.at(1)), textOf(r.at(2)), textOf(r.at(3)), textOf(r.at(4)),
                            textOf(r.at(5)), textOf(r.at(6)), textOf(r.at(7)), intOf(r.at(8)), intOf(r.at(9))});
    ctx.sessions().setZeroListingBranch(ctx.session().token, cdFilial);
    return packet.toJson();
}

} // namespace kiv::appserver
