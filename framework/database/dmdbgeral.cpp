#include "framework/database/dmdbgeral.h"
#include "framework/core/kiverror.h"
#include "framework/database/firebirdreads.h"
#include "framework/database/sqlitefunctions.h"
#include "framework/database/sqlitekeylists.h"
#include "framework/database/sqlitereads.h"

#include <QAtomicInteger>
#include <QAtomicPointer>
#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>
#include <algorithm>
#include <mutex>

namespace kiv {

namespace {
QAtomicPointer<TDMDBGeral> g_instance;
QAtomicInteger<int> g_connectionCounter;
QAtomicInteger<quint64> g_serials;
constexpr qint64 kSqliteMappedBytes = qint64(1) << 30;
// Firebird's client library looks up the operating system's account with getpwuid(), which is
// not reentrant, while it attaches: two threads attaching at once overwrite each other's
// answer. Attachments are opened one at a time.
std::mutex g_firebirdAttaching;

QString driverName(Dialect dialect)
{
    switch (dialect) {
    case Dialect::SQLite: return QStringLiteral("QSQLITE");
    case Dialect::Firebird: return QStringLiteral("QIBASE");
    case Dialect::PostgreSQL: return QStringLiteral("QPSQL");
    }
    return QString();
}
} // namespace

QString TDMDBGeral::errorText(const QSqlError &error)
{
    // The engine's bare message is preferred; error.text() serves failures that carry no database
    // text, such as those raised by the driver itself.
    const QString engine = error.databaseText().trimmed();
    return engine.isEmpty() ? error.text().trimmed() : engine;
}

TDMDBGeral::TDMDBGeral(const DbTarget &target, const QString &name)
    : m_target(target), m_name(name), m_serial(g_serials.fetchAndAddRelaxed(1) + 1)
{
}

std::unique_ptr<TDMDBGeral> TDMDBGeral::open(const QString &targetText, const QString &connectionName)
{
    return open(DbTarget::parse(targetText), connectionName);
}

std::unique_ptr<TDMDBGeral> TDMDBGeral::open(const DbTarget &target, const QString &connectionName)
{
    const QString name = connectionName.isEmpty()
                             ? QStringLiteral("kivdb-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1) + 1)
                             : connectionName;
    if (QSqlDatabase::contains(name))
        throw Error(QStringLiteral("A database connection named \"%1\" is already open.").arg(name));
    const QString driver = driverName(target.dialect);
    if (!QSqlDatabase::isDriverAvailable(driver))
        throw DatabaseError(
            QStringLiteral("The %1 database driver (%2) is not installed.").arg(dialectName(target.dialect), driver));
    if (target.dialect == Dialect::SQLite)
        registerSqliteFunctions(); // before the driver opens its first connection

    std::unique_ptr<TDMDBGeral> self(new TDMDBGeral(target, name));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, name);
        db.setDatabaseName(target.database);
        if (!target.host.isEmpty())
            db.setHostName(target.host);
        if (target.port >= 0)
            db.setPort(target.port);
        if (!target.user.isEmpty())
            db.setUserName(target.user);
        if (!target.password.isEmpty())
            db.setPassword(target.password);
        if (target.dialect == Dialect::SQLite)
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        else if (target.dialect == Dialect::Firebird)
            db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        std::unique_lock<std::mutex> attaching(g_firebirdAttaching, std::defer_lock);
        if (target.dialect == Dialect::Firebird)
            attaching.lock();
        const bool opened = db.open();
        if (attaching.owns_lock())
            attaching.unlock();
        if (!opened) {
            const QString text = errorText(db.lastError());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            self->m_name.clear();
            throw DatabaseError(text);
        }
    }
    if (target.dialect == Dialect::SQLite)
        self->configureSqlite();
    else if (target.dialect == Dialect::PostgreSQL)
        self->configurePostgres();
    return self;
}

TDMDBGeral::~TDMDBGeral()
{
    if (g_instance.loadAcquire() == this)
        g_instance.storeRelease(nullptr);
    if (m_name.isEmpty())
        return;
    releaseStatements();
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (m_inTransaction)
            db.rollback();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

void TDMDBGeral::releaseDriverStatements()
{
    m_statements.clear();
    m_once.clear();
}

void TDMDBGeral::releaseStatements()
{
    releaseDriverStatements();
    if (m_firebirdReads)
        m_firebirdReads->release();
    if (m_sqliteReads)
        m_sqliteReads->release();
}

FirebirdReads *TDMDBGeral::firebirdReads()
{
    if (dialect() != Dialect::Firebird)
        return nullptr;
    if (!m_firebirdReads)
        m_firebirdReads = std::make_unique<FirebirdReads>(m_target);
    if (!m_firebirdReads->attached()) {
        const std::lock_guard<std::mutex> attaching(g_firebirdAttaching);
        m_firebirdReads->attach();
    }
    return m_firebirdReads.get();
}

SqliteReads *TDMDBGeral::sqliteReads()
{
    if (!m_sqliteReadsTried && dialect() == Dialect::SQLite) {
        m_sqliteReadsTried = true;
        m_sqliteReads = SqliteReads::on(database());
    }
    return m_sqliteReads.get();
}

// The false keeps the lookup from reopening a closed connection.
QSqlDatabase TDMDBGeral::database() const { return QSqlDatabase::database(m_name, false); }

TDMDBGeral *TDMDBGeral::instance() { return g_instance.loadAcquire(); }

void TDMDBGeral::setInstance(TDMDBGeral *db) { g_instance.storeRelease(db); }

void TDMDBGeral::run(const QString &sql)
{
    QSqlQuery q(database());
    if (!q.exec(sql))
        throw DatabaseError(errorText(q.lastError()));
}

void TDMDBGeral::configureSqlite()
{
    // Our PARAM and NVLSTR reach the driver's connections only when both sides use one
    // SQLite library; a driver with a copy of its own would fail every query that needs them.
    QSqlQuery q(database());
    if (!q.exec(QStringLiteral("SELECT KIV_SQLITE_VERSION(), sqlite_version()")) || !q.next()) {
        QSqlQuery v(database());
        const QString driverVersion = v.exec(QStringLiteral("SELECT sqlite_version()")) && v.next()
                                          ? v.value(0).toString()
                                          : QStringLiteral("unknown");
        throw DatabaseError(QStringLiteral("Qt's SQLite driver (SQLite %1) does not use the SQLite library this "
                                           "program is linked with (SQLite %2), so the database routines PARAM "
                                           "and NVLSTR cannot be registered on its connections.")
                                .arg(driverVersion, sqliteLibraryVersion()));
    }
    q.finish();
    // The shell and the server share the file: readers never wait for the writer.
    run(QStringLiteral("PRAGMA journal_mode=WAL"));
    run(QStringLiteral("PRAGMA synchronous=NORMAL"));
    run(QStringLiteral("PRAGMA foreign_keys=ON"));
    // A statement that writes many rows keeps the pages it changed in a journal of its own, to
    // undo itself alone; past 64 KiB that journal goes to a temporary file, and a multi-row
    // insert of a list wrote and read it back page by page. In memory it stays a copy.
    run(QStringLiteral("PRAGMA temp_store=MEMORY"));
    // Pages are read from the file mapped in memory, which every connection of the process
    // shares, instead of copied by a system call into each connection's own small cache.
    run(QStringLiteral("PRAGMA mmap_size=%1").arg(kSqliteMappedBytes));
    m_sqliteKeyLists = SqliteKeyLists::on(database());
}

void TDMDBGeral::configurePostgres()
{
    // NVL of the Oracle-dialect texts comes from orafce, whose functions live in "oracle".
    QSqlQuery q(database());
    if (!q.exec(QStringLiteral("SELECT current_setting('search_path')")) || !q.next())
        throw DatabaseError(errorText(q.lastError()));
    const QString path = q.value(0).toString();
    q.finish();
    bool onPath = false;
    for (const QString &schema : path.split(QLatin1Char(',')))
        onPath = onPath || schema.trimmed().compare(QLatin1String("oracle"), Qt::CaseInsensitive) == 0;
    // The schema goes last, so names in the schemas already listed still win: "public" becomes
    // "public, oracle". The false argument makes the change last for the session instead of the
    // current transaction.
    if (!onPath) {
        QSqlQuery set(database());
        set.prepare(QStringLiteral("SELECT set_config('search_path', ?, false)"));
        set.addBindValue(path + QStringLiteral(", oracle"));
        if (!set.exec())
            throw DatabaseError(errorText(set.lastError()));
    }
    run(QStringLiteral("SET DateStyle = ISO"));
}

void TDMDBGeral::beginTransaction()
{
    if (m_inTransaction)
        throw Error(QStringLiteral("A transaction is already open on connection \"%1\".").arg(m_name));
    // Firebird's driver keeps in a prepared query the transaction it last ran in; one kept
    // across a transaction's start or end would run on a finished one.
    if (dialect() == Dialect::Firebird)
        releaseDriverStatements();
    if (dialect() == Dialect::SQLite) {
        run(QStringLiteral("BEGIN IMMEDIATE"));
    } else {
        QSqlDatabase db = database();
        if (!db.transaction())
            throw DatabaseError(errorText(db.lastError()));
    }
    m_inTransaction = true;
}

void TDMDBGeral::commit()
{
    if (!m_inTransaction)
        throw Error(QStringLiteral("No transaction is open on connection \"%1\".").arg(m_name));
    // Statements still holding results would keep SQLite's read lock or a server cursor.
    for (auto &q : m_statements)
        q->finish();
    for (auto &q : m_once)
        q->finish();
    if (dialect() == Dialect::Firebird)
        releaseDriverStatements();
    if (dialect() == Dialect::SQLite) {
        run(QStringLiteral("COMMIT"));
    } else {
        QSqlDatabase db = database();
        if (!db.commit())
            throw DatabaseError(errorText(db.lastError()));
    }
    m_inTransaction = false;
}

void TDMDBGeral::rollback()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    for (auto &q : m_statements)
        q->finish();
    for (auto &q : m_once)
        q->finish();
    if (dialect() == Dialect::Firebird)
        releaseDriverStatements();
    if (dialect() == Dialect::SQLite) {
        run(QStringLiteral("ROLLBACK"));
    } else {
        QSqlDatabase db = database();
        if (!db.rollback())
            throw DatabaseError(errorText(db.lastError()));
    }
}

QSqlQuery &TDMDBGeral::preparedOnce(const QString &sql)
{
    auto free = std::find_if(m_once.begin(), m_once.end(), [](const auto &q) { return !q->isActive(); });
    if (free == m_once.end())
        free = m_once.insert(m_once.end(), std::make_unique<QSqlQuery>());
    QSqlQuery &q = **free;
    q = QSqlQuery(database());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DatabaseError(errorText(q.lastError()));
    return q;
}

void TDMDBGeral::releaseOnce()
{
    for (auto &q : m_once)
        if (!q->isActive())
            *q = QSqlQuery();
}

QSqlQuery &TDMDBGeral::prepared(const QString &sql)
{
    std::shared_ptr<QSqlQuery> &kept = m_statements[sql];
    if (kept && kept->isActive())
        return preparedOnce(sql);
    if (kept)
        return *kept;
    auto q = std::make_shared<QSqlQuery>(database());
    q->setForwardOnly(true);
    if (!q->prepare(sql)) {
        const QString text = errorText(q->lastError());
        m_statements.remove(sql);
        throw DatabaseError(text);
    }
    kept = q;
    return *kept;
}

} // namespace kiv
