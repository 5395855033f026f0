#pragma once
// The types a field holds, and a field's declaration, shared by record sets, data packets and
// the database layer's queries.
//
// A declaration reads as what it says: one builder per type, then what sets the field apart.
//   ds.AddField(FieldDef::string("CDFILIAL", 4).withLabel("Código").asRequired());
//   ds.AddField(FieldDef::dateTime("DTHRPLAVOOPV").asHidden());
#include <QString>

namespace kiv {

// Values by type: String QString, Float double, Int16 and Integer int, Boolean bool, Date QDate,
// DateTime QDateTime (local, no time zone).
enum class FieldType { String, Float, Int16, Integer, Boolean, Date, DateTime };

struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    int size = 0;         // characters of a string field; longer values are cut on assignment
    QString label;        // column title; the name when empty
    int displayWidth = 0; // in characters; 0 = from the size
    bool hidden = false;
    bool calculated = false;
    bool required = false; // Post refuses a null value
    bool readOnly = false;

    static FieldDef string(const QString &fieldName, int size) { return of(fieldName, FieldType::String, size); }
    static FieldDef floating(const QString &fieldName) { return of(fieldName, FieldType::Float); }
    static FieldDef smallInteger(const QString &fieldName) { return of(fieldName, FieldType::Int16); }
    static FieldDef integer(const QString &fieldName) { return of(fieldName, FieldType::Integer); }
    static FieldDef boolean(const QString &fieldName) { return of(fieldName, FieldType::Boolean); }
    static FieldDef date(const QString &fieldName) { return of(fieldName, FieldType::Date); }
    static FieldDef dateTime(const QString &fieldName) { return of(fieldName, FieldType::DateTime); }
    // For callers that have the type as a value (a layout table, a result's columns).
    static FieldDef of(const QString &fieldName, FieldType fieldType, int fieldSize = 0)
    {
        FieldDef f;
        f.name = fieldName;
        f.type = fieldType;
        f.size = fieldSize;
        return f;
    }

    FieldDef &withLabel(const QString &text)
    {
        label = text;
        return *this;
    }
    FieldDef &withDisplayWidth(int characters)
    {
        displayWidth = characters;
        return *this;
    }
    FieldDef &asHidden()
    {
        hidden = true;
        return *this;
    }
    FieldDef &asCalculated()
    {
        calculated = true;
        return *this;
    }
    FieldDef &asRequired()
    {
        required = true;
        return *this;
    }
    FieldDef &asReadOnly()
    {
        readOnly = true;
        return *this;
    }
};

} // namespace kiv
