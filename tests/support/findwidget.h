#pragma once
// Tests reach a screen's controls, record sets and queries by objectName, never through the
// form's members, so the layout can change without touching them. A name that is not there
// (or not of that type) ends the test run at once with the name.
#include <QObject>
#include <QtGlobal>

namespace kivtest {

template <typename T>
T *widget(const QObject *form, const char *name)
{
    T *found = form ? form->findChild<T *>(QLatin1String(name)) : nullptr;
    if (!found)
        qFatal("no %s named %s", T::staticMetaObject.className(), name);
    return found;
}

} // namespace kivtest
