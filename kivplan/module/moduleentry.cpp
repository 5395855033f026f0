/*
 * Decodes what the host passes at opening and brings the module's window forward. Decoding comes
 * first, since the caller found there decides whether the screen is then positioned on a row.
 */
#include "kivplan/module/moduleentry.h"

#include "framework/core/kiverror.h"
#include "framework/host/formregistry.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace kivplan {

StartParams readStartParams(const QVariant *param, const QString &moduleCode)
{
    StartParams start;
    if (!param || param->isNull())
        return start;
    const QVariantList list = param->toList();
    bool ok = list.size() >= 2 && list.at(0).canConvert<QString>();
    // toInt() clears ok for a handle that is no number, so either bad element ends in the same
    // error; elements after the second are ignored.
    const qint32 handle = ok ? list.at(1).toInt(&ok) : 0;
    if (!ok)
        throw kiv::ConversionError(
            QStringLiteral("Parâmetros de abertura inválidos para o módulo %1.").arg(moduleCode));
    start.mode = list.at(0).toString().toUpper();
    start.caller = kiv::FormHandles::resolve(handle);
    return start;
}

void bringToFront(kiv::TfrmRotiGeral &form)
{
    QWidget *frame = form.frameWindow();
    frame->show();
    frame->raise();
    if (auto *sub = qobject_cast<QMdiSubWindow *>(frame); sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
    // showNormal() also ends a minimized state, which show() and raise() leave as it is.
    if (kiv::host().screenSize() == QSize(640, 480))
        frame->showMaximized();
    else
        frame->showNormal();
}

} // namespace kivplan
