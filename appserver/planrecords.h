#pragma once
// The statements of the methods that work on one generated plan after its generation: the
// plan change, the delivery issue and the delivery maintenance. Values are always bound.
#include "appserver/planstore.h"

#include <QDateTime>
#include <QJsonObject>
#include <QStringList>
#include <QVector>
#include <optional>

namespace kiv::appserver {

// A generated plan with its leg's schedule, its aircraft and its delivery.
struct PlanHeader {
    QString sgCia, sgBaseOri, sgBaseDes, hrDecolVoo, hrProdVoo;
    QString idSitAbasPv, cdEquip, sgEquip, sgPrefixo, cdOperador;
    QDateTime dthrGeracao;
    int versao = 0;
    bool hasDelivery = false;
    QString idSitDel;
    QVariant nrDelivery; // null before the first issue
    QString cdOperDel;
    QDateTime dthrEmisDel;
};

struct PlanClass {
    QString cdClasse, sgClasse, ordem;
    int qtPax = 0;
    int qtSby = 0;
};

class PlanRecords {
public:
    explicit PlanRecords(SqlExec &sql) : m_sql(sql) {}

    // Whether the operator may use at least one of the modules (ACESSOMODULO).
    bool mayUseAny(const QString &cdOperador, const QStringList &modules);

    std::optional<PlanHeader> header(const LegKey &key, const QDateTime &dthrPlaVooPv);
    QVector<PlanClass> classes(const LegKey &key, const QDateTime &dthrPlaVooPv);

    // Each answers whether the plan still had the version read; a plan that had it moves to
    // the next version.
    bool advanceVersion(const LegKey &key, const QDateTime &dthrPlaVooPv, int versionRead);
    bool changeSituation(const LegKey &key, const QDateTime &dthrPlaVooPv, int versionRead, const QString &situation);
    int setClassQuantities(const LegKey &key, const QDateTime &dthrPlaVooPv, const QString &cdClasse, int qtPax,
                           int qtSby);

    // The branch's next delivery number; nullopt when the branch has no parameters row.
    std::optional<int> nextDeliveryNumber(const QString &cdFilial);
    void recordIssue(const LegKey &key, const QDateTime &dthrPlaVooPv, bool rowExists, int number,
                     const QString &cdOperador, const QDateTime &when);
    // Answers whether the delivery still was in the state read.
    bool changeDeliveryState(const LegKey &key, const QDateTime &dthrPlaVooPv, const QString &stateRead,
                             const QString &state);

private:
    SqlExec &m_sql;
};

} // namespace kiv::appserver

namespace kiv::appserver {

class CallContext;

// The plan a call names in its first five arguments: branch, airline, flight, leg, plan
// date-time.
struct PlanCall {
    LegKey key;
    QDateTime dthrPlaVooPv;
};
PlanCall readPlanCall(CallContext &ctx);

// Raises MethodFailure unless the session's operator may use one of the modules.
void requireModuleAccess(CallContext &ctx, const QStringList &modules);

// The plan as it is now; raises MethodFailure when it no longer exists.
PlanHeader requirePlan(PlanRecords &records, const PlanCall &call);

// "AB 1234/01 de 05/03/2004 06:45"
QString planText(const PlanHeader &plan, const PlanCall &call);
// The delivery of the plan stands issued (any state but reopened, "1").
bool deliveryIssued(const PlanHeader &plan);

QString planConflictText(const PlanHeader &plan, const PlanCall &call);

// The plan as one row of a data packet (the answer of GetPlanoVoo and EmiteDelivery).
QJsonObject planHeaderPacket(const PlanCall &call, const PlanHeader &plan);

} // namespace kiv::appserver
