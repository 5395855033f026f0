/*
 * Reads and writes a branch's schedule, configurations, forecasts and plans through SqlExec, with
 * texts that differ by engine where locks, weekdays or row ids do. Work on a list of legs builds
 * one keyed statement, runs it in batches and files the rows by LegMoment. readAhead() fills
 * caches for a list, and the single look-ups then answer from them through remembered(); without
 * it each look-up asks the database. The caches last until the next readAhead(), so a transaction
 * run again must call it again first. Locks and the paired writes of plans and classes rely on the
 * caller's transaction.
 */
#include "appserver/planstore.h"
#include "appserver/keyedreads.h"
#include "framework/core/kiverror.h"
#include "framework/database/sqlvalues.h"

#include <QMap>
#include <QSet>
#include <algorithm>
#include <functional>

namespace kiv::appserver {

// A null becomes the empty text, so callers that must tell the two apart test isNull() themselves.
QString textOf(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

// A null counts as 0 and a fraction is rounded, not cut: 2.6 gives 3. ClassRow keeps separate
// flags for the nulls lost here.
int intOf(const QVariant &v) { return v.isNull() ? 0 : qRound(v.toDouble()); }

QDateTime dateTimeOf(const QVariant &v)
{
    // The forms are told apart by the variant's type: a bare date becomes the start of its day and
    // a text is parsed by the engine-text helper. The rest is converted as a date-time and loses
    // its milliseconds, so that it compares equal to a moment kept to the second.
    if (v.isNull())
        return QDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    if (v.typeId() == QMetaType::QString)
        return dateTimeOfEngineText(v.toString());
    QDateTime dt = v.toDateTime();
    // Plan and forecast moments are kept to the second.
    dt.setTime(QTime(dt.time().hour(), dt.time().minute(), dt.time().second()));
    return dt;
}

QDate dateOf(const QVariant &v)
{
    if (v.isNull())
        return QDate();
    if (v.typeId() == QMetaType::QString)
        return dateOfEngineText(v.toString());
    // A date-time gives its local day; the time is dropped.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return v.toDate();
}

QVariant nullIfEmpty(const QString &text)
{
    // The null carries the text type, so it is bound as a null text and not as a value of no type.
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

// The minute counts from Julian day 0: the day times 1440 plus the minutes since midnight, 405 for
// 06:45. Moments in the same minute make the same key, so 06:45:00 and 06:45:30 are one. The
// branch is not part of the key.
LegMoment::LegMoment(const QString &cdCia, const QString &nrVoo, const QString &cdTrecho, const QDateTime &takeOff)
    : cia(cdCia), voo(nrVoo), trecho(cdTrecho),
      minute(takeOff.date().toJulianDay() * 1440 + takeOff.time().msecsSinceStartOfDay() / 60000)
{
}

// Rows are filed through this constructor and looked up through the other, so minuteKey() must
// give the same number for the same local minute.
LegMoment::LegMoment(const QString &cdCia, const QString &nrVoo, const QString &cdTrecho, const kiv::WallTime &takeOff)
    : cia(cdCia), voo(nrVoo), trecho(cdTrecho), minute(takeOff.minuteKey())
{
}

size_t qHash(const LegMoment &m, size_t seed) { return qHashMulti(seed, m.cia, m.voo, m.trecho, m.minute); }

size_t qHash(const PlanStore::Codes &codes, size_t seed)
{
    // Caches whose keys have fewer than four codes leave the rest empty; each cache is its own
    // table, so a prefix and an equipment with the same code do not meet.
    return qHashMulti(seed, codes.branch, codes.airline, codes.third, codes.fourth);
}

namespace {
// The order CDFILIAL, CDCIA, NRVOO, CDTRECHO is the one in which the statements of this store name
// a leg's columns; the binding goes by position.
QVariantList keyParams(const LegKey &k) { return {k.cdFilial, k.cdCia, k.nrVoo, k.cdTrecho}; }

// The four columns of a leg's key, as a new row's first values.
void legKeyValues(SqlRowValues &v, const LegKey &k)
{
    // The column lists given to insertRows() start with these four in the same order, so a new
    // column belongs after them or here as well.
    v.text(k.cdFilial);
    v.text(k.cdCia);
    v.text(k.nrVoo);
    v.text(k.cdTrecho);
}

// A class of a configuration or a plan from columns at..at+3: class, order, passengers,
// stand-by passengers.
ClassRow classRowAt(const SqlReader &r, int at)
{
    ClassRow c;
    c.cdClasse = r.text(at);
    c.ordem = r.text(at + 1);
    // The flags keep a quantity that was never filled in apart from a real zero, which the rounded
    // numbers below cannot show.
    c.paxNull = r.isNull(at + 2);
    c.sbyNull = r.isNull(at + 3);
    c.qtPax = qRound(r.number(at + 2));
    c.qtSby = qRound(r.number(at + 3));
    return c;
}

// Enters the key with the empty value unless the cache has it already, in one look-up; true
// when it was new.
template <typename Value>
bool enteredNew(QHash<PlanStore::Codes, Value> &cache, const PlanStore::Codes &key)
{
    // Indexing a QHash inserts a default value for a missing key, so a changed size means the key
    // is new. For an optional that default reads as "known not to exist" until a row replaces it.
    const qsizetype before = cache.size();
    (void)cache[key];
    return cache.size() != before;
}

// The values of keys of three codes, for the statements that read them.
QVector<QVariantList> keyValues(const QVector<PlanStore::Codes> &keys)
{
    QVector<QVariantList> values;
    values.reserve(keys.size());
    // The fourth code is left out, since these statements compare three columns. The order must
    // match the key columns given with the text.
    for (const PlanStore::Codes &k : keys)
        values.append({k.branch, k.airline, k.third});
    return values;
}

// Reads a configuration table of an aircraft for a list of keys (branch, airline and prefix or
// equipment): `select` names the key's three columns, then class, order and the two
// quantities. Every key asked for gets its entry, empty when the table has no class for it.
void readClassesAhead(SqlExec &sql, const QString &select, const QStringList &keyColumns,
                      const QVector<PlanStore::Codes> &keys, QHash<PlanStore::Codes, QVector<ClassRow>> &cache)
{
    // Entered before any row is read: a key without rows stays as an empty list, and remembered()
    // then answers "no classes" without asking the database again.
    for (const PlanStore::Codes &k : keys)
        cache.insert(k, {});
    // The first three columns are the key and the fourth is the class, so the classes of one
    // aircraft are appended in class order.
    const KeyedText text = keyedText(select, keyColumns, QStringLiteral(" ORDER BY 1, 2, 3, 4"));
    inBatches(sql, keyValues(keys), text, [&](const QString &batchText, const QVariantList &params) {
        sql.read(batchText, params, [&](SqlReader &r) {
            while (r.next())
                cache[{r.text(0), r.text(1), r.text(2), {}}].append(classRowAt(r, 3));
        });
    });
}

QVector<ClassRow> classRows(const SqlRows &rows)
{
    // The counterpart of classRowAt() for rows already fetched, with the class in column 0; both
    // must fill the same fields.
    QVector<ClassRow> out;
    out.reserve(rows.size());
    for (const QVariantList &r : rows.rows) {
        ClassRow c;
        c.cdClasse = textOf(r.at(0));
        c.ordem = textOf(r.at(1));
        c.paxNull = r.at(2).isNull();
        c.sbyNull = r.at(3).isNull();
        c.qtPax = intOf(r.at(2));
        c.qtSby = intOf(r.at(3));
        out.append(c);
    }
    return out;
}

// Read by position through SqlReader, which reads dates by hand on every engine.
const QString kLegSelect =
    QStringLiteral("SELECT T.CDFILIAL, T.CDCIA, C.SGCIA, T.NRVOO, T.CDTRECHO, T.IDTIPVOO, T.SGBASEORI, T.SGBASEDES, "
                   "T.HRDECOLVOO, T.HRPRODVOO, T.DSDIASSEMANA, T.DTINIVIG, T.DTFIMVIG");
// The LEFT JOIN keeps a leg whose airline has no row in CIA; an inner join would drop it from the
// schedule.
const QString kLegFrom = QStringLiteral(" FROM TRECHOVOO T LEFT JOIN CIA C ON C.CDCIA = T.CDCIA ");
// Joined from the constants above. Constants of one source file are initialised from top to
// bottom, so this must stay below them.
const QString kLegColumns = kLegSelect + kLegFrom;
// The same with the flight's registered aircraft (VOO) in columns 13 and 14, one row per leg.
const QString kLegAircraftColumns =
    kLegSelect + QStringLiteral(", V.CDEQUIP, V.SGPREFIXO") + kLegFrom
    + QStringLiteral("LEFT JOIN VOO V ON V.CDFILIAL = T.CDFILIAL AND V.CDCIA = T.CDCIA AND V.NRVOO = T.NRVOO ");

// The lists of a day read the same columns without the airline's join: the signs come from
// the request's AirlineSigns.
const QString kDayLegColumns =
    QStringLiteral("SELECT T.CDFILIAL, T.CDCIA, T.NRVOO, T.CDTRECHO, T.IDTIPVOO, T.SGBASEORI, T.SGBASEDES, "
                   "T.HRDECOLVOO, T.HRPRODVOO, T.DSDIASSEMANA, T.DTINIVIG, T.DTFIMVIG");

// The leg of the current row of a result of kLegColumns, or of kDayLegColumns with the signs.
Leg legAt(const SqlReader &r, const AirlineSigns *signs = nullptr)
{
    // With the signs the result has no SGCIA, and what follows moves one column left: NRVOO is
    // column 2 instead of 3 and DTFIMVIG 11 instead of 12. A column added to one select must go
    // into the other at the same place.
    const int after = signs ? 2 : 3; // the first column after the airline's
    Leg l;
    l.cdFilial = r.text(0);
    l.cdCia = r.text(1);
    l.sgCia = signs ? signs->of(l.cdCia) : r.text(2);
    l.nrVoo = r.text(after);
    l.cdTrecho = r.text(after + 1);
    l.idTipVoo = r.text(after + 2);
    l.sgBaseOri = r.text(after + 3);
    l.sgBaseDes = r.text(after + 4);
    // The take-off time comes first, then HRPRODVOO, as the columns do.
    l.setTimes(r.text(after + 5), r.text(after + 6));
    l.dsDiasSemana = r.text(after + 7);
    l.dtIniVig = r.date(after + 8);
    l.dtFimVig = r.date(after + 9);
    return l;
}

// The legs of a result of kLegColumns (or kDayLegColumns with the signs), read straight from
// the engine's rows.
QVector<Leg> readLegs(SqlExec &sql, const QString &text, const QVariantList &params, int maxRows = -1,
                      const AirlineSigns *signs = nullptr)
{
    QVector<Leg> out;
    sql.read(text, params, [&](SqlReader &r) {
        // The limit is tested before next(), so no row past it is fetched. A negative maxRows
        // means no limit.
        while ((maxRows < 0 || out.size() < maxRows) && r.next())
            out.append(legAt(r, signs));
    });
    return out;
}

// Legs valid on a day from first to last that fly on one of those weekdays (at most two days):
// "X" at the day's place of DSDIASSEMANA, Sunday first, matched by LIKE on every engine. One
// day has one pattern.
QString legsFlying(const QDate &first, const QDate &last)
{
    // Keeps legs whose validity overlaps the days from first to last: begun by the last, not ended
    // before the first, a null end meaning open. For two days the overlap and the weekday are
    // tested apart: a leg valid from the second day that flies on the first day's weekday also
    // comes, so a row alone does not say on which day it flies.
    static const QString valid =
        QStringLiteral("T.CDFILIAL = ? AND T.DTINIVIG <= ? AND (T.DTFIMVIG IS NULL OR T.DTFIMVIG >= ?) ");
    static const QString oneDay = valid + QStringLiteral("AND UPPER(T.DSDIASSEMANA) LIKE ? ");
    static const QString twoDays =
        valid + QStringLiteral("AND (UPPER(T.DSDIASSEMANA) LIKE ? OR UPPER(T.DSDIASSEMANA) LIKE ?) ");
    return first == last ? oneDay : twoDays;
}

QVariantList legsFlyingParams(const QString &cdFilial, const QDate &first, const QDate &last)
{
    // dayOfWeek() runs from Monday 1 to Sunday 7, and the remainder by 7 moves Sunday to place 0.
    // A Wednesday gives "___X___". Each "_" stands for exactly one character, so DSDIASSEMANA must
    // hold seven to match.
    auto pattern = [](const QDate &day) {
        QString p(7, QLatin1Char('_'));
        p[day.dayOfWeek() % 7] = QLatin1Char('X');
        return p;
    };
    // The last day comes before the first, because the text compares DTINIVIG with the one and
    // DTFIMVIG with the other. The second pattern follows the same test as in legsFlying();
    // otherwise the values would not fit the placeholders.
    QVariantList params{cdFilial, last, first, pattern(first)};
    if (first != last)
        params << pattern(last);
    return params;
}
} // namespace

bool PlanStore::branchExists(const QString &cdFilial)
{
    return !m_sql.select(QStringLiteral("SELECT CDFILIAL FROM FILIAL WHERE CDFILIAL = ?"), {cdFilial}, 1).isEmpty();
}

void PlanStore::lockBranch(const QString &cdFilial)
{
    // Both server engines hold the row until the transaction ends, so this must be called inside
    // one to have a lasting effect. SQLite has no row locks, and nothing is done there.
    switch (m_sql.dialect()) {
    case Dialect::SQLite: return;
    case Dialect::PostgreSQL:
        m_sql.select(QStringLiteral("SELECT CDFILIAL FROM FILIAL WHERE CDFILIAL = ? FOR UPDATE"), {cdFilial});
        return;
    case Dialect::Firebird:
        // See lockLegs(): a write that changes nothing holds the row.
        m_sql.exec(QStringLiteral("UPDATE FILIAL SET NMFILIAL = NMFILIAL WHERE CDFILIAL = ?"), {cdFilial});
        return;
    }
}

// The batches are taken one after the other in the order of the keys. Callers that may share legs
// must therefore give them in the same order: otherwise each could hold a batch the other waits
// for.
void PlanStore::lockLegs(const QVector<LegKey> &legs)
{
    if (m_sql.dialect() == Dialect::SQLite)
        return;
    QVector<QVariantList> keys;
    keys.reserve(legs.size());
    for (const LegKey &k : legs)
        keys.append(keyParams(k));
    const QStringList columns{"CDFILIAL", "CDCIA", "NRVOO", "CDTRECHO"};
    if (m_sql.dialect() == Dialect::PostgreSQL) {
        // The rows of a batch are locked in the order they are sorted, which is the order of
        // the keys given (byte order, as the server sorts them).
        const KeyedText text =
            keyedText(QStringLiteral("SELECT CDFILIAL FROM TRECHOVOO WHERE "), columns,
                      QStringLiteral(" ORDER BY CDFILIAL COLLATE \"C\", CDCIA COLLATE \"C\", NRVOO COLLATE \"C\", "
                                     "CDTRECHO COLLATE \"C\" FOR UPDATE"));
        // The rows answered are dropped; the statement runs for its locks.
        inBatches(m_sql, keys, text,
                  [&](const QString &batchText, const QVariantList &params) { m_sql.select(batchText, params); });
        return;
    }
    // Firebird: a locking read (SELECT ... WITH LOCK) locks the rows it fetches, and through
    // Qt's driver it fetches none: it locked nothing. A write that changes nothing holds the
    // rows until the transaction ends as well. Inside a batch the engine takes the rows in its
    // own order: two servers whose batches of the same legs differ may deadlock, and the
    // loser runs again.
    const KeyedText text = keyedText(QStringLiteral("UPDATE TRECHOVOO SET IDTIPVOO = IDTIPVOO WHERE "), columns);
    inBatches(m_sql, keys, text,
              [&](const QString &batchText, const QVariantList &params) { m_sql.write(batchText, params); });
}

bool PlanStore::moduleAccess(const QString &cdOperador, const QString &cdModulo)
{
    // The operator code is trimmed here, while operatorByCode() binds it as given.
    return !m_sql
                .select(QStringLiteral("SELECT CDMODULO FROM ACESSOMODULO WHERE CDOPERADOR = ? AND CDMODULO = ?"),
                        {cdOperador.trimmed(), cdModulo}, 1)
                .isEmpty();
}

std::optional<OperatorRow> PlanStore::operatorByCode(const QString &cdOperador)
{
    const SqlRows rows = m_sql.select(
        QStringLiteral("SELECT CDOPERADOR, CDSENHOPER FROM OPERADOR WHERE CDOPERADOR = ?"), {cdOperador}, 1);
    if (rows.isEmpty())
        return std::nullopt;
    return OperatorRow{textOf(rows.rows[0][0]), textOf(rows.rows[0][1])};
}

SqlRows PlanStore::paramComis(const QString &cdFilial)
{
    // DTBLOQDEL is a date-time: named DTHR... it is read as one on every engine.
    return m_sql.select(QStringLiteral("SELECT DTHRULTGERA, IDTPGERBREAK, IDINTKIVPCP, QTMINBREAK, QTMININTBD, "
                                       "CDGRUPOPALTDEL, DTBLOQDEL AS DTHRBLOQDEL FROM PARAMCOMIS WHERE CDFILIAL = ?"),
                        {cdFilial}, 1);
}

void PlanStore::setLastGeneration(const QString &cdFilial, const QDateTime &when)
{
    // The moment only moves forward. With 10:05 stored, a generation stamped 10:03 that arrives
    // later matches no row and leaves 10:05; a null takes the first moment given. That is why the
    // moment is bound twice.
    m_sql.exec(QStringLiteral("UPDATE PARAMCOMIS SET DTHRULTGERA = ? WHERE CDFILIAL = ? "
                              "AND (DTHRULTGERA IS NULL OR DTHRULTGERA < ?)"),
               {when, cdFilial, when});
}

template <typename Value, typename Read>
Value PlanStore::remembered(QHash<Codes, Value> &cache, const Codes &key, Read read)
{
    // Before readAhead() nothing is stored, so each call sees the database as it is. Afterwards a
    // found entry is answered as it stands, even when it is false, empty or nullopt: a known
    // absence is not asked for again. A missing key is read once and then kept.
    if (!m_readAhead)
        return read();
    const auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    Value v = read();
    cache.insert(key, v);
    return v;
}

void PlanStore::readAhead(const QString &cdFilial, const QVector<LegKey> &legs, ListFacts facts, const Aircraft &given)
{
    // Each call starts from empty caches. The plan generation calls this at the head of every
    // attempt, so an attempt run again does not check against what the failed one had read.
    m_readAhead = true;
    m_legs.clear();
    m_registered.clear();
    m_configVoo.clear();
    m_configPref.clear();
    m_configEqui.clear();
    m_flies.clear();
    m_cycles.clear();
    m_prefixEquipment.clear();
    m_branch = cdFilial;
    m_airlines.clear();
    // Left unread here; the first cycleCovers() for a listed airline reads the ranges.
    m_cycleRanges.reset();

    // With the aircraft, each leg's row brings its flight's registered aircraft along: a
    // flight without a leg in the schedule has none to check.
    const bool aircraft = facts == ListFacts::Aircraft;
    m_legs.reserve(legs.size());
    if (aircraft) {
        m_registered.reserve(legs.size());
        m_configVoo.reserve(legs.size());
    }
    QVector<QVariantList> legKeys;
    legKeys.reserve(legs.size());
    QVector<Codes> flights;
    QSet<QString> airlines;
    for (const LegKey &k : legs) {
        // Legs of another branch are left out and are read one at a time if a look-up asks for
        // them.
        if (k.cdFilial != cdFilial)
            continue;
        const Codes leg{cdFilial, k.cdCia, k.nrVoo, k.cdTrecho};
        if (!enteredNew(m_legs, leg))
            continue; // listed twice: read once
        legKeys.append({cdFilial, k.cdCia, k.nrVoo, k.cdTrecho});
        if (aircraft) {
            // An empty list stands for "no configuration of its own" until rows arrive, so such a
            // leg causes no later query.
            m_configVoo.insert(leg, {});
            const Codes flight{cdFilial, k.cdCia, k.nrVoo, {}};
            // Two legs of one flight share its registered aircraft, so the flight is listed once
            // although both legs are.
            if (enteredNew(m_registered, flight))
                flights.append(flight);
        }
        // Comparing with the last airline first spares the set look-up for a run of legs of the
        // same airline.
        if (m_airlines.isEmpty() || m_airlines.constLast() != k.cdCia) {
            if (!airlines.contains(k.cdCia)) {
                airlines.insert(k.cdCia);
                m_airlines.append(k.cdCia);
            }
        }
    }
    if (legKeys.isEmpty())
        return;
    // The aircraft columns are joined in only when asked for; the leg's own columns keep their
    // positions in both texts, so legAt() reads either.
    const KeyedText legsText = keyedText((aircraft ? kLegAircraftColumns : kLegColumns) + QStringLiteral("WHERE "),
                                         {"T.CDFILIAL", "T.CDCIA", "T.NRVOO", "T.CDTRECHO"});
    inBatches(m_sql, legKeys, legsText, [&](const QString &batchText, const QVariantList &params) {
        m_sql.read(batchText, params, [&](SqlReader &r) {
            while (r.next()) {
                Leg l = legAt(r);
                if (aircraft)
                    m_registered.insert({l.cdFilial, l.cdCia, l.nrVoo, {}}, {r.text(13), r.text(14)});
                // The key is made before the leg is moved into the table, since the move may leave
                // its texts empty.
                const Codes key{l.cdFilial, l.cdCia, l.nrVoo, l.cdTrecho};
                m_legs.insert(key, std::move(l));
            }
        });
    });
    if (!aircraft)
        return;
    // Sorted by the leg and then the class, so each leg's list gets the same class order as the
    // single read in configVoo().
    const KeyedText configText =
        keyedText(QStringLiteral("SELECT V.CDFILIAL, V.CDCIA, V.NRVOO, V.CDTRECHO, V.CDCLASSE, C.ORDEM, V.QTPAXVOO, "
                                 "V.QTPAXSBYVOO FROM CONFIGVOO V LEFT JOIN CLASSE C ON C.CDCLASSE = V.CDCLASSE WHERE "),
                  {"V.CDFILIAL", "V.CDCIA", "V.NRVOO", "V.CDTRECHO"}, QStringLiteral(" ORDER BY 1, 2, 3, 4, 5"));
    inBatches(m_sql, legKeys, configText, [&](const QString &batchText, const QVariantList &params) {
        m_sql.read(batchText, params, [&](SqlReader &r) {
            while (r.next())
                m_configVoo[{r.text(0), r.text(1), r.text(2), r.text(3)}].append(classRowAt(r, 4));
        });
    });
    // Must come after the legs were read: it takes each flight's registered aircraft from
    // m_registered, which the rows above filled.
    readAircraftAhead(cdFilial, flights, m_airlines, given);
}

void PlanStore::readAircraftAhead(const QString &cdFilial, const QVector<Codes> &flights, const QStringList &airlines,
                                  const Aircraft &given)
{
    // The aircraft the call names, for each airline of the list: its prefix's registration,
    // bringing the equipment, and whether the airline flies that equipment there.
    if (!given.sgPrefixo.isEmpty()) {
        QVector<QVariantList> keys;
        for (const QString &cia : airlines) {
            keys.append({cdFilial, cia, given.sgPrefixo});
            // nullopt stays for an airline where the prefix is not registered; the rows below
            // replace it with the equipment.
            m_prefixEquipment.insert({cdFilial, cia, given.sgPrefixo, {}}, std::nullopt);
        }
        // The rows do not name the prefix: one prefix is asked for, so the entry's key takes it
        // from the call.
        const KeyedText text = keyedText(QStringLiteral("SELECT CDCIA, CDEQUIP FROM PREFIXOCIA WHERE "),
                                         {"CDFILIAL", "CDCIA", "SGPREFIXO"});
        inBatches(m_sql, keys, text, [&](const QString &batchText, const QVariantList &params) {
            m_sql.read(batchText, params, [&](SqlReader &r) {
                while (r.next())
                    m_prefixEquipment.insert({cdFilial, r.text(0), given.sgPrefixo, {}}, r.text(1));
            });
        });
    }
    // The configurations any leg may use: of the prefixes and equipment named and registered.
    QVector<Codes> flown, equipments, prefixes;
    QSet<Codes> seenEquipments, seenPrefixes;
    // Leaves out empty codes, since an aircraft may have equipment and no prefix or neither, and
    // codes already listed, so each configuration is read once.
    auto need = [](QVector<Codes> &list, QSet<Codes> &seen, const Codes &k) {
        if (!k.third.isEmpty() && !seen.contains(k)) {
            seen.insert(k);
            list.append(k);
        }
    };
    for (const QString &cia : airlines) {
        const std::optional<QString> prefixEquip =
            given.sgPrefixo.isEmpty() ? std::nullopt : m_prefixEquipment.value({cdFilial, cia, given.sgPrefixo, {}});
        // The equipment named by the call and the one its prefix is registered with may differ,
        // and then both are read for the airline. When they are the same code, the contains() test
        // below lets it into the list once.
        for (const QString &equip : {given.cdEquip, prefixEquip.value_or(QString())}) {
            if (equip.isEmpty())
                continue;
            const Codes k{cdFilial, cia, equip, {}};
            if (!m_flies.contains(k)) {
                // False is the answer for an equipment without a row in EQUIPCIA; the rows read
                // below turn it to true.
                m_flies.insert(k, false);
                flown.append(k);
            }
            need(equipments, seenEquipments, k);
        }
        // A prefix not registered for the airline has its configuration left unread; a later
        // look-up of it goes to the database.
        if (prefixEquip)
            need(prefixes, seenPrefixes, {cdFilial, cia, given.sgPrefixo, {}});
    }
    // The flights' registered aircraft add their configurations only. Whether the airline flies
    // them is not read ahead, so airlineFlies() asks for such an equipment unless it is also the
    // call's.
    for (const Codes &f : flights) {
        const Aircraft a = m_registered.value(f);
        need(equipments, seenEquipments, {cdFilial, f.airline, a.cdEquip, {}});
        need(prefixes, seenPrefixes, {cdFilial, f.airline, a.sgPrefixo, {}});
    }
    const KeyedText fliesText =
        keyedText(QStringLiteral("SELECT CDCIA, CDEQUIP FROM EQUIPCIA WHERE "), {"CDFILIAL", "CDCIA", "CDEQUIP"});
    inBatches(m_sql, keyValues(flown), fliesText, [&](const QString &batchText, const QVariantList &params) {
        m_sql.read(batchText, params, [&](SqlReader &r) {
            while (r.next())
                m_flies.insert({cdFilial, r.text(0), r.text(1), {}}, true);
        });
    });
    readClassesAhead(m_sql,
                     QStringLiteral("SELECT P.CDFILIAL, P.CDCIA, P.SGPREFIXO, P.CDCLASSE, C.ORDEM, P.QTPAXPREFIXO, "
                                    "P.QTPAXSBYPREF FROM CONFIGPREF P LEFT JOIN CLASSE C ON C.CDCLASSE = P.CDCLASSE "
                                    "WHERE "),
                     {"P.CDFILIAL", "P.CDCIA", "P.SGPREFIXO"}, prefixes, m_configPref);
    readClassesAhead(m_sql,
                     QStringLiteral("SELECT E.CDFILIAL, E.CDCIA, E.CDEQUIP, E.CDCLASSE, C.ORDEM, E.QTPAXEQUI, "
                                    "E.QTPAXSBYEQUI FROM CONFIGEQUI E LEFT JOIN CLASSE C ON C.CDCLASSE = E.CDCLASSE "
                                    "WHERE "),
                     {"E.CDFILIAL", "E.CDCIA", "E.CDEQUIP"}, equipments, m_configEqui);
}

void PlanStore::readCyclesAhead(const QString &cdFilial)
{
    // Set before the read, so that even a list of airlines without any cycle counts as read and is
    // not read again.
    m_cycleRanges.emplace();
    QVector<QVariantList> keys;
    for (const QString &cia : m_airlines)
        keys.append({cdFilial, cia});
    // Every range of each listed airline is read, whatever its dates: the take-offs of a list fall
    // on several days, and cycleCovers() compares each with the ranges kept.
    const KeyedText text =
        keyedText(QStringLiteral("SELECT CDCIA, DTINICIO, DTFIM FROM CICLOFREQ WHERE "), {"CDFILIAL", "CDCIA"});
    inBatches(m_sql, keys, text, [&](const QString &batchText, const QVariantList &params) {
        m_sql.read(batchText, params, [&](SqlReader &r) {
            while (r.next())
                (*m_cycleRanges)[r.text(0)].append({r.date(1), r.date(2)});
        });
    });
}

bool PlanStore::equipmentExists(const QString &cdEquip)
{
    return !m_sql.select(QStringLiteral("SELECT CDEQUIP FROM EQUIPAMENTO WHERE CDEQUIP = ?"), {cdEquip}, 1).isEmpty();
}

bool PlanStore::airlineFlies(const QString &cdFilial, const QString &cdCia, const QString &cdEquip)
{
    return remembered(m_flies, {cdFilial, cdCia, cdEquip, {}}, [&] {
        return !m_sql
                    .select(
                        QStringLiteral("SELECT CDEQUIP FROM EQUIPCIA WHERE CDFILIAL = ? AND CDCIA = ? AND CDEQUIP = ?"),
                        {cdFilial, cdCia, cdEquip}, 1)
                    .isEmpty();
    });
}

std::optional<QString> PlanStore::prefixEquipment(const QString &cdFilial, const QString &cdCia,
                                                  const QString &sgPrefixo)
{
    // nullopt means the prefix is not registered for the airline; an empty text means it is, but
    // without an equipment. The return type is written out because the two returns differ in type.
    return remembered(m_prefixEquipment, {cdFilial, cdCia, sgPrefixo, {}}, [&]() -> std::optional<QString> {
        const SqlRows rows = m_sql.select(
            QStringLiteral("SELECT CDEQUIP FROM PREFIXOCIA WHERE CDFILIAL = ? AND CDCIA = ? AND SGPREFIXO = ?"),
            {cdFilial, cdCia, sgPrefixo}, 1);
        if (rows.isEmpty())
            return std::nullopt;
        return textOf(rows.rows[0][0]);
    });
}

Aircraft PlanStore::registeredAircraft(const QString &cdFilial, const QString &cdCia, const QString &nrVoo)
{
    // A flight without a row in VOO answers as one registered without an aircraft: both codes
    // empty.
    return remembered(m_registered, {cdFilial, cdCia, nrVoo, {}}, [&]() -> Aircraft {
        const SqlRows rows = m_sql.select(
            QStringLiteral("SELECT CDEQUIP, SGPREFIXO FROM VOO WHERE CDFILIAL = ? AND CDCIA = ? AND NRVOO = ?"),
            {cdFilial, cdCia, nrVoo}, 1);
        if (rows.isEmpty())
            return {};
        return {textOf(rows.rows[0][0]), textOf(rows.rows[0][1])};
    });
}

QString AirlineSigns::keyOf(const QString &cdCia) const
{
    // Firebird's text comparison ignores trailing blanks, so "AB" equals "AB  " in a join. The
    // signs are looked up in memory instead of joined, and cutting the blanks keeps the same codes
    // equal; on the other engines the code stays as it is.
    if (!m_trailingBlanksIgnored)
        return cdCia;
    qsizetype end = cdCia.size();
    while (end > 0 && cdCia.at(end - 1) == QLatin1Char(' '))
        --end;
    return cdCia.left(end);
}

AirlineSigns PlanStore::airlineSigns()
{
    // Reads the whole of CIA once. The caller hands the result to the day's lists, which then need
    // no join for the airline's sign.
    AirlineSigns signs(m_sql.dialect() == Dialect::Firebird);
    m_sql.read(QStringLiteral("SELECT CDCIA, SGCIA FROM CIA"), {}, [&](SqlReader &r) {
        while (r.next())
            signs.add(r.text(0), r.text(1));
    });
    return signs;
}

QVector<Leg> PlanStore::legsOfBranch(const QString &cdFilial, const QDate &first, const QDate &last,
                                     const AirlineSigns &signs)
{
    return readLegs(m_sql, kDayLegColumns + QStringLiteral(" FROM TRECHOVOO T WHERE ") + legsFlying(first, last),
                    legsFlyingParams(cdFilial, first, last), -1, &signs);
}

// The window includes its start and excludes its end. DISTINCT is needed because a forecast has a
// row for each class, and each would bring the leg again. The sub-select stands before the WHERE
// of the legs, so its three values are bound first.
QVector<Leg> PlanStore::legsWithForecast(const QString &cdFilial, const QDate &first, const QDate &last,
                                         const QDateTime &from, const QDateTime &to, const AirlineSigns &signs)
{
    // Driven by the window's forecasts, a few legs of the day, each found by its key: a
    // server engine otherwise tries every leg of the day against the forecasts.
    return readLegs(
        m_sql,
        kDayLegColumns
            + QStringLiteral(" FROM (SELECT DISTINCT CDFILIAL, CDCIAPPT, NRVOOPPT, CDTRECHOPPT FROM PREVPAXTEMP "
                             "WHERE CDFILIAL = ? AND DTHRPLAPPT >= ? AND DTHRPLAPPT < ?) P "
                             "JOIN TRECHOVOO T ON T.CDFILIAL = P.CDFILIAL AND T.CDCIA = P.CDCIAPPT "
                             "AND T.NRVOO = P.NRVOOPPT AND T.CDTRECHO = P.CDTRECHOPPT ")
            + QStringLiteral("WHERE ") + legsFlying(first, last),
        QVariantList{cdFilial, from, to} + legsFlyingParams(cdFilial, first, last), -1, &signs);
}

std::optional<Leg> PlanStore::leg(const LegKey &key)
{
    // A leg not in the schedule is remembered as nullopt, so asking for it again costs no query
    // once readAhead() has run.
    return remembered(m_legs, {key.cdFilial, key.cdCia, key.nrVoo, key.cdTrecho}, [&]() -> std::optional<Leg> {
        const QVector<Leg> legs = readLegs(
            m_sql,
            kLegColumns + QStringLiteral("WHERE T.CDFILIAL = ? AND T.CDCIA = ? AND T.NRVOO = ? AND T.CDTRECHO = ?"),
            keyParams(key), 1);
        if (legs.isEmpty())
            return std::nullopt;
        return legs.first();
    });
}

bool PlanStore::cycleCovers(const QString &cdFilial, const QString &cdCia, const QDate &date)
{
    // The ranges read ahead answer only for the branch and the airlines of the list; another
    // airline or branch falls through to a query of its own.
    if (m_readAhead && cdFilial == m_branch && m_airlines.contains(cdCia)) {
        if (!m_cycleRanges)
            readCyclesAhead(cdFilial);
        const QVector<std::pair<QDate, QDate>> ranges = m_cycleRanges->value(cdCia);
        // Both end days belong to the range. The validity tests do what SQL does with nulls: a
        // range without a start or an end covers nothing. An invalid QDate sorts before a valid
        // one, so without the tests a missing start would cover every day up to the end.
        return std::any_of(ranges.begin(), ranges.end(), [&](const std::pair<QDate, QDate> &range) {
            return range.first.isValid() && range.second.isValid() && range.first <= date && date <= range.second;
        });
    }
    // The day goes into the key as its Julian day number, in the place of the third code, so each
    // date has an answer of its own.
    return remembered(m_cycles, {cdFilial, cdCia, QString::number(date.toJulianDay()), {}}, [&] {
        return !m_sql
                    .select(QStringLiteral("SELECT DTINICIO FROM CICLOFREQ WHERE CDFILIAL = ? AND CDCIA = ? "
                                           "AND DTINICIO <= ? AND DTFIM >= ?"),
                            {cdFilial, cdCia, date, date}, 1)
                    .isEmpty();
    });
}

QVector<ClassRow> PlanStore::configVoo(const LegKey &key)
{
    return remembered(m_configVoo, {key.cdFilial, key.cdCia, key.nrVoo, key.cdTrecho}, [&] {
        return classRows(m_sql.select(
            QStringLiteral(
                "SELECT V.CDCLASSE, C.ORDEM, V.QTPAXVOO, V.QTPAXSBYVOO FROM CONFIGVOO V "
                "LEFT JOIN CLASSE C ON C.CDCLASSE = V.CDCLASSE "
                "WHERE V.CDFILIAL = ? AND V.CDCIA = ? AND V.NRVOO = ? AND V.CDTRECHO = ? ORDER BY V.CDCLASSE"),
            keyParams(key)));
    });
}

QVector<ClassRow> PlanStore::configPref(const QString &cdFilial, const QString &cdCia, const QString &sgPrefixo)
{
    return remembered(m_configPref, {cdFilial, cdCia, sgPrefixo, {}}, [&] {
        return classRows(
            m_sql.select(QStringLiteral("SELECT P.CDCLASSE, C.ORDEM, P.QTPAXPREFIXO, P.QTPAXSBYPREF FROM CONFIGPREF P "
                                        "LEFT JOIN CLASSE C ON C.CDCLASSE = P.CDCLASSE "
                                        "WHERE P.CDFILIAL = ? AND P.CDCIA = ? AND P.SGPREFIXO = ?"),
                         {cdFilial, cdCia, sgPrefixo}));
    });
}

QVector<ClassRow> PlanStore::configEqui(const QString &cdFilial, const QString &cdCia, const QString &cdEquip)
{
    return remembered(m_configEqui, {cdFilial, cdCia, cdEquip, {}}, [&] {
        return classRows(
            m_sql.select(QStringLiteral("SELECT E.CDCLASSE, C.ORDEM, E.QTPAXEQUI, E.QTPAXSBYEQUI FROM CONFIGEQUI E "
                                        "LEFT JOIN CLASSE C ON C.CDCLASSE = E.CDCLASSE "
                                        "WHERE E.CDFILIAL = ? AND E.CDCIA = ? AND E.CDEQUIP = ?"),
                         {cdFilial, cdCia, cdEquip}));
    });
}

QVector<PlanRow> PlanStore::plansBetween(const QString &cdFilial, const QDateTime &from, const QDateTime &to,
                                         const AirlineSigns &signs)
{
    // Plans are kept even when their leg has left the schedule or no delivery exists: both joins
    // are LEFT, and the columns of a missing row come as null. The window excludes its end.
    QVector<PlanRow> out;
    m_sql.read(QStringLiteral("SELECT P.CDCIA, P.NRVOO, P.CDTRECHO, T.IDTIPVOO, T.SGBASEORI, T.SGBASEDES, "
                              "T.HRDECOLVOO, T.HRPRODVOO, P.DTHRPLAVOOPV, P.IDSITABASPV, D.IDSITDEL, D.CDFILIAL "
                              "FROM PLANOVOO P "
                              "LEFT JOIN TRECHOVOO T ON T.CDFILIAL = P.CDFILIAL AND T.CDCIA = P.CDCIA "
                              "AND T.NRVOO = P.NRVOO AND T.CDTRECHO = P.CDTRECHO "
                              "LEFT JOIN DELIVERY D ON D.CDFILIAL = P.CDFILIAL AND D.CDCIA = P.CDCIA "
                              "AND D.NRVOO = P.NRVOO AND D.CDTRECHO = P.CDTRECHO AND D.DTHRPLAVOOPV = P.DTHRPLAVOOPV "
                              "WHERE P.CDFILIAL = ? AND P.DTHRPLAVOOPV >= ? AND P.DTHRPLAVOOPV < ?"),
               {cdFilial, from, to}, [&](SqlReader &r) {
                   while (r.next()) {
                       PlanRow p;
                       p.leg.cdFilial = cdFilial;
                       p.leg.cdCia = r.text(0);
                       p.leg.sgCia = signs.of(p.leg.cdCia);
                       p.leg.nrVoo = r.text(1);
                       p.leg.cdTrecho = r.text(2);
                       p.leg.idTipVoo = r.text(3);
                       p.leg.sgBaseOri = r.text(4);
                       p.leg.sgBaseDes = r.text(5);
                       p.leg.setTimes(r.text(6), r.text(7));
                       p.dthrPlaVooPv = r.wallTime(8);
                       p.idSitAbasPv = r.text(9);
                       p.idSitDel = r.text(10);
                       // D.CDFILIAL is compared in the join, so it is null just when no delivery
                       // row was found. IDSITDEL would not tell, as a delivery's own state might
                       // be null.
                       p.delivered = !r.isNull(11);
                       out.append(std::move(p));
                   }
               });
    return out;
}

std::optional<QString> PlanStore::planSituation(const LegKey &key, const QDateTime &takeOff)
{
    const SqlRows rows =
        m_sql.select(QStringLiteral("SELECT IDSITABASPV FROM PLANOVOO WHERE CDFILIAL = ? AND CDCIA = ? AND NRVOO = ? "
                                    "AND CDTRECHO = ? AND DTHRPLAVOOPV = ?"),
                     keyParams(key) << takeOff, 1);
    // nullopt means no plan for that take-off; an empty text means a plan whose situation is null.
    if (rows.isEmpty())
        return std::nullopt;
    return textOf(rows.rows[0][0]);
}

QHash<LegMoment, QVector<SourcePlan>> PlanStore::sourcePlans(const QString &cdFilial, const QVector<LegTakeOff> &legs,
                                                             PlanPick pick, int days)
{
    // The window of each listed take-off, and the plans read for all of them at once.
    auto windowStart = [&](const QDateTime &takeOff) { return takeOff.date().addDays(-days).startOfDay(); };
    QString term;
    QVector<QVariantList> keys;
    // Takes each plan in situation '1' from the start of the day `days` back up to the take-off
    // itself, excluded. With 7 days and a take-off on 15 March at 06:45, that is from 8 March
    // 00:00. A plan generated as cancelled has situation '3' and is not a source.
    if (pick == PlanPick::InDaysBefore) {
        term = QStringLiteral("(P.CDFILIAL = ? AND P.CDCIA = ? AND P.NRVOO = ? AND P.CDTRECHO = ? "
                              "AND P.IDSITABASPV = '1' AND P.DTHRPLAVOOPV >= ? AND P.DTHRPLAVOOPV < ?)");
        for (const LegTakeOff &l : legs)
            keys.append(keyParams(l.key) << windowStart(l.takeOff) << l.takeOff);
    } else {
        // The weekday as each engine tells it, Sunday 0.
        QString weekday;
        // For the latest plan of any weekday this condition stays empty, and the values below
        // leave the weekday out by the same test.
        if (pick == PlanPick::LatestOnWeekdayBefore) {
            switch (m_sql.dialect()) {
            case Dialect::SQLite:
                weekday = QStringLiteral(" AND CAST(strftime('%w', Q.DTHRPLAVOOPV) AS INTEGER) = ?");
                break;
            case Dialect::PostgreSQL: weekday = QStringLiteral(" AND EXTRACT(DOW FROM Q.DTHRPLAVOOPV) = ?"); break;
            case Dialect::Firebird: weekday = QStringLiteral(" AND EXTRACT(WEEKDAY FROM Q.DTHRPLAVOOPV) = ?"); break;
            }
        }
        // The sub-select finds the moment of the latest plan in situation '1' before the take-off,
        // and the outer condition takes the plan of that moment.
        term = QStringLiteral("(P.CDFILIAL = ? AND P.CDCIA = ? AND P.NRVOO = ? AND P.CDTRECHO = ? "
                              "AND P.DTHRPLAVOOPV = (SELECT MAX(Q.DTHRPLAVOOPV) FROM PLANOVOO Q WHERE Q.CDFILIAL = ? "
                              "AND Q.CDCIA = ? AND Q.NRVOO = ? AND Q.CDTRECHO = ? AND Q.IDSITABASPV = '1' "
                              "AND Q.DTHRPLAVOOPV < ?")
               + weekday + QStringLiteral("))");
        for (const LegTakeOff &l : legs) {
            // The leg's key is bound twice, for the outer plan and for the sub-select, then the
            // take-off and, where asked, the weekday with Sunday as 0: nine or ten values.
            QVariantList k = keyParams(l.key) << keyParams(l.key) << l.takeOff;
            if (pick == PlanPick::LatestOnWeekdayBefore)
                k << l.takeOff.date().dayOfWeek() % 7;
            keys.append(k);
        }
    }
    // Put together by hand because the term is more than a comparison of key columns. The LEFT
    // JOIN to the classes keeps a plan that has none: it comes as one row with a null class.
    const KeyedText text{
        QStringLiteral(
            "SELECT P.CDCIA, P.NRVOO, P.CDTRECHO, P.DTHRPLAVOOPV, C.CDCLASSE, L.ORDEM, C.QTTOTPAX, C.QTPAXSBY "
            "FROM PLANOVOO P LEFT JOIN PLANOVOOCLASSE C ON C.CDFILIAL = P.CDFILIAL AND C.CDCIA = P.CDCIA "
            "AND C.NRVOO = P.NRVOO AND C.CDTRECHO = P.CDTRECHO AND C.DTHRPLAVOOPV = P.DTHRPLAVOOPV "
            "LEFT JOIN CLASSE L ON L.CDCLASSE = C.CDCLASSE WHERE "),
        term,
        QStringLiteral(" ORDER BY P.CDCIA, P.NRVOO, P.CDTRECHO, P.DTHRPLAVOOPV, C.CDCLASSE"),
        {}};
    // The plans read, by leg and moment (to the second). A plan may be the pick of take-offs
    // in two batches: the rows of the batch that read it first are its classes.
    auto secondOf = [](const QDateTime &moment) {
        return moment.date().toJulianDay() * 86400 + moment.time().msecsSinceStartOfDay() / 1000;
    };
    // QMap keeps a leg's plans in order of time, which the choice of the latest below depends on.
    QHash<PlanStore::Codes, QMap<qint64, SourcePlan>> read;
    inBatches(m_sql, keys, text, [&](const QString &batchText, const QVariantList &params) {
        // Plans first met in this batch. Inside one statement a row comes once, however many keys
        // it meets, but a second batch may bring the same plan again; without this set its classes
        // would be listed twice and its passengers counted double.
        QSet<std::pair<PlanStore::Codes, qint64>> fresh;
        m_sql.read(batchText, params, [&](SqlReader &r) {
            while (r.next()) {
                const PlanStore::Codes leg{cdFilial, r.text(0), r.text(1), r.text(2)};
                const QDateTime moment = r.dateTime(3);
                const qint64 second = secondOf(moment);
                QMap<qint64, SourcePlan> &plans = read[leg];
                if (!plans.contains(second)) {
                    plans.insert(second, {moment, {}});
                    fresh.insert({leg, second});
                } else if (!fresh.contains({leg, second})) {
                    continue;
                }
                // A null class comes from a plan without classes, which stays in the table with an
                // empty list.
                if (!r.isNull(4))
                    plans[second].classes.append(classRowAt(r, 4));
            }
        });
    });
    // Each listed take-off takes the plans of its own pick: of the plans picked for the leg's
    // take-offs, the latest before it (on its weekday), or those of its window.
    QHash<LegMoment, QVector<SourcePlan>> out;
    for (const LegTakeOff &l : legs) {
        const QMap<qint64, SourcePlan> plans = read.value({l.key.cdFilial, l.key.cdCia, l.key.nrVoo, l.key.cdTrecho});
        QVector<SourcePlan> picked;
        for (const SourcePlan &p : plans) {
            // The table holds the picks of every listed take-off of the leg, so one made for a
            // later take-off may not lie before this one.
            if (p.dthrPlaVooPv >= l.takeOff)
                continue;
            if (pick == PlanPick::InDaysBefore) {
                if (p.dthrPlaVooPv >= windowStart(l.takeOff))
                    picked.append(p);
            } else if (pick == PlanPick::LatestBefore
                       || p.dthrPlaVooPv.date().dayOfWeek() == l.takeOff.date().dayOfWeek()) {
                // Each later plan replaces the one before, so the latest remains. For a leg listed
                // on 10 and 17 March with plans of the 9th and the 16th, the 10th keeps the 9th,
                // while for the 17th the 16th replaces it.
                picked = {p};
            }
        }
        // A take-off without a source plan has no entry, rather than an empty one.
        if (!picked.isEmpty())
            out.insert(LegMoment(l.key.cdCia, l.key.nrVoo, l.key.cdTrecho, l.takeOff), picked);
    }
    return out;
}

void PlanStore::insertPlans(const QVector<NewPlan> &plans)
{
    // Plans are written before their classes, by two separate inserts: the caller's transaction
    // makes them one. A second plan for the same leg and take-off breaks the key here, which the
    // generation relies on to notice another server's plan.
    m_sql.insertRows(QStringLiteral("PLANOVOO"),
                     {"CDFILIAL", "CDCIA", "NRVOO", "CDTRECHO", "DTHRPLAVOOPV", "IDSITABASPV", "CDEQUIP", "SGPREFIXO",
                      "CDOPERADOR", "DTHRGERACAO"},
                     int(plans.size()), [&](int row, SqlRowValues &v) {
                         const NewPlan &p = plans.at(row);
                         legKeyValues(v, p.at.key);
                         v.moment(p.at.takeOff);
                         v.text(p.idSitAbasPv);
                         v.textOrNull(p.aircraft.cdEquip);
                         v.textOrNull(p.aircraft.sgPrefixo);
                         v.text(p.cdOperador);
                         v.moment(p.generatedAt);
                     });
    // Numbers the class rows of all plans in one run. With two classes in the first plan and three
    // in the second there are five rows, and row 2 is the pair (1, 0), the second plan's first
    // class.
    QVector<std::pair<int, int>> classes; // plan, class
    for (int p = 0; p < plans.size(); ++p)
        for (int c = 0; c < plans.at(p).classes.size(); ++c)
            classes.append({p, c});
    m_sql.insertRows(QStringLiteral("PLANOVOOCLASSE"),
                     {"CDFILIAL", "CDCIA", "NRVOO", "CDTRECHO", "DTHRPLAVOOPV", "CDCLASSE", "QTTOTPAX", "QTPAXSBY"},
                     int(classes.size()), [&](int row, SqlRowValues &v) {
                         const NewPlan &p = plans.at(classes.at(row).first);
                         const ClassRow &c = p.classes.at(classes.at(row).second);
                         legKeyValues(v, p.at.key);
                         v.moment(p.at.takeOff);
                         v.text(c.cdClasse);
                         v.number(c.qtPax);
                         v.number(c.qtSby);
                     });
}

QVector<PlanStore::ForecastKeyRow> PlanStore::forecastKeysBetween(const QString &cdFilial, const QDateTime &from,
                                                                  const QDateTime &to)
{
    QVector<ForecastKeyRow> out;
    // A forecast has a row for each class; DISTINCT leaves one for each leg and take-off. The end
    // of the window is excluded.
    m_sql.read(QStringLiteral("SELECT DISTINCT CDCIAPPT, NRVOOPPT, CDTRECHOPPT, DTHRPLAPPT FROM PREVPAXTEMP "
                              "WHERE CDFILIAL = ? AND DTHRPLAPPT >= ? AND DTHRPLAPPT < ?"),
               {cdFilial, from, to}, [&](SqlReader &r) {
                   while (r.next())
                       out.append({r.text(0), r.text(1), r.text(2), r.wallTime(3)});
               });
    return out;
}

SqlRows PlanStore::forecastPacketRows(const LegKey &key, const QDateTime &takeOff)
{
    // The LEFT JOINs keep a forecast row whose class is not registered or that has no equipment
    // yet; the names then come as null.
    return m_sql.select(
        QStringLiteral("SELECT P.ORDEM, P.CDCIAPPT, P.NRVOOPPT, P.CDTRECHOPPT, P.CDCLASSEPPT, P.QTPAXSBYPPT, "
                       "P.QTTOTPAXATPPT, P.DTHRPLAPPT, C.SGCLASSE, E.DSEQUIP, P.IDTPPREVPPT, P.CDEQUIPPPT, "
                       "P.SGPREFIXOPPT, E.SGEQUIP, P.IDTPGERPPT, P.CDFILIAL "
                       "FROM PREVPAXTEMP P LEFT JOIN CLASSE C ON C.CDCLASSE = P.CDCLASSEPPT "
                       "LEFT JOIN EQUIPAMENTO E ON E.CDEQUIP = P.CDEQUIPPPT "
                       "WHERE P.CDFILIAL = ? AND P.CDCIAPPT = ? AND P.NRVOOPPT = ? AND P.CDTRECHOPPT = ? "
                       "AND P.DTHRPLAPPT = ? ORDER BY P.ORDEM, P.CDCLASSEPPT"),
        keyParams(key) << takeOff);
}

namespace {
QVector<QVariantList> momentKeys(const QVector<LegTakeOff> &legs)
{
    // Five values for each leg, the take-off last. The statements that use these keys must name
    // their moment column last too.
    QVector<QVariantList> keys;
    keys.reserve(legs.size());
    for (const LegTakeOff &l : legs)
        keys.append(keyParams(l.key) << l.takeOff);
    return keys;
}

// readForecasts() reads these by position, from 0 to DTHRGERAPPT at 12. Add a column at the end,
// or renumber there.
const QString kForecastColumns =
    QStringLiteral("SELECT CDCIAPPT, NRVOOPPT, CDTRECHOPPT, DTHRPLAPPT, CDCLASSEPPT, ORDEM, QTTOTPAXATPPT, "
                   "QTPAXSBYPPT, IDTPPREVPPT, CDEQUIPPPT, SGPREFIXOPPT, IDTPGERPPT, DTHRGERAPPT FROM PREVPAXTEMP ");

// A column's moments as local QDateTime, each made once for a run of rows that repeat it (the
// classes of a leg share its take-off, a list's rows their generation moment): making one
// consults the time-zone rules.
class MomentColumn {
public:
    explicit MomentColumn(int column) : m_column(column) {}
    const QDateTime &of(const SqlReader &r)
    {
        const WallTime w = r.wallTime(m_column);
        // m_read is needed for the first row, whose moment might equal the default WallTime and
        // would then be taken as already made. The reference answered holds until the next call.
        if (!m_read || !(w == m_wall)) {
            m_wall = w;
            m_moment = w.toDateTime();
            m_read = true;
        }
        return m_moment;
    }
    // The moment of the row last given to of(), so of() must have run for the current row.
    const WallTime &wall() const { return m_wall; }

private:
    int m_column;
    bool m_read = false;
    WallTime m_wall;
    QDateTime m_moment;
};

// The rows of a result of kForecastColumns, by leg and take-off.
void readForecasts(SqlReader &r, const QString &cdFilial, QHash<LegMoment, QVector<ForecastRow>> &out)
{
    MomentColumn takeOff(3), generated(12);
    while (r.next()) {
        ForecastRow f;
        f.leg = {cdFilial, r.text(0), r.text(1), r.text(2)};
        f.takeOff = takeOff.of(r);
        f.cls.cdClasse = r.text(4);
        f.cls.ordem = r.text(5);
        f.cls.qtPax = qRound(r.number(6));
        f.cls.qtSby = qRound(r.number(7));
        f.idTpPrevPpt = r.text(8);
        f.cdEquipPpt = r.text(9);
        f.sgPrefixoPpt = r.text(10);
        f.idTpGerPpt = r.text(11);
        f.dthrGeraPpt = generated.of(r);
        // Filed under the wall time that of() has just read for this row. The key is made from the
        // row's codes before append() takes them over.
        out[LegMoment(f.leg.cdCia, f.leg.nrVoo, f.leg.cdTrecho, takeOff.wall())].append(std::move(f));
    }
}
} // namespace

QHash<LegMoment, QVector<ForecastRow>> PlanStore::forecastsOf(const QVector<LegTakeOff> &legs)
{
    QHash<LegMoment, QVector<ForecastRow>> out;
    const KeyedText text = keyedText(
        kForecastColumns + QStringLiteral("WHERE "), {"CDFILIAL", "CDCIAPPT", "NRVOOPPT", "CDTRECHOPPT", "DTHRPLAPPT"},
        QStringLiteral(" ORDER BY CDCIAPPT, NRVOOPPT, CDTRECHOPPT, DTHRPLAPPT, ORDEM, CDCLASSEPPT"));
    // The rows do not name their branch: the legs are read branch by branch.
    QMap<QString, QVector<LegTakeOff>> byBranch;
    // readForecasts() writes the branch it is given into each row, so a batch must not mix
    // branches.
    for (const LegTakeOff &l : legs)
        byBranch[l.key.cdFilial].append(l);
    for (auto it = byBranch.cbegin(); it != byBranch.cend(); ++it)
        inBatches(m_sql, momentKeys(*it), text, [&](const QString &batchText, const QVariantList &params) {
            m_sql.read(batchText, params, [&](SqlReader &r) { readForecasts(r, it.key(), out); });
        });
    return out;
}

ForecastsForPlans PlanStore::forecastsForPlans(const QVector<LegTakeOff> &legs)
{
    ForecastsForPlans read;
    QHash<LegMoment, ForecastForPlan> &out = read.byLeg;
    out.reserve(legs.size());
    // On SQLite the rows come as the keys find them, and each forecast's classes are put in
    // order here: the engine's sort of the whole list cost more than the few classes of each.
    // Its texts compare by their bytes, as QString's do for these codes. The other engines
    // sort by their own collations.
    const bool sqlite = m_sql.dialect() == Dialect::SQLite;
    // The columns end with ORDEM at 9 and, on SQLite alone, the row's id at 10, which
    // deleteForecastsRead() uses later.
    const KeyedText text =
        keyedText(QStringLiteral("SELECT CDCIAPPT, NRVOOPPT, CDTRECHOPPT, DTHRPLAPPT, CDCLASSEPPT, QTTOTPAXATPPT, "
                                 "QTPAXSBYPPT, CDEQUIPPPT, SGPREFIXOPPT, ORDEM")
                      + (sqlite ? QStringLiteral(", ROWID") : QString()) + QStringLiteral(" FROM PREVPAXTEMP WHERE "),
                  {"CDFILIAL", "CDCIAPPT", "NRVOOPPT", "CDTRECHOPPT", "DTHRPLAPPT"},
                  sqlite ? QString()
                         : QStringLiteral(" ORDER BY CDCIAPPT, NRVOOPPT, CDTRECHOPPT, DTHRPLAPPT, ORDEM, CDCLASSEPPT"));
    // The same order as the ORDER BY of the other engines: ORDEM first, then the class.
    auto before = [](const ClassRow &a, const ClassRow &b) {
        return a.ordem != b.ordem ? a.ordem < b.ordem : a.cdClasse < b.cdClasse;
    };
    inBatches(m_sql, momentKeys(legs), text, [&](const QString &batchText, const QVariantList &params) {
        m_sql.read(batchText, params, [&](SqlReader &r) {
            // A forecast's rows mostly come one after the other: its entry is found once for
            // them. The first of its classes names the aircraft.
            QString cia, voo, trecho;
            WallTime takeOff;
            ForecastForPlan *forecast = nullptr;
            while (r.next()) {
                QString rowCia = r.text(0), rowVoo = r.text(1), rowTrecho = r.text(2);
                const WallTime rowTakeOff = r.wallTime(3);
                // A new forecast begins when any part of the key changes. Its entry is looked up
                // again at once, since an insertion into the hash may move the entries and leave
                // the old pointer invalid. The pointer is also started afresh for each batch.
                if (!forecast || !(rowTakeOff == takeOff) || rowVoo != voo || rowCia != cia || rowTrecho != trecho) {
                    cia = std::move(rowCia);
                    voo = std::move(rowVoo);
                    trecho = std::move(rowTrecho);
                    takeOff = rowTakeOff;
                    forecast = &out[LegMoment(cia, voo, trecho, takeOff)];
                }
                ClassRow c;
                c.cdClasse = r.text(4);
                c.qtPax = qRound(r.number(5));
                c.qtSby = qRound(r.number(6));
                c.ordem = r.text(9);
                // The first class so far stays first until the classes are put in order.
                const bool first = forecast->classes.isEmpty() || (sqlite && before(c, forecast->classes.constFirst()));
                // On SQLite the rows may come in any order. With ORDEM 2, 1, 3 the first row sets
                // the aircraft, the second sorts before it and takes its place, and the third
                // changes nothing: the aircraft is that of ORDEM 1, as on the sorting engines.
                if (first)
                    forecast->aircraft = {r.text(7), r.text(8)};
                // Stand-by passengers are not counted. A total of 0 makes the generation refuse
                // the leg unless it is generated as cancelled. The sum is taken before the class
                // is moved away.
                forecast->passengers += c.qtPax;
                forecast->classes.append(std::move(c));
                // Brings the new first class to the front, where the next row is compared with it.
                // With a single class it swaps with itself.
                if (first)
                    std::swap(forecast->classes.first(), forecast->classes.last());
                if (sqlite)
                    read.rowIds.append(r.value(10).toLongLong()); // exact: a double holds 53 bits
            }
        });
    });
    // The swaps above only secure the first place; this sort puts the rest in order.
    if (sqlite)
        for (ForecastForPlan &f : out)
            std::sort(f.classes.begin(), f.classes.end(), before);
    return read;
}

QHash<LegMoment, QString> PlanStore::planSituationsOf(const QVector<LegTakeOff> &legs)
{
    // A leg without a plan at its take-off has no entry, so callers tell "not planned" from a plan
    // with an empty situation by looking for the key.
    QHash<LegMoment, QString> out;
    const KeyedText text =
        keyedText(QStringLiteral("SELECT CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, IDSITABASPV FROM PLANOVOO WHERE "),
                  {"CDFILIAL", "CDCIA", "NRVOO", "CDTRECHO", "DTHRPLAVOOPV"});
    inBatches(m_sql, momentKeys(legs), text, [&](const QString &batchText, const QVariantList &params) {
        m_sql.read(batchText, params, [&](SqlReader &r) {
            while (r.next())
                out.insert(LegMoment(r.text(0), r.text(1), r.text(2), r.wallTime(3)), r.text(4));
        });
    });
    return out;
}

QHash<LegMoment, QVector<ForecastRow>> PlanStore::forecastsBetween(const QString &cdFilial, const QDateTime &from,
                                                                   const QDateTime &to)
{
    QHash<LegMoment, QVector<ForecastRow>> out;
    m_sql.read(kForecastColumns
                   + QStringLiteral("WHERE CDFILIAL = ? AND DTHRPLAPPT >= ? AND DTHRPLAPPT < ? "
                                    "ORDER BY CDCIAPPT, NRVOOPPT, CDTRECHOPPT, DTHRPLAPPT, ORDEM, CDCLASSEPPT"),
               {cdFilial, from, to}, [&](SqlReader &r) { readForecasts(r, cdFilial, out); });
    return out;
}

QHash<LegMoment, QString> PlanStore::planSituationsBetween(const QString &cdFilial, const QDateTime &from,
                                                           const QDateTime &to)
{
    // Like planSituationsOf(), but for each plan of a window, whose end is excluded, instead of
    // for listed legs.
    QHash<LegMoment, QString> out;
    m_sql.read(QStringLiteral("SELECT CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, IDSITABASPV FROM PLANOVOO "
                              "WHERE CDFILIAL = ? AND DTHRPLAVOOPV >= ? AND DTHRPLAVOOPV < ?"),
               {cdFilial, from, to}, [&](SqlReader &r) {
                   while (r.next())
                       out.insert(LegMoment(r.text(0), r.text(1), r.text(2), r.wallTime(3)), r.text(4));
               });
    return out;
}

void PlanStore::deleteForecasts(const QVector<LegTakeOff> &legs)
{
    const QVector<QVariantList> keys = momentKeys(legs);
    // The key stops at the take-off, so the rows of all classes of each forecast go.
    const KeyedText text = keyedText(QStringLiteral("DELETE FROM PREVPAXTEMP WHERE "),
                                     {"CDFILIAL", "CDCIAPPT", "NRVOOPPT", "CDTRECHOPPT", "DTHRPLAPPT"});
    inBatches(m_sql, keys, text,
              [&](const QString &batchText, const QVariantList &params) { m_sql.write(batchText, params); });
}

void PlanStore::deleteForecastsRead(const ForecastsForPlans &read, const QVector<LegTakeOff> &legs)
{
    // On SQLite just the rows that were read are deleted, by their ids. Those ids hold only inside
    // the transaction that read them: SQLite may give a deleted row's id to a new one. The other
    // engines delete by leg and take-off.
    if (m_sql.dialect() != Dialect::SQLite) {
        deleteForecasts(legs);
        return;
    }
    QVector<QVariantList> ids;
    ids.reserve(read.rowIds.size());
    for (const qint64 id : read.rowIds)
        ids.append(QVariantList{id});
    inBatches(m_sql, ids, keyedText(QStringLiteral("DELETE FROM PREVPAXTEMP WHERE "), {"ROWID"}),
              [&](const QString &batchText, const QVariantList &params) { m_sql.write(batchText, params); });
}

void PlanStore::insertForecasts(const QVector<ForecastRow> &rows)
{
    // The values are written by position and must follow the column list. A missing equipment,
    // prefix or IDTPGERPPT is stored as null.
    m_sql.insertRows(QStringLiteral("PREVPAXTEMP"),
                     {"CDFILIAL", "CDCIAPPT", "NRVOOPPT", "CDTRECHOPPT", "DTHRPLAPPT", "CDCLASSEPPT", "ORDEM",
                      "QTTOTPAXATPPT", "QTPAXSBYPPT", "IDTPPREVPPT", "CDEQUIPPPT", "SGPREFIXOPPT", "IDTPGERPPT",
                      "DTHRGERAPPT"},
                     int(rows.size()), [&](int row, SqlRowValues &v) {
                         const ForecastRow &f = rows.at(row);
                         legKeyValues(v, f.leg);
                         v.moment(f.takeOff);
                         v.text(f.cls.cdClasse);
                         v.text(f.cls.ordem);
                         v.number(f.cls.qtPax);
                         v.number(f.cls.qtSby);
                         v.text(f.idTpPrevPpt);
                         v.textOrNull(f.cdEquipPpt);
                         v.textOrNull(f.sgPrefixoPpt);
                         v.textOrNull(f.idTpGerPpt);
                         v.moment(f.dthrGeraPpt);
                     });
}

void PlanStore::setForecastAircraft(const LegKey &key, const QDateTime &takeOff, const QString &cdClasse,
                                    const QString &ordem, const Aircraft &aircraft)
{
    // Changes one class of the forecast. The three new values are bound before the key, as SET
    // stands before WHERE; an empty equipment or prefix clears the column to null.
    m_sql.exec(QStringLiteral("UPDATE PREVPAXTEMP SET CDEQUIPPPT = ?, SGPREFIXOPPT = ?, ORDEM = ? "
                              "WHERE CDFILIAL = ? AND CDCIAPPT = ? AND NRVOOPPT = ? AND CDTRECHOPPT = ? "
                              "AND DTHRPLAPPT = ? AND CDCLASSEPPT = ?"),
               QVariantList{nullIfEmpty(aircraft.cdEquip), nullIfEmpty(aircraft.sgPrefixo), ordem}
                   << keyParams(key) << takeOff << cdClasse);
}

void PlanStore::deleteForecastClass(const LegKey &key, const QDateTime &takeOff, const QString &cdClasse)
{
    // The forecast's other classes stay; deleteForecasts() removes them together.
    m_sql.exec(QStringLiteral("DELETE FROM PREVPAXTEMP WHERE CDFILIAL = ? AND CDCIAPPT = ? AND NRVOOPPT = ? "
                              "AND CDTRECHOPPT = ? AND DTHRPLAPPT = ? AND CDCLASSEPPT = ?"),
               keyParams(key) << takeOff << cdClasse);
}

namespace {
// The columns of a forecast row a correction may name.
const QStringList kForecastQuantities = {QStringLiteral("QTTOTPAXATPPT"), QStringLiteral("QTPAXSBYPPT")};
// Kept apart from the quantities because a value read as empty is looked for differently: see
// forecastRowAsRead().
const QStringList kForecastTexts = {QStringLiteral("ORDEM"), QStringLiteral("IDTPPREVPPT"),
                                    QStringLiteral("CDEQUIPPPT"), QStringLiteral("SGPREFIXOPPT"),
                                    QStringLiteral("IDTPGERPPT")};

// Raises kiv::Error for a column not in the lists: statement texts vary by those names only.
void requireForecastColumn(const QString &column)
{
    if (!kForecastQuantities.contains(column) && !kForecastTexts.contains(column))
        throw Error(QStringLiteral("PREVPAXTEMP não tem a coluna corrigível %1.").arg(column));
}

// "key AND col = ? AND ..." of a forecast row that still holds what was read.
QString forecastRowAsRead(const LegKey &key, const QDateTime &takeOff, const QString &cdClasse,
                          const QVector<ForecastValue> &read, QVariantList &params)
{
    QStringList where{QStringLiteral("CDFILIAL = ? AND CDCIAPPT = ? AND NRVOOPPT = ? AND CDTRECHOPPT = ? "
                                     "AND DTHRPLAPPT = ? AND CDCLASSEPPT = ?")};
    // Values are appended in the order of their placeholders. What `params` already holds is kept
    // in front, so an update must add its SET values before calling this.
    params << keyParams(key) << takeOff << cdClasse;
    for (const ForecastValue &v : read) {
        requireForecastColumn(v.column);
        const bool quantity = kForecastQuantities.contains(v.column);
        // A comparison with null is never true in SQL, so an empty value needs IS NULL. A text
        // shown as empty may be stored as null or as '', and both count as unchanged; a quantity
        // of 0 is a value and is compared as one. This form has no placeholder, so nothing is
        // bound for it.
        if (quantity ? v.value.isNull() : v.value.toString().isEmpty()) {
            where << (quantity ? v.column + QStringLiteral(" IS NULL")
                               : QStringLiteral("(%1 IS NULL OR %1 = '')").arg(v.column));
            continue;
        }
        where << v.column + QStringLiteral(" = ?");
        params << v.value;
    }
    return where.join(QStringLiteral(" AND "));
}
} // namespace

int PlanStore::updateForecastRow(const LegKey &key, const QDateTime &takeOff, const QString &cdClasse,
                                 const QVector<ForecastValue> &set, const QVector<ForecastValue> &read)
{
    QStringList columns;
    QVariantList params;
    // At least one column must be given, or the statement would have an empty SET.
    for (const ForecastValue &v : set) {
        requireForecastColumn(v.column);
        columns << v.column + QStringLiteral(" = ?");
        params << v.value;
    }
    // The row is found by its key and by the values the caller had read. If someone changed or
    // deleted it in between, nothing matches and no row is updated, so the count answered tells
    // the caller whether the correction took hold.
    const QString where = forecastRowAsRead(key, takeOff, cdClasse, read, params);
    return m_sql.exec(
        QStringLiteral("UPDATE PREVPAXTEMP SET %1 WHERE %2").arg(columns.join(QStringLiteral(", ")), where), params);
}

int PlanStore::deleteForecastRow(const LegKey &key, const QDateTime &takeOff, const QString &cdClasse,
                                 const QVector<ForecastValue> &read)
{
    QVariantList params;
    // The same test as for an update: a row that no longer holds what was read is not deleted, and
    // the count shows it.
    const QString where = forecastRowAsRead(key, takeOff, cdClasse, read, params);
    return m_sql.exec(QStringLiteral("DELETE FROM PREVPAXTEMP WHERE ") + where, params);
}

int PlanStore::setZeroForecastQuantities(const LegKey &key, const QString &cdClasse, int paxRead, int sbyRead, int pax,
                                         int sby, bool markMaximum)
{
    // IDTPPREVPPT becomes '3' only when asked; otherwise it keeps what it holds.
    const QString set =
        markMaximum ? QStringLiteral("UPDATE PREVPAXTEMP SET QTTOTPAXATPPT = ?, QTPAXSBYPPT = ?, IDTPPREVPPT = '3' ")
                    : QStringLiteral("UPDATE PREVPAXTEMP SET QTTOTPAXATPPT = ?, QTPAXSBYPPT = ? ");
    // No take-off is compared: the screen shows look-alike forecasts of several take-offs as one
    // row, and a correction of it reaches each of them. The count may therefore be above 1. Rows
    // whose quantities are no longer those read are left alone.
    return m_sql.exec(set
                          + QStringLiteral("WHERE CDFILIAL = ? AND CDCIAPPT = ? AND NRVOOPPT = ? AND CDTRECHOPPT = ? "
                                           "AND CDCLASSEPPT = ? AND QTTOTPAXATPPT = ? AND QTPAXSBYPPT = ?"),
                      QVariantList{pax, sby} << keyParams(key) << cdClasse << paxRead << sbyRead);
}

SqlRows PlanStore::zeroForecastRows(const QString &cdFilial)
{
    // One row per leg, class and stand-by quantity: forecasts of several take-offs of a leg that
    // look alike on the screen are one row there.
    return m_sql.select(
        QStringLiteral("SELECT DISTINCT P.CDCIAPPT, C.SGCIA, P.NRVOOPPT, P.CDTRECHOPPT, P.CDCLASSEPPT, T.SGBASEORI, "
                       "T.SGBASEDES, L.SGCLASSE, P.QTTOTPAXATPPT, P.QTPAXSBYPPT, P.ORDEM "
                       "FROM PREVPAXTEMP P LEFT JOIN CIA C ON C.CDCIA = P.CDCIAPPT "
                       "LEFT JOIN TRECHOVOO T ON T.CDFILIAL = P.CDFILIAL AND T.CDCIA = P.CDCIAPPT "
                       "AND T.NRVOO = P.NRVOOPPT AND T.CDTRECHO = P.CDTRECHOPPT "
                       "LEFT JOIN CLASSE L ON L.CDCLASSE = P.CDCLASSEPPT "
                       "WHERE P.CDFILIAL = ? AND P.QTTOTPAXATPPT = 0"),
        {cdFilial});
}

} // namespace kiv::appserver
