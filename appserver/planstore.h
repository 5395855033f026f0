#pragma once
// Every statement of the remote object in one place, over the worker's connection. Values are
// always bound; texts built here only ever vary by column names taken from fixed lists.
#include "appserver/schedule.h"
#include "framework/database/sqlexec.h"

#include <QDateTime>
#include <QVector>
#include <optional>

namespace kiv::appserver {

struct LegKey {
    QString cdFilial, cdCia, nrVoo, cdTrecho;
};

// A generated plan, with its leg's schedule (bases, times) and its delivery state.
struct PlanRow {
    Leg leg;                 // sgBaseOri etc. empty when the leg left the schedule
    QDateTime dthrPlaVooPv;
    QString idSitAbasPv;
    QString idSitDel;     // empty: no delivery row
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
    // Whether the operator may use the module (a row in ACESSOMODULO).
    bool moduleAccess(const QString &cdOperador, const QString &cdModulo);
    std::optional<OperatorRow> operatorByCode(const QString &cdOperador);
    SqlRows paramComis(const QString &cdFilial);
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
    QVector<Leg> legsWithForecast(const QString &cdFilial, const QDate &first, const QDate &last,
                                  const QDateTime &from, const QDateTime &to);
    std::optional<Leg> leg(const LegKey &key);
    bool cycleCovers(const QString &cdFilial, const QString &cdCia, const QDate &date);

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
        QDateTime takeOff;
    };
    QVector<ForecastKeyRow> forecastKeysBetween(const QString &cdFilial, const QDateTime &from, const QDateTime &to);
    SqlRows forecastPacketRows(const LegKey &key, const QDateTime &takeOff);
    QVector<ForecastRow> forecast(const LegKey &key, const QDateTime &takeOff);
    int deleteForecast(const LegKey &key, const QDateTime &takeOff);
    void insertForecast(const ForecastRow &row);
    void setForecastAircraft(const LegKey &key, const QDateTime &takeOff, const QString &cdClasse,
                             const QString &ordem, const Aircraft &aircraft);
    void deleteForecastClass(const LegKey &key, const QDateTime &takeOff, const QString &cdClasse);
    SqlRows zeroForecastRows(const QString &cdFilial);

private:
    SqlExec &m_sql;
};

// Small conversions of result values.
QString textOf(const QVariant &v);
int intOf(const QVariant &v);
QDateTime dateTimeOf(const QVariant &v);
QDate dateOf(const QVariant &v);
// A text kept as NULL when it is empty (optional codes).
QVariant nullIfEmpty(const QString &text);

} // namespace kiv::appserver
