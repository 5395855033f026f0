#pragma once
// The dialog "Atendimento" (KIV21102): the code and password of an operator of an authorising
// group, asked when plans are generated inside a closed billing period. Opened modally by
// CriaConfOper; its answer is boConfirmado, read by the caller right after it closes.
#include "framework/forms/rotigeral.h"
#include "framework/host/moduleabi.h"
#include "kiv21100/module/kiv21100export.h"

#include <QPointer>
#include <memory>

class QLabel;
class QLineEdit;

namespace kiv {
class TADOIBQuery;
class TBtnPesquisa;
class ILookupSource;
} // namespace kiv

namespace kiv21100 {

class KIV21100_EXPORT TfrmConfOper : public kiv::TfrmRotiGeral {
    Q_OBJECT
public:
    explicit TfrmConfOper(QWidget *parent = nullptr);
    ~TfrmConfOper() override;

    // True only after a valid password: the dialog's answer.
    bool boConfirmado = false;

    // The operators of the group that the search offers.
    const kiv::ILookupSource &operators() const { return *dtsOperador; }

public slots:
    void FormCreate() override;
    void FormClose() override;
    void sbtConfirmaClick() override;
    void sbtCancelClick() override;
    void medCdOperadorChange();
    void medCdOperadorExit();
    void btpPesqOperClick();
    void btpPesqOperBeforePesq();
    void btpPesqOperAfterPesq();
    void Vd_Operador(bool mandatory);

private:
    void onFocusChanged(QWidget *old, QWidget *now);
    void setOperatorCode(const QString &code);
    void openOperators(const QString &all, const QString &code);

    // The controls are reached by their object names from outside.
    QLabel *lblOperador = nullptr;
    QLineEdit *medCdOperador = nullptr; // at most 4 characters typed; codes set by the dialog may be longer
    kiv::TBtnPesquisa *btpPesqOper = nullptr;
    QLineEdit *edtNmOper = nullptr;
    QLabel *lblSenha = nullptr;
    QLineEdit *edtSenha = nullptr;

    // Operators of the group; its stored password value is read for the check only.
    kiv::TADOIBQuery *qryOperador = nullptr;
    std::unique_ptr<kiv::ILookupSource> dtsOperador;
};

} // namespace kiv21100

extern "C" {
// The dialog while it exists (cleared when it is destroyed).
extern KIV_MODULE_VARIABLE QPointer<kiv21100::TfrmConfOper> frmConfOper;
// An instance exists and is shown again instead of being created; cleared by every close.
extern KIV_MODULE_VARIABLE bool boIdCriado;
// The authorising group given to CriaConfOper; parameter of the dialog's operator queries.
extern KIV_MODULE_VARIABLE QString stGrupOper;
// Kept for the suite; nothing in the module sets or reads it. Emptied by Finalize.
extern KIV_MODULE_VARIABLE QString stFilial;
}

// Shows the dialog modally for the operators of a group and returns when it has closed; the
// caller reads frmConfOper->boConfirmado at once. A failure to create it reaches the caller.
KIV_MODULE_EXPORT void CriaConfOper(const QString &grupo);
