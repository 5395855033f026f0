// Forecasts of single legs: read, drop, re-class for another aircraft; the zero-quantity list.
#include "appserver/aircraft.h"
#include "appserver/failure.h"
#include "appserver/legchecks.h"
#include "appserver/packets.h"
#include "appserver/rdmgeraplanvoo.h"
#include "appserver/workerdatabase.h"
#include "framework/core/kiverror.h"
#include "framework/protocol/jsonrpc.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace kiv::appserver {

namespace {
// The rows of a packet taken from a result by field name: each field from the result's column
// of the same name (found once), in the field's type. A null value stays null, but in the
// fields named always-set, which carry the empty text or zero instead.
class PacketRows {
public:
    PacketRows(const kiv::DataPacket &layout, const SqlRows &rows, const QStringList &alwaysSet = {}) : m_rows(rows)
    {
        for (const kiv::PacketField &f : layout.fields) {
            const int column = rows.column(f.name);
            if (column < 0)
                throw kiv::Error(QStringLiteral("O resultado não tem a coluna %1 do pacote.").arg(f.name));
            m_fields.append({column, f.type, alwaysSet.contains(f.name)});
        }
    }

    QVector<QVariant> row(int index) const
    {
        const QVariantList &source = m_rows.rows.at(index);
        QVector<QVariant> out;
        out.reserve(m_fields.size());
        for (const Field &f : m_fields) {
            const QVariant &v = source.at(f.column);
            if (v.isNull() && !f.alwaysSet) {
                out.append(packets::null());
                continue;
            }
            switch (f.type) {
            case kiv::FieldType::Float: out.append(v.isNull() ? 0.0 : v.toDouble()); break;
            case kiv::FieldType::Int16:
            case kiv::FieldType::Integer: out.append(intOf(v)); break;
            case kiv::FieldType::Date: out.append(dateOf(v)); break;
            case kiv::FieldType::DateTime: out.append(dateTimeOf(v)); break;
            case kiv::FieldType::Boolean: out.append(v.toBool()); break;
            case kiv::FieldType::String: out.append(textOf(v)); break;
            }
        }
        return out;
    }

private:
    struct Field {
        int column;
        kiv::FieldType type;
        bool alwaysSet;
    };
    const SqlRows &m_rows;
    QVector<Field> m_fields;
};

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
    // A prefix fills in or confirms the equipment: with cdEquip empty, a prefix registered for 738
    // gives 738; with cdEquip 320, the same prefix is refused. Without a prefix, cdEquip is taken
    // as given, and atualizaPrefEqui has made sure it is not empty.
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
    // Runs on the equipment settled above, so one that a prefix brought in is tested as well.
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
    // The row's key always carries a text; joined and optional fields may be null.
    const PacketRows values(packet, rows,
                            {QStringLiteral("ORDEM"), QStringLiteral("CDCIAPPT"), QStringLiteral("NRVOOPPT"),
                             QStringLiteral("CDTRECHOPPT"), QStringLiteral("CDCLASSEPPT"), QStringLiteral("DTHRPLAPPT"),
                             QStringLiteral("CDFILIAL")});
    for (int i = 0; i < rows.size(); ++i)
        packet.rows.append(values.row(i));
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
    // Airline sign, flight and leg, then the class's order and code, then the stand-by quantity.
    QVector<int> order;
    for (const char *field : {"SGCIA", "NRVOOPPT", "CDTRECHOPPT", "ORDEM", "CDCLASSEPPT"})
        order << rows.column(QLatin1String(field));
    const int standBy = rows.column(QStringLiteral("QTPAXSBYPPT"));
    std::sort(rows.rows.begin(), rows.rows.end(), [&](const QVariantList &a, const QVariantList &b) {
        for (int col : order) {
            const QString x = textOf(a.at(col)), y = textOf(b.at(col));
            if (x != y)
                return x < y;
        }
        return intOf(a.at(standBy)) < intOf(b.at(standBy));
    });
    kiv::DataPacket packet = packets::prevPaxTempZerada();
    QStringList everyField;
    for (const kiv::PacketField &f : packet.fields)
        everyField << f.name;
    // Rows of legs gone from the schedule, or of unknown codes, carry empty texts.
    const PacketRows values(packet, rows, everyField);
    for (int i = 0; i < rows.size(); ++i)
        packet.rows.append(values.row(i));
    ctx.sessions().setZeroListingBranch(ctx.session().token, cdFilial);
    return packet.toJson();
}

} // namespace kiv::appserver
