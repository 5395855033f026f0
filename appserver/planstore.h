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
    // The same for a leg of the schedule (its TRECHOVOO row), when the schedule has it.
    void lockLeg(const LegKey &key);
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

    // Schedule
    // The branch's legs whose validity touches the days from first to last (at most two days)
    // and that fly on the weekday of one of them.
    QVector<Leg> legsOfBranch(const QString &cdFilial, const QDate &first, const QDate &last);
    // Of those, the legs with a forecast taking off in [from, to).
    QVector<Leg> legsWithForecast(const QString &cdFilial, const QDate &first, const QDate &last, const QDateTime &from,
                                  const QDateTime &to);
    std::optional<Leg> leg(const LegKey &key);
    bool cycleCovers(const QString &cdFilial, const QString &cdCia, const QDate &date);

    // The writers' lists: reads the schedule rows of these legs of a branch, the registered
    // aircraft of their flights and their own configurations in a few statements, and keeps
    // them, and the reference rows asked for by airline, equipment, prefix or date, for the
    // rest of the call: leg(), registeredAircraft(), configVoo() and the other readers of
    // reference data answer from memory from then on. Called again, it reads afresh.
    void readAhead(const QString &cdFilial, const QVector<LegKey> &legs);

    // Configurations of an aircraft, per class
    QVector<ClassRow> configVoo(const LegKey &key);
    QVector<ClassRow> configPref(const QString &cdFilial, const QString &cdCia, const QString &sgPrefixo);
    QVector<ClassRow> configEqui(const QString &cdFilial, const QString &cdCia, const QString &cdEquip);

    // Plans
    QVector<PlanRow> plansBetween(const QString &cdFilial, const QDateTime &from, const QDateTime &to);
    std::optional<QString> planSituation(const LegKey &key, const QDateTime &takeOff);
    // Normal (not cancelled) plans of a leg taking off before a moment, latest first.
    QVector<QDateTime> normalPlansBefore(const LegKey &key, const QDateTime &before, int maxRows = -1);
    QVector<QDateTime> normalPlansBetween(const LegKey &key, const QDateTime &from, const QDateTime &to);
    QVector<ClassRow> planClasses(const LegKey &key, const QDateTime &dthrPlaVooPv);
    void insertPlan(const LegKey &key, const QDateTime &takeOff, const QString &idSitAbasPv, const Aircraft &aircraft,
                    const QString &cdOperador, const QDateTime &generatedAt);
    void insertPlanClass(const LegKey &key, const QDateTime &takeOff, const ClassRow &cls);

    // Forecasts
    struct ForecastKeyRow {
        QString cdCia, nrVoo, cdTrecho;
        kiv::WallTime takeOff;
    };
    QVector<ForecastKeyRow> forecastKeysBetween(const QString &cdFilial, const QDateTime &from, const QDateTime &to);
    SqlRows forecastPacketRows(const LegKey &key, const QDateTime &takeOff);
    QVector<ForecastRow> forecast(const LegKey &key, const QDateTime &takeOff);
    // The forecast rows of a branch taking off in [from, to), by leg and take-off, each in
    // the order forecast() gives.
    QHash<LegMoment, QVector<ForecastRow>> forecastsBetween(const QString &cdFilial, const QDateTime &from,
                                                            const QDateTime &to);
    // The situation (IDSITABASPV) of every plan of a branch taking off in [from, to).
    QHash<LegMoment, QString> planSituationsBetween(const QString &cdFilial, const QDateTime &from,
                                                    const QDateTime &to);
    int deleteForecast(const LegKey &key, const QDateTime &takeOff);
    void insertForecast(const ForecastRow &row);
    void setForecastAircraft(const LegKey &key, const QDateTime &takeOff, const QString &cdClasse, const QString &ordem,
                             const Aircraft &aircraft);
    void deleteForecastClass(const LegKey &key, const QDateTime &takeOff, const QString &cdClasse);
    SqlRows zeroForecastRows(const QString &cdFilial);

private:
    template <typename Value, typename Read>
    Value remembered(QHash<QString, Value> &cache, const QString &key, Read read);

    SqlExec &m_sql;
    // What readAhead() read and what the call asked since, keyed by the codes joined.
    bool m_readAhead = false;
    QHash<QString, std::optional<Leg>> m_legs;
    QHash<QString, Aircraft> m_registered;
    QHash<QString, QVector<ClassRow>> m_configVoo, m_configPref, m_configEqui;
    QHash<QString, bool> m_flies, m_cycles;
    QHash<QString, std::optional<QString>> m_prefixEquipment;
};

// Small conversions of result values.
QString textOf(const QVariant &v);
int intOf(const QVariant &v);
QDateTime dateTimeOf(const QVariant &v);
QDate dateOf(const QVariant &v);
// A text kept as NULL when it is empty (optional codes).
QVariant nullIfEmpty(const QString &text);

} // namespace kiv::appserver
