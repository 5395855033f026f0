#pragma once
// The engines a database test runs on, one data row each:
//   sqlite             a temporary file, always
//   firebird-embedded  a temporary file opened without a server, when the client library can
//   firebird           the server in KIV_TEST_FIREBIRD
//   postgresql         the server in KIV_TEST_POSTGRES
// The shared server databases come with the schema (scripts/dbservers.sh); each test empties
// the tables it fills.
#include "framework/core/kiverror.h"
#include "framework/database/dmdbgeral.h"

#include <QString>
#include <QTemporaryDir>
#include <map>
#include <memory>

namespace kivtest {

struct Engine {
    QString name;
    QString target;       // empty: not available here
    QString why;          // why not, for QSKIP
};

class Engines {
public:
    Engines();
    const QList<Engine> &all() const { return m_engines; }
    // The engine's connection with the schema installed, opened on first use; null when the
    // engine is not available (skip()) here.
    kiv::TDMDBGeral *db(const QString &name);
    // A second, independent connection to the same database (another process's view).
    std::unique_ptr<kiv::TDMDBGeral> openAnother(const QString &name);
    QString target(const QString &name) const;
    QString why(const QString &name) const;
    // Empties every table on the engine, children first.
    void clear(const QString &name);

private:
    QTemporaryDir m_dir;
    QList<Engine> m_engines;
    std::map<QString, std::unique_ptr<kiv::TDMDBGeral>> m_open;
};

// A fresh empty database of the engine (temporary file for the file engines; for the servers
// the shared test database with every table dropped). Empty target when not available.
QString freshDatabase(Engines &engines, const QString &name, const QString &folder);

} // namespace kivtest

// Runs a statement of a test, reporting a failure of ours by its text instead of as a crash.
#define KIV_NO_THROW(statement)                                                           \
    do {                                                                                   \
        try {                                                                              \
            statement;                                                                     \
        } catch (const kiv::Error &kivError) {                                             \
            QFAIL(qPrintable(QStringLiteral("raised: ") + kivError.text()));               \
        }                                                                                  \
    } while (false)

// Inside a data-driven test: QFETCH the engine's name and skip the row when it is absent.
// A configured engine that fails to open fails the row.
#define KIV_ENGINE_DB(engines, var)                                                       \
    QFETCH(QString, engine);                                                               \
    kiv::TDMDBGeral *var = nullptr;                                                        \
    KIV_NO_THROW(var = (engines).db(engine));                                              \
    if (!var)                                                                              \
        QSKIP(qPrintable((engines).why(engine)));

