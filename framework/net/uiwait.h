#pragma once
// A blocking step of the user-interface thread (a remote call) that keeps the screen alive: the
// work runs on a worker thread while the UI thread waits in a local event loop that paints and
// runs timers (the busy animation moves) but delivers no user input, so no handler is started
// by the operator meanwhile; input typed during the wait is delivered after it. Off the UI
// thread, or without an application object, the work simply runs.
#include "framework/host/kivframeworkexport.h"
#include <functional>

namespace kiv {

// Runs work and returns when it is done; work's exception is raised here. When the application
// is quitting the wait ends early: cancel is then called (from the UI thread) so that the work
// returns soon.
KIVFRAMEWORK_EXPORT void runWhileUiWaits(const std::function<void()> &work, const std::function<void()> &cancel = {});

// True while the UI thread waits in runWhileUiWaits.
KIVFRAMEWORK_EXPORT bool uiWaiting();

} // namespace kiv
