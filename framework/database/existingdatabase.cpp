/*
 * Opens a database only if it is already there: local files are checked on disk first, then the
 * opened connection is searched for a known table. Either failure raises a DatabaseError whose
 * text names the command that creates what is lacking.
 */
#include "framework/database/existingdatabase.h"
#include "framework/core/kiverror.h"

#include <QFileInfo>
#include <QSqlDatabase>

namespace kiv {

namespace {
// The embedded engines work on a file of this machine; opening a missing one would create it.
bool isLocalFile(const DbTarget &target)
{
    // An in-memory database has no file to look for.
    if (target.dialect == Dialect::SQLite)
        return target.database != QLatin1String(":memory:");
    return isEmbeddedFirebird(target);
}

// One table stands for the whole schema. Case is ignored because engines fold unquoted names
// differently: Firebird to upper case, PostgreSQL to lower.
bool hasSchema(TDMDBGeral &db)
{
    for (const QString &table : db.database().tables())
        if (table.compare(QLatin1String("FILIAL"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
} // namespace

bool isEmbeddedFirebird(const DbTarget &target) { return target.dialect == Dialect::Firebird && target.host.isEmpty(); }

QString embeddedFirebirdRefusal(const DbTarget &target)
{
    return QStringLiteral(
               "O arquivo Firebird embutido %1 não pode ser compartilhado pelo shell e pelo servidor de "
               "aplicação; use um servidor Firebird (firebird://máquina:porta/caminho) ou um arquivo SQLite.")
        .arg(target.display());
}

QString missingDatabaseText(const DbTarget &target)
{
    return QStringLiteral("O banco de dados %1 não existe; crie-o com kiv-seed --db %1.").arg(target.display());
}

std::unique_ptr<TDMDBGeral> openExistingDatabase(const DbTarget &target, const QString &connectionName)
{
    if (isLocalFile(target) && !QFileInfo(target.database).isFile())
        throw DatabaseError(missingDatabaseText(target));
    auto db = TDMDBGeral::open(target, connectionName);
    // Throwing here destroys db, which closes the connection and frees its name.
    if (!hasSchema(*db))
        throw DatabaseError(QStringLiteral("O banco de dados %1 não tem as tabelas do sistema; crie-as com "
                                           "kiv-seed --db %1.")
                                .arg(target.display()));
    return db;
}

} // namespace kiv
