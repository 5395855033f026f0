#include "framework/host/dispatcher.h"
#include "framework/core/kiverror.h"
#include "framework/core/messagetext.h"
#include "framework/host/host.h"
#include "framework/net/uiwait.h"

#include <QMetaMethod>
#include <QSet>
#include <QTimer>

namespace kiv {

namespace {
QSet<const QObject *> &running()
{
    static QSet<const QObject *> s;
    return s;
}

void report(const QString &text)
{
    if (hasHost())
        host().errorBox(text);
    else
        qWarning("%s", qPrintable(text));
}
} // namespace

void runReporting(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const Abort &) {
        // ends quietly: the message, if any, was shown already
    } catch (...) {
        report(failureText(std::current_exception()));
    }
}

bool runHandler(QObject *screen, const std::function<void()> &fn)
{
    // While a remote call waits (its UI thread still paints and runs timers), no handler starts:
    // the operation that made the call is not re-entered, whichever screen's it is.
    if (running().contains(screen) || uiWaiting())
        return false;
    running().insert(screen);
    runReporting(fn);
    running().remove(screen);
    return true;
}

bool handlerRunning(const QObject *screen) { return running().contains(screen); }

void runWhenIdle(QObject *screen, const std::function<void()> &fn)
{
    QTimer::singleShot(0, screen, [screen, fn] {
        if (!runHandler(screen, fn))
            QTimer::singleShot(50, screen, [screen, fn] { runWhenIdle(screen, fn); });
    });
}

bool invokeHandler(QObject *form, const char *name)
{
    const QMetaObject *mo = form->metaObject();
    const QByteArray signature = QByteArray(name) + "()";
    if (mo->indexOfMethod(signature.constData()) < 0)
        return false;
    return runHandler(form, [form, name] { QMetaObject::invokeMethod(form, name, Qt::DirectConnection); });
}

} // namespace kiv
