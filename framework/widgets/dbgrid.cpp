#include "framework/widgets/dbgrid.h"
#include "framework/core/kiverror.h"
#include "framework/host/dispatcher.h"
#include "framework/host/host.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <algorithm>

namespace kiv {

// Paints through the grid's hook and opens cell editors only once the set is in edit.
class DBGridDelegate : public QStyledItemDelegate {
public:
    explicit DBGridDelegate(TDBGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        TClientDataSet *ds = m_grid->linkedSet();
        if (!m_grid->OnDrawColumnCell || !ds) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        TDBGrid::CellState state;
        state.selected = option.state & QStyle::State_Selected;
        state.focused = option.state & QStyle::State_HasFocus;
        state.row = index.row();
        // Fields hold no value of their own, so the scope is opened on the painted row for as long
        // as the hook runs.
        TClientDataSet::DisplayRowScope scope(*ds, index.row());
        // Pen, brush or font changes made by the hook must not carry over to the next cell.
        painter->save();
        m_grid->OnDrawColumnCell(painter, option.rect, index.column(), state);
        painter->restore();
    }

    // The editor opens on the current row; the set goes into edit with the first change of
    // its text (opening it only to look changes nothing).
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // An exception must not run on into the view's event handling; a null editor makes the
        // view open none.
        try {
            m_grid->beginCellEdit(index);
        } catch (...) {
            m_grid->report(std::current_exception());
            return nullptr;
        }
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (editor) {
            editor->installEventFilter(m_grid);
            m_grid->m_editor = editor;
            // textEdited fires for the user's changes only, so filling the editor from the model
            // does not put the set into edit.
            if (auto *line = qobject_cast<QLineEdit *>(editor))
                connect(line, &QLineEdit::textEdited, m_grid, [grid = m_grid, line] { grid->editorTyped(line); });
        }
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *line = qobject_cast<QLineEdit *>(editor);
        // isModified is false after setText and true after a user's change: the first fill passes,
        // a refresh during typing does not.
        if (line && line->isModified())
            return; // keep what is being typed
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        // If another editor has been opened meanwhile, the pointer to it must survive the end of
        // this one.
        if (m_grid->m_editor == editor)
            m_grid->m_editor = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }

private:
    TDBGrid *m_grid;
};

TDBGrid::TDBGrid(const QString &name, QWidget *parent) : QTableView(parent), m_model(new TDataSetModel(this))
{
    setObjectName(name);
    setModel(m_model);
    setItemDelegate(new DBGridDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::DoubleClicked);
    setTabKeyNavigation(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setMinimumWidth(14);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Failures the model meets while storing a cell arrive here instead of as exceptions;
    // flushEditor relies on this to learn of them.
    m_model->OnError = [this](const std::exception_ptr &failure) { report(failure); };
    connect(m_model, &QAbstractItemModel::modelReset, this, &TDBGrid::applyWidths);
}

TClientDataSet *TDBGrid::linkedSet() const { return m_model->LinkActive() ? m_model->DataSet() : nullptr; }

void TDBGrid::SetDataSource(TDataSource *source)
{
    if (TDataSource *old = m_model->DataSource())
        disconnect(old, nullptr, this, nullptr);
    if (m_flushSet)
        m_flushSet->removePendingTextFlush(this);
    disconnect(m_focusConnection);
    m_model->SetDataSource(source);
    if (source) {
        // Connected after the model, so the model has its rows when the grid follows the set.
        connect(source, &TDataSource::dataChanged, this, &TDBGrid::followSet);
        connect(source, &TDataSource::rowsChanged, this, &TDBGrid::followSet);
        connect(source, &TDataSource::stateChanged, this, &TDBGrid::followSet);
        if (TClientDataSet *ds = source->DataSet()) {
            m_flushSet = ds;
            ds->addPendingTextFlush(this, [this] { flushEditor(); });
            m_focusConnection = connect(ds, &TClientDataSet::focusRequested, this, &TDBGrid::focusRequested);
        }
    }
    applyWidths();
    followSet();
}

void TDBGrid::SetColumns(const QList<GridColumn> &columns)
{
    m_model->SetColumns(columns);
    applyWidths();
    followSet();
}

void TDBGrid::SetColumnField(int column, const QString &fieldName)
{
    m_model->SetColumnField(column, fieldName);
    applyWidths();
}

void TDBGrid::applyWidths()
{
    const QList<GridColumn> cols = m_model->Columns();
    const QFontMetrics cell = fontMetrics();
    const QFontMetrics title = horizontalHeader()->fontMetrics();
    for (int i = 0; i < cols.size(); ++i) {
        int width = cols[i].width;
        if (width <= 0) {
            // Wide enough for the field's display width in digits, and for the title.
            TField *f = m_model->ColumnField(i);
            const int chars = f ? f->DisplayWidth() : 10;
            const QString header = m_model->headerData(i, Qt::Horizontal).toString();
            const int titleWidth = horizontalHeader()->isHidden() ? 0 : title.horizontalAdvance(header) + 8;
            // With digits 7 pixels wide, 10 characters need 70; a title of 90 counts as 98, so the
            // column becomes 98 + 8 = 106.
            width = std::max(cell.horizontalAdvance(QString(chars, QLatin1Char('0'))), titleWidth) + 8;
        }
        setColumnWidth(i, width);
    }
}

void TDBGrid::SetReadOnly(bool readOnly)
{
    m_model->SetReadOnly(readOnly);
    // Besides stopping the view from opening editors, NoEditTriggers is what keyPressEvent tests
    // before it appends, inserts or deletes.
    setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                             : QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed
                                   | QAbstractItemView::DoubleClicked);
}

void TDBGrid::SetRowSelect(bool rowSelect)
{
    m_rowSelect = rowSelect;
    setSelectionBehavior(rowSelect || m_multiSelect ? SelectRows : SelectItems);
}

void TDBGrid::SetMultiSelect(bool multiSelect)
{
    m_multiSelect = multiSelect;
    setSelectionMode(multiSelect ? ExtendedSelection : SingleSelection);
    // Multi-select forces whole rows even without m_rowSelect, because SelectedRows finds only
    // rows selected in full. Both flags are kept, so the two setters can be called in either
    // order.
    setSelectionBehavior(m_rowSelect || multiSelect ? SelectRows : SelectItems);
}

void TDBGrid::SetShowTitles(bool show)
{
    horizontalHeader()->setVisible(show);
    applyWidths(); // a hidden title no longer widens its column
}
void TDBGrid::SetShowIndicator(bool show) { verticalHeader()->setVisible(show); }
void TDBGrid::SetGridLines(bool show) { setShowGrid(show); }
void TDBGrid::SetTabMovesBetweenCells(bool tabs) { setTabKeyNavigation(tabs); }
void TDBGrid::SetConfirmDelete(bool confirm) { m_confirmDelete = confirm; }

void TDBGrid::SetAlwaysShowSelection(bool always)
{
    QPalette pal = palette();
    // A default palette carries the application's colours, so switching off brings back the usual
    // inactive ones, whatever was set here before.
    const QPalette base;
    pal.setColor(QPalette::Inactive, QPalette::Highlight,
                 always ? base.color(QPalette::Active, QPalette::Highlight)
                        : base.color(QPalette::Inactive, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 always ? base.color(QPalette::Active, QPalette::HighlightedText)
                        : base.color(QPalette::Inactive, QPalette::HighlightedText));
    setPalette(pal);
}

void TDBGrid::SetColumnsResizable(bool resizable)
{
    horizontalHeader()->setSectionResizeMode(resizable ? QHeaderView::Interactive : QHeaderView::Fixed);
}

QList<int> TDBGrid::SelectedRows() const
{
    QList<int> rows;
    if (!selectionModel() || !linkedSet())
        return rows;
    // Model rows count from 0 and record numbers from 1: rows 4 and 0 come out as 5 and 1, then
    // sorted as 1 and 5.
    for (const QModelIndex &i : selectionModel()->selectedRows())
        rows << i.row() + 1;
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TDBGrid::SetRowSelected(int recNo, bool selected)
{
    if (recNo < 1 || recNo > m_model->rowCount())
        return;
    // Only the mark changes; the current cell, and with it the set's record, stays where it is.
    selectionModel()->select(m_model->index(recNo - 1, 0),
                             (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                                 | QItemSelectionModel::Rows);
}

void TDBGrid::ClearSelectedRows() { selectionModel()->clearSelection(); }

int TDBGrid::SelectedIndex() const { return currentIndex().isValid() ? currentIndex().column() : 0; }

void TDBGrid::SetSelectedIndex(int column)
{
    TClientDataSet *ds = linkedSet();
    if (!ds || column < 0 || column >= m_model->columnCount())
        return;
    const int row = std::max(ds->currentDisplayRow(), 0);
    if (row < m_model->rowCount())
        selectionModel()->setCurrentIndex(m_model->index(row, column), m_multiSelect
                                                                           ? QItemSelectionModel::NoUpdate
                                                                           : QItemSelectionModel::ClearAndSelect);
}

TField *TDBGrid::SelectedField() const { return m_model->ColumnField(SelectedIndex()); }

void TDBGrid::SetEditorMode(bool on)
{
    if (on && !EditorMode() && currentIndex().isValid())
        edit(currentIndex());
    else if (!on && m_editor) {
        // The commit has to come first: closing the editor does not store its text.
        commitData(m_editor);
        closeEditor(m_editor, QAbstractItemDelegate::NoHint);
        setFocus();
    }
}

void TDBGrid::focusRequested(TField *field)
{
    if (!linkedSet())
        return;
    // A field without a column here leaves the focus untouched.
    const int column = ColumnOfField(field->FieldName());
    if (column < 0)
        return;
    setFocus(Qt::OtherFocusReason);
    SetSelectedIndex(column);
}

void TDBGrid::followSet()
{
    TClientDataSet *ds = linkedSet();
    // A cell editor lives as long as the row's edit: a post or cancel elsewhere ends it.
    if (m_editor && !m_flushing && (!ds || ds->State() == TClientDataSet::dsBrowse))
        closeEditor(m_editor, QAbstractItemDelegate::NoHint);
    if (m_following || !ds || m_model->Updating())
        return;
    const int row = ds->currentDisplayRow();
    if (row < 0 || row >= m_model->rowCount() || currentIndex().row() == row)
        return;
    m_following = true;
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    QItemSelectionModel::SelectionFlags how = QItemSelectionModel::NoUpdate;
    if (!m_multiSelect)
        how = QItemSelectionModel::ClearAndSelect
              | (m_rowSelect ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate);
    selectionModel()->setCurrentIndex(m_model->index(row, column), how);
    scrollTo(currentIndex());
    m_following = false;
}

void TDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous); // writes what the previous cell's editor holds
    TClientDataSet *ds = linkedSet();
    if (m_following || m_model->Updating() || !ds || !current.isValid() || current.row() == ds->currentDisplayRow())
        return;
    run([&] { m_model->MoveToRow(current.row()); });
    followSet(); // a refused post keeps the set, and so the grid, on its row
}

void TDBGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Without tab navigation, Tab in a cell editor leaves the grid as it does outside one.
    const bool leave =
        !tabKeyNavigation()
        && (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem);
    QTableView::closeEditor(editor, leave ? QAbstractItemDelegate::NoHint : hint);
    // Closing hands the focus back to the grid, so moving on to the neighbouring control has to
    // wait until then.
    if (leave)
        focusNextPrevChild(hint == QAbstractItemDelegate::EditNextItem);
}

void TDBGrid::beginCellEdit(const QModelIndex &index)
{
    // createEditor catches this and opens no editor; an exception from the move below ends the
    // same way.
    if (!linkedSet())
        throw Abort();
    m_model->MoveToRow(index.row());
}

void TDBGrid::editorTyped(QWidget *editor)
{
    TClientDataSet *ds = linkedSet();
    // Only the first change needs Edit; after it the set is no longer in browse state.
    if (!ds || ds->State() != TClientDataSet::dsBrowse)
        return;
    bool ok = false;
    run([&] {
        ds->Edit();
        ok = true;
    });
    // Reporting may have let the editor go, so it is closed only if it is still the grid's own.
    // The typed text is not stored.
    if (!ok && editor == m_editor)
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

void TDBGrid::flushEditor()
{
    if (!m_editor || m_flushing)
        return;
    {
        const QScopedValueRollback<bool> flushing(m_flushing, true);
        m_flushFailure = nullptr;
        commitData(m_editor);
    }
    if (m_flushFailure) {
        std::exception_ptr failure = m_flushFailure;
        m_flushFailure = nullptr;
        std::rethrow_exception(failure); // the set's post stops on a text that does not convert
    }
}

void TDBGrid::report(const std::exception_ptr &failure)
{
    // If one flush meets several failures, the last one is kept.
    if (m_flushing) {
        m_flushFailure = failure;
        return;
    }
    runReporting([failure] { std::rethrow_exception(failure); });
}

void TDBGrid::run(const std::function<void()> &action)
{
    // The callers are mostly event handlers and slots, which must not let an exception out into
    // Qt.
    try {
        action();
    } catch (...) {
        report(std::current_exception());
    }
}

bool TDBGrid::eventFilter(QObject *watched, QEvent *event)
{
    // The key that opened the editor is handed to it by the view: the hook saw it already.
    if (watched != m_editor || event->type() != QEvent::KeyPress || !OnKeyDown || event == m_hookedKey)
        return QTableView::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    bool consumed = false;
    // Becomes null if the hook's action destroys the editor, which is then not touched again.
    QPointer<QObject> editor(watched);
    run([&] { consumed = OnKeyDown(key); });
    // A modal window opened by the hook takes the focus and closes the editor.
    if (consumed || !editor)
        return true;
    // The editor gets the key here, and a key it leaves goes on to the grid as it would by
    // itself, but without a second call of the hook.
    key->accept();
    // Calling event() directly passes by the event filters; sending the key again would lead back
    // into this one.
    static_cast<QObject *>(watched)->event(key);
    if (!key->isAccepted()) {
        key->accept();
        // The mark makes keyPressEvent skip the hook for this event.
        m_hookedKey = key;
        keyPressEvent(key);
        m_hookedKey = nullptr;
    }
    // The editor has had the key already, so Qt must not deliver it again.
    return true;
}

void TDBGrid::keyPressEvent(QKeyEvent *event)
{
    bool consumed = false;
    if (OnKeyDown && event != m_hookedKey)
        run([&] { consumed = OnKeyDown(event); });
    if (consumed) {
        event->accept();
        return;
    }
    // The view may open an editor with this key and pass the same event on to it; eventFilter
    // knows it by this mark.
    m_hookedKey = event;
    // Clears the mark on every way out, exceptions included: a later event may have the same
    // address and would miss the hook.
    struct Forget {
        QEvent *&key;
        ~Forget() { key = nullptr; }
    } forget{m_hookedKey};
    TClientDataSet *ds = linkedSet();
    if (!ds) {
        QTableView::keyPressEvent(event);
        return;
    }
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool editable = !ReadOnly() && !(editTriggers() == NoEditTriggers);
    switch (event->key()) {
    // With 5 rows this applies on row 4. In an empty grid the current row and rowCount() - 1 are
    // both -1, so Down appends the first record.
    case Qt::Key_Down:
        // Down on the last row appends, as in every data grid; an empty appended row stays put.
        if (editable && currentIndex().row() == m_model->rowCount() - 1
            && !(ds->State() == TClientDataSet::dsInsert && !ds->Modified())) {
            run([&] { ds->Append(); });
            // Run whether or not the append passed: the grid goes to the row the set is really on.
            followSet();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Insert:
        // With a modifier held, the key goes on to the view instead.
        if (editable && !event->modifiers()) {
            run([&] { ds->Insert(); });
            followSet();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Delete:
        if (editable && ctrl && !ds->IsEmpty()) {
            // The question is asked inside run too, so a failure of the dialog is reported like
            // one of the deletion.
            run([&] {
                bool yes = true;
                if (m_confirmDelete) {
                    const QString question = QStringLiteral("Excluir o registro?");
                    yes = hasHost() ? host().messageBox(question, MsgType::Confirmation, mbYes | mbNo, 0) == mrYes
                                    : QMessageBox::question(this, windowTitle(), question) == QMessageBox::Yes;
                }
                if (yes)
                    ds->Delete();
            });
            followSet();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Escape:
        // In browse state there is nothing to cancel, and Escape goes on to the view.
        if (ds->State() == TClientDataSet::dsEdit || ds->State() == TClientDataSet::dsInsert) {
            run([&] { ds->Cancel(); });
            followSet();
            event->accept();
            return;
        }
        break;
    default: break;
    }
    QTableView::keyPressEvent(event);
    markCurrentCell();
}

void TDBGrid::mousePressEvent(QMouseEvent *event)
{
    QTableView::mousePressEvent(event);
    markCurrentCell();
}

void TDBGrid::markCurrentCell()
{
    // The view selects the cell a key or a click went to even when the set refused to move
    // there (a post that did not pass) and the current cell went back: the mark follows it.
    const QModelIndex current = currentIndex();
    // In multi-select the marks belong to the user and may well leave out the current cell.
    if (m_multiSelect || !current.isValid() || selectionModel()->isSelected(current))
        return;
    // Example: a click on row 7 while the post of row 3 is refused leaves 7 selected and 3
    // current; this selects 3 again.
    selectionModel()->select(current, QItemSelectionModel::ClearAndSelect
                                          | (m_rowSelect ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate));
}

} // namespace kiv
