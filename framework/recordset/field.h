#pragma once
// A field of a record set. A field holds no value of its own: it reads and writes the record
// its set is on (the edit buffer while editing or inserting, the record being calculated in
// OnCalcFields).
#include "framework/core/kivcoreexport.h"
#include "framework/recordset/datapacket.h"
#include "framework/recordset/fielddef.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>

namespace kiv {

class TClientDataSet;

class KIVCORE_EXPORT TField {
public:
    QString FieldName() const { return m_def.name; }
    FieldType DataType() const { return m_def.type; }
    int Size() const { return m_def.size; }
    int Index() const { return m_index; }
    QString DisplayLabel() const { return m_def.label.isEmpty() ? m_def.name : m_def.label; }
    void SetDisplayLabel(const QString &label) { m_def.label = label; }
    int DisplayWidth() const;
    bool Visible() const { return !m_def.hidden; }
    void SetVisible(bool visible) { m_def.hidden = !visible; }
    bool IsCalculated() const { return m_def.calculated; }
    bool ReadOnly() const { return m_def.readOnly; }
    void SetReadOnly(bool readOnly) { m_def.readOnly = readOnly; }
    bool Required() const { return m_def.required; }

    QVariant Value() const;          // null when the set is closed or empty
    void SetValue(const QVariant &); // needs edit/insert state (or the calc event); fires OnChange
    void Clear() { SetValue(QVariant()); }
    bool IsNull() const { return Value().isNull(); }

    // Readers; a null reads as "", 0, false or an invalid date. A text that is not a number
    // (or date) raises kiv::ConversionError.
    QString AsString() const { return Text(); }
    double AsFloat() const;
    int AsInteger() const; // floats are rounded half to even
    QDateTime AsDateTime() const;
    bool AsBoolean() const;
    void SetAsString(const QString &text); // converts by type, no OnSetText
    void SetAsFloat(double v) { SetValue(v); }
    void SetAsInteger(int v) { SetValue(v); }
    void SetAsDateTime(const QDateTime &v) { SetValue(v); }
    void SetAsBoolean(bool v) { SetValue(v); }

    // Display/edit text: whole floats as "12", moments "dd/MM/yyyy hh:mm:ss" (the date alone at
    // 00:00:00), dates "dd/MM/yyyy", booleans "True"/"False", null as "".
    QString Text() const { return TextOf(Value()); }
    QString TextOf(const QVariant &value) const;
    // Text entry: runs OnSetText when set, else converts by type (kiv::ConversionError on a
    // bad text; nothing is stored then).
    void SetText(const QString &text);

    // Asks the control that shows this field to take the focus (see TClientDataSet::focusRequested).
    void FocusControl();

    TClientDataSet &DataSet() const { return *m_set; }

    std::function<void(TField &, const QString &)> OnSetText;
    std::function<void(TField &)> OnChange;

    // Converts a value to this field's type (see FieldType); an empty text gives null for every
    // type but string, a moment into a date field keeps its day. Throws kiv::ConversionError.
    QVariant coerce(const QVariant &value) const;

private:
    friend class TClientDataSet;
    TField(TClientDataSet *set, const FieldDef &def, int index) : m_set(set), m_def(def), m_index(index) {}
    QVariant fromText(const QString &text) const;

    TClientDataSet *m_set;
    FieldDef m_def;
    int m_index;
};

// Text conversions shared by fields and packets' users.
KIVCORE_EXPORT QString dateTimeText(const QDateTime &dt);            // "dd/MM/yyyy hh:mm:ss", date alone at midnight
KIVCORE_EXPORT QDateTime dateTimeFromText(const QString &text);      // invalid when it does not parse
KIVCORE_EXPORT QString floatText(double v);                          // whole numbers without decimals
KIVCORE_EXPORT bool floatFromText(const QString &text, double *out); // workstation format, then "C"

} // namespace kiv
