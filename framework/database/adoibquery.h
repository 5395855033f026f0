#pragma once
// The host's dual-dialect query: a read-only, parameterised query holding up to three texts.
// Which text runs:
//   SQLite      SQL
//   Firebird    SQL_IB, else SQL
//   PostgreSQL  SQL_ORACLE, else SQL
// Parameters are named in the text (":NAME", a name may repeat) and every one is a string;
// on PostgreSQL an empty text is bound as NULL, as the Oracle dialect treats it. Open fetches
// the whole result into a buffer with a cursor. Failures of the engine raise
// kiv::DatabaseError with the engine's own text.
#include "framework/core/dbtarget.h"
#include "framework/core/kivcoreexport.h"
#include "framework/database/sqlparams.h"
#include "framework/recordset/fielddef.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <map>
#include <memory>

class QSqlQuery;

namespace kiv {

class TDMDBGeral;

class KIVCORE_EXPORT QueryParam {
public:
    explicit QueryParam(const QString &name = QString()) : m_name(name) {}
    void SetAsString(const QString &value)
    {
        m_value = value;
        m_assigned = true;
    }
    QString AsString() const { return m_value; }
    void Clear()
    {
        m_value.clear();
        m_assigned = false;
    }
    bool Assigned() const { return m_assigned; } // never set or cleared: bound as NULL
    const QString &Name() const { return m_name; }

private:
    QString m_name;
    QString m_value;
    bool m_assigned = false;
};

// A field of the current row (a copy; it does not follow the cursor).
class KIVCORE_EXPORT QueryField {
public:
    QueryField() = default;
    QueryField(const QString &name, FieldType type, const QVariant &value) : m_name(name), m_type(type), m_value(value)
    {
    }
    const QString &Name() const { return m_name; }
    FieldType Type() const { return m_type; }
    bool IsNull() const { return m_value.isNull(); }
    QVariant Value() const { return m_value; }
    QString AsString() const; // a null gives ""
    double AsFloat() const;   // a null gives 0
    qlonglong AsInteger() const;
    QDateTime AsDateTime() const;

private:
    QString m_name;
    FieldType m_type = FieldType::String;
    QVariant m_value;
};

class KIVCORE_EXPORT TADOIBQuery : public QObject {
    Q_OBJECT
public:
    explicit TADOIBQuery(const QString &name, QObject *parent = nullptr);
    ~TADOIBQuery() override;

    QStringList SQL, SQL_IB, SQL_ORACLE; // lines, joined with "\n"

    // Null: the process-wide TDMDBGeral::instance() at each Open.
    void SetConnection(TDMDBGeral *db);
    TDMDBGeral *Connection() const;

    // A declared field: reported under its name in upper case whatever the engine calls it, its
    // value converted to the type (e.g. a float even where the engine answers an integer). What
    // a lookup list shows of it: the label (the name when none is given), the display width (the
    // size when none is given), hidden and required.
    void AddField(const FieldDef &field);

    // Raises kiv::Error for a name that none of the texts holds.
    QueryParam &ParamByName(const QString &name);

    void Open();
    void Close();
    bool Active() const { return m_active; }
    bool IsEmpty() const { return m_rows.isEmpty(); }

    int RecordCount() const { return m_rows.size(); }
    int RecNo() const; // 1-based; 0 when empty
    void SetRecNo(int recNo);
    void First();
    void Next();
    bool Eof() const;

    // Raises kiv::Error for an unknown field; on an empty result every field is null.
    QueryField FieldByName(const QString &name) const;
    QueryField Field(int index) const;
    int FieldCount() const { return m_fields.size(); }
    // The declared fields, or the result's columns when none were declared.
    QList<FieldDef> FieldDefs() const;

    // The rows a lookup button reads.
    TADOIBQuery &Query() { return *this; }

    // The text that runs on a dialect (the rule above), lines joined.
    QString textFor(Dialect dialect) const;

    // Runs at the start of every Open, before the parameters are bound.
    std::function<void(TADOIBQuery &)> BeforeOpen;

private:
    int fieldIndex(const QString &name) const;
    void fetch(QSqlQuery &q, Dialect dialect);

    TDMDBGeral *m_db = nullptr;
    QList<FieldDef> m_declared;
    std::map<QString, QueryParam> m_params;
    bool m_active = false;
    QList<FieldDef> m_fields; // the open result's fields
    QVector<QVector<QVariant>> m_rows;
    int m_cursor = 0; // 0-based; == size at Eof
    bool m_eof = true;
    QString m_parsedText;
    Dialect m_parsedDialect = Dialect::SQLite;
    ParsedSql m_parsed;
    // The statement kept prepared between openings, with what it was prepared for.
    std::unique_ptr<QSqlQuery> m_statement;
    QString m_statementSql;
    quint64 m_statementConnection = 0;
};

} // namespace kiv
