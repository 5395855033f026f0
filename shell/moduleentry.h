#pragma once
// One module of the suite as the shell knows it: the metadata read from "<code>.json" in the
// modules folder, the library it names, and where it stands in its life. The shell lists a
// module from its metadata alone; the library is loaded only when the module is opened.
//
//   Found --load()--> Loaded --initialize()--> Initialized --run()--> Running
//     ^                                                                  |
//     +------ load() again <------ Stopped <-------- stop() -------------+
//   Any step that fails leaves the entry Failed with an error text; a failed entry stays failed.
#include "framework/host/moduleabi.h"

#include <QLibrary>
#include <QString>
#include <QVariant>

namespace kiv::shell {

class ModuleEntry {
public:
    enum class State { Found, Loaded, Initialized, Running, Stopped, Failed };

    // Reads one metadata file. A file that cannot be read or misses a field gives a Failed
    // entry whose code is the file's base name in upper case.
    static ModuleEntry fromMetadata(const QString &jsonPath);

    ModuleEntry(const ModuleEntry &) = delete;
    ModuleEntry &operator=(const ModuleEntry &) = delete;
    ModuleEntry(ModuleEntry &&) = default;
    ModuleEntry &operator=(ModuleEntry &&) = default;
    ~ModuleEntry();

    const QString &code() const { return m_code; }
    const QString &caption() const { return m_caption; }
    const QString &version() const { return m_version; }
    const QString &menu() const { return m_menu; }
    const QString &metadataPath() const { return m_metadataPath; }
    // Path handed to QLibrary: the "library" base name inside the modules folder.
    QString libraryPath() const;

    State state() const { return m_state; }
    bool hasError() const { return m_state == State::Failed; }
    const QString &errorString() const { return m_error; }
    static QString stateName(State state);
    void setFailed(const QString &text) { fail(text); }

    // Each step is a no-op when the entry is already past it; false (and Failed) when it fails.
    bool load();
    bool initialize();
    // Calls IniProc with param (null for a menu opening). The module's own failures (a bad
    // parameter, a screen that cannot be made) propagate as exceptions and leave the state
    // alone: the module stays usable.
    bool run(const QVariant *param);
    // Runs Finalize once for an initialized module and lets the library go.
    void stop();

private:
    ModuleEntry() = default;
    bool fail(const QString &text);

    QString m_code;
    QString m_caption;
    QString m_library;
    QString m_version;
    QString m_menu;
    QString m_metadataPath;
    State m_state = State::Found;
    QString m_error;

    std::unique_ptr<QLibrary> m_lib;
    ModuleInitialize m_initialize = nullptr;
    ModuleFinalize m_finalize = nullptr;
    ModuleIniProc m_iniProc = nullptr;
};

} // namespace kiv::shell
