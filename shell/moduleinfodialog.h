#pragma once
// "Situação dos módulos": every module found, with its state and the error of a failed one.
#include <QDialog>

namespace kiv::shell {

class ModuleLoader;

class ModuleInfoDialog : public QDialog {
    Q_OBJECT
public:
    ModuleInfoDialog(ModuleLoader &loader, QWidget *parent = nullptr);
};

} // namespace kiv::shell
