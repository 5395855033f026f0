/*
 * Keeps the list of entries and, separately, the codes of initialized modules in the order they
 * came up. open() adds to that order and shutdown() consumes it from the end. While it holds any
 * code, the list is frozen: scan() and setFolder() return without effect, so no entry that still
 * has to be finalized is dropped.
 */
#include "shell/moduleloader.h"
#include "shell/msgg.h"

#include <QDir>
#include <QFileInfo>

namespace kiv::shell {

ModuleLoader::ModuleLoader(QString folder) : m_folder(std::move(folder)) {}

// Runs while the entries still exist; after an explicit shutdown() the order is empty and this
// does nothing.
ModuleLoader::~ModuleLoader() { shutdown(); }

void ModuleLoader::setFolder(const QString &folder)
{
    if (!m_initOrder.isEmpty())
        return;
    m_folder = folder;
    scan();
}

void ModuleLoader::scan()
{
    if (!m_initOrder.isEmpty())
        return;
    m_entries.clear();
    if (m_folder.isEmpty())
        return;
    const QDir dir(m_folder);
    const QStringList files = dir.entryList({QStringLiteral("*.json")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString &file : files) {
        // A file that failed to parse is listed too, and keeps its own error instead of the
        // duplicate text.
        ModuleEntry entry = ModuleEntry::fromMetadata(dir.filePath(file));
        // Two files naming the same code: the first one wins, the second stays listed as failed.
        if (const ModuleEntry *first = find(entry.code()); first && !entry.hasError())
            entry.setFailed(QStringLiteral("Módulo %1: já descrito em %2.")
                                .arg(entry.code(), QFileInfo(first->metadataPath()).fileName()));
        m_entries.push_back(std::move(entry));
    }
}

// The pointer refers into m_entries, so it is valid only until the next scan that rebuilds the
// list.
ModuleEntry *ModuleLoader::find(const QString &code)
{
    const QString wanted = code.trimmed();
    for (ModuleEntry &entry : m_entries) {
        if (entry.code().compare(wanted, Qt::CaseInsensitive) == 0)
            return &entry;
    }
    return nullptr;
}

bool ModuleLoader::open(const QString &code, const QVariant *param, QString *error)
{
    ModuleEntry *entry = find(code);
    if (!entry) {
        if (error)
            *error = msgG(QStringLiteral("Mod_N_Enc")).arg(code.trimmed());
        return false;
    }
    // Taken before initialize(), because afterwards a first opening and a repeated one look the
    // same.
    const bool wasInitialized =
        entry->state() == ModuleEntry::State::Initialized || entry->state() == ModuleEntry::State::Running;
    if (!entry->initialize()) {
        if (error)
            *error = entry->errorString();
        return false;
    }
    if (!wasInitialized) {
        // Recorded before run(), so a module whose IniProc throws is still finalized at shutdown.
        // Removing first keeps each code once, at its latest position.
        m_initOrder.removeAll(entry->code());
        m_initOrder.append(entry->code());
    }
    return entry->run(param);
}

void ModuleLoader::shutdown()
{
    // Codes are taken off before stop() is called. With A, B, C initialized in turn, C stops first
    // and A last.
    while (!m_initOrder.isEmpty()) {
        if (ModuleEntry *entry = find(m_initOrder.takeLast()))
            entry->stop();
    }
}

} // namespace kiv::shell
