#pragma once
// The settings dialog of the menu: application server, database target, modules folder and
// access control.
#include "shell/shellsettings.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace kiv::shell {

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SettingsDialog(const ShellSettings &current, QWidget *parent = nullptr);

    // The settings as edited; the branch is carried over unchanged.
    ShellSettings settings() const;

private:
    ShellSettings m_start;
    QLineEdit *m_host = nullptr;
    QSpinBox *m_port = nullptr;
    QLineEdit *m_database = nullptr;
    QLineEdit *m_modules = nullptr;
    QCheckBox *m_access = nullptr;
};

} // namespace kiv::shell
