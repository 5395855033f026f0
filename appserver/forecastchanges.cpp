// SetPrevPaxTemp and SetPrevPaxTempZerada: the operator's corrections, applied only to rows
// that still hold the values the operator read. A row someone else changed or deleted since
// is a conflict: nothing of the call is kept.
#include "appserver/failure.h"
#include "appserver/rdmgeraplanvoo.h"
#include "appserver/workerdatabase.h"
#include "framework/recordset/datapacket.h"

#include <QHash>
#include <cmath>
#include <limits>

namespace kiv::appserver {

namespace {
// The fields of a delta by name, and the values of one change.
class Delta {
public:
    // Field names are indexed in upper case, while has() and value() look them up exactly as
    // given, so callers must pass upper-case names. A delta lacking a required field fails here,
    // before any transaction starts.
    Delta(const QJsonObject &json, const QStringList &required, const char *recordSet)
    {
        // A malformed delta is the caller's mistake, so the parser's kiv::Error becomes
        // InvalidParams, with the record set's name added to the text.
        try {
            m_packet = kiv::DeltaPacket::fromJson(json);
        } catch (const kiv::Error &e) {
            throw InvalidParams(
                QStringLiteral("O argumento não é um delta de %1: %2").arg(QString::fromLatin1(recordSet), e.text()));
        }
        // Rows hold their values by position, so the index maps a name to its column. If two names
        // differ just in case, insert() keeps the later position.
        for (int i = 0; i < m_packet.fields.size(); ++i)
            m_index.insert(m_packet.fields.at(i).name.toUpper(), i);
        for (const QString &name : required)
            if (!has(name))
                throw InvalidParams(
                    QStringLiteral("O delta de %1 não tem o campo %2.").arg(QString::fromLatin1(recordSet), name));
    }

    const QVector<kiv::DeltaChange> &changes() const { return m_packet.changes; }
    bool has(const QString &field) const { return m_index.contains(field); }
    // An unknown field and a row too short for it both give a null value, the same as a stored
    // null. Where that difference matters, ask has() first, as the loops over optional columns do.
    QVariant value(const QVector<QVariant> &row, const QString &field) const
    {
        const int i = m_index.value(field, -1);
        return i >= 0 && i < row.size() ? row.at(i) : QVariant();
    }

private:
    kiv::DeltaPacket m_packet;
    QHash<QString, int> m_index;
};

// Null and the empty text count as the same; zero and a text of blanks do not.
bool emptyValue(const QVariant &v)
{
    return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

// A passenger quantity as the operator typed it: a whole number that the small-integer
// fields of the zero-quantity listing can carry.
constexpr int kMaxQuantity = 32767;

// Texts that read as numbers are accepted too: "12" and 12.0 give 12, while null, 2.5, -1 and
// 32768 are refused. The result therefore always fits a 16-bit field.
int quantity(const QVariant &v, const QString &field, const QString &row)
{
    bool ok = !v.isNull();
    const double d = ok ? v.toDouble(&ok) : 0;
    // All tests come before the cast, because converting a double outside the int range is
    // undefined. NaN fails the floor comparison, since it differs from itself, and infinity fails
    // the upper limit.
    if (!ok || std::floor(d) != d || d < 0 || d > kMaxQuantity)
        throw MethodFailure(QStringLiteral("%1: %2 deve ser um número inteiro de 0 a %3, não %4.")
                                .arg(row, field)
                                .arg(kMaxQuantity)
                                .arg(quoted(v.toString())));
    return static_cast<int>(d);
}

// The text tells the operator that nothing was saved, so throw it from inside the transaction
// callback, where it ends the whole call.
QString conflictText(const QString &row)
{
    return QStringLiteral("%1 foi alterada ou excluída por outro operador depois de lida; nada foi gravado. "
                          "Recarregue a previsão e repita a alteração.")
        .arg(row);
}

// Refuses inserts alone. Deletes pass through here and are left to the caller: setPrevPaxTemp
// carries them out, setPrevPaxTempZerada refuses them afterwards.
void refuseKind(const kiv::DeltaChange &change, const QString &row)
{
    if (change.kind == kiv::DeltaChange::Insert)
        throw MethodFailure(QStringLiteral("%1: as classes de uma previsão vêm da configuração do avião; "
                                           "incluir uma classe não é permitido.")
                                .arg(row));
}

// These six columns serve three times: the delta must carry them, their original values must not
// be null, and an update must leave them unchanged.
const QStringList kForecastKey = {QStringLiteral("CDFILIAL"),   QStringLiteral("CDCIAPPT"),
                                  QStringLiteral("NRVOOPPT"),   QStringLiteral("CDTRECHOPPT"),
                                  QStringLiteral("DTHRPLAPPT"), QStringLiteral("CDCLASSEPPT")};
// Columns the operator may change, and columns that must still hold what was read.
const QStringList kQuantities = {QStringLiteral("QTTOTPAXATPPT"), QStringLiteral("QTPAXSBYPPT")};
// A delta may leave these out. A column added here also needs an entry in kWidths: value() gives 0
// for a missing one, and any non-empty text would then be refused as too long.
const QStringList kOptionalTexts = {QStringLiteral("IDTPPREVPPT"), QStringLiteral("CDEQUIPPPT"),
                                    QStringLiteral("SGPREFIXOPPT")};
// These join the values a row must still hold but not the values written, so they detect another
// writer without being editable.
const QStringList kComparedOnly = {QStringLiteral("ORDEM"), QStringLiteral("IDTPGERPPT")};
// Widths are compared with QString::size() after trimming, so surrounding blanks do not count.
const QHash<QString, int> kWidths = {
    {QStringLiteral("IDTPPREVPPT"), 1}, {QStringLiteral("CDEQUIPPPT"), 4}, {QStringLiteral("SGPREFIXOPPT"), 10}};

// The value of a stored column as the operator read it: quantities as whole numbers (null
// stays null), texts as texts.
ForecastValue readValue(const QString &column, const QVariant &original, bool isQuantity, const QString &row)
{
    // An empty text is compared as null, matching the way applyForecastChange writes an emptied
    // text through nullIfEmpty.
    if (!isQuantity)
        return {column, emptyValue(original) ? QVariant() : QVariant(original.toString())};
    if (original.isNull())
        return {column, QVariant()};
    bool ok = false;
    const double d = original.toDouble(&ok);
    // The range is wider than in quantity() because this value is compared, not written: 40000 is
    // accepted here as something read, but refused as a new quantity. 10.5 or a non-numeric text
    // is reported as a conflict.
    if (!ok || std::floor(d) != d || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max()) {
        // Never a stored value: the row cannot match.
        throw MethodFailure(conflictText(row));
    }
    return {column, static_cast<int>(d)};
}

QString forecastRowText(const Delta &delta, const QVector<QVariant> &row)
{
    const QDateTime takeOff = dateTimeOf(delta.value(row, QStringLiteral("DTHRPLAPPT")));
    return QStringLiteral("A previsão da companhia %1, vôo %2, trecho %3, classe %4, de %5")
        .arg(textOf(delta.value(row, QStringLiteral("CDCIAPPT"))), textOf(delta.value(row, QStringLiteral("NRVOOPPT"))),
             textOf(delta.value(row, QStringLiteral("CDTRECHOPPT"))),
             textOf(delta.value(row, QStringLiteral("CDCLASSEPPT"))), dateTimeText(takeOff));
}

// Two separate checks let the message tell an unknown equipment code from one that exists but is
// not flown by this airline at this branch.
void requireFleetEquipment(PlanStore &store, const QString &cdFilial, const QString &cdCia, const QString &cdEquip,
                           const QString &row)
{
    if (!store.equipmentExists(cdEquip))
        throw MethodFailure(QStringLiteral("%1: equipamento %2 não cadastrado.").arg(row, quoted(cdEquip)));
    if (!store.airlineFlies(cdFilial, cdCia, cdEquip))
        throw MethodFailure(QStringLiteral("%1: a companhia %2 não opera o equipamento %3 na filial %4.")
                                .arg(row, quoted(cdCia), quoted(cdEquip), quoted(cdFilial)));
}

// The equipment of a prefix registered for the airline at the branch.
QString requireFleetPrefix(PlanStore &store, const QString &cdFilial, const QString &cdCia, const QString &sgPrefixo,
                           const QString &row)
{
    // No value means the prefix is not registered for this airline at this branch. Otherwise the
    // equipment found goes back to the caller, which compares it with the equipment typed.
    const std::optional<QString> equip = store.prefixEquipment(cdFilial, cdCia, sgPrefixo);
    if (!equip)
        throw MethodFailure(QStringLiteral("%1: o prefixo %2 não pertence à companhia %3 na filial %4.")
                                .arg(row, quoted(sgPrefixo), quoted(cdCia), quoted(cdFilial)));
    return *equip;
}

// Finds the row by its original key, then deletes or updates it on condition that it still holds
// the values in read; zero rows affected is the conflict. It throws on any refusal and undoes
// nothing itself, so it must run inside the caller's transaction.
void applyForecastChange(CallContext &ctx, const Delta &delta, const kiv::DeltaChange &change)
{
    const bool insert = change.kind == kiv::DeltaChange::Insert;
    // An insert is described by its current values, other kinds by the original ones. refuseKind
    // then ends the insert, so everything below can rely on change.original.
    const QString row = forecastRowText(delta, insert ? change.current : change.original);
    refuseKind(change, row);

    for (const QString &k : kForecastKey)
        if (delta.value(change.original, k).isNull())
            throw MethodFailure(QStringLiteral("%1: o campo %2 da chave está vazio.").arg(row, k));
    const auto original = [&](const char *field) { return textOf(delta.value(change.original, QLatin1String(field))); };
    const LegKey key{original("CDFILIAL"), original("CDCIAPPT"), original("NRVOOPPT"), original("CDTRECHOPPT")};
    const QDateTime takeOff = dateTimeOf(delta.value(change.original, QStringLiteral("DTHRPLAPPT")));
    const QString cdClasse = original("CDCLASSEPPT");
    // What the operator saw, column by column. Columns absent from the delta are left out of the
    // comparison.
    QVector<ForecastValue> read;
    for (const QString &c : kQuantities)
        if (delta.has(c))
            read.append(readValue(c, delta.value(change.original, c), true, row));
    for (const QString &c : kOptionalTexts + kComparedOnly)
        if (delta.has(c))
            read.append(readValue(c, delta.value(change.original, c), false, row));

    // A delete is guarded by the same read values as an update and returns before change.current
    // is looked at.
    if (change.kind == kiv::DeltaChange::Delete) {
        if (ctx.store().deleteForecastRow(key, takeOff, cdClasse, read) == 0)
            throw MethodFailure(conflictText(row));
        return;
    }

    for (const QString &k : kForecastKey) {
        const QVariant before = delta.value(change.original, k), after = delta.value(change.current, k);
        // The take-off is compared as a moment, so two spellings of the same date and time do not
        // count as a changed key.
        const bool same = k == QLatin1String("DTHRPLAPPT") ? dateTimeOf(before) == dateTimeOf(after)
                                                           : textOf(before) == textOf(after);
        if (!same)
            throw MethodFailure(
                QStringLiteral("%1: o campo %2 faz parte da chave e não pode ser alterado.").arg(row, k));
    }
    // An aircraft must be one the airline has at the branch.
    QString cdEquip, prefixEquipment;
    QVector<ForecastValue> set;
    // Unchanged quantities are set again as well, so they too must pass the 0 to 32767 check.
    for (const QString &c : kQuantities)
        if (delta.has(c))
            set.append({c, quantity(delta.value(change.current, c), c, row)});
    for (const QString &c : kOptionalTexts) {
        if (!delta.has(c))
            continue;
        // Trimming comes first, so the width, the emptiness test, the fleet lookups and the stored
        // value all see the same text.
        const QString v = textOf(delta.value(change.current, c)).trimmed();
        if (v.size() > kWidths.value(c))
            throw MethodFailure(
                QStringLiteral("%1: %2 tem no máximo %3 caracteres.").arg(row, c).arg(kWidths.value(c)));
        // The forecast type is mandatory; an empty equipment or prefix is allowed and clears the
        // column to null.
        if (c == QLatin1String("IDTPPREVPPT") && v.isEmpty())
            throw MethodFailure(QStringLiteral("%1: o tipo de previsão não pode ficar vazio.").arg(row));
        if (c == QLatin1String("CDEQUIPPPT") && !v.isEmpty())
            requireFleetEquipment(ctx.store(), key.cdFilial, key.cdCia, v, row);
        if (c == QLatin1String("SGPREFIXOPPT") && !v.isEmpty())
            prefixEquipment = requireFleetPrefix(ctx.store(), key.cdFilial, key.cdCia, v, row);
        if (c == QLatin1String("CDEQUIPPPT"))
            cdEquip = v;
        set.append({c, nullIfEmpty(v)});
    }
    // Checked after the loop, when both values are known whatever their order. A prefix registered
    // to equipment 320 is refused beside a typed 319; with either one empty or absent there is
    // nothing to compare.
    if (!prefixEquipment.isEmpty() && !cdEquip.isEmpty() && prefixEquipment != cdEquip)
        throw MethodFailure(QStringLiteral("%1: o prefixo é do equipamento %2, não do %3.")
                                .arg(row, quoted(prefixEquipment), quoted(cdEquip)));
    // A delta carrying just key and compared-only columns has nothing to write, so the change ends
    // without an update and without a conflict check.
    if (set.isEmpty())
        return;
    if (ctx.store().updateForecastRow(key, takeOff, cdClasse, set, read) == 0)
        throw MethodFailure(conflictText(row));
}
} // namespace

// Applies the delta's changes in their order within one transaction, so one refused change fails
// the call. If two changes touch the same row, the second must give as original what the first
// wrote.
QJsonValue setPrevPaxTemp(CallContext &ctx)
{
    const Delta delta(ctx.object(0), kForecastKey, "cdsPrevPaxTemp");
    WriteScope scope;
    // The legs are collected beforehand because inTransaction takes the scope as an argument. A
    // leg with several changed classes is simply listed several times.
    for (const kiv::DeltaChange &change : delta.changes()) {
        const auto v = [&](const char *f) { return textOf(delta.value(change.original, QLatin1String(f))); };
        scope.legs << LegKey{v("CDFILIAL"), v("CDCIAPPT"), v("NRVOOPPT"), v("CDTRECHOPPT")};
    }
    inTransaction(ctx.sql(), scope, [&] {
        for (const kiv::DeltaChange &change : delta.changes())
            applyForecastChange(ctx, delta, change);
    });
    return QJsonValue::Null;
}

QJsonValue setPrevPaxTempZerada(CallContext &ctx)
{
    // Both quantities are required here, unlike in setPrevPaxTemp, because this list changes
    // nothing else and the store call needs both old and new values.
    const QStringList required = {QStringLiteral("CDCIAPPT"),      QStringLiteral("NRVOOPPT"),
                                  QStringLiteral("CDTRECHOPPT"),   QStringLiteral("CDCLASSEPPT"),
                                  QStringLiteral("QTTOTPAXATPPT"), QStringLiteral("QTPAXSBYPPT")};
    const Delta delta(ctx.object(0), required, "cdsPrevPaxTempZerada");
    // Saving an unchanged list succeeds even when the session has listed nothing, since this comes
    // before the branch lookup.
    if (delta.changes().isEmpty())
        return QJsonValue::Null;
    // The rows of this list carry no branch: it is the one the session listed them for.
    const QString cdFilial = ctx.sessions().zeroListingBranch(ctx.session().token);
    // getPrevPaxTempZerada records the branch under the session's token, so it must have run
    // earlier in the same session.
    if (cdFilial.isEmpty())
        throw MethodFailure(QStringLiteral("Nenhuma lista de vôos com quantidade zerada foi lida nesta sessão; "
                                           "leia-a (GetPrevPaxTempZerada) antes de gravar."));

    // The legs of its changes too: a writer of a leg on another server over the same database
    // holds that leg there, not the branch, and a generation would drop a correction it did
    // not read.
    WriteScope scope{{cdFilial}, {}};
    for (const kiv::DeltaChange &change : delta.changes()) {
        const auto v = [&](const char *f) { return textOf(delta.value(change.original, QLatin1String(f))); };
        scope.legs << LegKey{cdFilial, v("CDCIAPPT"), v("NRVOOPPT"), v("CDTRECHOPPT")};
    }
    inTransaction(ctx.sql(), scope, [&] {
        for (const kiv::DeltaChange &change : delta.changes()) {
            const auto v = [&](const QVector<QVariant> &r, const char *f) { return delta.value(r, QLatin1String(f)); };
            const QVector<QVariant> &named = change.kind == kiv::DeltaChange::Insert ? change.current : change.original;
            const QString row = QStringLiteral("A previsão zerada da companhia %1, vôo %2, trecho %3, classe %4")
                                    .arg(textOf(v(named, "CDCIAPPT")), textOf(v(named, "NRVOOPPT")),
                                         textOf(v(named, "CDTRECHOPPT")), textOf(v(named, "CDCLASSEPPT")));
            refuseKind(change, row);
            if (change.kind == kiv::DeltaChange::Delete)
                throw MethodFailure(
                    QStringLiteral("%1: esta lista só altera quantidades; excluir não é permitido.").arg(row));
            // The key here has no take-off, because a row of this list can stand for several.
            for (const char *k : {"CDCIAPPT", "NRVOOPPT", "CDTRECHOPPT", "CDCLASSEPPT"})
                if (textOf(v(change.original, k)) != textOf(v(change.current, k)))
                    throw MethodFailure(QStringLiteral("%1: o campo %2 faz parte da chave e não pode ser alterado.")
                                            .arg(row, QLatin1String(k)));
            // The original quantities pass the same strict check as the new ones, so a null or
            // fractional original is reported as a bad quantity rather than as a conflict.
            const int paxBefore = quantity(v(change.original, "QTTOTPAXATPPT"), QStringLiteral("QTTOTPAXATPPT"), row);
            const int sbyBefore = quantity(v(change.original, "QTPAXSBYPPT"), QStringLiteral("QTPAXSBYPPT"), row);
            const int pax = quantity(v(change.current, "QTTOTPAXATPPT"), QStringLiteral("QTTOTPAXATPPT"), row);
            const int sby = quantity(v(change.current, "QTPAXSBYPPT"), QStringLiteral("QTPAXSBYPPT"), row);
            // Every take-off of the leg that this row stands for (still zero) gets the quantities.
            const LegKey key{cdFilial, textOf(v(change.original, "CDCIAPPT")), textOf(v(change.original, "NRVOOPPT")),
                             textOf(v(change.original, "CDTRECHOPPT"))};
            // The last argument tells whether the passenger quantity itself changed. Going from 0
            // and 0 to 120 and 0 passes true; changing just the stand-by quantity, from 0 to 5,
            // passes false.
            const int n = ctx.store().setZeroForecastQuantities(key, textOf(v(change.original, "CDCLASSEPPT")),
                                                                paxBefore, sbyBefore, pax, sby, pax != paxBefore);
            // Any count above zero is a success, as one change may update several take-offs. Zero
            // means no forecast of this leg and class still matches what was read.
            if (n == 0)
                throw MethodFailure(conflictText(row));
        }
    });
    return QJsonValue::Null;
}

} // namespace kiv::appserver
