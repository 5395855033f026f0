#pragma once
// An in-memory record set: typed, named fields over rows that are loaded whole from a data
// packet, browsed with a cursor, edited through an edit buffer and tracked in a change log
// that leaves as a delta packet.
//
// Conventions:
// - Events fire in this order: BeforeOpen/AfterOpen around SetData and CreateDataSet (then
//   AfterScroll when the set has rows; a set that is open is closed first, with its close
//   events); BeforeScroll/AfterScroll around every move that changes the record;
//   BeforeInsert -> BeforeScroll -> OnNewRecord -> AfterInsert -> AfterScroll;
//   BeforeEdit -> AfterEdit; BeforePost -> AfterPost; BeforeCancel -> AfterCancel;
//   BeforeDelete -> BeforeScroll -> AfterDelete -> AfterScroll; BeforeClose/AfterClose.
// - An event that throws stops the operation it guards and the exception goes on to the
//   caller: BeforePost throwing keeps the row in edit, BeforeInsert throwing (kiv::Abort for a
//   silent refusal) leaves the set in browse.
// - Moving the cursor, or merging, while in edit/insert posts first.
// - Calculated fields are computed by OnCalcFields for every record when it is loaded, posted
//   or one of its values changes; they never go into packets or deltas.
// - The change log holds one entry per changed row (a row edited back to its merged values
//   leaves it; a row inserted and deleted again never shows). Delta() lists the changed rows
//   in the order they were first changed.
// - While controls are disabled the signals are held back; EnableControls sends one round.
#include "framework/core/kivcoreexport.h"
#include "framework/recordset/columnstore.h"
#include "framework/recordset/datapacket.h"
#include "framework/recordset/field.h"

#include <QList>
#include <QObject>
#include <QScopedValueRollback>
#include <functional>
#include <vector>

namespace kiv {

class KIVCORE_EXPORT TClientDataSet : public QObject {
    Q_OBJECT
public:
    enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };
    using Event = std::function<void(TClientDataSet &)>;

    explicit TClientDataSet(const QString &name, QObject *parent = nullptr); // objectName = name
    ~TClientDataSet() override;

    // Fields: declared before opening. A set opened by SetData with no fields declared takes
    // the packet's fields; those live until it is closed or loaded again.
    TField *AddField(const FieldDef &);
    const QList<TField *> &Fields() const { return m_fields; }
    int FieldCount() const { return int(m_fields.size()); }
    TField *FieldByName(const QString &) const; // case-insensitive; kiv::Error("Field 'X' not found")
    TField *FindField(const QString &) const;   // nullptr when absent

    TDataSetState State() const { return m_state; }
    bool Active() const { return m_state != dsInactive; }

    void CreateDataSet(); // open empty with the declared fields
    void Close();         // drops the rows, the change log and any unposted edit
    // Replaces the whole content and opens. Every declared data field must be in the packet
    // under its name with a compatible type; otherwise kiv::Error naming the field and the set,
    // and the previous content is kept.
    void SetData(const DataPacket &);
    DataPacket Data() const; // posted content, data fields only

    int RecordCount() const { return int(m_view.size()); }
    int RecNo() const; // 1-based; 0 when empty or closed
    void SetRecNo(int);
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof; }
    bool IsEmpty() const { return m_view.empty() && m_state != dsInsert; }
    void First();
    void Last();
    void Next();
    void Prior();
    // Moves to the first record whose fields ("A;B;C") equal the values; false leaves the
    // cursor where it was.
    bool Locate(const QString &fieldNames, const QVariantList &values, bool caseInsensitive = true);

    void Edit(); // on an empty set: Insert()
    void Post();
    void Cancel();
    void Delete();
    void Append();
    void Insert();
    bool Modified() const { return m_modified; } // a value of the edit buffer was set
    // Computes the calculated fields of every record again and tells the bound controls.
    void Resync();

    int ChangeCount() const { return m_changeCount; }
    DeltaPacket Delta() const; // changed, deleted and inserted rows since the last merge
    void MergeChangeLog();
    // Undoes the whole log: edited rows back to their merged values, deleted rows back at their
    // place, inserted rows gone.
    void CancelUpdates();

    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // Rows as a grid shows them: the row being inserted counts at its place.
    int DisplayRowCount() const { return RecordCount() + (m_state == dsInsert ? 1 : 0); }
    int currentDisplayRow() const { return m_cursor; } // -1 when none
    QVariant DisplayValue(int displayRow, int fieldIndex) const;
    // Makes the fields read one display row for the scope's life (used while painting).
    class DisplayRowScope {
    public:
        DisplayRowScope(TClientDataSet &set, int displayRow);

    private:
        QScopedValueRollback<int> m_rollback;
    };

    // Something that holds typed text not yet written to its field (a cell editor, a bound
    // edit) writes it when the set posts. A throwing flush stops the post. Removed when the
    // owner is destroyed.
    void addPendingTextFlush(QObject *owner, std::function<void()> flush);
    void removePendingTextFlush(QObject *owner);

    Event BeforeOpen, AfterOpen, BeforeClose, AfterClose, BeforeInsert, AfterInsert, BeforeEdit, AfterEdit, BeforePost,
        AfterPost, BeforeCancel, AfterCancel, BeforeDelete, AfterDelete, BeforeScroll, AfterScroll, OnNewRecord,
        OnCalcFields;

signals:
    void stateChanged();                     // state changed
    void dataChanged();                      // content replaced, or a value of the current record changed
    void currentChanged();                   // cursor moved
    void rowsChanged();                      // rows added or removed (a grid adjusts its row count)
    void focusRequested(kiv::TField *field); // TField::FocusControl

private:
    friend class TField;
    // The change state of a stored row; its values are in m_store at the same index.
    struct Row {
        QVector<QVariant> original; // values as last merged, kept from the first change on
        enum Status : unsigned char { Unchanged, Changed, Inserted, Deleted, Dropped } status = Unchanged;
        bool logged = false; // already listed in m_log
    };

    // The value of a field in a display row (the edit buffer for the row being edited).
    QVariant displayValue(int displayRow, int fieldIndex) const;
    QVariant activeValue(int fieldIndex) const;
    QVector<QVariant> *writableValues();
    void fieldValueSet(TField *field);
    void calcRow(QVector<QVariant> &values);
    void calcStoredRow(int rowIndex);
    QVector<FieldType> fieldTypes() const;
    bool sameData(const QVector<QVariant> &a, const QVector<QVariant> &b) const;
    void logChange(int rowIndex);
    void fire(const Event &event);
    void checkActive(const char *operation) const;
    void checkBrowseMode();
    void moveTo(int position); // scroll events around a move to a view position
    void setState(TDataSetState state);
    void clearContent();
    void dropPacketFields();
    void beginInsertAppend(bool append);
    void notifyState();
    void notifyData();
    void notifyCurrent();
    void notifyRows();
    void flushPendingText();

    QList<TField *> m_fields;
    QVector<int> m_dataFields; // indexes of the non-calculated fields
    bool m_hasCalcFields = false;
    int m_packetFieldsFrom = -1; // first field taken from a packet, -1 when all are declared

    std::vector<Row> m_rows; // in merged order, inserted rows at the end
    ColumnStore m_store;     // the values of m_rows, every field, calculated ones included
    QVector<int> m_view;     // visible rows, in display order: indexes into m_rows
    QVector<int> m_log;      // rows in order of their first change
    int m_changeCount = 0;

    TDataSetState m_state = dsInactive;
    int m_cursor = -1; // view position (the insert position while inserting)
    int m_cursorBeforeInsert = -1;
    bool m_bof = true;
    bool m_eof = true;
    QVector<QVariant> m_buffer; // edit/insert buffer
    bool m_modified = false;
    bool m_silent = false;                     // OnNewRecord: the row is not shown yet
    QVector<QVariant> *m_calcTarget = nullptr; // record being calculated
    int m_calcStoredRow = -1;                  // ... when it is a stored row: its data fields are there
    QVector<QVariant> m_calcValues;            // the calculated values of a stored row
    int m_displayRow = -1;                     // DisplayRowScope

    int m_disableCount = 0;
    TDataSetState m_disabledState = dsInactive;
    bool m_heldData = false, m_heldCurrent = false, m_heldRows = false;

    struct Flush {
        QObject *owner;
        std::function<void()> fn;
        QMetaObject::Connection gone;
    };
    QList<Flush> m_flushes;
};

} // namespace kiv
