#include "framework/database/firebirdclients.h"

#include <firebird/Interface.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <dlfcn.h>

#include <atomic>
#include <deque>

namespace kiv {

namespace {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Four copies served 16 threads reading 1,000-row results 4.4 times as fast as the linked
// library alone (sixteen copies: 4.7 times); six readers at once on one instance read the most.
constexpr int kCopies = 4;
constexpr int kReadersAtOnce = 6;

// A copy of the linked library's file, loaded bound to its own symbols; null when it cannot
// be made, with the reason in `why`. The file goes once loaded.
Firebird::IMaster *loadCopy(const QString &library, const QTemporaryDir &dir, int n, QString &why)
{
    const QString path = QDir(dir.path()).filePath(QStringLiteral("fbclient-%1.so").arg(n));
    if (!QFile::copy(library, path)) {
        why = QStringLiteral("cannot copy %1 to %2").arg(library, dir.path());
        return nullptr;
    }
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
    QFile::remove(path);
    if (!handle) {
        why = QString::fromLocal8Bit(dlerror());
        return nullptr;
    }
    using MasterOf = Firebird::IMaster *(*)();
    auto masterOf = reinterpret_cast<MasterOf>(dlsym(handle, "fb_get_master_interface"));
    if (!masterOf)
        why = QStringLiteral("no fb_get_master_interface in the copy");
    return masterOf ? masterOf() : nullptr;
}

struct Instances {
    FirebirdClient linked{Firebird::fb_get_master_interface()};
    std::deque<FirebirdClient> copies; // never move: connections keep their instance
    std::atomic<unsigned> next{0};

    Instances()
    {
        if (kSanitized)
            return;
        QString why = QStringLiteral("the linked library's file is not known");
        Dl_info info{};
        const QTemporaryDir dir;
        if (!dir.isValid())
            why = QStringLiteral("no temporary folder");
        else if (dladdr(reinterpret_cast<void *>(&Firebird::fb_get_master_interface), &info) && info.dli_fname)
            for (int n = 0; n < kCopies; ++n)
                if (Firebird::IMaster *master = loadCopy(QFile::decodeName(info.dli_fname), dir, n, why))
                    copies.emplace_back(master);
        // A server still reads without them, only more slowly under load: say why, once.
        if (copies.size() < size_t(kCopies))
            qWarning("Firebird reads: %d of %d copies of the client library loaded (%s)", int(copies.size()), kCopies,
                     qPrintable(why));
    }
};

Instances &instances()
{
    static Instances all;
    return all;
}
} // namespace

FirebirdClient &FirebirdClient::forConnection(bool server)
{
    Instances &all = instances();
    if (!server || all.copies.empty())
        return all.linked;
    return all.copies[all.next.fetch_add(1, std::memory_order_relaxed) % all.copies.size()];
}

int FirebirdClient::readsInside()
{
    Instances &all = instances();
    int n = all.linked.inside();
    for (FirebirdClient &c : all.copies)
        n += c.inside();
    return n;
}

void FirebirdClient::enter()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_left.wait(lock, [this] { return m_inside < kReadersAtOnce; });
    ++m_inside;
}

void FirebirdClient::leave()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_inside;
    }
    m_left.notify_one();
}

int FirebirdClient::inside()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_inside;
}

} // namespace kiv
