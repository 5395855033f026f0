#include "shell/moduleloader.h"
#include "shell/msgg.h"

#include <QDir>
#include <QFileInfo>

namespace kiv::shell {

ModuleLoader::ModuleLoader(QString folder) : m_folder(std::move(folder)) {}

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
    m_specs.clear();
    if (m_folder.isEmpty())
        return;
    const QDir dir(m_folder);
    const QStringList files = dir.entryList({QStringLiteral("*.json")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString &file : files) {
        ModuleSpec spec = ModuleSpec::fromMetadata(dir.filePath(file));
        // Two files naming the same code: the first one wins, the second stays listed as failed.
        if (const ModuleSpec *first = find(spec.code()); first && !spec.hasError())
            spec.setFailed(QStringLiteral("Módulo %1: já descrito em %2.")
                               .arg(spec.code(), QFileInfo(first->metadataPath()).fileName()));
        m_specs.push_back(std::move(spec));
    }
}

ModuleSpec *ModuleLoader::find(const QString &code)
{
    const QString wanted = code.trimmed();
    for (ModuleSpec &spec : m_specs) {
        if (spec.code().compare(wanted, Qt::CaseInsensitive) == 0)
            return &spec;
    }
    return nullptr;
}

bool ModuleLoader::open(const QString &code, const QVariant *param, QString *error)
{
    ModuleSpec *spec = find(code);
    if (!spec) {
        if (error)
            *error = msgG(QStringLiteral("Mod_N_Enc")).arg(code.trimmed());
        return false;
    }
    const bool wasInitialized = spec->state() == ModuleSpec::State::Initialized
                                || spec->state() == ModuleSpec::State::Running;
    if (!spec->initialize()) {
        if (error)
            *error = spec->errorString();
        return false;
    }
    if (!wasInitialized) {
        m_initOrder.removeAll(spec->code());
        m_initOrder.append(spec->code());
    }
    return spec->run(param);
}

void ModuleLoader::shutdown()
{
    while (!m_initOrder.isEmpty()) {
        if (ModuleSpec *spec = find(m_initOrder.takeLast()))
            spec->stop();
    }
}

} // namespace kiv::shell
