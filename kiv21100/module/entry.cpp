// Entry points the host calls, the module variables, and the creating routine.
#include "kiv21100/generation/frmconfoper.h"
#include "kiv21100/module/frmgeraplanvoo.h"
#include "kiv21100/module/modulevars.h"

#include "framework/core/kiverror.h"
#include "framework/host/formregistry.h"
#include "framework/host/host.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopeGuard>

extern "C" {
KIV_MODULE_VARIABLE kiv21100::TfrmGeraPlanVoo *frmGeraPlanVoo = nullptr;
KIV_MODULE_VARIABLE bool boStCriado = false;
KIV_MODULE_VARIABLE QString StLocalCriacao;
KIV_MODULE_VARIABLE QPointer<QWidget> frmOrig;
KIV_MODULE_VARIABLE bool boManutDelClick = false;
}

namespace kiv21100 {

bool isSmallDisplay() { return kiv::host().screenSize() == QSize(640, 480); }

void CriaGeraPlanVoo(const QString &mode, QWidget *caller)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    StLocalCriacao = mode.toUpper();
    frmOrig = caller;
    if (!boStCriado || !frmGeraPlanVoo) {
        auto *form = new TfrmGeraPlanVoo;
        frmGeraPlanVoo = form;
        try {
            form->Initialize();
        } catch (...) {
            frmGeraPlanVoo = nullptr;
            delete form;
            throw;
        }
        kiv::host().addChildWindow(form); // shows it: FormShow, then FormActivate
        boStCriado = true;
    }
    TfrmGeraPlanVoo *form = frmGeraPlanVoo;
    QWidget *frame = form->frameWindow();
    frame->show();
    frame->raise();
    if (auto *sub = qobject_cast<QMdiSubWindow *>(frame)) {
        if (sub->mdiArea())
            sub->mdiArea()->setActiveSubWindow(sub);
    }
    if (isSmallDisplay())
        frame->showMaximized();
    else
        frame->showNormal();
}

} // namespace kiv21100

KIV_MODULE_EXPORT void Initialize()
{
    boStCriado = false;
    boIdCriado = false; // the operator dialog's unit
}

KIV_MODULE_EXPORT void Finalize()
{
    StLocalCriacao.clear();
    stGrupOper.clear(); // the operator dialog's unit
    stFilial.clear();
}

// Param null: opening from the menu. Otherwise [mode, caller's form handle]; a Param that is
// neither raises the conversion error before any screen is made.
KIV_MODULE_EXPORT void IniProc(const QVariant *param)
{
    QString mode = QStringLiteral("MENU");
    QWidget *caller = nullptr;
    if (param && !param->isNull()) {
        const QVariantList list = param->toList();
        bool ok = list.size() >= 2 && list.at(0).canConvert<QString>();
        const qint32 handle = ok ? list.at(1).toInt(&ok) : 0;
        if (!ok)
            throw kiv::ConversionError(QStringLiteral("Parâmetros de abertura inválidos para o módulo KIV21100."));
        mode = list.at(0).toString();
        caller = kiv::FormHandles::resolve(handle);
    }
    kiv21100::CriaGeraPlanVoo(mode, caller);
}
