#include "shelltestutil.h"

#include "framework/core/password.h"
#include "framework/database/dmdbgeral.h"
#include "framework/database/schemainstaller.h"
#include "framework/database/sqlexec.h"

#include <QDir>
#include <QLibrary>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace shelltest {

QString fixtureDir() { return QStringLiteral(KIV_FIXTURE_DIR); }

bool realModuleBuilt()
{
    const QDir modules(qEnvironmentVariable("KIV_BUILD_DIR") + QStringLiteral("/modules"));
    if (!modules.exists(QStringLiteral("kiv21100.json")))
        return false;
    for (const QString &file : modules.entryList({QStringLiteral("*kiv21100*")}, QDir::Files)) {
        if (QLibrary::isLibrary(file))
            return true;
    }
    return false;
}

namespace {
QFunctionPointer fixtureSymbol(const char *name)
{
    // A load of our own each time: the shell's loader unloads the library when it stops a
    // module, and a QLibrary that loaded it once would not notice. dlopen hands back the copy
    // the shell loaded, so the calls recorded are the shell's.
    // Loaded with the shell's own hint: whichever of the two loads the library first decides
    // how it is mapped (Qt keeps the first load's hints), and without the hint the shell's
    // unload would really unmap it, taking the calls recorded with it.
    QLibrary lib(fixtureDir() + QStringLiteral("/kivfixture_good"));
    lib.setLoadHints(QLibrary::PreventUnloadHint);
    if (!lib.load())
        throw std::runtime_error(lib.errorString().toStdString());
    return lib.resolve(name);
}
} // namespace

QStringList fixtureCalls()
{
    using Fn = const char *(*)();
    auto fn = reinterpret_cast<Fn>(fixtureSymbol("FixtureCalls"));
    if (!fn)
        throw std::runtime_error("fixture module not found");
    const QString text = QString::fromUtf8(fn());
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char(';'));
}

void resetFixtureCalls()
{
    using Fn = void (*)();
    auto fn = reinterpret_cast<Fn>(fixtureSymbol("FixtureReset"));
    if (!fn)
        throw std::runtime_error("fixture module has no FixtureReset");
    fn();
}

void fillShellRows(kiv::TDMDBGeral &db)
{
    kiv::SqlExec sql(&db);
    kiv::SqlTransaction tx(sql);
    // Out of order, so that only an ORDER BY gives them sorted.
    const QString filial = QStringLiteral("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES (?, ?)");
    sql.exec(filial, {QStringLiteral("02"), QStringLiteral("Filial Galeão")});
    sql.exec(filial, {QStringLiteral("01"), QStringLiteral("Filial Guarulhos")});
    const QString oper = QStringLiteral("INSERT INTO OPERADOR (CDOPERADOR, NMOPERADOR, CDSENHOPER) VALUES (?, ?, ?)");
    sql.exec(oper, {QStringLiteral("DEMO"), QStringLiteral("Operador de demonstração"),
                    kiv::hashPassword(QStringLiteral("demo"))});
    sql.exec(oper, {QStringLiteral("000000000042"), QStringLiteral("Operador numérico"),
                    kiv::hashPassword(QStringLiteral("segredo"))});
    const QString acesso = QStringLiteral("INSERT INTO ACESSOMODULO (CDOPERADOR, CDMODULO) VALUES (?, ?)");
    sql.exec(acesso, {QStringLiteral("DEMO"), QStringLiteral("KIV21100")});
    sql.exec(acesso, {QStringLiteral("DEMO"), QStringLiteral("KIVFIX01")});
    sql.exec(QStringLiteral("INSERT INTO MODULOFILIAL (CDMODULO, CDFILIAL) VALUES (?, ?)"),
             {QStringLiteral("KIV21100"), QStringLiteral("02")});
    tx.commit();
}

std::unique_ptr<kiv::TDMDBGeral> makeFixtureDb(const QString &path)
{
    auto db = kiv::TDMDBGeral::open(path);
    kiv::SchemaInstaller::install(*db);
    fillShellRows(*db);
    return db;
}

DeadPort::DeadPort()
{
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
        throw std::runtime_error("no loopback port");
    socklen_t len = sizeof addr;
    ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &len);
    m_port = ntohs(addr.sin_port);
}

DeadPort::~DeadPort()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace shelltest
