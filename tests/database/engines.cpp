#include "engines.h"
#include "framework/core/kiverror.h"
#include "framework/database/schemainstaller.h"
#include "framework/database/sqlexec.h"
#include "schema/seed/fbcreate.h"

#include <QSqlDatabase>
#include <algorithm>

namespace kivtest {

Engines::Engines()
{
    m_engines << Engine{QStringLiteral("sqlite"), m_dir.filePath(QStringLiteral("test.db")), QString()};

    Engine embedded{QStringLiteral("firebird-embedded"), QString(), QString()};
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QIBASE"))) {
        embedded.why = QStringLiteral("Qt's Firebird driver is not installed");
    } else {
        const QString path = m_dir.filePath(QStringLiteral("test.fdb"));
        try {
            kivseed::createFirebirdDatabase(kiv::DbTarget::parse(QStringLiteral("firebird://") + path));
            embedded.target = QStringLiteral("firebird://") + path;
        } catch (const kiv::Error &e) {
            embedded.why = QStringLiteral("embedded Firebird is not available: ") + e.text();
        }
    }
    m_engines << embedded;

    const QString fb = qEnvironmentVariable("KIV_TEST_FIREBIRD");
    m_engines << Engine{QStringLiteral("firebird"), fb, fb.isEmpty() ? QStringLiteral("KIV_TEST_FIREBIRD is not set") : QString()};
    const QString pg = qEnvironmentVariable("KIV_TEST_POSTGRES");
    m_engines << Engine{QStringLiteral("postgresql"), pg, pg.isEmpty() ? QStringLiteral("KIV_TEST_POSTGRES is not set") : QString()};
}

QString Engines::target(const QString &name) const
{
    for (const Engine &e : m_engines) {
        if (e.name == name)
            return e.target;
    }
    return QString();
}

QString Engines::why(const QString &name) const
{
    for (const Engine &e : m_engines) {
        if (e.name == name)
            return e.why;
    }
    return QStringLiteral("unknown engine ") + name;
}

kiv::TDMDBGeral *Engines::db(const QString &name)
{
    auto it = m_open.find(name);
    if (it != m_open.end())
        return it->second.get();
    const QString t = target(name);
    if (t.isEmpty())
        return nullptr;
    auto db = kiv::TDMDBGeral::open(t, QStringLiteral("test-") + name);
    kiv::SchemaInstaller::ensure(*db);
    return m_open.emplace(name, std::move(db)).first->second.get();
}

std::unique_ptr<kiv::TDMDBGeral> Engines::openAnother(const QString &name)
{
    static int counter = 0;
    return kiv::TDMDBGeral::open(target(name), QStringLiteral("test-%1-other-%2").arg(name).arg(++counter));
}

void Engines::clear(const QString &name)
{
    kiv::TDMDBGeral *conn = db(name);
    QStringList tables = kiv::SchemaInstaller::tables(conn->dialect());
    std::reverse(tables.begin(), tables.end());
    kiv::SqlExec sql(conn);
    for (const QString &t : tables)
        sql.exec(QStringLiteral("DELETE FROM %1").arg(t)); // the schema's own table names
}

QString freshDatabase(Engines &engines, const QString &name, const QString &folder)
{
    if (name == QLatin1String("sqlite"))
        return folder + QStringLiteral("/fresh.db");
    if (name == QLatin1String("firebird-embedded")) {
        if (engines.target(name).isEmpty())
            return QString();
        const QString target = QStringLiteral("firebird://") + folder + QStringLiteral("/fresh.fdb");
        kivseed::createFirebirdDatabase(kiv::DbTarget::parse(target));
        return target;
    }
    kiv::TDMDBGeral *db = engines.db(name);
    if (!db)
        return QString();
    kiv::SchemaInstaller::drop(*db);
    return engines.target(name);
}

} // namespace kivtest
