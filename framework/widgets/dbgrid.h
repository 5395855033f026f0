#pragma once
// A data-aware grid over a data source. The grid's current row follows the record set's
// cursor and the other way round; typing in a cell puts the set into edit and writes the text
// through the field's SetText (the set goes into edit with the first change of a cell's text);
// leaving the row posts it, and so does any post of the set
// (the text still in a cell editor is written first). With the data link off the grid shows
// and edits nothing. Failures of the operator's actions go to the host's error box.
#include "framework/host/kivframeworkexport.h"
#include "framework/recordset/recordset.h"

#include <QAbstractItemDelegate>
#include <QPointer>
#include <QStyle>
#include <QTableView>
#include <functional>

class QPainter;

namespace kiv {

class KIVFRAMEWORK_EXPORT TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(const QString &name, QWidget *parent = nullptr);

    void SetDataSource(TDataSource *source);
    TDataSource *DataSource() const { return m_model->DataSource(); }
    TDataSetModel *Model() const { return m_model; }

    // An empty list shows every visible field of the set.
    void SetColumns(const QList<GridColumn> &columns);
    QList<GridColumn> Columns() const { return m_model->Columns(); }
    void SetColumnField(int column, const QString &fieldName);
    int ColumnOfField(const QString &fieldName) const { return m_model->ColumnOfField(fieldName); }

    // Options.
    void SetReadOnly(bool readOnly);
    bool ReadOnly() const { return m_model->ReadOnly(); }
    void SetRowSelect(bool rowSelect);     // the whole row is marked
    void SetMultiSelect(bool multiSelect); // several rows may be marked
    void SetShowTitles(bool show);         // title row
    void SetShowIndicator(bool show);      // record indicator column
    void SetGridLines(bool show);
    void SetAlwaysShowSelection(bool always); // marked cells stay marked without the focus
    void SetTabMovesBetweenCells(bool tabs);  // false: Tab leaves the grid
    void SetColumnsResizable(bool resizable);
    void SetConfirmDelete(bool confirm); // Ctrl+Delete asks before deleting

    // Marked rows as record numbers (1-based), ascending.
    QList<int> SelectedRows() const;
    void SetRowSelected(int recNo, bool selected);
    void ClearSelectedRows();

    int SelectedIndex() const; // current column
    void SetSelectedIndex(int column);
    TField *SelectedField() const;
    bool EditorMode() const { return state() == EditingState; }
    void SetEditorMode(bool on);

    struct CellState {
        bool selected = false;
        bool focused = false;
        int row = 0; // display row; the set's fields read this row during the call
    };
    // Paints one data cell instead of the grid (the painter is saved and restored around it).
    std::function<void(QPainter *painter, const QRect &rect, int column, const CellState &state)> OnDrawColumnCell;
    // Called before the grid's own key handling, cell editors included; true consumes the key.
    std::function<bool(QKeyEvent *event)> OnKeyDown;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class DBGridDelegate;
    TClientDataSet *linkedSet() const; // the set while the link is on and open
    void followSet();
    void markCurrentCell();
    void applyWidths();
    void flushEditor();
    void beginCellEdit(const QModelIndex &index); // throws
    void editorTyped(QWidget *editor);
    void report(const std::exception_ptr &failure);
    void run(const std::function<void()> &action);
    void focusRequested(TField *field);

    TDataSetModel *m_model;
    QPointer<TClientDataSet> m_flushSet;
    QMetaObject::Connection m_focusConnection;
    QPointer<QWidget> m_editor;
    std::exception_ptr m_flushFailure;
    QEvent *m_hookedKey = nullptr;
    bool m_flushing = false;
    bool m_following = false;
    bool m_rowSelect = false;
    bool m_multiSelect = false;
    bool m_confirmDelete = true;
};

} // namespace kiv
