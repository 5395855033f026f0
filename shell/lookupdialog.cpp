/*
 * Shows the given rows in a table, hides those without the typed text and answers the picked one
 * by its index. Rows are hidden, never removed or reordered, so a table row number stays an index
 * into the caller's list. Typing leads to applyFilter, while the OK button, a double click and
 * Enter in the filter line all end in pickCurrent, the one place that sets m_picked.
 */
#include "shell/lookupdialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kiv::shell {

LookupDialog::LookupDialog(const QString &title, const QStringList &headers, const QList<QStringList> &rows,
                           QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPesquisa"));
    setWindowTitle(title.isEmpty() ? tr("Pesquisa") : title);
    resize(520, 360);

    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(tr("Filtrar:"), this);
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("edtFiltro"));
    label->setBuddy(m_filter);
    layout->addWidget(label);
    layout->addWidget(m_filter);

    m_table = new QTableWidget(rows.size(), headers.size(), this);
    m_table->setObjectName(QStringLiteral("grdPesquisa"));
    m_table->setHorizontalHeaderLabels(headers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < rows.size(); ++r) {
        // value(c) gives an empty string where a row is shorter than the headers, so each cell
        // gets an item; cells beyond the headers are dropped.
        for (int c = 0; c < headers.size(); ++c)
            m_table->setItem(r, c, new QTableWidgetItem(rows[r].value(c)));
    }
    m_table->resizeColumnsToContents();
    layout->addWidget(m_table, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Selecionar"));
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("Cancelar"));
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &LookupDialog::pickCurrent);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this] { pickCurrent(); });
    connect(m_filter, &QLineEdit::textChanged, this, &LookupDialog::applyFilter);
    // Arrow keys in the filter line move through the table, so typing and choosing need no
    // change of focus.
    m_filter->installEventFilter(this);

    // With a row selected from the start, Enter picks at once, before anything is typed.
    if (!rows.isEmpty())
        m_table->selectRow(0);
    m_filter->setFocus();
}

QList<int> LookupDialog::visibleRows() const
{
    QList<int> out;
    for (int r = 0; r < m_table->rowCount(); ++r) {
        if (!m_table->isRowHidden(r))
            out << r;
    }
    return out;
}

// Setting the text emits textChanged, so applyFilter has run by the time this returns.
void LookupDialog::setFilter(const QString &text) { m_filter->setText(text); }

void LookupDialog::applyFilter(const QString &text)
{
    const QString wanted = text.trimmed();
    int first = -1;
    for (int r = 0; r < m_table->rowCount(); ++r) {
        bool match = wanted.isEmpty();
        // One matching column is enough and ends the loop: " sp " is trimmed and finds "SP" in any
        // column.
        for (int c = 0; !match && c < m_table->columnCount(); ++c) {
            const QTableWidgetItem *item = m_table->item(r, c);
            match = item && item->text().contains(wanted, Qt::CaseInsensitive);
        }
        m_table->setRowHidden(r, !match);
        if (match && first < 0)
            first = r;
    }
    // A current row that is still visible is kept. If it was row 0 and the filter leaves rows 2
    // and 5, row 2 is selected.
    const int current = m_table->currentRow();
    if (current < 0 || m_table->isRowHidden(current)) {
        if (first >= 0)
            m_table->selectRow(first);
        else
            m_table->clearSelection();
    }
}

void LookupDialog::pickCurrent()
{
    const int r = m_table->currentRow();
    // clearSelection in applyFilter leaves currentRow() as it was, so the row must also be visible
    // and selected; otherwise the dialog stays open.
    if (r < 0 || m_table->isRowHidden(r) || !m_table->item(r, 0) || !m_table->item(r, 0)->isSelected())
        return;
    m_picked = r;
    accept();
}

bool LookupDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_filter && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: QCoreApplication::sendEvent(m_table, event); return true;
        case Qt::Key_Return:
        // Returning true stops the key here, so it does not also press the default button.
        case Qt::Key_Enter: pickCurrent(); return true;
        default: break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

int LookupDialog::pick(const QString &title, const QStringList &headers, const QList<QStringList> &rows,
                       QWidget *parent)
{
    LookupDialog dialog(title, headers, rows, parent);
    dialog.exec();
    // The result of exec is not needed: after a cancel the picked row is still -1.
    return dialog.pickedRow();
}

} // namespace kiv::shell
