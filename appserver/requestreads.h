#pragma once
// What one request reads once for all its calls. The calls of a batch (a refresh of the
// screen: the parameters and the four lists of a day) ask for the same operator's access,
// the same branch and the same day's plans, legs and forecast keys; each is read at its first
// use and answered from memory to the request's later calls. Owned by the request and dropped
// with it: nothing read here outlives the request or reaches another worker.
//
// The access, the branches and the airlines' signs stay for the whole request (no method
// writes them). The plans, legs and forecast keys are dropped before a writing call runs, so
// that a later call of the same batch sees the write.
#include "appserver/planstore.h"

#include <QVector>
#include <map>
#include <optional>

namespace kiv::appserver {

class RequestReads {
public:
    // batch: the request may hold more calls than one.
    RequestReads(SqlExec &sql, bool batch) : m_store(sql), m_batch(batch) {}

    bool moduleAccess(const QString &cdOperador, const QString &cdModulo);
    bool branchExists(const QString &cdFilial);
    // The airlines' signs, for the legs and plans the lists read.
    const AirlineSigns &airlineSigns();

    // The plans and forecast keys of a branch taking off in [from, to), as PlanStore reads
    // them; what they answer stays valid until dropDayData(). In a batch the forecast keys of the window are read
    // before its plans, as a single listing reads them: a generation that commits meanwhile can hide a leg from the
    // lists of one refresh, never show it in two.
    const QVector<PlanRow> &plansBetween(const QString &cdFilial, const QDateTime &from, const QDateTime &to);
    const QVector<PlanStore::ForecastKeyRow> &forecastKeysBetween(const QString &cdFilial, const QDateTime &from,
                                                                  const QDateTime &to);

    // The legs of a branch flying on the days from first to last, as PlanStore reads them;
    // valid until dropDayData(). legsOfBranchIfRead() answers them only when the request has
    // read them already (null otherwise): the selected legs are those of them with a forecast.
    const QVector<Leg> &legsOfBranch(const QString &cdFilial, const QDate &first, const QDate &last);
    const QVector<Leg> *legsOfBranchIfRead(const QString &cdFilial, const QDate &first, const QDate &last) const;

    // A writing call is about to run.
    void dropDayData();

private:
    PlanStore m_store;
    bool m_batch;
    // Maps: what a call holds stays where it is while later reads add theirs.
    std::map<QString, bool> m_access;   // operator and module
    std::map<QString, bool> m_branches; // branch code
    std::optional<AirlineSigns> m_signs;
    std::map<QString, QVector<PlanRow>> m_plans;
    std::map<QString, QVector<PlanStore::ForecastKeyRow>> m_forecastKeys;
    std::map<QString, QVector<Leg>> m_legs;
};

} // namespace kiv::appserver
