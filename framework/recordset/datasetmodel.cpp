/*
 * Shows a client dataset, reached through a data source, as a Qt table of text cells. The data
 * source's signals lead to Sync, which compares the dataset with the row count and columns last
 * told to the views and announces the difference. Views are answered from that copy, m_rows and
 * m_shown, so both may change only between the matching begin and end calls or with a change
 * signal. Cell texts are not kept: data asks the dataset each time. Edits go through setData,
 * which first moves the dataset's cursor to the row, since a field is read and written at the
 * current record.
 */
#include "framework/recordset/datasetmodel.h"
#include "framework/core/messagetext.h"

namespace kiv {

TDataSetModel::TDataSetModel(QObject *parent) : QAbstractTableModel(parent) {}

// Must be true before the dataset is used for rows or state: it covers a missing source, a missing
// dataset and an inactive one.
bool TDataSetModel::LinkActive() const
{
    return m_source && m_source->DataSet() && m_source->State() != TClientDataSet::dsInactive;
}

void TDataSetModel::SetDataSource(TDataSource *source)
{
    // The old source's signals are cut first, so that it no longer drives this model.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    beginResetModel();
    m_source = source;
    // The reset leaves the model with no rows; the Sync at the end brings in those of the new
    // source as an insertion.
    m_rows = 0;
    m_shown = effectiveColumns();
    endResetModel();
    if (source) {
        m_connections << connect(source, &TDataSource::rowsChanged, this, &TDataSetModel::Sync)
                      << connect(source, &TDataSource::stateChanged, this, &TDataSetModel::Sync)
                      << connect(source, &TDataSource::dataChanged, this, &TDataSetModel::Sync)
                      << connect(source, &QObject::destroyed, this, &TDataSetModel::Sync);
    }
    Sync();
}

// Columns set by the caller win; otherwise there is one per visible field, in the dataset's order,
// worked out again at each Sync so that a change of visibility is followed.
QList<GridColumn> TDataSetModel::effectiveColumns() const
{
    if (m_explicit)
        return m_columns;
    QList<GridColumn> cols;
    if (TClientDataSet *ds = DataSet())
        for (TField *f : ds->Fields())
            if (f->Visible())
                cols.append(GridColumn{f->FieldName(), QString(), 0, false});
    return cols;
}

void TDataSetModel::SetColumns(const QList<GridColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    // An empty list goes back to the columns taken from the visible fields.
    m_explicit = !columns.isEmpty();
    m_shown = effectiveColumns();
    endResetModel();
}

void TDataSetModel::SetColumnField(int column, const QString &fieldName)
{
    if (column < 0 || column >= m_shown.size())
        return;
    // The automatic columns are first adopted as explicit ones. Otherwise m_columns would have no
    // entry to change, and the next Sync would put the automatic columns back.
    if (!m_explicit) {
        m_columns = m_shown;
        m_explicit = true;
    }
    m_columns[column].fieldName = fieldName;
    m_shown = m_columns;
    emit headerDataChanged(Qt::Horizontal, column, column);
    if (m_rows > 0)
        emit dataChanged(index(0, column), index(m_rows - 1, column));
}

TField *TDataSetModel::ColumnField(int column) const
{
    TClientDataSet *ds = DataSet();
    if (!ds || column < 0 || column >= m_shown.size())
        return nullptr;
    return ds->FindField(m_shown[column].fieldName);
}

int TDataSetModel::ColumnOfField(const QString &fieldName) const
{
    for (int i = 0; i < m_shown.size(); ++i)
        if (m_shown[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TDataSetModel::Sync()
{
    // Announcing a change can make a view act on the dataset and so lead back here. Such a nested
    // call is dropped, because a begin and end pair must not be opened inside another.
    if (m_updating)
        return;
    m_updating = true;
    const QList<GridColumn> shown = effectiveColumns();
    bool sameColumns = shown.size() == m_shown.size();
    // Only field names and their order are compared; a difference resets the model, which closes
    // open editors.
    for (int i = 0; sameColumns && i < shown.size(); ++i)
        sameColumns = shown[i].fieldName == m_shown[i].fieldName;
    const int rows = LinkActive() ? DataSet()->DisplayRowCount() : 0;
    if (!sameColumns) {
        beginResetModel();
        m_shown = shown;
        m_rows = rows;
        endResetModel();
    } else {
        // Rows are all alike to a view: adjusting the count at the end and repainting the rest
        // is enough, and keeps an open cell editor alive.
        if (rows > m_rows) {
            // Both bounds are inclusive: going from 5 rows to 8 inserts 5 to 7, and going back
            // removes 5 to 7. The begin call must come before m_rows changes.
            beginInsertRows(QModelIndex(), m_rows, rows - 1);
            m_rows = rows;
            endInsertRows();
        } else if (rows < m_rows) {
            beginRemoveRows(QModelIndex(), rows, m_rows - 1);
            m_rows = rows;
            endRemoveRows();
        }
        if (m_rows > 0 && !m_shown.isEmpty()) {
            emit dataChanged(index(0, 0), index(m_rows - 1, int(m_shown.size()) - 1));
            emit headerDataChanged(Qt::Vertical, 0, m_rows - 1);
        }
    }
    m_updating = false;
}

int TDataSetModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows; }

int TDataSetModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_shown.size()); }

QVariant TDataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows || !LinkActive())
        return QVariant();
    TField *f = ColumnField(index.column());
    if (!f)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return f->TextOf(DataSet()->DisplayValue(index.row(), f->Index()));
    case Qt::TextAlignmentRole: {
        const FieldType t = f->DataType();
        const bool number = t == FieldType::Float || t == FieldType::Int16 || t == FieldType::Integer;
        return int((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    default: return QVariant();
    }
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    TField *f = ColumnField(index.column());
    // The test of f comes before m_shown is indexed: a field is found only for a column within
    // range. Every condition must hold, and setData relies on this flag for its own checks.
    if (!m_readOnly && f && !f->ReadOnly() && !f->IsCalculated() && !m_shown[index.column()].readOnly && LinkActive())
        fl |= Qt::ItemIsEditable;
    return fl;
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= m_shown.size())
            return QVariant();
        // The column's own title comes first, then the field's label, then the bare field name
        // when no field is found.
        if (!m_shown[section].title.isEmpty())
            return m_shown[section].title;
        if (TField *f = ColumnField(section))
            return f->DisplayLabel();
        return m_shown[section].fieldName;
    }
    // Record indicator: where the cursor is, and whether the row is being edited or inserted.
    TClientDataSet *ds = DataSet();
    if (!LinkActive() || section != ds->currentDisplayRow())
        return QString();
    switch (ds->State()) {
    case TClientDataSet::dsEdit: return QStringLiteral("I");
    case TClientDataSet::dsInsert: return QStringLiteral("*");
    default: return QString(QChar(0x25B6));
    }
}

// Moves the dataset's cursor to a displayed row, doing nothing if it is already there, so that an
// edit in progress on that row is kept.
void TDataSetModel::MoveToRow(int displayRow)
{
    TClientDataSet *ds = DataSet();
    if (!LinkActive() || displayRow == ds->currentDisplayRow())
        return;
    if (ds->State() == TClientDataSet::dsInsert && !ds->Modified()) {
        // Leaving a new row in which nothing was changed discards it, and the rows below it move
        // up by one: with the new row at 3, a target of 5 becomes 4, while a target of 2 stays.
        // Its position must be read before Cancel.
        const int inserted = ds->currentDisplayRow();
        ds->Cancel();
        if (displayRow > inserted)
            --displayRow;
    }
    if (displayRow >= 0 && displayRow < ds->RecordCount())
        ds->SetRecNo(displayRow + 1);
}

bool TDataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable))
        return false;
    try {
        TField *f = ColumnField(index.column());
        // The move comes before the text is compared or set, because both act on the current
        // record.
        MoveToRow(index.row());
        const QString text = value.toString();
        if (f->Text() == text)
            return true; // nothing typed: no edit state for a cell only looked at
        TClientDataSet *ds = DataSet();
        ds->Edit();
        f->SetText(text);
        m_lastError.clear();
        return true;
    } catch (...) {
        // Every exception is held here, since Qt does not support exceptions passing through the
        // view code that calls setData. The failure is kept as text and handed to OnError, if set,
        // and the view is told that the value was not taken.
        const std::exception_ptr failure = std::current_exception();
        m_lastError = failureText(failure);
        if (OnError)
            OnError(failure);
        return false;
    }
}

} // namespace kiv
