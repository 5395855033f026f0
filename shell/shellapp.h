#pragma once
// One run of the shell: the settings and options, the database, the module loader, the host
// and the main window, brought up and taken down in order. Two kinds of run: the interactive
// one (login dialog, event loop) and the screenshot one (offscreen, no questions asked).
#include "shell/shellsettings.h"

#include <memory>

class QSettings;

namespace kiv {
class TDMDBGeral;
}

namespace kiv::shell {

class MainWindow;
class ModuleLoader;
class QuitSignals;
class ShellData;
class ShellHost;

class ShellApp {
public:
    explicit ShellApp(ShellOptions options);
    ~ShellApp();

    // Needs a QApplication. Answers the process's exit code.
    int run();

private:
    int runInteractive();
    int runScreenshot();

    // Opens the configured database; the text to show when it cannot.
    bool openDatabase(QString *error);
    void bringUp();
    void applyServer();
    void setBranch(const QString &code);
    void editSettings();
    void shutdown();

    std::unique_ptr<QuitSignals> m_quit;
    ShellOptions m_options;
    std::unique_ptr<QSettings> m_qsettings;
    ShellSettings m_settings;
    std::unique_ptr<TDMDBGeral> m_db;
    std::unique_ptr<ShellData> m_data;
    std::unique_ptr<ModuleLoader> m_loader;
    std::unique_ptr<ShellHost> m_host;
    std::unique_ptr<MainWindow> m_window;
};

} // namespace kiv::shell
