/*
 * Turns a metadata file into an entry and walks it through loading, initialization, running and
 * stopping of its library. The later steps pull in the earlier ones: run() calls initialize(),
 * which calls load(), so a caller may start at any of them. m_state decides what each step still
 * has to do, and the three function pointers are usable only between a successful load() and the
 * end of stop(). Problems the entry detects itself go through fail(), which keeps the text to be
 * shown.
 */
#include "shell/moduleentry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace kiv::shell {

// Always returns an entry, failed or not, so a bad file can still be listed. The checks run from
// readable to valid JSON to required fields, and the first one that fails supplies the error text.
ModuleEntry ModuleEntry::fromMetadata(const QString &jsonPath)
{
    ModuleEntry entry;
    entry.m_metadataPath = jsonPath;
    // Provisional code, so that errors found before "code" is read can name the module: "fat.json"
    // gives "FAT". It is replaced once the required fields have passed.
    entry.m_code = QFileInfo(jsonPath).completeBaseName().toUpper();
    const QString file = QFileInfo(jsonPath).fileName();

    QFile f(jsonPath);
    if (!f.open(QIODevice::ReadOnly)) {
        entry.fail(QStringLiteral("Módulo %1: o arquivo de descrição %2 não pôde ser lido (%3).")
                       .arg(entry.m_code, file, f.errorString()));
        return entry;
    }
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    // Valid JSON whose top level is an array parses without error, so it needs the second test and
    // its own text.
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        entry.fail(QStringLiteral("Módulo %1: o arquivo de descrição %2 é inválido (%3).")
                       .arg(entry.m_code, file,
                            err.error != QJsonParseError::NoError ? err.errorString()
                                                                  : QStringLiteral("não é um objeto JSON")));
        return entry;
    }
    const QJsonObject o = doc.object();
    for (const char *field : {"code", "caption", "library"}) {
        // toString() yields an empty text for a missing field and for a value that is not a
        // string, so "code": 12 is rejected just like an absent or blank code.
        if (o.value(QLatin1String(field)).toString().trimmed().isEmpty()) {
            entry.fail(QStringLiteral("Módulo %1: o arquivo de descrição %2 não informa \"%3\".")
                           .arg(entry.m_code, file, QLatin1String(field)));
            return entry;
        }
    }
    entry.m_code = o.value(QLatin1String("code")).toString().trimmed().toUpper();
    entry.m_caption = o.value(QLatin1String("caption")).toString();
    entry.m_library = o.value(QLatin1String("library")).toString().trimmed();
    // Version and menu are optional; when absent they stay empty and the entry is still usable.
    entry.m_version = o.value(QLatin1String("version")).toString();
    entry.m_menu = o.value(QLatin1String("menu")).toString();
    return entry;
}

ModuleEntry::~ModuleEntry() = default;

// Resolved against the folder of the metadata file, not the working directory: "/m/fat.json"
// naming "fat" gives "/m/fat". Empty when the entry failed before its library name was read.
QString ModuleEntry::libraryPath() const
{
    if (m_library.isEmpty())
        return {};
    return QFileInfo(m_metadataPath).absoluteDir().filePath(m_library);
}

QString ModuleEntry::stateName(State state)
{
    switch (state) {
    case State::Found: return QStringLiteral("encontrado");
    case State::Loaded: return QStringLiteral("carregado");
    case State::Initialized: return QStringLiteral("inicializado");
    case State::Running: return QStringLiteral("em execução");
    case State::Stopped: return QStringLiteral("finalizado");
    case State::Failed: return QStringLiteral("com falha");
    }
    return {};
}

// Returns false so that a step can record the failure and leave in one statement. A later call
// replaces the earlier text.
bool ModuleEntry::fail(const QString &text)
{
    m_state = State::Failed;
    m_error = text;
    return false;
}

// Maps the library and resolves its three entry points. Success means all three are present, so
// the later steps call them without a null check.
bool ModuleEntry::load()
{
    if (m_state == State::Failed)
        return false;
    // Loaded, Initialized and Running already have their library. Stopped goes on, because stop()
    // cleared the pointers and they must be resolved again.
    if (m_state != State::Found && m_state != State::Stopped)
        return true;

    m_lib = std::make_unique<QLibrary>(libraryPath());
    // Widgets and meta-objects of a module can outlive Finalize inside Qt's own tables until
    // the process ends, so the code stays mapped after unload().
    m_lib->setLoadHints(QLibrary::PreventUnloadHint);
    if (!m_lib->load()) {
        return fail(QStringLiteral("Módulo %1: a biblioteca %2 não pôde ser carregada (%3).")
                        .arg(m_code, m_library, m_lib->errorString()));
    }
    m_initialize = reinterpret_cast<ModuleInitialize>(m_lib->resolve(kModuleInitializeSymbol));
    m_finalize = reinterpret_cast<ModuleFinalize>(m_lib->resolve(kModuleFinalizeSymbol));
    m_iniProc = reinterpret_cast<ModuleIniProc>(m_lib->resolve(kModuleIniProcSymbol));
    // Picks the first absent symbol in this order, so a library lacking both Finalize and IniProc
    // is reported for Finalize alone.
    const char *missing = !m_initialize ? kModuleInitializeSymbol
                          : !m_finalize ? kModuleFinalizeSymbol
                          : !m_iniProc  ? kModuleIniProcSymbol
                                        : nullptr;
    if (missing) {
        m_lib->unload();
        // A rejected library must leave no entry point behind, not even those that were found.
        m_initialize = nullptr;
        m_finalize = nullptr;
        m_iniProc = nullptr;
        return fail(QStringLiteral("Módulo %1: a biblioteca %2 não exporta %3.")
                        .arg(m_code, m_library, QLatin1String(missing)));
    }
    m_state = State::Loaded;
    return true;
}

bool ModuleEntry::initialize()
{
    if (!load())
        return false;
    // After load() succeeds, any other state means Initialize has already run for this load, so it
    // is not called twice.
    if (m_state != State::Loaded)
        return true;
    // Unlike those of IniProc, exceptions from Initialize stop here and become a Failed entry. The
    // second handler covers types not derived from std::exception, which carry no text to show.
    try {
        m_initialize();
    } catch (const std::exception &e) {
        return fail(QStringLiteral("Módulo %1: falha na inicialização (%2).").arg(m_code, QString::fromUtf8(e.what())));
    } catch (...) {
        return fail(QStringLiteral("Módulo %1: falha na inicialização.").arg(m_code));
    }
    m_state = State::Initialized;
    return true;
}

bool ModuleEntry::run(const QVariant *param)
{
    if (!initialize())
        return false;
    // The state changes only after IniProc returns. If it throws on a first opening, the entry
    // remains Initialized, which stop() still finalizes; on a later opening it remains Running.
    m_iniProc(param);
    m_state = State::Running;
    return true;
}

// Does nothing for an entry that is Found, Stopped or Failed, so repeated calls are harmless.
void ModuleEntry::stop()
{
    if (m_state == State::Loaded) {
        // never initialized, so there is nothing to finalize
        m_lib->unload();
        m_state = State::Stopped;
        return;
    }
    if (m_state != State::Initialized && m_state != State::Running)
        return;
    // Stopped before Finalize runs: a failing Finalize must not be retried at the next stop.
    m_state = State::Stopped;
    try {
        m_finalize();
    } catch (const std::exception &e) {
        fail(QStringLiteral("Módulo %1: falha na finalização (%2).").arg(m_code, QString::fromUtf8(e.what())));
    } catch (...) {
        fail(QStringLiteral("Módulo %1: falha na finalização.").arg(m_code));
    }
    // Cleared whether or not Finalize threw; this comes after the call because m_finalize is
    // needed until then.
    m_initialize = nullptr;
    m_finalize = nullptr;
    m_iniProc = nullptr;
    m_lib->unload();
}

} // namespace kiv::shell
