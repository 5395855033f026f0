#include "framework/net/uiwait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <atomic>
#include <exception>
#include <memory>
#include <thread>

namespace kiv {

namespace {
int g_waiting = 0;
}

bool uiWaiting() { return g_waiting > 0; }

void runWhileUiWaits(const std::function<void()> &work, const std::function<void()> &cancel)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    struct Shared {
        std::atomic<bool> done{false};
        std::exception_ptr failure;
    };
    auto shared = std::make_shared<Shared>();
    QEventLoop loop;
    std::thread worker([&work, shared, &loop] {
        try {
            work();
        } catch (...) {
            shared->failure = std::current_exception();
        }
        shared->done = true;
        // Queued: the loop quits from its own thread once it runs (or at once if it already ended).
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    ++g_waiting;
    while (!shared->done) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (!shared->done) {
            // The loop ended without the work: the application is quitting.
            if (cancel)
                cancel();
            break;
        }
    }
    worker.join();
    --g_waiting;
    // The quit posted by the worker must not reach a loop that no longer exists.
    QCoreApplication::removePostedEvents(&loop, QEvent::MetaCall);
    if (shared->failure)
        std::rethrow_exception(shared->failure);
}

} // namespace kiv
