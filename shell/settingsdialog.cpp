/*
 * Shows the shell settings for editing and hands back an edited copy; nothing is stored or applied
 * here. The constructor fills the controls from the settings it is given and keeps those settings
 * in m_start. After the dialog is accepted the caller asks settings() for the result, and saving
 * it is the caller's work.
 */
#include "shell/settingsdialog.h"
#include "shell/msgg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kiv::shell {

SettingsDialog::SettingsDialog(const ShellSettings &current, QWidget *parent) : QDialog(parent), m_start(current)
{
    setObjectName(QStringLiteral("frmConfiguracoes"));
    setWindowTitle(tr("Configurações"));

    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;

    m_host = new QLineEdit(current.serverHost, this);
    m_host->setObjectName(QStringLiteral("edtServidor"));
    m_port = new QSpinBox(this);
    m_port->setObjectName(QStringLiteral("spePorta"));
    // The range must come before the value: a QSpinBox starts with 0 to 99 and clamps, so a port
    // of 8080 set first would end as 99.
    m_port->setRange(1, 65535);
    m_port->setValue(current.serverPort);
    form->addRow(tr("Servidor de aplicação:"), m_host);
    form->addRow(tr("Porta:"), m_port);

    m_database = new QLineEdit(current.database, this);
    m_database->setObjectName(QStringLiteral("edtBanco"));
    m_database->setPlaceholderText(
        tr("arquivo SQLite, firebird://host:porta/caminho ou postgresql://usuario@host:porta/banco"));
    form->addRow(tr("Banco de dados:"), m_database);

    auto *modulesRow = new QHBoxLayout;
    // Shows the folder in effect, not the raw modulesDir. settings() reads this field back, so OK
    // stores the folder shown even if it was not touched.
    m_modules = new QLineEdit(current.effectiveModulesDir(), this);
    m_modules->setObjectName(QStringLiteral("edtModulos"));
    auto *browse = new QPushButton(tr("..."), this);
    browse->setObjectName(QStringLiteral("btnModulos"));
    modulesRow->addWidget(m_modules, 1);
    modulesRow->addWidget(browse);
    form->addRow(tr("Pasta dos módulos:"), modulesRow);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(this, tr("Pasta dos módulos"), m_modules->text());
        // getExistingDirectory() answers an empty string when cancelled; the folder typed before
        // then stays.
        if (!dir.isEmpty())
            m_modules->setText(dir);
    });

    m_access = new QCheckBox(tr("Controlar o acesso dos operadores aos módulos"), this);
    m_access->setObjectName(QStringLiteral("chkControlaAcesso"));
    m_access->setChecked(current.controlaAcesso);
    form->addRow(QString(), m_access);
    layout->addLayout(form);

    auto *note = new QLabel(msgG(QStringLiteral("Conf_Reini")), this);
    note->setWordWrap(true);
    layout->addWidget(note);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancelar"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Done last, when the layout holds all rows, so the height fits them.
    resize(560, sizeHint().height());
}

ShellSettings SettingsDialog::settings() const
{
    // Starting from m_start keeps what has no control here, such as otherServers.
    ShellSettings s = m_start;
    s.serverHost = m_host->text().trimmed();
    s.serverPort = m_port->value();
    s.database = m_database->text().trimmed();
    s.modulesDir = m_modules->text().trimmed();
    s.controlaAcesso = m_access->isChecked();
    return s;
}

} // namespace kiv::shell
