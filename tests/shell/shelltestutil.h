#pragma once
// Shared fixtures of the shell tests: the recording fixture module, a small database with the
// tables the shell reads, and a local port where nothing answers.
#include <QString>
#include <QStringList>
#include <memory>

namespace kiv {
class TDMDBGeral;
}

namespace shelltest {

QString fixtureDir();

// True when the build tree holds the KIV21100 module: its metadata and the library it names.
bool realModuleBuilt();

// The calls the fixture module recorded, oldest first ("Initialize", "IniProc()", ...).
QStringList fixtureCalls();
void resetFixtureCalls();

// Fills a database that has the schema: branches 01 and 02; operators DEMO (password "demo")
// and 000000000042 (password "segredo"); DEMO may use KIV21100 and KIVFIX01; KIV21100 is
// bound to branch 02.
void fillShellRows(kiv::TDMDBGeral &db);
// A new SQLite file with the schema and those rows.
std::unique_ptr<kiv::TDMDBGeral> makeFixtureDb(const QString &path);

// A loopback port bound but not listening, so a connection is refused at once. The port is
// held until the object goes away.
class DeadPort {
public:
    DeadPort();
    ~DeadPort();
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

} // namespace shelltest
