// The operator confirmation dialog and its creating routine.
#include "kiv21100/generation/frmconfoper.h"
#include "kiv21100/data/querytexts.h"
#include "kiv21100/module/controlmakers.h"

#include "framework/core/kiverror.h"
#include "framework/database/adoibquery.h"
#include "framework/host/dispatcher.h"
#include "framework/host/services.h"
#include "framework/widgets/btnpesquisa.h"
#include "framework/widgets/querylookup.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QScopeGuard>
#include <algorithm>

extern "C" {
KIV_MODULE_VARIABLE QPointer<kiv21100::TfrmConfOper> frmConfOper;
KIV_MODULE_VARIABLE bool boIdCriado = false;
// Bound to P_CDGRUPOPER by each opening of the operator query, so it must hold the new group
// before the dialog is initialised.
KIV_MODULE_VARIABLE QString stGrupOper;
KIV_MODULE_VARIABLE QString stFilial;
}

namespace kiv21100 {

namespace {
// The system's convention for a password being typed: one "*" per character.
class PasswordStars final : public QProxyStyle {
public:
    // Created from the style's name so that the proxy gets a base style of its own; handed the
    // application's style object, it would take ownership of it. The parent is needed because a
    // widget does not own the style set on it.
    explicit PasswordStars(QObject *owner) : QProxyStyle(QApplication::style()->name()) { setParent(owner); }
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};
} // namespace

namespace {
// Limits typing only. setOperatorCode and the textEdited handler raise the field's limit when the
// text is longer.
constexpr int kTypedCodeLength = 4;
constexpr int kOperatorCodeWidth = 12; // CDOPERADOR

// Each line is a key, a bar and the text. The handlers ask Msg for the key, so a renamed key must
// change in both places.
const QStringList &messageLines()
{
    static const QStringList lines = {
        QStringLiteral("Oper_Deve|Operador deve ser informado."),
        QStringLiteral("Oper_N_cad|Operador não cadastrado ou sem permissão para realizar a operação."),
        QStringLiteral("Senha_deve|Senha deve ser informada."),
        QStringLiteral("Sen_Inv|Senha inválida."),
    };
    return lines;
}
} // namespace

TfrmConfOper::TfrmConfOper(QWidget *parent) : kiv::TfrmRotiGeral(QStringLiteral("frmConfOper"), parent)
{
    setWindowTitle(QStringLiteral("Atendimento"));
    lblCodTela->setText(QStringLiteral("KIV21102"));
    msgPadrao->SetLines(messageLines());

    qryOperador = new kiv::TADOIBQuery(QStringLiteral("qryOperador"), this);
    setupQryOperador(*qryOperador);
    // The search list and the password check share this one query. A search therefore replaces the
    // row that a check would read, and sbtConfirmaClick opens the query again for the code in the
    // field.
    dtsOperador = std::make_unique<kiv::QueryLookup>(*qryOperador);

    auto *grid = new QGridLayout(grbDadosRel);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(4);
    lblOperador = makeLabel(QStringLiteral("lblOperador"), QStringLiteral("Operador"), grbDadosRel);
    medCdOperador = makeEdit(QStringLiteral("medCdOperador"), grbDadosRel, 90);
    medCdOperador->setMaxLength(kTypedCodeLength);
    btpPesqOper = new kiv::TBtnPesquisa(QStringLiteral("btpPesqOper"), grbDadosRel);
    btpPesqOper->Title = QStringLiteral("Filial");
    btpPesqOper->SetHint(QStringLiteral("Pesquisar"));
    btpPesqOper->EmptyError = QStringLiteral("Não há operador cadastrado com permissão para realizar esta operação.");
    btpPesqOper->Edit = medCdOperador;
    btpPesqOper->DataSource = dtsOperador.get();
    edtNmOper = makeEdit(QStringLiteral("edtNmOper"), grbDadosRel, 0);
    edtNmOper->setEnabled(false);
    edtNmOper->setMinimumWidth(220);
    lblSenha = makeLabel(QStringLiteral("lblSenha"), QStringLiteral("Senha"), grbDadosRel);
    edtSenha = makeEdit(QStringLiteral("edtSenha"), grbDadosRel, 90);
    edtSenha->setEchoMode(QLineEdit::Password);
    edtSenha->setStyle(new PasswordStars(edtSenha)); // owned by the edit
    grid->addWidget(lblOperador, 0, 0);
    grid->addWidget(medCdOperador, 0, 1);
    grid->addWidget(btpPesqOper, 0, 2);
    grid->addWidget(edtNmOper, 0, 3);
    grid->addWidget(lblSenha, 1, 0);
    grid->addWidget(edtSenha, 1, 1);
    grid->setColumnStretch(3, 1);
    setTabOrder(medCdOperador, edtSenha);

    // The limit holds for typing only: a code the dialog writes (normalised, or picked in
    // the lookup) may be longer, and then only shortening it is allowed until it fits again.
    connect(medCdOperador, &QLineEdit::textEdited, this,
            [this](const QString &text) { medCdOperador->setMaxLength(std::max(kTypedCodeLength, int(text.size()))); });
    // textChanged also fires when the program sets a different text, so writing a new code clears
    // the name. Code that fills both fields must set the code first and the name second.
    connect(medCdOperador, &QLineEdit::textChanged, this,
            [this] { kiv::runHandler(this, [this] { medCdOperadorChange(); }); });
    kiv::bindHandler(btpPesqOper, &QToolButton::clicked, this, &TfrmConfOper::btpPesqOperClick);
    btpPesqOper->BeforePesq = [this] { btpPesqOperBeforePesq(); };
    btpPesqOper->AfterPesq = [this] { btpPesqOperAfterPesq(); };
    // The signal is application-wide, so the slot filters for moves that start in the code field
    // and end inside this dialog.
    connect(qApp, &QApplication::focusChanged, this, &TfrmConfOper::onFocusChanged);

    resize(420, 110);
}

// The base destructors still delete child controls after this part of the object is gone. A focus
// change during that time must no longer reach onFocusChanged.
TfrmConfOper::~TfrmConfOper() { disconnect(qApp, nullptr, this, nullptr); }

void TfrmConfOper::onFocusChanged(QWidget *old, QWidget *now)
{
    // Only a move to another control of the dialog is an exit of the code field.
    if (old == medCdOperador && now && now != medCdOperador && isAncestorOf(now))
        kiv::runHandler(this, [this] { medCdOperadorExit(); });
}

void TfrmConfOper::setOperatorCode(const QString &code)
{
    // The limit is raised before the text is set, because QLineEdit cuts a text longer than its
    // limit. A code of 12 characters gives max(4, 12) = 12; deleting one character by hand then
    // lowers the limit to 11, and so on down to 4.
    medCdOperador->setMaxLength(std::max(kTypedCodeLength, int(code.size())));
    medCdOperador->setText(code);
}

// Callers use it in two ways: "T" with an empty code for the search list, or an empty first value
// with a code to look up one operator. The group applies in both.
void TfrmConfOper::openOperators(const QString &all, const QString &code)
{
    qryOperador->Close();
    qryOperador->ParamByName(QStringLiteral("P_TCDOPERADOR")).SetAsString(all);
    qryOperador->ParamByName(QStringLiteral("P_CDOPERADOR")).SetAsString(code);
    qryOperador->ParamByName(QStringLiteral("P_CDGRUPOPER")).SetAsString(stGrupOper);
    qryOperador->Open();
}

void TfrmConfOper::FormCreate()
{
    kiv::TfrmRotiGeral::FormCreate();
    const QString loggedIn = kiv::Operador();
    openOperators(QString(), loggedIn);
    // The logged-in operator is proposed only when the query finds that code for the group;
    // otherwise both fields start empty. The password has to be typed in either case.
    if (!qryOperador->IsEmpty()) {
        setOperatorCode(loggedIn);
        edtNmOper->setText(qryOperador->FieldByName(QStringLiteral("NMOPERADOR")).AsString());
    } else {
        setOperatorCode(QString());
        edtNmOper->clear();
    }
    edtSenha->clear();
}

void TfrmConfOper::medCdOperadorChange() { edtNmOper->clear(); }

// Leaving the field empty is accepted here, so the user can move on to the search or the password;
// only confirming insists on a code.
void TfrmConfOper::medCdOperadorExit() { Vd_Operador(false); }

void TfrmConfOper::btpPesqOperClick() { btpPesqOper->Pesquisa(); }

void TfrmConfOper::btpPesqOperBeforePesq() { openOperators(QStringLiteral("T"), QString()); }

void TfrmConfOper::btpPesqOperAfterPesq()
{
    // With no row to take over, the code and name already in the dialog stay as they are.
    if (qryOperador->IsEmpty())
        return;
    setOperatorCode(qryOperador->FieldByName(QStringLiteral("CDOPERADOR")).AsString());
    edtNmOper->setText(qryOperador->FieldByName(QStringLiteral("NMOPERADOR")).AsString());
}

// Checks the code in the field against the group and leaves the query on that operator's row. An
// empty code returns without touching the query, so the row from an earlier opening may still be
// current.
void TfrmConfOper::Vd_Operador(bool mandatory)
{
    if (medCdOperador->text().isEmpty()) {
        if (mandatory) {
            medCdOperador->setFocus();
            kiv::MensErro(msgPadrao->Msg(QStringLiteral("Oper_Deve")), true);
        }
        return;
    }
    const QString code = kiv::Ajusta(medCdOperador->text(), kOperatorCodeWidth);
    // A code already in its adjusted form is not written again, which leaves the field and its
    // limit alone.
    if (code != medCdOperador->text())
        setOperatorCode(code);
    openOperators(QString(), code);
    if (qryOperador->IsEmpty()) {
        medCdOperador->setFocus();
        kiv::MensErro(msgPadrao->Msg(QStringLiteral("Oper_N_cad")), true);
    }
    // The row stays current for the password check.
    edtNmOper->setText(qryOperador->FieldByName(QStringLiteral("NMOPERADOR")).AsString());
}

void TfrmConfOper::sbtConfirmaClick()
{
    // Repeated even if the code was checked on leaving the field: a search since then may have
    // moved the query, and the password must be compared with the row of the code now shown.
    Vd_Operador(true);
    if (edtSenha->text().isEmpty()) {
        edtSenha->setFocus();
        kiv::MensErro(msgPadrao->Msg(QStringLiteral("Senha_deve")), true);
    }
    if (kiv::SenhaOK(edtSenha->text(), qryOperador->FieldByName(QStringLiteral("CDSENHOPER")).AsString())) {
        // Set before closing, since the caller looks at it as soon as the modal run ends.
        boConfirmado = true;
        close();
        return;
    }
    // The dialog stays open for another try, with the rejected password selected so that typing
    // replaces it.
    edtSenha->setFocus();
    edtSenha->selectAll();
    boConfirmado = false;
    kiv::MensErro(msgPadrao->Msg(QStringLiteral("Sen_Inv")), true);
}

void TfrmConfOper::sbtCancelClick()
{
    kiv::TfrmRotiGeral::sbtCancelClick();
    boConfirmado = false;
    boIdCriado = false;
}

void TfrmConfOper::FormClose()
{
    kiv::TfrmRotiGeral::FormClose();
    // Makes the next CriaConfOper build a new dialog even while this one still waits for its
    // deletion.
    boIdCriado = false;
}

} // namespace kiv21100

void CriaConfOper(const QString &grupo)
{
    using kiv21100::TfrmConfOper;
    stGrupOper = grupo;
    {
        // The wait cursor covers creation and initialisation only. The guard restores it before
        // the dialog is shown, and also when either of them throws.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        // Both are tested because the flag can outlive the object: the pointer becomes null by
        // itself when the dialog is destroyed, the flag does not.
        if (!boIdCriado || !frmConfOper) {
            auto *dialog = new TfrmConfOper(kiv::hasHost() ? kiv::MainForm() : nullptr);
            // Kept after it closes, so that the caller can read its answer; released below.
            dialog->setAttribute(Qt::WA_DeleteOnClose, false);
            frmConfOper = dialog;
            try {
                dialog->Initialize();
            } catch (...) {
                // Deleting also empties frmConfOper, so a failed start leaves no half-initialised
                // dialog for the next call to show.
                delete dialog;
                throw;
            }
            boIdCriado = true;
        }
    }
    TfrmConfOper *dialog = frmConfOper;
    dialog->exec(); // its result is not read: boConfirmado is the answer
    // Escape ends the modal run without a close event; the dialog is closed all the same.
    boIdCriado = false;
    dialog->deleteLater(); // after the caller has read the answer
}
