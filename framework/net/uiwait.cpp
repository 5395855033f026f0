#include "framework/net/uiwait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kiv {

namespace {

int g_waiting = 0;

// The threads that run the UI thread's blocking steps, kept for the next step instead of one
// started per step. A step posted while the others are busy (a wait within a wait, from a timer
// that runs during the first) gets a thread of its own, so it never queues behind one.
class WaitingThreads {
public:
    ~WaitingThreads()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread &t : m_threads)
            t.join();
    }

    void post(std::function<void()> step)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_steps.push_back(std::move(step));
        if (qsizetype(m_steps.size()) > m_idle)
            m_threads.emplace_back([this] { serve(); });
        else
            m_wake.notify_one();
    }

private:
    void serve()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            ++m_idle;
            m_wake.wait(lock, [this] { return m_stopping || !m_steps.empty(); });
            --m_idle;
            if (m_steps.empty())
                return; // stopping
            std::function<void()> step = std::move(m_steps.front());
            m_steps.pop_front();
            lock.unlock();
            step();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_steps;
    std::vector<std::thread> m_threads;
    qsizetype m_idle = 0;
    bool m_stopping = false;
};

WaitingThreads &waitingThreads()
{
    static WaitingThreads threads;
    return threads;
}

} // namespace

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
        std::promise<void> finished;
    };
    auto shared = std::make_shared<Shared>();
    std::future<void> finished = shared->finished.get_future();
    QEventLoop loop;
    waitingThreads().post([&work, shared, &loop] {
        try {
            work();
        } catch (...) {
            shared->failure = std::current_exception();
        }
        shared->done = true;
        // Queued: the loop quits from its own thread once it runs (or at once if it already ended).
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        shared->finished.set_value();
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
    finished.wait();
    --g_waiting;
    // The quit posted by the worker must not reach a loop that no longer exists.
    QCoreApplication::removePostedEvents(&loop, QEvent::MetaCall);
    if (shared->failure)
        std::rethrow_exception(shared->failure);
}

} // namespace kiv
