#pragma once
// The base of the three screens on a generated plan. Top: the filter (branch and take-off
// day) with the day's plans or served flights; below: the current plan's header and its
// classes. Opened from the generation screen it takes the caller's branch, day and row;
// opened from the menu the operator picks the branch and the day. Subclasses add their
// actions to the button column and set their enabled states in planShown().
#include "kivplan/contracts/rdmplanovoo.h"
#include "kivplan/data/plankey.h"
#include "kivplan/kivplanexport.h"

#include "framework/forms/rotigeral.h"

#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;

namespace kiv {
class TButtonFlat;
class TClientDataSet;
class TDataSource;
class TDateEditPlus;
class TDBGrid;
class TNetConnection;
} // namespace kiv

namespace kivplan {

class KIVPLAN_EXPORT TfrmPlanoBase : public kiv::TfrmRotiGeral {
    Q_OBJECT
public:
    enum class DayList { Plans, ServedFlights };
    struct Setup {
        QString formName;   // "frmAltPlanVoo"
        QString moduleCode; // "KIV01500"
        QString caption;
        DayList list = DayList::Plans;
        int helpContext = 0;
        QStringList messages; // key|text lines of the module's own messages
    };

    explicit TfrmPlanoBase(const Setup &setup, QWidget *parent = nullptr);
    ~TfrmPlanoBase() override;

    // Filter
    QFrame *panFiltro = nullptr;
    QLabel *lblFilial = nullptr;
    QLineEdit *medFilial = nullptr;
    QLineEdit *edtFilial = nullptr;
    QLabel *lblData = nullptr;
    kiv::TDateEditPlus *depData = nullptr;
    kiv::TButtonFlat *sbtBuscar = nullptr;
    // The day's plans (or served flights)
    QLabel *lblPlanos = nullptr;
    kiv::TDBGrid *dbgPlanos = nullptr;
    kiv::TClientDataSet *cdsPlanos = nullptr;
    kiv::TDataSource *dtsPlanos = nullptr;
    // The current plan
    QFrame *panPlano = nullptr;
    QLineEdit *edtCiaVoo = nullptr;
    QLineEdit *edtBases = nullptr;
    QLineEdit *edtDecolagem = nullptr;
    QLineEdit *edtProducao = nullptr;
    QLineEdit *edtEquipamento = nullptr;
    QLineEdit *edtPrefixo = nullptr;
    QLineEdit *edtSituacao = nullptr;
    QLineEdit *edtDelivery = nullptr;
    kiv::TDBGrid *dbgClasses = nullptr;
    kiv::TClientDataSet *cdsPlano = nullptr;   // one row: GetPlanoVoo
    kiv::TClientDataSet *cdsClasses = nullptr; // GetPlanoVooClasse
    kiv::TDataSource *dtsClasses = nullptr;

    kiv::TNetConnection *netPlano = nullptr;

    // Positions on the caller's row (a caller that publishes none: a plain opening).
    void openOn(QWidget *caller);

    // The plan shown, and what was read of it.
    std::optional<PlanKey> currentPlan() const;
    int planVersion() const;
    QString planSituation() const; // IDSITABASPV
    QString deliveryState() const; // IDSITDEL, empty without a delivery
    bool hasPlan() const;

public slots:
    void FormCreate() override;
    void FormClose() override;
    void sbtBuscarClick();

protected:
    RdmPlanoVoo &server() { return *m_server; }
    const Setup &setup() const { return m_setup; }

    // The host's access rule for the module: the general message Ope_N_Aces ends the action.
    void ValidaOperador();
    // A question of the message table with the plan's flight in place of "%s"; true for Yes.
    bool confirm(const QString &key);
    // "AB 1234/01 04/03/2004 06:45"
    QString planText() const;
    // Reads the day again and stands on the same plan (after a change of this screen).
    void reloadOnPlan();
    // Called whenever another plan (or none) is shown.
    virtual void planShown() {}

private:
    void loadDay(const QString &filial, const QDate &day, const std::optional<PlanKey> &positionOn);
    void showCurrentPlan();
    void clearPlan();
    void fillHeader();

    Setup m_setup;
    std::unique_ptr<RdmPlanoVoo> m_server;
    bool m_loadingDay = false;
};

} // namespace kivplan
