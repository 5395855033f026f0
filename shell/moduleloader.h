#pragma once
// The shell's module manager: finds the modules in one folder by their metadata files, opens
// a module by code (load, initialize once per load, IniProc) and stops every initialized
// module when the shell ends, the last initialized first.
#include "shell/moduleentry.h"

#include <QStringList>
#include <vector>

namespace kiv::shell {

class ModuleLoader {
public:
    explicit ModuleLoader(QString folder = {});
    ~ModuleLoader();

    const QString &folder() const { return m_folder; }
    // Reads every "*.json" of the folder, ordered by file name. Modules already loaded are
    // kept; only a loader with nothing loaded may rescan another folder.
    void scan();
    void setFolder(const QString &folder);

    const std::vector<ModuleEntry> &modules() const { return m_entries; }
    // By code, without regard to case; null for an unknown code.
    ModuleEntry *find(const QString &code);

    // Opens the module: param is null for a menu opening. Returns false with the text to show
    // when the module is unknown or cannot be loaded or initialized. The module's own
    // exceptions from IniProc propagate to the caller.
    bool open(const QString &code, const QVariant *param, QString *error);

    // Finalizes every initialized module, in the reverse order of their initialization.
    void shutdown();

private:
    QString m_folder;
    std::vector<ModuleEntry> m_entries;
    QStringList m_initOrder;
};

} // namespace kiv::shell
