#pragma once
// The entry of a module opened on a generated plan: its start parameters, and its single
// screen, made once and brought to the front on every further entry.
#include "framework/forms/rotigeral.h"
#include "framework/host/host.h"
#include "kivplan/kivplanexport.h"

#include <QPointer>
#include <QVariant>

namespace kivplan {

struct StartParams {
    QString mode = QStringLiteral("MENU");
    QWidget *caller = nullptr; // none from the menu, or when the caller has closed
};

// Param null: the menu. Otherwise [mode, caller's form handle]; anything else raises the
// conversion error naming the module before any screen is made.
KIVPLAN_EXPORT StartParams readStartParams(const QVariant *param, const QString &moduleCode);

// Shows the screen in the host's main window, in front and restored (maximized on a
// 640 x 480 display).
KIVPLAN_EXPORT void bringToFront(kiv::TfrmRotiGeral &form);

// The module's one screen: made (and initialized) when there is none, then brought to front.
template <class Form>
Form &singleScreen(QPointer<Form> &instance)
{
    if (!instance) {
        auto *form = new Form;
        try {
            form->Initialize();
        } catch (...) {
            delete form;
            throw;
        }
        instance = form;
        kiv::host().addChildWindow(form);
    }
    bringToFront(*instance);
    return *instance;
}

// IniProc of such a module. Param null: the menu, the operator picks branch and day.
// [mode, caller]: the screen stands on the caller's current row, on every entry.
template <class Form>
void openModule(QPointer<Form> &instance, const QVariant *param, const QString &moduleCode)
{
    const StartParams start = readStartParams(param, moduleCode);
    Form &form = singleScreen(instance);
    if (start.caller)
        form.openOn(start.caller);
}

} // namespace kivplan
