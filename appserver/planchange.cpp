// The generated plan and its classes as they are now, and the plan change: quantities per
// class, cancellation and reinstatement. Each change names the plan's version the operator
// read; a plan changed since (by another workstation) is a conflict and nothing is written.
#include "appserver/failure.h"
#include "appserver/planrecords.h"
#include "appserver/rdmgeraplanvoo.h"
#include "appserver/workerdatabase.h"
#include "framework/recordset/datapacket.h"

#include <cmath>
#include <iterator>

namespace kiv::appserver {

namespace {
using kiv::FieldType;

// Any one of these modules opens both reading methods, the plan's header and its classes.
const QStringList kPlanReaders = {QStringLiteral("KIV01500"), QStringLiteral("KIV02200"), QStringLiteral("KIV25200")};

kiv::PacketField field(const char *name, FieldType type, int size = 0)
{
    return {QString::fromLatin1(name), type, size};
}

// Header fields left empty, such as those of a joined row that was not found, travel as null and
// not as empty text.
QVariant orNull(const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); }

QVariant orNull(const QDateTime &dt) { return dt.isValid() ? QVariant(dt) : QVariant(); }

// The capacity of each class, as the forecast grid checks it: passengers plus stand-by of the
// flight's own configuration, else of the plan's prefix, else of its equipment (a plan
// without equipment takes the flight's registered aircraft). A class none configures with a
// total has no capacity.
QHash<QString, int> capacities(PlanStore &store, const PlanCall &call, const PlanHeader &plan)
{
    // The plan's own equipment and prefix are taken as a pair. When the equipment is empty both
    // are replaced by the registered aircraft's, so a prefix from the plan is never mixed with
    // equipment from the registration.
    Aircraft aircraft{plan.cdEquip, plan.sgPrefixo};
    if (aircraft.cdEquip.isEmpty())
        aircraft = store.registeredAircraft(call.key.cdFilial, call.key.cdCia, call.key.nrVoo);
    // The levels stand from strongest to weakest: flight, prefix, equipment. A level whose code is
    // empty stays an empty list, and the store is not asked for it.
    const QVector<ClassRow> levels[] = {
        store.configVoo(call.key),
        aircraft.sgPrefixo.isEmpty() ? QVector<ClassRow>{}
                                     : store.configPref(call.key.cdFilial, call.key.cdCia, aircraft.sgPrefixo),
        aircraft.cdEquip.isEmpty() ? QVector<ClassRow>{}
                                   : store.configEqui(call.key.cdFilial, call.key.cdCia, aircraft.cdEquip)};
    QHash<QString, int> out;
    // Walking from the weakest level up lets each insert replace the one below, class by class. If
    // the equipment gives a class 150 + 10 and the flight gives it 140 + 5, 160 is stored first
    // and 145 replaces it; a class only the equipment lists keeps its 160. A row with either
    // quantity null is skipped, so it does not hide a complete row of a weaker level.
    for (auto level = std::rbegin(levels); level != std::rend(levels); ++level)
        for (const ClassRow &c : *level)
            if (!c.paxNull && !c.sbyNull)
                out.insert(c.cdClasse, c.qtPax + c.qtSby); // the levels above overwrite
    return out;
}

// A quantity of the classes packet: a whole number from 0 to 99999.
int quantity(const QVariant &v, const char *column, const QString &where)
{
    // A null is refused here and does not become 0; text that is no number clears the same flag in
    // the conversion.
    bool ok = !v.isNull();
    const double d = ok ? v.toDouble(&ok) : 0;
    // 12.5 fails because its floor is 12, while 0 and 99999 both pass. The range check comes
    // before the cast, so the conversion to int below is exact.
    if (!ok || std::floor(d) != d || d < 0 || d > 99999)
        throw MethodFailure(QStringLiteral("%1: %2 deve ser um número inteiro de 0 a 99999, não %3.")
                                .arg(where, QString::fromLatin1(column), quoted(v.toString())));
    return static_cast<int>(d);
}

// Checks the shape of the packet only, before a transaction is opened: text that cannot be read as
// a packet, or a missing column, is a fault of the arguments. The quantities themselves are judged
// later, row by row, where the message can name the flight and class.
kiv::DataPacket classesArgument(const QJsonObject &json)
{
    kiv::DataPacket packet;
    try {
        packet = kiv::DataPacket::fromJson(json);
    } catch (const kiv::Error &e) {
        throw InvalidParams(QStringLiteral("O argumento 7 (classes) não é um pacote de classes: %1").arg(e.text()));
    }
    // Further columns are allowed and ignored. These three must exist because the caller uses
    // their positions as indexes into each row without testing them again.
    for (const char *name : {"CDCLASSE", "QTTOTPAX", "QTPAXSBY"})
        if (packet.fieldIndex(QString::fromLatin1(name)) < 0)
            throw InvalidParams(
                QStringLiteral("O pacote de classes não tem o campo %1.").arg(QString::fromLatin1(name)));
    return packet;
}

// Called inside the transaction, on the header just read there, so that the answer rests on the
// delivery's state at that moment and not on what the operator's screen showed.
void refuseChangeOnIssued(const PlanHeader &plan, const PlanCall &call)
{
    if (deliveryIssued(plan))
        throw MethodFailure(QStringLiteral("O delivery do vôo %1 já foi emitido; o plano não pode mais ser alterado.")
                                .arg(planText(plan, call)));
}

// Cancels ("3") or reinstates ("1") the plan.
QJsonValue changeSituation(CallContext &ctx, const QString &situation)
{
    const PlanCall call = readPlanCall(ctx);
    // Argument 5 goes both ways: it brings the version the operator read and, after success, takes
    // back the new one.
    const int versionRead = ctx.integer(5);
    int version = 0;
    inTransaction(ctx.sql(), WriteScope{{}, {call.key}}, [&] {
        PlanRecords records(ctx.sql());
        const PlanHeader plan = requirePlan(records, call);
        // The version is compared before the other checks, so an operator with an outdated screen
        // is told to reload instead of getting a refusal about a state not yet seen.
        if (plan.versao != versionRead)
            throw MethodFailure(planConflictText(plan, call));
        refuseChangeOnIssued(plan, call);
        // Repeating a situation is refused rather than accepted silently, so the version does not
        // move for a change that changes nothing.
        if (plan.idSitAbasPv == situation)
            throw MethodFailure(
                situation == QLatin1String("3")
                    ? QStringLiteral("O plano do vôo %1 já está cancelado.").arg(planText(plan, call))
                    : QStringLiteral("O plano do vôo %1 não está cancelado.").arg(planText(plan, call)));
        // The comparison above can be overtaken by another workstation between the read and this
        // update. The update therefore matches the version again, and no row matched is the same
        // conflict.
        if (!records.changeSituation(call.key, call.dthrPlaVooPv, versionRead, situation))
            throw MethodFailure(planConflictText(plan, call));
        // The update adds exactly one and only to the version it matched, so the new value is
        // known without reading it again: 7 read means 8 stored.
        version = versionRead + 1;
    });
    // Set only after the transaction has returned; a refusal leaves by exception and the caller's
    // version stays as it was.
    ctx.setParam(5, version);
    return QJsonValue::Null;
}
} // namespace

QJsonObject planHeaderPacket(const PlanCall &call, const PlanHeader &p)
{
    kiv::DataPacket packet;
    // Rows are matched to fields by position. A field added, removed or moved here needs the same
    // change in the row below.
    packet.fields = {field("CDFILIAL", FieldType::String, 4),   field("CDCIA", FieldType::String, 4),
                     field("SGCIA", FieldType::String, 5),      field("NRVOO", FieldType::String, 5),
                     field("CDTRECHO", FieldType::String, 4),   field("DTHRPLAVOOPV", FieldType::DateTime),
                     field("SGBASEORI", FieldType::String, 5),  field("SGBASEDES", FieldType::String, 5),
                     field("HRDECOLVOO", FieldType::String, 5), field("HRPRODVOO", FieldType::String, 5),
                     field("CDEQUIP", FieldType::String, 4),    field("SGEQUIP", FieldType::String, 10),
                     field("SGPREFIXO", FieldType::String, 10), field("IDSITABASPV", FieldType::String, 1),
                     field("NRVERSAOPV", FieldType::Integer),   field("CDOPERADOR", FieldType::String, 12),
                     field("DTHRGERACAO", FieldType::DateTime), field("IDSITDEL", FieldType::String, 1),
                     field("NRDELIVERY", FieldType::Integer),   field("CDOPERDEL", FieldType::String, 12),
                     field("DTHREMISDEL", FieldType::DateTime)};
    // The key values come from the call, since the header was found by exactly these. The delivery
    // state is null when there is no delivery row, which keeps that case apart from a row in state
    // "1".
    packet.rows.append({call.key.cdFilial,   call.key.cdCia,        orNull(p.sgCia),
                        call.key.nrVoo,      call.key.cdTrecho,     call.dthrPlaVooPv,
                        orNull(p.sgBaseOri), orNull(p.sgBaseDes),   orNull(p.hrDecolVoo),
                        orNull(p.hrProdVoo), orNull(p.cdEquip),     orNull(p.sgEquip),
                        orNull(p.sgPrefixo), p.idSitAbasPv,         p.versao,
                        p.cdOperador,        orNull(p.dthrGeracao), p.hasDelivery ? QVariant(p.idSitDel) : QVariant(),
                        p.nrDelivery,        orNull(p.cdOperDel),   orNull(p.dthrEmisDel)});
    return packet.toJson();
}

QJsonValue getPlanoVoo(CallContext &ctx)
{
    requireModuleAccess(ctx, kPlanReaders);
    const PlanCall call = readPlanCall(ctx);
    PlanRecords records(ctx.sql());
    return planHeaderPacket(call, requirePlan(records, call));
}

// Answers the plan's stored quantities beside a capacity worked out at the time of the call; the
// capacity is not part of the plan and can differ later if the configurations change.
QJsonValue getPlanoVooClasse(CallContext &ctx)
{
    requireModuleAccess(ctx, kPlanReaders);
    const PlanCall call = readPlanCall(ctx);
    PlanRecords records(ctx.sql());
    const PlanHeader plan = requirePlan(records, call);
    const QHash<QString, int> capacity = capacities(ctx.store(), call, plan);
    kiv::DataPacket packet;
    packet.fields = {field("CDCLASSE", FieldType::String, 4), field("SGCLASSE", FieldType::String, 5),
                     field("ORDEM", FieldType::String, 1),    field("QTTOTPAX", FieldType::Integer),
                     field("QTPAXSBY", FieldType::Integer),   field("VRQTTOTAL", FieldType::Integer)};
    // A class without a configured total gets a null capacity. A zero would read as a class that
    // holds nobody.
    for (const PlanClass &c : records.classes(call.key, call.dthrPlaVooPv))
        packet.rows.append({c.cdClasse, orNull(c.sgClasse), orNull(c.ordem), c.qtPax, c.qtSby,
                            capacity.contains(c.cdClasse) ? QVariant(capacity.value(c.cdClasse)) : QVariant()});
    return packet.toJson();
}

QJsonValue alteraPlanoVoo(CallContext &ctx)
{
    const PlanCall call = readPlanCall(ctx);
    const int versionRead = ctx.integer(5);
    const kiv::DataPacket classes = classesArgument(ctx.object(6));
    // Columns are found by name once, so the packet may bring them in any order.
    const int iClass = classes.fieldIndex(QStringLiteral("CDCLASSE"));
    const int iPax = classes.fieldIndex(QStringLiteral("QTTOTPAX"));
    const int iSby = classes.fieldIndex(QStringLiteral("QTPAXSBY"));
    int version = 0;
    // All classes are saved or none: a refusal at the third row leaves the block by exception, and
    // the version step and the first two rows go with it.
    inTransaction(ctx.sql(), WriteScope{{}, {call.key}}, [&] {
        PlanRecords records(ctx.sql());
        const PlanHeader plan = requirePlan(records, call);
        if (plan.versao != versionRead)
            throw MethodFailure(planConflictText(plan, call));
        refuseChangeOnIssued(plan, call);
        // Only situation "3" blocks the quantities. The plan has to be reinstated first, which
        // moves the version, so the operator must then save with the new number.
        if (plan.idSitAbasPv == QLatin1String("3"))
            throw MethodFailure(QStringLiteral("O plano do vôo %1 está cancelado; reative-o antes de alterar as "
                                               "quantidades.")
                                    .arg(planText(plan, call)));
        // The version moves first: a second workstation saving the same plan waits here for
        // this one and then finds the version changed.
        if (!records.advanceVersion(call.key, call.dthrPlaVooPv, versionRead))
            throw MethodFailure(planConflictText(plan, call));
        // Only the classes listed are touched; those left out keep their quantities. With an empty
        // list the version still advances. A class listed twice ends with the quantities of its
        // last row.
        for (const QVector<QVariant> &row : classes.rows) {
            const QString cdClasse = row.at(iClass).toString();
            const QString where =
                QStringLiteral("Plano do vôo %1, classe %2").arg(planText(plan, call), quoted(cdClasse));
            const int pax = quantity(row.at(iPax), "QTTOTPAX", where);
            const int sby = quantity(row.at(iSby), "QTPAXSBY", where);
            // Classes are updated, never inserted. A count of zero means the plan has no such
            // class, and the whole save is refused.
            if (records.setClassQuantities(call.key, call.dthrPlaVooPv, cdClasse, pax, sby) != 1)
                throw MethodFailure(QStringLiteral("O plano do vôo %1 não tem a classe %2; as classes de um plano vêm "
                                                   "da sua geração.")
                                        .arg(planText(plan, call), quoted(cdClasse)));
        }
        // However many classes were saved, the version moved once.
        version = versionRead + 1;
    });
    ctx.setParam(5, version);
    return QJsonValue::Null;
}

// Situation "3" is also what a generation as cancelled stores, so such a plan can be reinstated
// like one cancelled here.
QJsonValue cancelaPlanoVoo(CallContext &ctx) { return changeSituation(ctx, QStringLiteral("3")); }

QJsonValue reativaPlanoVoo(CallContext &ctx) { return changeSituation(ctx, QStringLiteral("1")); }

} // namespace kiv::appserver
