#pragma once
// The engines a database test runs on, one data row each:
//   sqlite             a temporary file, always
//   firebird-embedded  a temporary file opened without a server, when the client library can
//   firebird           a database of its own on the server of KIV_TEST_FIREBIRD
//   postgresql         a database of its own on the server of KIV_TEST_POSTGRES
// Each test program makes its databases when first needed, with the schema, and removes them
// at its end: the programs can run side by side, and beside others using the servers.
#include "framework/core/dbtarget.h"
#include "framework/core/kiverror.h"
#include "framework/database/dmdbgeral.h"

#include <QString>
#include <QTemporaryDir>
#include <map>
#include <memory>

namespace kivtest {

struct Engine {
    QString name;
    QString server; // the server's target from the environment (servers only)
    QString why;    // why the engine is not available here; empty when it is
};

class Engines {
public:
    Engines();
    ~Engines();
    const QList<Engine> &all() const { return m_engines; }
    // A test's data: the column "engine" with a row for each engine.
    void addEngineRows() const;
    QString why(const QString &name) const;

    // The engine's main test database, schema installed; null when the engine is absent.
    kiv::TDMDBGeral *db(const QString &name);
    // Where the main test database is (for more connections, e.g. from other threads).
    kiv::DbTarget target(const QString &name);
    // A second, independent connection to the main test database (another process's view).
    std::unique_ptr<kiv::TDMDBGeral> openAnother(const QString &name);
    // A new empty database of the engine, without the schema; removed at the end.
    kiv::DbTarget freshDatabase(const QString &name);
    // Empties every table of the main test database, children first.
    void clear(const QString &name);

private:
    const Engine &engine(const QString &name) const;
    kiv::DbTarget makeDatabase(const Engine &e);

    QTemporaryDir m_dir;
    QList<Engine> m_engines;
    int m_made = 0;
    std::map<QString, kiv::DbTarget> m_main;
    std::map<QString, std::unique_ptr<kiv::TDMDBGeral>> m_open;
    QList<kiv::DbTarget> m_serverDatabases; // dropped at the end
};

} // namespace kivtest

// Runs a statement of a test, reporting a failure of ours by its text instead of as a crash.
#define KIV_NO_THROW(statement)                                                                                        \
    do {                                                                                                               \
        try {                                                                                                          \
            statement;                                                                                                 \
        } catch (const kiv::Error &kivError) {                                                                         \
            QFAIL(qPrintable(QStringLiteral("raised: ") + kivError.text()));                                           \
        }                                                                                                              \
    } while (false)

// Inside a data-driven test: QFETCH the engine's name and skip the row when it is absent.
// A configured engine that fails to open fails the row.
#define KIV_ENGINE_DB(engines, var)                                                                                    \
    QFETCH(QString, engine);                                                                                           \
    if (!(engines).why(engine).isEmpty())                                                                              \
        QSKIP(qPrintable((engines).why(engine)));                                                                      \
    kiv::TDMDBGeral *var(nullptr);                                                                                     \
    KIV_NO_THROW((var) = (engines).db(engine));
