/*
 * Builds a read-only table with one row per entry of the loader, all within the constructor. The
 * rows are copies of what the loader held at that moment, so later state changes appear only in a
 * newly created dialog.
 */
#include "shell/moduleinfodialog.h"
#include "shell/moduleloader.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kiv::shell {

// The loader is used only during construction and no reference to it is kept. Widgets are parented
// to the dialog, and the table owns its items, so nothing here needs explicit deletion.
ModuleInfoDialog::ModuleInfoDialog(ModuleLoader &loader, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSituacaoModulos"));
    setWindowTitle(tr("Situação dos módulos"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Pasta: %1").arg(loader.folder()), this));

    const auto &entries = loader.modules();
    auto *table = new QTableWidget(int(entries.size()), 5, this);
    table->setObjectName(QStringLiteral("grdModulos"));
    table->setHorizontalHeaderLabels({tr("Código"), tr("Descrição"), tr("Versão"), tr("Situação"), tr("Detalhe")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < int(entries.size()); ++r) {
        const ModuleEntry &s = entries[size_t(r)];
        table->setItem(r, 0, new QTableWidgetItem(s.code()));
        table->setItem(r, 1, new QTableWidgetItem(s.caption()));
        table->setItem(r, 2, new QTableWidgetItem(s.version()));
        table->setItem(r, 3, new QTableWidgetItem(ModuleEntry::stateName(s.state())));
        // The last column has two uses: the error text for a failed entry, otherwise the path its
        // library is loaded from.
        table->setItem(r, 4, new QTableWidgetItem(s.hasError() ? s.errorString() : s.libraryPath()));
    }
    // Must follow the filling loop, since widths are measured from the cell contents; the last
    // column then stretches over the remaining width.
    table->resizeColumnsToContents();
    layout->addWidget(table, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so its click arrives as rejected() and not as
    // accepted().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(760, 320);
}

} // namespace kiv::shell
