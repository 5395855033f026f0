/*
 * Fills a database with airline demo data around one day. Fixed tables give branches, airlines,
 * aircraft and weekday patterns; a seeded generator combines them into flights, plans and
 * deliveries. The early steps write master rows and remember aircraft types and registrations by
 * key, the schedule step draws legs from these, and the last steps turn legs into plans for past
 * days and today. The steps share one generator, so their order and their number of draws shape
 * the data. Deleting and writing happen in one transaction, after the schema has been ensured.
 */
#include "schema/seed/seeder.h"
#include "framework/core/password.h"
#include "framework/database/dmdbgeral.h"
#include "framework/database/schemainstaller.h"
#include "framework/database/sqlexec.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVector>
#include <algorithm>
#include <random>

namespace kivseed {

namespace {

using kiv::SqlExec;

// The standard distributions differ between libraries; this keeps the data the same everywhere.
class Rng {
public:
    // The standard fixes the output of mt19937, so a seed gives the same sequence everywhere; an
    // added, dropped or moved draw shifts what follows it.
    explicit Rng(quint32 seed) : m_engine(seed) {}
    // For n of 1 or less the result is 0 and no draw is used up; otherwise the remainder gives 0
    // to n - 1.
    int below(int n) { return n <= 1 ? 0 : int(m_engine() % quint32(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // below(100) gives 0 to 99, so chance(5) is true for 0 to 4, five values in a hundred.
    bool chance(int percent) { return below(100) < percent; }
    template <typename T>
    const T &pick(const QVector<T> &v)
    {
        return v.at(below(v.size()));
    }

private:
    std::mt19937 m_engine;
};

struct Branch {
    QString code, name, base, integration; // integration: IDINTKIVPCP
};
struct Airline {
    QString code, sigla, name;
};
struct Equipment {
    QString code, sigla, description;
    int seats[3]; // first, business, economy; 0: no such cabin
};
struct Leg {
    QString filial, cia, voo, trecho, takeOff, days;
    QDate from, to; // validity; to invalid: open-ended
};

// The order matters: a branch's index decides which airlines it gets and enters its aircraft
// registrations, and index 0 gets the closed billing period.
const QVector<Branch> kBranches = {
    {QStringLiteral("0001"), QStringLiteral("Guarulhos"), QStringLiteral("GRU"), QStringLiteral("1")},
    {QStringLiteral("0002"), QStringLiteral("Galeão"), QStringLiteral("GIG"), QStringLiteral("2")},
    {QStringLiteral("0003"), QStringLiteral("Confins"), QStringLiteral("CNF"), QStringLiteral("1")},
    {QStringLiteral("0004"), QStringLiteral("Recife"), QStringLiteral("REC"), QStringLiteral("1")},
};
const QVector<Airline> kAirlines = {
    {QStringLiteral("0001"), QStringLiteral("ASL"), QStringLiteral("Aerovia Sul Linhas Aéreas")},
    {QStringLiteral("0002"), QStringLiteral("TBR"), QStringLiteral("Transbrasilis Transportes Aéreos")},
    {QStringLiteral("0003"), QStringLiteral("VNT"), QStringLiteral("Voa Norte")},
    {QStringLiteral("0004"), QStringLiteral("CAZ"), QStringLiteral("Céu Azul Aviação")},
    {QStringLiteral("0005"), QStringLiteral("PLA"), QStringLiteral("Planalto Aerotáxi")},
};
// The airline left without cycle frequencies: generating its plans fails, as it should.
const QString kAirlineWithoutCycle = QStringLiteral("0005");

// Airlines and legs remember a type by its index here, not by its code. The seat counts follow the
// order of kClasses.
const QVector<Equipment> kEquipment = {
    {QStringLiteral("0001"), QStringLiteral("JM-180"), QStringLiteral("Jato médio 180 lugares"), {0, 12, 168}},
    {QStringLiteral("0002"), QStringLiteral("JR-110"), QStringLiteral("Jato regional 110 lugares"), {0, 0, 110}},
    {QStringLiteral("0003"), QStringLiteral("WB-300"), QStringLiteral("Fuselagem larga 300 lugares"), {8, 36, 256}},
    {QStringLiteral("0004"), QStringLiteral("TH-70"), QStringLiteral("Turbo-hélice 70 lugares"), {0, 0, 70}},
};
const QStringList kClasses = {QStringLiteral("0001"), QStringLiteral("0002"), QStringLiteral("0003")};
const QStringList kDestinations = {QStringLiteral("POA"), QStringLiteral("SSA"), QStringLiteral("BSB"),
                                   QStringLiteral("FOR"), QStringLiteral("CWB"), QStringLiteral("MAO"),
                                   QStringLiteral("BEL"), QStringLiteral("FLN"), QStringLiteral("NAT"),
                                   QStringLiteral("VIX"), QStringLiteral("GYN"), QStringLiteral("CGB")};
// Repeated entries are weights: three of the eight are daily. Position 0 is Sunday, so .XXXXX. is
// Monday to Friday and X.....X the weekend.
const QStringList kPatterns = {QStringLiteral("XXXXXXX"), QStringLiteral("XXXXXXX"), QStringLiteral("XXXXXXX"),
                               QStringLiteral(".XXXXX."), QStringLiteral(".X.X.X."), QStringLiteral("X.X.X.X"),
                               QStringLiteral("XXXXXX."), QStringLiteral("X.....X")};

// Minutes past either end of the day wrap: 1530 gives 01:30 and -30 gives 23:30. Adding 1440
// before the second modulo is needed because % keeps the sign of a negative number.
QString hhnn(int minutes)
{
    minutes = ((minutes % 1440) + 1440) % 1440;
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

int minutesOf(const QString &hhnn) { return hhnn.left(2).toInt() * 60 + hhnn.mid(3, 2).toInt(); }

bool operatesOn(const Leg &leg, const QDate &day)
{
    if (day < leg.from || (leg.to.isValid() && day > leg.to))
        return false;
    // Qt numbers Monday 1 to Sunday 7; modulo 7 moves Sunday to position 0 and leaves Monday to
    // Saturday at 1 to 6.
    return leg.days.at(day.dayOfWeek() % 7) == QLatin1Char('X'); // Sunday first
}

QDateTime at(const QDate &day, const QString &hhnn)
{
    return QDateTime(day, QTime(hhnn.left(2).toInt(), hhnn.mid(3, 2).toInt()));
}

int expectedDaysPerWeek(const QString &pattern) { return int(pattern.count(QLatin1Char('X'))); }

// Airlines served at a branch: all but one, the fifth only at the first two branches.
QVector<Airline> airlinesAt(int branchIndex)
{
    QVector<Airline> list;
    // Indexes 0 and 1 keep all five airlines. Index 2 loses 0003 and 0005, index 3 loses 0004 and
    // 0005.
    for (int i = 0; i < kAirlines.size(); ++i) {
        if (i == branchIndex % 4 && branchIndex >= 2)
            continue;
        if (kAirlines.at(i).code == kAirlineWithoutCycle && branchIndex >= 2)
            continue;
        list << kAirlines.at(i);
    }
    return list;
}

class Seeder {
public:
    Seeder(kiv::TDMDBGeral &db, const SeedOptions &o) : m_sql(&db), m_o(o), m_rng(o.seed) {}

    SeedReport run()
    {
        // Seven days give back 3, so the period runs from three days before today to three days
        // after. An even count has its extra day in the past: eight days run from -4 to +3.
        const int back = m_o.days / 2;
        m_first = m_o.today.addDays(-back);
        m_last = m_first.addDays(m_o.days - 1);

        // Hashing is slow on purpose; done before the transaction so it stays short.
        m_hashes = {kiv::hashPassword(m_o.demoPassword), kiv::hashPassword(QStringLiteral("superv")),
                    kiv::hashPassword(QStringLiteral("maria")), kiv::hashPassword(QStringLiteral("joao")),
                    kiv::hashPassword(QStringLiteral("123"))};

        // The deletion and the new rows become permanent together at commit(). The order of the
        // steps follows the data: reference() collects the types and registrations that schedule()
        // draws from, operators() writes the codes that plans name, and schedule() fills the legs
        // that the last three steps walk through.
        kiv::SqlTransaction tx(m_sql);
        clear();
        reference();
        operators();
        schedule();
        countOperatingLegs();
        history();
        today();
        tx.commit();
        return m_report;
    }

private:
    int exec(const QString &sql, const QVariantList &values) { return m_sql.exec(sql, values); }

    void clear()
    {
        // The installer's list is walked from its end, so rows of later tables, which can refer to
        // earlier ones, go first.
        QStringList tables = kiv::SchemaInstaller::tables(m_sql.dialect());
        std::reverse(tables.begin(), tables.end());
        for (const QString &t : tables)
            m_sql.exec(QStringLiteral("DELETE FROM %1").arg(t)); // a table of the schema, never a value
    }

    // Besides writing the master data, this notes each airline's types and each type's
    // registrations for schedule() and plan(). An airline at a branch gets at least two types and
    // a type at least one registration, so later draws from these lists never meet an empty one.
    void reference()
    {
        for (const Branch &b : kBranches)
            exec(QStringLiteral("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES (?, ?)"), {b.code, b.name});
        for (const Airline &a : kAirlines)
            exec(QStringLiteral("INSERT INTO CIA (CDCIA, SGCIA, NMCIA) VALUES (?, ?, ?)"), {a.code, a.sigla, a.name});
        for (const Equipment &e : kEquipment)
            exec(QStringLiteral("INSERT INTO EQUIPAMENTO (CDEQUIP, SGEQUIP, DSEQUIP) VALUES (?, ?, ?)"),
                 {e.code, e.sigla, e.description});
        const QStringList siglas = {QStringLiteral("PRI"), QStringLiteral("EXE"), QStringLiteral("ECO")};
        for (int c = 0; c < kClasses.size(); ++c)
            exec(QStringLiteral("INSERT INTO CLASSE (CDCLASSE, SGCLASSE, ORDEM) VALUES (?, ?, ?)"),
                 {kClasses.at(c), siglas.at(c), QString::number(c + 1)});

        const QDateTime lastRun(m_o.today.addDays(-1), QTime(18, 30));
        for (int bi = 0; bi < kBranches.size(); ++bi) {
            const Branch &b = kBranches.at(bi);
            // Branch 0001 has a closed billing period up to two days ago, unlocked by group 02.
            const bool lock = bi == 0;
            // Only a branch with integration 2 gets numbers in the two minimum columns. The others
            // get a QVariant that is null but typed, so the column stays NULL.
            const bool timer = b.integration == QLatin1String("2");
            exec(QStringLiteral("INSERT INTO PARAMCOMIS (CDFILIAL, DTHRULTGERA, IDTPGERBREAK, IDINTKIVPCP, QTMINBREAK, "
                                "QTMININTBD, CDGRUPOPALTDEL, DTBLOQDEL) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                 {b.code, lastRun, QStringLiteral("1"), b.integration,
                  timer ? QVariant(30.0) : QVariant(QMetaType(QMetaType::Double)),
                  timer ? QVariant(60000.0) : QVariant(QMetaType(QMetaType::Double)),
                  lock ? QVariant(QStringLiteral("02")) : QVariant(QMetaType(QMetaType::QString)),
                  lock ? QVariant(QDateTime(m_o.today.addDays(-2), QTime(23, 59, 59)))
                       : QVariant(QMetaType(QMetaType::QDateTime))});

            for (const Airline &a : airlinesAt(bi)) {
                exec(QStringLiteral("INSERT INTO CIAFILI (CDFILIAL, CDCIA, IDBREAKCIA) VALUES (?, ?, ?)"),
                     {b.code, a.code, m_rng.chance(60) ? QStringLiteral("S") : QStringLiteral("N")});
                // The two cycles meet without gap or overlap: one ends the day before the period,
                // the next starts on its first day and runs 90 days past its end.
                if (a.code != kAirlineWithoutCycle) {
                    exec(QStringLiteral("INSERT INTO CICLOFREQ (CDFILIAL, CDCIA, DTINICIO, DTFIM) VALUES (?, ?, ?, ?)"),
                         {b.code, a.code, m_first.addDays(-90), m_first.addDays(-1)});
                    exec(QStringLiteral("INSERT INTO CICLOFREQ (CDFILIAL, CDCIA, DTINICIO, DTFIM) VALUES (?, ?, ?, ?)"),
                         {b.code, a.code, m_first, m_last.addDays(90)});
                }
                // two or three aircraft types per airline, with registrations
                QVector<int> types;
                // The limit is drawn again on each pass. Below two types the loop goes on whatever
                // is drawn; at two, a 0 ends it and a 1 tries for a third; at three it ends. A
                // type drawn twice is dropped, which costs another pass.
                while (types.size() < 2 + m_rng.below(2)) {
                    const int t = m_rng.below(kEquipment.size());
                    if (!types.contains(t))
                        types << t;
                }
                for (int t : types) {
                    const Equipment &e = kEquipment.at(t);
                    exec(QStringLiteral("INSERT INTO EQUIPCIA (CDFILIAL, CDCIA, CDEQUIP) VALUES (?, ?, ?)"),
                         {b.code, a.code, e.code});
                    const int prefixes = 1 + m_rng.below(3);
                    for (int p = 0; p < prefixes; ++p) {
                        // The letters stand for airline, branch with type, and a running number:
                        // ASL at branch index 1 with type index 2 gives 1 * 5 + 2 = 7, an H, so
                        // its first aircraft is PR-AHA. Steps of five per branch leave room for
                        // the four types; the highest value, 3 * 5 + 3 = 18, is still a letter, S.
                        const QString prefixo = QStringLiteral("PR-%1%2%3")
                                                    .arg(a.sigla.at(0))
                                                    .arg(QChar(u'A' + bi * 5 + t))
                                                    .arg(QChar(u'A' + p));
                        exec(QStringLiteral(
                                 "INSERT INTO PREFIXOCIA (CDFILIAL, CDCIA, CDEQUIP, SGPREFIXO) VALUES (?, ?, ?, ?)"),
                             {b.code, a.code, e.code, prefixo});
                        m_prefixes[key(b.code, a.code, e.code)] << prefixo;
                        // some registrations carry a layout of their own
                        if (m_rng.chance(40)) {
                            for (int c = 0; c < 3; ++c) {
                                // A cabin with 0 seats gets no row. The others lose 0, 2, 4 or 6
                                // seats against the type, so even the smallest, with 8, keeps 2.
                                if (e.seats[c] > 0)
                                    exec(QStringLiteral("INSERT INTO CONFIGPREF (CDFILIAL, CDCIA, CDCLASSE, SGPREFIXO, "
                                                        "QTPAXPREFIXO, QTPAXSBYPREF) VALUES (?, ?, ?, ?, ?, ?)"),
                                         {b.code, a.code, kClasses.at(c), prefixo, e.seats[c] - m_rng.below(4) * 2,
                                          m_rng.below(3)});
                            }
                        }
                    }
                    // most types have a layout per airline; a few lack one, so the capacity is 0
                    if (!m_rng.chance(15)) {
                        for (int c = 0; c < 3; ++c) {
                            if (e.seats[c] > 0)
                                exec(QStringLiteral("INSERT INTO CONFIGEQUI (CDFILIAL, CDCIA, CDCLASSE, CDEQUIP, "
                                                    "QTPAXEQUI, QTPAXSBYEQUI) VALUES (?, ?, ?, ?, ?, ?)"),
                                     {b.code, a.code, kClasses.at(c), e.code, e.seats[c], 2});
                        }
                    }
                    m_types[key(b.code, a.code)] << t;
                }
            }
        }

        // operators() repeats these codes in its access rows, so the two lists have to agree.
        const QVector<QPair<QString, QString>> modules = {
            {QStringLiteral("KIV21100"), QStringLiteral("Geração do Plano de Vôo")},
            {QStringLiteral("KIV01500"), QStringLiteral("Alteração do Plano de Vôo")},
            {QStringLiteral("KIV02200"), QStringLiteral("Emissão de Delivery")},
            {QStringLiteral("KIV25200"), QStringLiteral("Manutenção de Delivery")},
        };
        for (const auto &m : modules)
            exec(QStringLiteral("INSERT INTO MODULO (CDMODULO, NMMODULO) VALUES (?, ?)"), {m.first, m.second});
        // At Confins the screen works for its own branch only.
        exec(QStringLiteral("INSERT INTO MODULOFILIAL (CDMODULO, CDFILIAL) VALUES (?, ?)"),
             {QStringLiteral("KIV21100"), QStringLiteral("0003")});
    }

    void operators()
    {
        const QVector<QPair<QString, QString>> groups = {
            {QStringLiteral("01"), QStringLiteral("Administração")},
            {QStringLiteral("02"), QStringLiteral("Faturamento")},
            {QStringLiteral("03"), QStringLiteral("Operação")},
        };
        for (const auto &g : groups)
            exec(QStringLiteral("INSERT INTO GRUPOPER (CDGRUPOPER, NMGRUPOPER) VALUES (?, ?)"), {g.first, g.second});

        struct Op {
            QString code, name;
            // Position in m_hashes, which run() fills in this order; an operator with a password
            // of its own needs a hash added there.
            int hash;
            QStringList groups, modules;
        };
        const QStringList all = {QStringLiteral("KIV21100"), QStringLiteral("KIV01500"), QStringLiteral("KIV02200"),
                                 QStringLiteral("KIV25200")};
        // DEMO and SUPERV belong to group 02, the one reference() enters for the locked branch.
        // The numeric code belongs to a group but has an empty module list, so it gets no access
        // row.
        const QVector<Op> ops = {
            {QStringLiteral("DEMO"),
             QStringLiteral("Operador de Demonstração"),
             0,
             {QStringLiteral("01"), QStringLiteral("02")},
             all},
            {QStringLiteral("SUPERV"), QStringLiteral("Supervisora de Faturamento"), 1, {QStringLiteral("02")}, all},
            {QStringLiteral("MARIA"),
             QStringLiteral("Maria da Conceição"),
             2,
             {QStringLiteral("03")},
             {QStringLiteral("KIV21100"), QStringLiteral("KIV01500"), QStringLiteral("KIV02200")}},
            {QStringLiteral("JOAO"),
             QStringLiteral("João Sebastião"),
             3,
             {QStringLiteral("03")},
             {QStringLiteral("KIV21100")}},
            {QStringLiteral("000000000123"), QStringLiteral("Operador Numérico"), 4, {QStringLiteral("03")}, {}},
        };
        for (const Op &op : ops) {
            exec(QStringLiteral("INSERT INTO OPERADOR (CDOPERADOR, NMOPERADOR, CDSENHOPER) VALUES (?, ?, ?)"),
                 {op.code, op.name, m_hashes.at(op.hash)});
            for (const QString &g : op.groups)
                exec(QStringLiteral("INSERT INTO OPERGRUPOP (CDOPERADOR, CDGRUPOPER) VALUES (?, ?)"), {op.code, g});
            for (const QString &m : op.modules)
                exec(QStringLiteral("INSERT INTO ACESSOMODULO (CDOPERADOR, CDMODULO) VALUES (?, ?)"), {op.code, m});
        }
    }

    void schedule()
    {
        // Legs are drawn until the expected number operating per day reaches the target.
        int weeklyLegs = 0;
        int flightNumber = 1000;
        // The target is counted in legs per week: 40 a day is 280. A daily leg adds 7, a weekend
        // one 2. The loop stops after the flight that reaches the target, so the total can pass it
        // by up to 13 (279 plus two daily legs is 293).
        while (weeklyLegs < m_o.flightsPerDay * 7) {
            const int bi = m_rng.below(kBranches.size());
            const Branch &b = kBranches.at(bi);
            const QVector<Airline> airlines = airlinesAt(bi);
            const Airline &a = airlines.at(m_rng.below(airlines.size()));
            // The random part can repeat a number: 1001 + 3 and 1002 + 2 are both 1004. One
            // already used by this airline at this branch is skipped, and the counter rises on
            // each attempt, so the search moves on.
            const QString voo = QStringLiteral("%1").arg(++flightNumber + m_rng.below(7), 5, 10, QLatin1Char('0'));
            if (m_flights.contains(key(b.code, a.code, voo)))
                continue;
            m_flights.insert(key(b.code, a.code, voo));

            const QVector<int> &types = m_types[key(b.code, a.code)];
            const int type = types.at(m_rng.below(types.size()));
            const Equipment &e = kEquipment.at(type);
            const QStringList &prefixes = m_prefixes[key(b.code, a.code, e.code)];
            // some flights have no registered aircraft, some only the type
            const int registered = m_rng.below(10);
            exec(QStringLiteral("INSERT INTO VOO (CDFILIAL, CDCIA, NRVOO, CDEQUIP, SGPREFIXO) VALUES (?, ?, ?, ?, ?)"),
                 {b.code, a.code, voo, registered >= 2 ? QVariant(e.code) : QVariant(QMetaType(QMetaType::QString)),
                  registered >= 5 ? QVariant(prefixes.at(m_rng.below(prefixes.size())))
                                  : QVariant(QMetaType(QMetaType::QString))});

            const int legCount = m_rng.chance(12) ? 2 : 1;
            int takeOff = m_rng.between(5 * 12, 23 * 12) * 5; // 05:00 to 23:00 on five minutes
            // Drawn once per flight, so both legs of a two-leg flight operate on the same
            // weekdays.
            const QString &pattern = kPatterns.at(m_rng.below(kPatterns.size()));
            for (int l = 1; l <= legCount; ++l) {
                Leg leg;
                leg.filial = b.code;
                leg.cia = a.code;
                leg.voo = voo;
                leg.trecho = QStringLiteral("%1").arg(l, 4, 10, QLatin1Char('0'));
                leg.takeOff = hhnn(takeOff);
                leg.days = pattern;
                // The validity starts 60 days before the period and ends 120 days after it or not
                // at all, so within the period the weekday pattern alone decides whether a leg
                // operates.
                leg.from = m_first.addDays(-60);
                leg.to = m_rng.chance(70) ? QDate() : m_last.addDays(120);
                // 24 to 48 steps of five minutes put production two to four hours before take-off;
                // 06:00 less 30 steps is 03:30.
                const QString production = hhnn(takeOff - m_rng.between(24, 48) * 5);
                const QString &dest = kDestinations.at(m_rng.below(kDestinations.size()));
                exec(QStringLiteral("INSERT INTO TRECHOVOO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, IDTIPVOO, SGBASEORI, "
                                    "SGBASEDES, HRDECOLVOO, HRPRODVOO, DSDIASSEMANA, DTINIVIG, DTFIMVIG) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {leg.filial, leg.cia, leg.voo, leg.trecho,
                      m_rng.chance(85) ? QStringLiteral("N") : QStringLiteral("I"), b.base, dest, leg.takeOff,
                      production, leg.days, leg.from,
                      leg.to.isValid() ? QVariant(leg.to) : QVariant(QMetaType(QMetaType::QDate))});
                // per-leg layouts on most legs; a null stand-by leaves the total empty
                if (m_rng.chance(60)) {
                    for (int c = 0; c < 3; ++c) {
                        if (e.seats[c] == 0)
                            continue;
                        const bool noStandby = m_rng.chance(5);
                        exec(QStringLiteral("INSERT INTO CONFIGVOO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, CDCLASSE, "
                                            "QTPAXVOO, QTPAXSBYVOO) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                             {leg.filial, leg.cia, leg.voo, leg.trecho, kClasses.at(c), e.seats[c],
                              noStandby ? QVariant(QMetaType(QMetaType::Int)) : QVariant(m_rng.below(4))});
                    }
                }
                // Both lists grow together, so one index finds a leg and its type; plan() depends
                // on this.
                m_legs << leg;
                m_legType << type;
                weeklyLegs += expectedDaysPerWeek(pattern);
                takeOff += m_rng.between(12, 30) * 5;
            }
        }
        m_report.legs = m_legs.size();
    }

    // One plan of a leg on a day, with its classes; answers the plan's take-off.
    QDateTime plan(int legIndex, const QDate &day, const QString &situation, const QString &operador,
                   const QDateTime &generated)
    {
        const Leg &leg = m_legs.at(legIndex);
        // The type comes from the leg's own draw, not from the VOO row, so a plan has a type and a
        // registration even where the flight was stored without them.
        const Equipment &e = kEquipment.at(m_legType.at(legIndex));
        const QStringList &prefixes = m_prefixes[key(leg.filial, leg.cia, e.code)];
        // The class rows repeat this take-off and the caller passes it on to delivery(), so that
        // all of them carry the identical value and point to the same plan.
        QDateTime takeOff = at(day, leg.takeOff);
        exec(QStringLiteral("INSERT INTO PLANOVOO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, IDSITABASPV, "
                            "CDEQUIP, SGPREFIXO, CDOPERADOR, DTHRGERACAO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {leg.filial, leg.cia, leg.voo, leg.trecho, takeOff, situation, e.code,
              prefixes.at(m_rng.below(prefixes.size())), operador, generated});
        ++m_report.plans;
        for (int c = 0; c < 3; ++c) {
            if (e.seats[c] == 0)
                continue;
            // load factor between 55% and 100%
            const int pax = e.seats[c] * m_rng.between(55, 100) / 100;
            exec(QStringLiteral("INSERT INTO PLANOVOOCLASSE (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, CDCLASSE, "
                                "QTTOTPAX, QTPAXSBY) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                 {leg.filial, leg.cia, leg.voo, leg.trecho, takeOff, kClasses.at(c), pax, m_rng.below(3)});
            ++m_report.planClasses;
        }
        return takeOff;
    }

    // Called after plan() with the take-off it returned, so the row carries the key of a plan just
    // written.
    void delivery(int legIndex, const QDateTime &takeOff, const QString &state)
    {
        const Leg &leg = m_legs.at(legIndex);
        exec(QStringLiteral("INSERT INTO DELIVERY (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, IDSITDEL) "
                            "VALUES (?, ?, ?, ?, ?, ?)"),
             {leg.filial, leg.cia, leg.voo, leg.trecho, takeOff, state});
        ++m_report.deliveries;
    }

    // Only counts, without drawing: legDays covers the whole period, future days included, and
    // legsToday the centre day alone.
    void countOperatingLegs()
    {
        m_report.days = m_o.days;
        for (QDate day = m_first; day <= m_last; day = day.addDays(1)) {
            for (const Leg &leg : std::as_const(m_legs)) {
                if (!operatesOn(leg, day))
                    continue;
                ++m_report.legDays;
                if (day == m_o.today)
                    ++m_report.legsToday;
            }
        }
    }

    // Past days: nearly every leg had its plan, most were served.
    void history()
    {
        const QStringList planners = {QStringLiteral("DEMO"), QStringLiteral("MARIA"), QStringLiteral("JOAO")};
        // Stops before today; a period of one day starts on today and so has no history.
        for (QDate day = m_first; day < m_o.today; day = day.addDays(1)) {
            for (int i = 0; i < m_legs.size(); ++i) {
                // The draw is made only for a leg that operates that day, as || stops at the first
                // true part. About one in twenty such legs stays without a plan.
                if (!operatesOn(m_legs.at(i), day) || m_rng.chance(5))
                    continue;
                const bool cancelled = m_rng.chance(3);
                const QDateTime generated(day.addDays(-1), QTime(m_rng.between(14, 20), m_rng.below(60)));
                const QDateTime takeOff = plan(i, day, cancelled ? QStringLiteral("3") : QStringLiteral("1"),
                                               planners.at(m_rng.below(planners.size())), generated);
                // A cancelled plan keeps its class rows but gets no delivery.
                if (!cancelled)
                    delivery(i, takeOff, QStringLiteral("4"));
            }
        }
    }

    // Today: the morning flights are already planned, in every delivery state.
    void today()
    {
        // Dealt out in turn, with 1 and 4 twice in every six. The counter moves only when a
        // delivery is written, so plans without one use up no state, and fewer than six deliveries
        // do not reach state 3.
        const QStringList states = {QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("2"),
                                    QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("3")};
        const QDateTime generated(m_o.today.addDays(-1), QTime(19, 0));
        int served = 0;
        for (int i = 0; i < m_legs.size(); ++i) {
            const Leg &leg = m_legs.at(i);
            // Take-offs from 12:00 (720 minutes) on stay unplanned, and so do about 30 percent of
            // the morning legs, so the day has legs both with and without a plan.
            if (!operatesOn(leg, m_o.today) || minutesOf(leg.takeOff) >= 12 * 60 || m_rng.chance(30))
                continue;
            const QDateTime takeOff = plan(i, m_o.today, QStringLiteral("1"), QStringLiteral("DEMO"), generated);
            if (!m_rng.chance(20))
                delivery(i, takeOff, states.at(served++ % states.size()));
        }
    }

    static QString key(const QString &a, const QString &b, const QString &c = QString())
    {
        // The separator keeps parts apart that would otherwise run together, such as 1 and 23 with
        // 12 and 3. A key of two parts ends in an empty third.
        return a + QLatin1Char('|') + b + QLatin1Char('|') + c;
    }

    SqlExec m_sql;
    SeedOptions m_o;
    Rng m_rng;
    QDate m_first, m_last;
    QStringList m_hashes;
    QHash<QString, QStringList> m_prefixes; // branch|airline|type -> registrations
    QHash<QString, QVector<int>> m_types;   // branch|airline -> equipment indexes
    QSet<QString> m_flights;
    QVector<Leg> m_legs;
    // Runs parallel to m_legs; each entry is a position in kEquipment.
    QVector<int> m_legType;
    SeedReport m_report;
};

} // namespace

SeedReport seed(kiv::TDMDBGeral &db, const SeedOptions &options)
{
    // Has to come before the run, because clear() deletes from each table of the schema and a
    // missing one would fail.
    kiv::SchemaInstaller::ensure(db);
    return Seeder(db, options).run();
}

// True as soon as one table of the schema has a row, master data included. A database without
// these tables counts as empty, and tables foreign to the schema are not looked at.
bool holdsData(kiv::TDMDBGeral &db)
{
    // Databases report names in different cases (PostgreSQL folds to lower case), so both sides
    // are compared in upper case. The lookup comes before the SELECT, which would fail on a table
    // that does not exist yet.
    QSet<QString> existing;
    for (const QString &t : db.database().tables())
        existing.insert(t.toUpper());
    kiv::SqlExec sql(&db);
    for (const QString &t : kiv::SchemaInstaller::tables(db.dialect())) {
        // a table of the schema, never a value
        if (existing.contains(t.toUpper())
            && !sql.select(QStringLiteral("SELECT 1 AS N FROM %1").arg(t), {}, 1).isEmpty())
            return true;
    }
    return false;
}

} // namespace kivseed
