/*
 * Numbers each form on first request and keeps two maps in step, number to form and form to
 * number, until the form's destruction clears both entries.
 */
#include "framework/host/formregistry.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

namespace kiv {

namespace {
struct Table {
    qint32 next = 1;
    QHash<qint32, QPointer<QWidget>> byHandle;
    QHash<const QObject *, qint32> byForm;
};
Table &table()
{
    static Table t;
    return t;
}
} // namespace

qint32 FormHandles::handleOf(QWidget *form)
{
    if (!form)
        return 0;
    Table &t = table();
    auto it = t.byForm.constFind(form);
    // An address alone proves nothing, since a new widget may reuse it; the handle must still
    // resolve to this form.
    if (it != t.byForm.constEnd() && t.byHandle.value(*it) == form)
        return *it;
    const qint32 handle = t.next++;
    t.byHandle.insert(handle, form);
    t.byForm.insert(form, handle);
    QObject::connect(form, &QObject::destroyed, [handle](QObject *gone) {
        Table &tt = table();
        tt.byHandle.remove(handle);
        tt.byForm.remove(gone);
    });
    return handle;
}

QWidget *FormHandles::resolve(qint32 handle) { return table().byHandle.value(handle).data(); }

} // namespace kiv
