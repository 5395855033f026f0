/*
 * Keeps records in memory with a cursor, an edit buffer and a log of changes. m_rows and m_store
 * share one row index, and m_view lists the indexes of the visible records in display order;
 * deleted rows leave m_view but stay in the other two. SetData or CreateDataSet opens the set,
 * Edit or Insert fills m_buffer, and Post writes it to the store and records the change. Delta
 * turns the log into a packet, MergeChangeLog accepts the changes and CancelUpdates takes them
 * back. Controls learn of all this through signals that DisableControls holds back.
 */
#include "framework/recordset/clientdataset.h"
#include "framework/core/kiverror.h"
#include "framework/core/messagetext.h"
#include "framework/recordset/packetloader.h"

#include <QHash>
#include <QScopeGuard>
#include <algorithm>

namespace kiv {

TClientDataSet::TClientDataSet(const QString &name, QObject *parent) : QObject(parent) { setObjectName(name); }

TClientDataSet::~TClientDataSet()
{
    // The handler of these connections edits m_flushes, so they are cut while that list still
    // exists.
    for (const Flush &f : std::as_const(m_flushes))
        disconnect(f.gone);
    qDeleteAll(m_fields);
}

// ---- fields

TField *TClientDataSet::AddField(const FieldDef &def)
{
    // Store and buffer are laid out by field index when the set opens, so a field added later
    // would have no column.
    if (Active())
        throw Error(QStringLiteral("Os campos de %1 devem ser declarados antes de abri-lo.").arg(objectName()));
    if (def.name.isEmpty())
        throw Error(QStringLiteral("Um campo de %1 está sem nome.").arg(objectName()));
    // FindField ignores case, so "Code" and "CODE" are the same field.
    if (FindField(def.name))
        throw Error(QStringLiteral("O campo %1 foi declarado duas vezes em %2.").arg(quoted(def.name), objectName()));
    auto *f = new TField(this, def, int(m_fields.size()));
    m_fields.append(f);
    if (def.calculated)
        m_hasCalcFields = true;
    else
        m_dataFields.append(f->Index());
    return f;
}

TField *TClientDataSet::FindField(const QString &name) const
{
    for (TField *f : m_fields)
        if (f->m_def.name.compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

TField *TClientDataSet::FieldByName(const QString &name) const
{
    if (TField *f = FindField(name))
        return f;
    throw Error(QStringLiteral("Campo %1 não encontrado.").arg(quoted(name)));
}

// Removes the fields SetData took from a packet. They sit at the end of m_fields, from
// m_packetFieldsFrom on, so the indexes before them do not shift; -1 means there are none.
void TClientDataSet::dropPacketFields()
{
    if (m_packetFieldsFrom < 0)
        return;
    while (m_fields.size() > m_packetFieldsFrom)
        delete m_fields.takeLast();
    m_dataFields.erase(
        std::remove_if(m_dataFields.begin(), m_dataFields.end(), [this](int i) { return i >= m_packetFieldsFrom; }),
        m_dataFields.end());
    m_packetFieldsFrom = -1;
}

// ---- record access for fields

QVariant TClientDataSet::displayValue(int displayRow, int fieldIndex) const
{
    // A row out of range reads as null instead of failing, so m_cursor can be passed while it is
    // -1.
    if (m_state == dsInactive || displayRow < 0 || fieldIndex < 0 || fieldIndex >= m_fields.size())
        return QVariant();
    if ((m_state == dsInsert || m_state == dsEdit) && displayRow == m_cursor)
        return m_buffer.value(fieldIndex);
    // A row being inserted takes display row m_cursor without being in m_view, so the rows after
    // it are one lower there: with the new row at 2, display row 3 is m_view[2].
    const int pos = (m_state == dsInsert && displayRow > m_cursor) ? displayRow - 1 : displayRow;
    return pos < m_view.size() ? m_store.value(m_view[pos], fieldIndex) : QVariant();
}

QVariant TClientDataSet::activeValue(int fieldIndex) const
{
    // While OnCalcFields runs, fields read the row being calculated and not the cursor's. For a
    // stored row the data fields come from m_store and the calculated ones from the target.
    if (m_calcTarget) {
        if (m_calcStoredRow >= 0 && !m_fields.at(fieldIndex)->IsCalculated())
            return m_store.value(m_calcStoredRow, fieldIndex);
        return m_calcTarget->value(fieldIndex);
    }
    return displayValue(m_displayRow != -1 ? m_displayRow : m_cursor, fieldIndex);
}

QVector<QVariant> *TClientDataSet::writableValues()
{
    // A null result means that no row takes values now: neither a calculation nor an edit is under
    // way.
    if (m_calcTarget)
        return m_calcTarget;
    return (m_state == dsEdit || m_state == dsInsert) ? &m_buffer : nullptr;
}

QVariant TClientDataSet::DisplayValue(int displayRow, int fieldIndex) const
{
    return displayValue(displayRow, fieldIndex);
}

// In m_displayRow -1 means that fields follow the cursor, so a negative row needs another value to
// read as null.
TClientDataSet::DisplayRowScope::DisplayRowScope(TClientDataSet &set, int displayRow)
    : m_rollback(set.m_displayRow, displayRow < 0 ? -2 : displayRow) // -2: no row at all
{
}

void TClientDataSet::fieldValueSet(TField *field)
{
    m_modified = true;
    // A calculated field must not start calcRow, which would clear the value just set and run
    // OnCalcFields again.
    if (!field->IsCalculated())
        calcRow(m_buffer);
    if (field->OnChange)
        field->OnChange(*field);
    if (!m_silent)
        notifyData();
}

void TClientDataSet::calcRow(QVector<QVariant> &values)
{
    if (!m_hasCalcFields || !OnCalcFields)
        return;
    // Both members are restored even when the handler throws, so later reads go back to the
    // cursor's record.
    const QScopedValueRollback<QVector<QVariant> *> target(m_calcTarget, &values);
    const QScopedValueRollback<int> display(m_displayRow, -1);
    // Cleared first, so that a field the handler leaves alone is null and does not keep the value
    // of the row calculated before.
    for (TField *f : std::as_const(m_fields))
        if (f->IsCalculated())
            values[f->Index()] = QVariant();
    OnCalcFields(*this);
}

void TClientDataSet::calcStoredRow(int rowIndex)
{
    if (!m_hasCalcFields || !OnCalcFields)
        return;
    // The data fields are read where they are stored; only the calculated ones go through a
    // row of values, kept from row to row.
    m_calcValues.resize(m_fields.size());
    const QScopedValueRollback<int> stored(m_calcStoredRow, rowIndex);
    calcRow(m_calcValues);
    for (TField *f : std::as_const(m_fields))
        if (f->IsCalculated())
            m_store.set(rowIndex, f->Index(), m_calcValues.at(f->Index()));
}

QVector<FieldType> TClientDataSet::fieldTypes() const
{
    QVector<FieldType> types;
    types.reserve(m_fields.size());
    for (const TField *f : m_fields)
        types.append(f->DataType());
    return types;
}

bool TClientDataSet::sameData(const QVector<QVariant> &a, const QVector<QVariant> &b) const
{
    // A difference in a calculated value alone does not make a record changed. Two nulls are
    // equal; a null and a value differ.
    for (int i : m_dataFields) {
        const QVariant &x = a.at(i);
        const QVariant &y = b.at(i);
        if (x.isNull() != y.isNull() || (!x.isNull() && x != y))
            return false;
    }
    return true;
}

// ---- events and notifications

void TClientDataSet::fire(const Event &event)
{
    if (event)
        event(*this);
}

void TClientDataSet::notifyState()
{
    // Nothing is held for the state: EnableControls compares it with m_disabledState instead.
    if (m_disableCount == 0)
        emit stateChanged();
}

void TClientDataSet::notifyData()
{
    if (m_disableCount == 0)
        emit dataChanged();
    else
        m_heldData = true;
}

void TClientDataSet::notifyCurrent()
{
    if (m_disableCount == 0)
        emit currentChanged();
    else
        m_heldCurrent = true;
}

void TClientDataSet::notifyRows()
{
    if (m_disableCount == 0)
        emit rowsChanged();
    else
        m_heldRows = true;
}

void TClientDataSet::setState(TDataSetState state)
{
    if (m_state == state)
        return;
    m_state = state;
    notifyState();
}

void TClientDataSet::DisableControls()
{
    // Calls nest; only the outermost one notes the state and clears the held signals.
    if (m_disableCount++ == 0) {
        m_disabledState = m_state;
        m_heldData = m_heldCurrent = m_heldRows = false;
    }
}

void TClientDataSet::EnableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    // Each held kind is sent once, however often it occurred, with the rows first so that
    // listeners know the row count before data and cursor signals arrive.
    if (m_heldRows)
        emit rowsChanged();
    // A set that went from dsBrowse to dsEdit and back while disabled sends no stateChanged.
    if (m_disabledState != m_state)
        emit stateChanged();
    if (m_heldData)
        emit dataChanged();
    if (m_heldCurrent)
        emit currentChanged();
    m_heldData = m_heldCurrent = m_heldRows = false;
}

void TClientDataSet::addPendingTextFlush(QObject *owner, std::function<void()> flush)
{
    // One flush per owner: a new one replaces the old, and the owner's destroyed signal removes it
    // so that it does not outlive the owner.
    removePendingTextFlush(owner);
    Flush f{owner, std::move(flush), {}};
    f.gone = connect(owner, &QObject::destroyed, this, [this, owner] { removePendingTextFlush(owner); });
    m_flushes.append(std::move(f));
}

void TClientDataSet::removePendingTextFlush(QObject *owner)
{
    for (int i = int(m_flushes.size()) - 1; i >= 0; --i)
        if (m_flushes[i].owner == owner) {
            disconnect(m_flushes[i].gone);
            m_flushes.removeAt(i);
        }
}

void TClientDataSet::flushPendingText()
{
    const QList<Flush> flushes = m_flushes; // a flush may remove itself
    for (const Flush &f : flushes)
        if (f.fn)
            f.fn();
}

// ---- open and close

void TClientDataSet::checkActive(const char *operation) const
{
    if (!Active())
        throw Error(QStringLiteral("Não é possível %1: %2 está fechado.").arg(QLatin1String(operation), objectName()));
}

// Leaves the fields, the state and the notifications to the caller. The store is reset to the
// fields present now, so this has to run again after the fields change.
void TClientDataSet::clearContent()
{
    m_rows.clear();
    m_store.reset(fieldTypes());
    m_view.clear();
    m_log.clear();
    m_changeCount = 0;
    m_buffer.clear();
    m_modified = false;
    m_cursor = -1;
    m_bof = m_eof = true;
}

void TClientDataSet::Close()
{
    if (!Active())
        return;
    // The handler still sees the open set with its records. An edit under way is dropped
    // afterwards, not posted.
    fire(BeforeClose);
    clearContent();
    dropPacketFields();
    setState(dsInactive);
    notifyRows();
    notifyData();
    fire(AfterClose);
}

void TClientDataSet::CreateDataSet()
{
    Close();
    fire(BeforeOpen);
    // Needed even after Close, which reset the store while the packet's fields were still in the
    // list.
    clearContent();
    setState(dsBrowse);
    notifyRows();
    notifyData();
    notifyCurrent();
    fire(AfterOpen);
}

void TClientDataSet::SetData(const DataPacket &packet)
{
    // Match and convert everything first: a refused packet leaves the set as it was.
    const bool takeFields = m_fields.isEmpty() || (m_packetFieldsFrom == 0);
    // One target per field, in field order: its type, and its packet column or -1 for a calculated
    // field.
    QVector<PacketLoader::Target> targets;
    QList<FieldDef> newFields;
    if (takeFields) {
        for (int i = 0; i < packet.fields.size(); ++i) {
            const PacketField &pf = packet.fields[i];
            newFields.append(FieldDef::of(pf.name, pf.type, pf.size));
            targets.append({pf.type, i, nullptr});
        }
    } else {
        // Names are matched in upper case. Filling from the last column to the first lets the
        // first of two equal names win: with CODE in columns 0 and 3, the hash ends up with 0.
        QHash<QString, int> byName;
        byName.reserve(packet.fields.size());
        for (int i = int(packet.fields.size()) - 1; i >= 0; --i)
            byName.insert(packet.fields[i].name.toUpper(), i);
        for (const TField *f : std::as_const(m_fields)) {
            if (f->IsCalculated()) {
                targets.append({f->DataType(), -1, nullptr});
                continue;
            }
            const int col = byName.value(f->FieldName().toUpper(), -1);
            if (col < 0)
                throw Error(QStringLiteral("O campo %1 não consta do pacote de dados de %2.")
                                .arg(quoted(f->FieldName()), objectName()));
            const FieldType packetType = packet.fields[col].type;
            if (!fieldTypesCompatible(f->DataType(), packetType))
                throw Error(QStringLiteral("O campo %1 de %2 é %3, o pacote de dados traz %4.")
                                .arg(quoted(f->FieldName()), objectName(), fieldTypeName(f->DataType()),
                                     fieldTypeName(packetType)));
            targets.append({f->DataType(), col, packetType != f->DataType() ? f : nullptr});
        }
    }
    // Loaded before Close, since Close empties the set and a refusal after it would lose the old
    // records.
    ColumnStore store = PacketLoader(objectName(), std::move(targets)).load(packet);

    Close();
    fire(BeforeOpen);
    if (takeFields) {
        dropPacketFields();
        // Lets the next Close remove these fields. A start of 0 also tells a SetData on the open
        // set that it has no declared fields to match.
        m_packetFieldsFrom = int(m_fields.size());
        for (const FieldDef &def : std::as_const(newFields)) {
            auto *f = new TField(this, def, int(m_fields.size()));
            m_fields.append(f);
            m_dataFields.append(f->Index());
        }
    }
    clearContent();
    m_store = std::move(store);
    m_rows.resize(size_t(m_store.rowCount()));
    m_view.resize(int(m_rows.size()));
    // After loading, display position and row index are the same; inserts and deletes move them
    // apart.
    for (int i = 0; i < m_view.size(); ++i)
        m_view[i] = i;
    // The set is still dsInactive here. Fields can be read all the same, because activeValue looks
    // for a calculation target before displayValue tests the state.
    if (m_hasCalcFields && OnCalcFields)
        for (int i = 0; i < int(m_rows.size()); ++i)
            calcStoredRow(i);
    m_cursor = m_view.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_view.isEmpty();
    // Store, view and cursor are complete before stateChanged goes out, so a listener can read
    // records at once.
    setState(dsBrowse);
    notifyRows();
    notifyData();
    notifyCurrent();
    fire(AfterOpen);
    if (!m_view.isEmpty())
        fire(AfterScroll);
}

DataPacket TClientDataSet::Data() const
{
    DataPacket p;
    p.fields.reserve(m_dataFields.size());
    for (int i : m_dataFields) {
        const TField *f = m_fields[i];
        p.fields.append(PacketField{f->FieldName(), f->DataType(), f->Size()});
    }
    p.rows.reserve(m_view.size());
    // Records go out in display order as stored; an edit not yet posted is not included.
    for (int idx : m_view) {
        QVector<QVariant> out;
        out.reserve(m_dataFields.size());
        for (int i : m_dataFields)
            out.append(m_store.value(idx, i));
        p.rows.append(std::move(out));
    }
    return p;
}

// ---- cursor

int TClientDataSet::RecNo() const
{
    // Counts from 1, with 0 for no record. While appending to three records, the new one is number
    // 4.
    if (!Active() || m_cursor < 0)
        return 0;
    return m_cursor + 1;
}

void TClientDataSet::checkBrowseMode()
{
    // Post can throw, for instance on an empty required field; the caller's operation then stops
    // and the edit stays open.
    if (m_state == dsEdit || m_state == dsInsert)
        Post();
}

void TClientDataSet::moveTo(int position)
{
    checkBrowseMode();
    if (m_view.isEmpty())
        return;
    // Clamped after posting, which may have lengthened m_view.
    position = std::clamp(position, 0, int(m_view.size()) - 1);
    if (position == m_cursor)
        return;
    fire(BeforeScroll);
    m_cursor = position;
    notifyCurrent();
    fire(AfterScroll);
}

void TClientDataSet::SetRecNo(int recNo)
{
    checkActive("mover");
    checkBrowseMode();
    // recNo counts from 1 and is limited to the records there are: of five, 9 gives the fifth and
    // 0 the first.
    moveTo(recNo - 1);
    m_bof = m_cursor <= 0;
    m_eof = m_view.isEmpty();
}

void TClientDataSet::First()
{
    checkActive("mover");
    moveTo(0);
    m_bof = true;
    m_eof = m_view.isEmpty();
}

void TClientDataSet::Last()
{
    checkActive("mover");
    moveTo(int(m_view.size()) - 1);
    m_bof = m_view.isEmpty();
    m_eof = true;
}

void TClientDataSet::Next()
{
    checkActive("mover");
    // Posted before the comparison, because an appended record enters m_view only then: with three
    // records and m_cursor at 3, the size becomes 4.
    checkBrowseMode();
    if (m_cursor + 1 >= m_view.size()) {
        // The cursor stays on the last record. Arriving there does not set m_eof; trying to go
        // further does, so a loop until the end visits the last record too.
        m_eof = true;
        return;
    }
    moveTo(m_cursor + 1);
    m_bof = m_eof = false;
}

void TClientDataSet::Prior()
{
    checkActive("mover");
    checkBrowseMode();
    if (m_cursor <= 0) {
        m_bof = true;
        return;
    }
    moveTo(m_cursor - 1);
    m_bof = m_eof = false;
}

bool TClientDataSet::Locate(const QString &fieldNames, const QVariantList &values, bool caseInsensitive)
{
    checkActive("localizar");
    // Names are separated by semicolons and trimmed, with one value for each.
    const QStringList names = fieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (names.size() != values.size())
        throw Error(QStringLiteral("Busca em %1: %2 campos mas %3 valores.")
                        .arg(objectName())
                        .arg(names.size())
                        .arg(values.size()));
    QVector<int> indexes;
    QVector<QVariant> wanted;
    for (int k = 0; k < names.size(); ++k) {
        TField *f = FieldByName(names[k].trimmed());
        QVariant w;
        if (f->DataType() == FieldType::String) {
            w = values[k].toString(); // not cut to the field size: a longer text matches nothing
        } else {
            try {
                w = f->coerce(values[k]);
            } catch (const ConversionError &) {
                return false; // a value the field cannot hold matches no record
            }
        }
        indexes.append(f->Index());
        wanted.append(w);
    }
    // The search looks at stored values only, so an edit is posted first; the returns above leave
    // it open.
    checkBrowseMode();
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int pos = 0; pos < m_view.size(); ++pos) {
        const int row = m_view[pos];
        bool match = true;
        for (int k = 0; k < indexes.size() && match; ++k) {
            const QVariant v = m_store.value(row, indexes[k]);
            const QVariant &w = wanted[k];
            if (m_fields[indexes[k]]->DataType() == FieldType::String)
                match = v.toString().compare(w.toString(), cs) == 0; // null and "" alike
            else if (v.isNull() || w.isNull())
                match = v.isNull() && w.isNull();
            else
                match = v == w;
        }
        if (match) {
            // On the current record moveTo fires no scroll events, but the search still succeeds.
            moveTo(pos);
            m_bof = m_eof = false;
            return true;
        }
    }
    return false;
}

// ---- editing

void TClientDataSet::Edit()
{
    checkActive("editar");
    if (m_state == dsEdit || m_state == dsInsert)
        return;
    if (m_view.isEmpty()) {
        Insert();
        return;
    }
    fire(BeforeEdit);
    // The buffer is a copy: the store keeps the old values until Post, which needs them to detect
    // the change.
    m_buffer = m_store.row(m_view[m_cursor]);
    m_modified = false;
    setState(dsEdit);
    fire(AfterEdit);
}

void TClientDataSet::beginInsertAppend(bool append)
{
    checkActive(append ? "acrescentar" : "incluir");
    checkBrowseMode();
    fire(BeforeInsert);
    fire(BeforeScroll);
    m_cursorBeforeInsert = m_cursor;
    // Insert takes the current place and Append the end: with three records and the cursor at 1,
    // the new row is at 1 or at 3. In an empty set, with the cursor at -1, both give 0.
    m_cursor = append || m_cursor < 0 ? int(m_view.size()) : m_cursor;
    m_buffer = QVector<QVariant>(m_fields.size());
    m_modified = false;
    m_state = dsInsert; // told after OnNewRecord, once the row exists for the controls
    {
        // Values set in OnNewRecord send no dataChanged, as the controls have not been told of the
        // row yet.
        const QScopedValueRollback<bool> silent(m_silent, true);
        // When calculation or OnNewRecord throws, the set goes back to browsing at the old place.
        // m_view was not touched, so it needs no undoing.
        auto refused = qScopeGuard([this] {
            m_state = dsBrowse;
            m_cursor = m_cursorBeforeInsert;
            m_buffer.clear();
        });
        calcRow(m_buffer);
        fire(OnNewRecord);
        refused.dismiss();
    }
    // fieldValueSet raised the flag for values set in OnNewRecord; defaults do not count as a
    // modification.
    m_modified = false;
    notifyState();
    notifyRows();
    notifyData();
    notifyCurrent();
    fire(AfterInsert);
    fire(AfterScroll);
}

void TClientDataSet::Append() { beginInsertAppend(true); }
void TClientDataSet::Insert() { beginInsertAppend(false); }

// A row enters the log once and keeps the place of its first change, even when it is changed back
// and then changed again.
void TClientDataSet::logChange(int rowIndex)
{
    Row &row = m_rows[size_t(rowIndex)];
    if (!row.logged) {
        row.logged = true;
        m_log.append(rowIndex);
    }
}

void TClientDataSet::Post()
{
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    // Runs first, so that BeforePost and the check of required fields see what the flushes set.
    flushPendingText();
    fire(BeforePost);
    if (m_state != dsEdit && m_state != dsInsert)
        return; // BeforePost cancelled the edit itself
    // A missing value throws before anything is stored; state and buffer stay, so editing can go
    // on.
    for (int i : std::as_const(m_dataFields)) {
        const TField *f = m_fields[i];
        if (f->Required() && m_buffer[i].isNull())
            throw Error(QStringLiteral("O campo %1 deve ser informado.").arg(quoted(f->DisplayLabel())));
    }
    calcRow(m_buffer);
    if (m_state == dsEdit) {
        const int idx = m_view[m_cursor];
        Row &row = m_rows[size_t(idx)];
        // The first change saves the loaded values and later ones leave them alone: 10 changed to
        // 20 and then to 30 is reported as original 10, current 30.
        if (row.status == Row::Unchanged) {
            const QVector<QVariant> stored = m_store.row(idx);
            if (!sameData(stored, m_buffer)) {
                row.original = stored;
                row.status = Row::Changed;
                ++m_changeCount;
                logChange(idx);
            }
        } else if (row.status == Row::Changed && sameData(row.original, m_buffer)) {
            // Edited back to the loaded values, so no change is left to count. The log entry
            // stays, and Delta passes over it by its status.
            row.original.clear();
            row.status = Row::Unchanged;
            --m_changeCount;
        }
        m_store.setRow(idx, m_buffer);
    } else {
        Row row;
        row.status = Row::Inserted;
        // m_rows and m_store must grow together, as one index serves both. The row is stored last
        // but shown at m_cursor: inserted at position 1 of three, row 3 makes the view 0, 3, 1, 2.
        m_rows.push_back(std::move(row));
        m_store.appendRow(m_buffer);
        const int idx = int(m_rows.size()) - 1;
        m_view.insert(m_cursor, idx);
        ++m_changeCount;
        logChange(idx);
    }
    m_buffer.clear();
    m_modified = false;
    m_bof = m_eof = false;
    setState(dsBrowse);
    notifyData();
    fire(AfterPost);
}

void TClientDataSet::Cancel()
{
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    fire(BeforeCancel);
    const bool inserting = m_state == dsInsert;
    m_buffer.clear();
    m_modified = false;
    // Only an insert moved the cursor, so only then is it put back.
    if (inserting)
        m_cursor = m_view.isEmpty() ? -1 : std::clamp(m_cursorBeforeInsert, 0, int(m_view.size()) - 1);
    setState(dsBrowse);
    if (inserting) {
        notifyRows();
        notifyCurrent();
    }
    notifyData();
    fire(AfterCancel);
}

void TClientDataSet::Delete()
{
    checkActive("excluir");
    // A new record is not in m_view yet, so deleting it is giving up the insert.
    if (m_state == dsInsert) {
        Cancel();
        return;
    }
    if (m_view.isEmpty())
        throw Error(QStringLiteral("Não é possível excluir: %1 está vazio.").arg(objectName()));
    fire(BeforeDelete);
    fire(BeforeScroll);
    m_buffer.clear();
    m_modified = false;
    const int idx = m_view[m_cursor];
    Row &row = m_rows[size_t(idx)];
    // A record inserted and deleted again leaves nothing to report. Its row stays as Dropped,
    // because removing it would shift the indexes held in m_view and m_log.
    if (row.status == Row::Inserted) {
        row.status = Row::Dropped;
        --m_changeCount;
    } else {
        // A changed record already has its loaded values and is counted, so only an unchanged one
        // needs both here.
        if (row.status == Row::Unchanged) {
            row.original = m_store.row(idx);
            ++m_changeCount;
        }
        row.status = Row::Deleted;
        logChange(idx);
    }
    m_view.remove(m_cursor);
    // Deleting the last of three moves the cursor from 2 to 1; deleting the only record gives -1.
    if (m_cursor >= m_view.size())
        m_cursor = int(m_view.size()) - 1;
    m_eof = m_view.isEmpty();
    m_bof = m_cursor <= 0;
    setState(dsBrowse);
    notifyRows();
    notifyData();
    notifyCurrent();
    fire(AfterDelete);
    fire(AfterScroll);
}

void TClientDataSet::Resync()
{
    checkActive("sincronizar");
    for (int idx : std::as_const(m_view))
        calcStoredRow(idx);
    // The buffer is calculated apart, since displayValue shows it in place of the stored row.
    if (m_state == dsEdit || m_state == dsInsert)
        calcRow(m_buffer);
    notifyData();
}

// ---- change log

DeltaPacket TClientDataSet::Delta() const
{
    DeltaPacket d;
    d.fields.reserve(m_dataFields.size());
    for (int i : m_dataFields) {
        const TField *f = m_fields[i];
        d.fields.append(PacketField{f->FieldName(), f->DataType(), f->Size()});
    }
    // Leaves out calculated fields, so that the values line up with d.fields.
    auto pick = [this](const QVector<QVariant> &values) {
        QVector<QVariant> out;
        out.reserve(m_dataFields.size());
        for (int i : m_dataFields)
            out.append(values[i]);
        return out;
    };
    d.changes.reserve(m_changeCount);
    // Changes go out in the order of the log. The status now decides the kind, so a record changed
    // and then deleted is a single Delete with its loaded values.
    for (int idx : m_log) {
        const Row &row = m_rows[size_t(idx)];
        DeltaChange c;
        switch (row.status) {
        case Row::Changed:
            c.kind = DeltaChange::Modify;
            c.original = pick(row.original);
            c.current = pick(m_store.row(idx));
            break;
        case Row::Deleted:
            c.kind = DeltaChange::Delete;
            c.original = pick(row.original);
            break;
        case Row::Inserted:
            c.kind = DeltaChange::Insert;
            c.current = pick(m_store.row(idx));
            break;
        default: continue; // changed back, or inserted and deleted again
        }
        d.changes.append(std::move(c));
    }
    return d;
}

void TClientDataSet::MergeChangeLog()
{
    checkActive("merge the changes of");
    checkBrowseMode();
    if (m_log.isEmpty())
        return;
    // Keeps the visible rows in display order, so deleted and dropped ones vanish. A view of 0, 3,
    // 2 becomes rows 0, 1, 2; positions stay the same, and m_cursor with them.
    m_store = m_store.pick(m_view);
    m_rows.assign(size_t(m_view.size()), Row());
    for (int i = 0; i < m_view.size(); ++i)
        m_view[i] = i;
    m_log.clear();
    m_changeCount = 0;
}

void TClientDataSet::CancelUpdates()
{
    checkActive("undo the changes of");
    // Cancelled and not posted, as the open edit is among the changes to undo.
    if (m_state == dsEdit || m_state == dsInsert)
        Cancel();
    if (m_log.isEmpty())
        return;
    const int recNo = m_cursor;
    QVector<int> keptRows;
    QVector<int> restored; // positions in keptRows whose merged values come back
    // Goes over m_rows rather than m_view, so that deleted records come back, in the order of
    // their row index.
    for (int idx = 0; idx < int(m_rows.size()); ++idx) {
        const Row &row = m_rows[size_t(idx)];
        if (row.status == Row::Inserted || row.status == Row::Dropped)
            continue;
        if (row.status == Row::Changed || row.status == Row::Deleted)
            restored.append(int(keptRows.size()));
        keptRows.append(idx);
    }
    ColumnStore store = m_store.pick(keptRows);
    // The loaded values still live in m_rows, so this loop must finish before m_rows is
    // reassigned.
    for (int pos : std::as_const(restored))
        store.setRow(pos, m_rows[size_t(keptRows[pos])].original);
    m_store = std::move(store);
    m_rows.assign(size_t(keptRows.size()), Row());
    for (int pos : std::as_const(restored))
        calcStoredRow(pos);
    m_view.resize(int(m_rows.size()));
    for (int i = 0; i < m_view.size(); ++i)
        m_view[i] = i;
    m_log.clear();
    m_changeCount = 0;
    // The cursor keeps its position, which may now hold another record, limited to the new count.
    m_cursor = m_view.isEmpty() ? -1 : std::clamp(recNo, 0, int(m_view.size()) - 1);
    m_bof = m_cursor <= 0;
    m_eof = m_view.isEmpty();
    notifyRows();
    notifyData();
    notifyCurrent();
}

} // namespace kiv
