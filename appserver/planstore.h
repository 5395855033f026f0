#pragma once
// Every statement of the remote object in one place, over the worker's connection. Values are
// always bound; texts built here only ever vary by column names taken from fixed lists.
#include "appserver/schedule.h"
#include "framework/database/sqlexec.h"

#include <QDateTime>
#include <QHash>
#include <QVector>
#include <optional>

namespace kiv::appserver {

struct LegKey {
    QString cdFilial, cdCia, nrVoo, cdTrecho;
};

// A leg of a branch at one take-off, as the key of what is known of it on a day.
struct LegMoment {
    QString cia, voo, trecho;
    qint64 minute = 0; // local date and time of day, never the instant: no time-zone work per leg

    LegMoment(const QString &cdCia, const QString &nrVoo, const QString &cdTrecho, const QDateTime &takeOff);
    LegMoment(const QString &cdCia, const QString &nrVoo, const QString &cdTrecho, const kiv::WallTime &takeOff);
    bool operator==(const LegMoment &o) const
    {
        return minute == o.minute && voo == o.voo && cia == o.cia && trecho == o.trecho;
    }
};
size_t qHash(const LegMoment &m, size_t seed = 0);

// A generated plan, with its leg's schedule (bases, times) and its delivery state.
struct PlanRow {
    Leg leg; // sgBaseOri etc. empty when the leg left the schedule
    kiv::WallTime dthrPlaVooPv;
    QString idSitAbasPv;
    QString idSitDel; // empty: no delivery row
    bool delivered = false;
};

// One class of a configuration, a plan or a forecast.
struct ClassRow {
    QString cdClasse;
    QString ordem;
    int qtPax = 0;
    int qtSby = 0;
    bool paxNull = false; // configuration without a quantity
    bool sbyNull = false;
};

struct ForecastRow {
    LegKey leg;
    QDateTime takeOff;
    ClassRow cls;
    QString idTpPrevPpt, cdEquipPpt, sgPrefixoPpt, idTpGerPpt;
    QDateTime dthrGeraPpt;
};

struct Aircraft {
    QString cdEquip;
    QString sgPrefixo;
};

// A leg at one take-off: the key of a forecast and of a plan.
struct LegTakeOff {
    LegKey key;
    QDateTime takeOff;
};

// A forecast of a leg at a take-off as a plan takes it: its classes in the order of ORDEM and
// class (code, ORDEM and quantities), the first one's aircraft and the passengers of all.
struct ForecastForPlan {
    Aircraft aircraft;
    QVector<ClassRow> classes;
    int passengers = 0;
};

// The forecasts of a list's legs as their plans take them, by leg and take-off, and on SQLite
// the ids of the rows they were read from.
struct ForecastsForPlans {
    QHash<LegMoment, ForecastForPlan> byLeg;
    QVector<qint64> rowIds; // empty on the other engines
};

// A plan to be written, with its classes.
struct NewPlan {
    LegTakeOff at;
    QString idSitAbasPv;
    Aircraft aircraft;
    QString cdOperador;
    QDateTime generatedAt;
    QVector<ClassRow> classes;
};

// A normal plan of a leg and its classes (by class code), as a forecast's source.
struct SourcePlan {
    QDateTime dthrPlaVooPv;
    QVector<ClassRow> classes;
};

// Which normal plans of a leg a forecast takes its quantities from, for a take-off.
enum class PlanPick {
    LatestBefore,          // the latest before the take-off
    LatestOnWeekdayBefore, // the latest before the take-off on its weekday
    InDaysBefore,          // all from `days` days back at 00:00 up to the take-off
};

// What a writer's list needs read ahead besides the schedule rows of its legs.
enum class ListFacts {
    Schedule, // the legs, and their airlines' cycle frequencies once one is asked for
    Aircraft, // also the flights' registered aircraft and every configuration they may use
};

// A stored column of a forecast row with a value: one to write, or the one an operator read
// (a text read empty matches the empty text and NULL alike; a quantity read null, NULL).
struct ForecastValue {
    QString column;
    QVariant value;
};

// The airlines' signs (CIA.SGCIA) by code, read once for the lists of a request instead of
// joined to every row; a code without an airline has the empty sign, as a joined row has.
class AirlineSigns {
public:
    AirlineSigns() = default;
    // trailingBlanksIgnored: the engine compares codes without their trailing blanks
    // (Firebird), so the signs are found the same way.
    explicit AirlineSigns(bool trailingBlanksIgnored) : m_trailingBlanksIgnored(trailingBlanksIgnored) {}
    void add(const QString &cdCia, const QString &sgCia) { m_signs.insert(keyOf(cdCia), sgCia); }
    QString of(const QString &cdCia) const { return m_signs.value(keyOf(cdCia)); }

private:
    QString keyOf(const QString &cdCia) const;
    QHash<QString, QString> m_signs;
    bool m_trailingBlanksIgnored = false;
};

struct OperatorRow {
    QString cdOperador;
    QString passwordHash;
};

class PlanStore {
public:
    explicit PlanStore(SqlExec &sql) : m_sql(sql) {}
    SqlExec &sql() { return m_sql; }

    // Reference data
    bool branchExists(const QString &cdFilial);
    // Holds the branch's FILIAL row until the transaction ends: the writers of a branch take
    // turns on it. Nothing to do on SQLite, whose writers hold the whole file.
    void lockBranch(const QString &cdFilial);
    // The same for legs of the schedule (their TRECHOVOO rows, those the schedule has), given
    // in lock order, a batch of legs per statement.
    void lockLegs(const QVector<LegKey> &legs);
    // Whether the operator may use the module (a row in ACESSOMODULO).
    bool moduleAccess(const QString &cdOperador, const QString &cdModulo);
    std::optional<OperatorRow> operatorByCode(const QString &cdOperador);
    SqlRows paramComis(const QString &cdFilial);
    // Moves the branch's last generation moment forward to `when`; an earlier one stays.
    void setLastGeneration(const QString &cdFilial, const QDateTime &when);
    bool equipmentExists(const QString &cdEquip);
    // Whether the airline flies that equipment at the branch (EQUIPCIA).
    bool airlineFlies(const QString &cdFilial, const QString &cdCia, const QString &cdEquip);
    std::optional<QString> prefixEquipment(const QString &cdFilial, const QString &cdCia, const QString &sgPrefixo);
    Aircraft registeredAircraft(const QString &cdFilial, const QString &cdCia, const QString &nrVoo);

    AirlineSigns airlineSigns();

    // Schedule
    // The branch's legs whose validity touches the days from first to last (at most two days)
    // and that fly on the weekday of one of them, their airlines' signs taken from `signs`.
    QVector<Leg> legsOfBranch(const QString &cdFilial, const QDate &first, const QDate &last,
                              const AirlineSigns &signs);
    // Of those, the legs with a forecast taking off in [from, to).
    QVector<Leg> legsWithForecast(const QString &cdFilial, const QDate &first, const QDate &last, const QDateTime &from,
                                  const QDateTime &to, const AirlineSigns &signs);
    std::optional<Leg> leg(const LegKey &key);
    bool cycleCovers(const QString &cdFilial, const QString &cdCia, const QDate &date);

    // The writers' lists: reads what the checks of these legs of a branch need for the whole
    // list at once, one statement per table and batch of keys, and keeps it for the rest of
    // the call: leg(), cycleCovers() and, with ListFacts::Aircraft, registeredAircraft(),
    // airlineFlies(), prefixEquipment() and the configurations of the registered aircraft and
    // of `given` (the aircraft the call names, for every airline of the list) answer from
    // memory from then on. Anything else asked is read then and kept too. Called again, it
    // reads afresh.
    void readAhead(const QString &cdFilial, const QVector<LegKey> &legs, ListFacts facts = ListFacts::Aircraft,
                   const Aircraft &given = {});

    // Configurations of an aircraft, per class
    QVector<ClassRow> configVoo(const LegKey &key);
    QVector<ClassRow> configPref(const QString &cdFilial, const QString &cdCia, const QString &sgPrefixo);
    QVector<ClassRow> configEqui(const QString &cdFilial, const QString &cdCia, const QString &cdEquip);

    // Plans
    // The branch's plans taking off in [from, to), their airlines' signs taken from `signs`.
    QVector<PlanRow> plansBetween(const QString &cdFilial, const QDateTime &from, const QDateTime &to,
                                  const AirlineSigns &signs);
    std::optional<QString> planSituation(const LegKey &key, const QDateTime &takeOff);
    // The plans a forecast of each listed leg takes its quantities from, by leg and listed
    // take-off; a leg without one is missing. `days` counts for InDaysBefore only.
    QHash<LegMoment, QVector<SourcePlan>> sourcePlans(const QString &cdFilial, const QVector<LegTakeOff> &legs,
                                                      PlanPick pick, int days);
    // Writes the plans and their classes, a batch of rows per statement.
    void insertPlans(const QVector<NewPlan> &plans);

    // Forecasts
    struct ForecastKeyRow {
        QString cdCia, nrVoo, cdTrecho;
        kiv::WallTime takeOff;
    };
    QVector<ForecastKeyRow> forecastKeysBetween(const QString &cdFilial, const QDateTime &from, const QDateTime &to);
    SqlRows forecastPacketRows(const LegKey &key, const QDateTime &takeOff);
    // The forecast rows of a branch taking off in [from, to), by leg and take-off, each
    // ordered by ORDEM and class.
    QHash<LegMoment, QVector<ForecastRow>> forecastsBetween(const QString &cdFilial, const QDateTime &from,
                                                            const QDateTime &to);
    // The forecast rows of these legs at these take-offs, by leg and take-off, each ordered by
    // ORDEM and class; a batch of legs per statement.
    QHash<LegMoment, QVector<ForecastRow>> forecastsOf(const QVector<LegTakeOff> &legs);
    // The same forecasts, of legs of one branch, read for their plans: only what a plan takes.
    ForecastsForPlans forecastsForPlans(const QVector<LegTakeOff> &legs);
    // Drops the forecasts read by forecastsForPlans() for these legs, later in the same
    // transaction: on SQLite, whose writer has held the whole file since the read, the rows
    // read by their ids (each found at once, not looked up by key again); elsewhere as
    // deleteForecasts() does.
    void deleteForecastsRead(const ForecastsForPlans &read, const QVector<LegTakeOff> &legs);
    // The situation (IDSITABASPV) of the plans of these legs at these take-offs.
    QHash<LegMoment, QString> planSituationsOf(const QVector<LegTakeOff> &legs);
    // The situation (IDSITABASPV) of every plan of a branch taking off in [from, to).
    QHash<LegMoment, QString> planSituationsBetween(const QString &cdFilial, const QDateTime &from,
                                                    const QDateTime &to);
    // Drops the forecasts of these legs at these take-offs, a batch of legs per statement.
    void deleteForecasts(const QVector<LegTakeOff> &legs);
    // Writes forecast rows, a batch of rows per statement.
    void insertForecasts(const QVector<ForecastRow> &rows);
    void setForecastAircraft(const LegKey &key, const QDateTime &takeOff, const QString &cdClasse, const QString &ordem,
                             const Aircraft &aircraft);
    void deleteForecastClass(const LegKey &key, const QDateTime &takeOff, const QString &cdClasse);
    // The operator's corrections of one forecast row (leg, take-off, class), made only while the
    // row still holds every value read; each answers the rows it changed (0 or 1). Columns
    // are ORDEM, the quantities and the forecast's kind, aircraft and generation type.
    int updateForecastRow(const LegKey &key, const QDateTime &takeOff, const QString &cdClasse,
                          const QVector<ForecastValue> &set, const QVector<ForecastValue> &read);
    int deleteForecastRow(const LegKey &key, const QDateTime &takeOff, const QString &cdClasse,
                          const QVector<ForecastValue> &read);
    // The quantities of a leg's class on every forecast (of any take-off) that still holds
    // the quantities read, the kind marked maximum ("3") when asked; answers how many rows.
    int setZeroForecastQuantities(const LegKey &key, const QString &cdClasse, int paxRead, int sbyRead, int pax,
                                  int sby, bool markMaximum);
    SqlRows zeroForecastRows(const QString &cdFilial);

    // The codes what a list's reads keep is found by: a leg (branch, airline, flight, leg), a
    // flight, or an airline's equipment or prefix at a branch (the last code empty).
    struct Codes {
        QString branch, airline, third, fourth;
        bool operator==(const Codes &o) const
        {
            return third == o.third && fourth == o.fourth && airline == o.airline && branch == o.branch;
        }
    };

private:
    template <typename Value, typename Read>
    Value remembered(QHash<Codes, Value> &cache, const Codes &key, Read read);
    void readAircraftAhead(const QString &cdFilial, const QVector<Codes> &flights, const QStringList &airlines,
                           const Aircraft &given);
    void readCyclesAhead(const QString &cdFilial);

    SqlExec &m_sql;
    // What readAhead() read and what the call asked since.
    bool m_readAhead = false;
    QHash<Codes, std::optional<Leg>> m_legs;
    QHash<Codes, Aircraft> m_registered;
    QHash<Codes, QVector<ClassRow>> m_configVoo, m_configPref, m_configEqui;
    QHash<Codes, bool> m_flies, m_cycles;
    QHash<Codes, std::optional<QString>> m_prefixEquipment;
    // The list's airlines, and their cycle frequencies (start and end) once read.
    QString m_branch;
    QStringList m_airlines;
    std::optional<QHash<QString, QVector<std::pair<QDate, QDate>>>> m_cycleRanges;
};

size_t qHash(const PlanStore::Codes &codes, size_t seed = 0);

// Small conversions of result values.
QString textOf(const QVariant &v);
int intOf(const QVariant &v);
QDateTime dateTimeOf(const QVariant &v);
QDate dateOf(const QVariant &v);
// A text kept as NULL when it is empty (optional codes).
QVariant nullIfEmpty(const QString &text);

} // namespace kiv::appserver

// Texts, dates and flags only: a list of plans, forecast rows or keys grows by moving its bytes.
Q_DECLARE_TYPEINFO(kiv::appserver::PlanRow, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(kiv::appserver::LegKey, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(kiv::appserver::ClassRow, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(kiv::appserver::ForecastRow, Q_RELOCATABLE_TYPE);
