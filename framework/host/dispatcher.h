#pragma once
// Every UI event handler of a screen runs through runHandler(): a silent kiv::Abort ends it
// quietly, any other failure goes to the host's error box, and nothing crosses the Qt event
// loop. While one handler of a screen runs, events for other handlers of the same screen
// (timer ticks included) are dropped, and while a remote call waits no handler starts at all,
// so a blocking call is never re-entered.
#include "framework/host/kivframeworkexport.h"
#include <QObject>
#include <functional>

namespace kiv {

// Runs fn as a handler of the screen; false when it was dropped because another handler of
// that screen was running.
KIVFRAMEWORK_EXPORT bool runHandler(QObject *screen, const std::function<void()> &fn);

// True while a handler of the screen is running.
KIVFRAMEWORK_EXPORT bool handlerRunning(const QObject *screen);

// Runs fn as a handler of the screen as soon as nothing keeps it from starting (the handler
// under way has ended, no remote call waits); never dropped. Gone with the screen.
KIVFRAMEWORK_EXPORT void runWhenIdle(QObject *screen, const std::function<void()> &fn);

// Runs fn and reports any failure like a handler would, but without the re-entrancy rule
// (for code that must run even inside another handler, such as a modal dialog's own events).
KIVFRAMEWORK_EXPORT void runReporting(const std::function<void()> &fn);

// Invokes a handler of a form by name (a public slot or Q_INVOKABLE without arguments),
// through the dispatcher. Used by automation and tests; false if dropped or not found.
KIVFRAMEWORK_EXPORT bool invokeHandler(QObject *form, const char *name);

// Connects a signal to a guarded member handler of the form.
template <typename Sender, typename Signal, typename Form, typename Handler>
QMetaObject::Connection bindHandler(Sender *sender, Signal signal, Form *form, Handler handler)
{
    return QObject::connect(sender, signal, form,
                            [form, handler](auto &&...) { runHandler(form, [form, handler] { (form->*handler)(); }); });
}

} // namespace kiv
