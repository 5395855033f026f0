#pragma once
// A Qt item model over a data source, for data-aware grids: one row per record (the row being
// inserted included), columns from the given column list or else the visible fields in order;
// the header shows the column title or else the field's label. No rows while the data link is
// off or the set is closed.
//
// setData() is text entry: it moves the set to the row, puts it into edit and writes through
// the field's SetText (so OnSetText runs). It never posts: posting follows the grid (leaving
// the row, or a post of the set).
#include "framework/core/kivcoreexport.h"
#include "framework/recordset/datasource.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <exception>
#include <functional>

namespace kiv {

struct KIVCORE_EXPORT GridColumn {
    // Lets a column list be written {{"SGCIA"}, {"QTPAX", "Qtde.", 52}} without naming every member.
    GridColumn(const QString &field = QString(), const QString &columnTitle = QString(), int columnWidth = 0,
               bool isReadOnly = false)
        : fieldName(field), title(columnTitle), width(columnWidth), readOnly(isReadOnly)
    {
    }
    QString fieldName;
    QString title; // empty: the field's label
    int width = 0; // pixels; 0: from the field's display width
    bool readOnly = false;
};

class KIVCORE_EXPORT TDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDataSetModel(QObject *parent = nullptr);

    void SetDataSource(TDataSource *source);
    TDataSource *DataSource() const { return m_source; }
    TClientDataSet *DataSet() const { return m_source ? m_source->DataSet() : nullptr; }
    bool LinkActive() const; // the link is on and its set open

    // An empty list shows the visible fields. Columns() answers the columns shown.
    void SetColumns(const QList<GridColumn> &columns);
    QList<GridColumn> Columns() const { return m_shown; }
    bool HasColumnList() const { return m_explicit; }
    void SetColumnField(int column, const QString &fieldName);
    TField *ColumnField(int column) const;             // nullptr for a field the set lacks
    int ColumnOfField(const QString &fieldName) const; // -1 when not shown

    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool ReadOnly() const { return m_readOnly; }

    // Makes the record of a display row current. Leaving a row being inserted with nothing
    // typed in it drops that row instead of posting it. Throws like the set's moves do.
    void MoveToRow(int displayRow);

    // Failures of text entry: setData() answers false and hands the failure here (the
    // text stays in LastError() too).
    std::function<void(std::exception_ptr)> OnError;
    QString LastError() const { return m_lastError; }
    // True while the model adjusts itself to the set (views may move their cursor then).
    bool Updating() const { return m_updating; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

public slots:
    void Sync(); // follows the set: row count, values, columns

private:
    QList<GridColumn> effectiveColumns() const;

    QPointer<TDataSource> m_source;
    QList<QMetaObject::Connection> m_connections;
    QList<GridColumn> m_columns; // as given
    QList<GridColumn> m_shown;   // as shown
    bool m_explicit = false;
    bool m_readOnly = false;
    bool m_updating = false;
    int m_rows = 0;
    QString m_lastError;
};

} // namespace kiv
