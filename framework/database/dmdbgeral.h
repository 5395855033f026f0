#pragma once
// The host's general data module: one named database connection and its dialect.
// A connection belongs to the thread that opened it; a process with worker threads opens one
// per thread (open() with a name of its own). The process-wide default, used by queries that
// were given no connection, is set by the host.
#include "framework/core/dbtarget.h"
#include "framework/core/kivcoreexport.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <memory>
#include <vector>

class QSqlError;

namespace kiv {

class FirebirdReads;
class SqliteKeyLists;
class SqliteReads;

class KIVCORE_EXPORT TDMDBGeral {
public:
    // Opens the target; raises kiv::DatabaseError with the engine's text when it cannot.
    // An empty name gets a unique one.
    static std::unique_ptr<TDMDBGeral> open(const DbTarget &target, const QString &connectionName = QString());
    static std::unique_ptr<TDMDBGeral> open(const QString &targetText, const QString &connectionName = QString());
    ~TDMDBGeral();
    TDMDBGeral(const TDMDBGeral &) = delete;
    TDMDBGeral &operator=(const TDMDBGeral &) = delete;

    Dialect dialect() const { return m_target.dialect; }
    const DbTarget &target() const { return m_target; }
    QString connectionName() const { return m_name; }
    // Tells connections apart even when a name is used again after a close.
    quint64 serial() const { return m_serial; }
    QSqlDatabase database() const;

    // The process-wide default connection (not owned); null until the host sets one.
    static TDMDBGeral *instance();
    static void setInstance(TDMDBGeral *db);

    // One explicit transaction at a time (writers). SQLite takes its write lock at the start,
    // so two writers queue on the busy timeout instead of failing half-way.
    void beginTransaction();
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    // A statement prepared once on this connection and kept for reuse; while the kept one is
    // still being read (a read of the same text inside it), one prepared for this use.
    QSqlQuery &prepared(const QString &sql);
    // A statement prepared for one use; it stays valid until it is finished and another
    // preparedOnce() takes its place. Reads inside reads each get their own.
    QSqlQuery &preparedOnce(const QString &sql);
    // Drops the one-use statements that are finished (on Firebird each holds its transaction).
    void releaseOnce();
    // Reads of Qt's driver whose rows are still being taken on this connection.
    int openDriverReads() const { return m_openDriverReads; }
    void driverReadOpened() { ++m_openDriverReads; }
    void driverReadClosed() { --m_openDriverReads; }
    // SQLite: the tables of the lists of keys a statement joins (null when the driver gives
    // no handle).
    SqliteKeyLists *sqliteKeyLists() const { return m_sqliteKeyLists.get(); }
    // Forgets the kept statements (Firebird will not drop a table a prepared statement uses).
    void releaseStatements();
    // Firebird: the reads outside a transaction, through the client library on an attachment
    // of their own, attached on first use (null on the other engines). Raises
    // kiv::DatabaseError when it cannot attach.
    FirebirdReads *firebirdReads();
    // SQLite: every read, through the engine's interface on the driver's handle (null when
    // the driver gives no handle).
    SqliteReads *sqliteReads();

    // The engine's own text of an error (what kiv::DatabaseError carries).
    static QString errorText(const QSqlError &error);

private:
    TDMDBGeral(const DbTarget &target, const QString &name);
    void configureSqlite();
    void configurePostgres();
    void run(const QString &sql);
    // The statements of Qt's driver only: on Firebird they die with their transaction.
    void releaseDriverStatements();

    DbTarget m_target;
    QString m_name;
    quint64 m_serial = 0;
    bool m_inTransaction = false;
    // Behind pointers: a read holds its statement while a read inside it adds another.
    QHash<QString, std::shared_ptr<QSqlQuery>> m_statements;
    std::vector<std::unique_ptr<QSqlQuery>> m_once;
    int m_openDriverReads = 0;
    std::unique_ptr<FirebirdReads> m_firebirdReads;
    // Outlives the reads' statements, which may read its tables until they are finalised.
    std::unique_ptr<SqliteKeyLists> m_sqliteKeyLists;
    std::unique_ptr<SqliteReads> m_sqliteReads;
    bool m_sqliteReadsTried = false;
};

} // namespace kiv
