#include "framework/database/adoibquery.h"
#include "framework/core/kiverror.h"
#include "framework/database/dmdbgeral.h"
#include "framework/database/orderbynames.h"
#include "framework/database/sqlparams.h"
#include "framework/database/sqlvalues.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace kiv {

namespace {
// Firebird types a parameter by its context: compared with the literal 'T' it is a text of
// one character, compared with a column it takes the column's width, and a longer value fails
// with "string right truncation" instead of simply not matching. Every parameter is therefore
// sent as a text of this width; a longer value is refused here.
constexpr int kFirebirdParamWidth = 1000;
} // namespace

// --- QueryField ---

QString QueryField::AsString() const
{
    if (m_value.isNull())
        return QString();
    switch (m_type) {
    case FieldType::Float: return QString::number(m_value.toDouble(), 'g', 15);
    case FieldType::Date: return m_value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case FieldType::DateTime: return m_value.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    default: return m_value.toString();
    }
}

double QueryField::AsFloat() const { return m_value.isNull() ? 0.0 : m_value.toDouble(); }

qlonglong QueryField::AsInteger() const { return m_value.isNull() ? 0 : m_value.toLongLong(); }

QDateTime QueryField::AsDateTime() const
{
    if (m_value.isNull())
        return QDateTime();
    if (m_value.typeId() == QMetaType::QDate)
        return m_value.toDate().startOfDay();
    return m_value.toDateTime();
}

// --- TADOIBQuery ---

TADOIBQuery::TADOIBQuery(const QString &name, QObject *parent) : QObject(parent) { setObjectName(name); }

TADOIBQuery::~TADOIBQuery() = default;

void TADOIBQuery::SetConnection(TDMDBGeral *db) { m_db = db; }

TDMDBGeral *TADOIBQuery::Connection() const { return m_db ? m_db : TDMDBGeral::instance(); }

void TADOIBQuery::AddField(const FieldDef &field)
{
    FieldDef def = field;
    def.name = field.name.toUpper();
    if (def.label.isEmpty())
        def.label = def.name;
    if (def.displayWidth <= 0)
        def.displayWidth = def.size;
    m_declared << def;
}

QString TADOIBQuery::textFor(Dialect dialect) const
{
    QString generic = SQL.join(QLatin1Char('\n'));
    switch (dialect) {
    case Dialect::SQLite: return generic;
    case Dialect::Firebird: return SQL_IB.isEmpty() ? generic : SQL_IB.join(QLatin1Char('\n'));
    case Dialect::PostgreSQL: return SQL_ORACLE.isEmpty() ? generic : SQL_ORACLE.join(QLatin1Char('\n'));
    }
    return generic;
}

QueryParam &TADOIBQuery::ParamByName(const QString &name)
{
    const QString key = name.toUpper();
    auto it = m_params.find(key);
    if (it != m_params.end())
        return it->second;
    const QStringList texts = {SQL.join(QLatin1Char('\n')), SQL_IB.join(QLatin1Char('\n')),
                               SQL_ORACLE.join(QLatin1Char('\n'))};
    for (const QString &text : texts) {
        if (paramNames(text).contains(key))
            return m_params.emplace(key, QueryParam(key)).first->second;
    }
    throw Error(QStringLiteral("%1: parâmetro %2 não encontrado.").arg(objectName(), key));
}

void TADOIBQuery::Open()
{
    if (m_active)
        return;
    if (BeforeOpen)
        BeforeOpen(*this);

    TDMDBGeral *db = Connection();
    if (!db)
        throw Error(QStringLiteral("%1: não há conexão com o banco de dados.").arg(objectName()));
    const Dialect dialect = db->dialect();
    const QString text = textFor(dialect);
    if (text.trimmed().isEmpty())
        throw Error(QStringLiteral("%1: a consulta não tem texto SQL.").arg(objectName()));

    // the text as the engine gets it, worked out once per text and dialect
    if (text != m_parsedText || dialect != m_parsedDialect) {
        const QString marker = dialect == Dialect::Firebird
                                   ? QStringLiteral("CAST(? AS VARCHAR(%1))").arg(kFirebirdParamWidth)
                                   : QStringLiteral("?");
        m_parsed = parseNamedParams(text, marker);
        if (dialect == Dialect::SQLite)
            m_parsed.sql = resolveOrderByNames(m_parsed.sql);
        m_parsedText = text;
        m_parsedDialect = dialect;
    }
    const ParsedSql &parsed = m_parsed;

    // Firebird's driver ties a prepared query to the (snapshot) transaction it was first run
    // in, so a kept statement would go on reading that old snapshot: each opening prepares
    // its own and lets it go, ending its transaction, once the rows are fetched.
    if (!m_statement || m_statementSql != parsed.sql || m_statementConnection != db->serial()
        || dialect == Dialect::Firebird) {
        m_statement.reset();
        auto q = std::make_unique<QSqlQuery>(db->database());
        q->setForwardOnly(true);
        if (!q->prepare(parsed.sql))
            throw DatabaseError(TDMDBGeral::errorText(q->lastError()));
        m_statement = std::move(q);
        m_statementSql = parsed.sql;
        m_statementConnection = db->serial();
    }

    for (int i = 0; i < parsed.names.size(); ++i) {
        const auto it = m_params.find(parsed.names.at(i));
        QVariant value = QVariant(QMetaType(QMetaType::QString)); // never set: NULL
        if (it != m_params.end() && it->second.Assigned()) {
            const QString s = it->second.AsString();
            if (dialect == Dialect::Firebird && s.size() > kFirebirdParamWidth)
                throw DatabaseError(QStringLiteral("%1: o valor do parâmetro %2 passa de %3 caracteres.")
                                        .arg(objectName(), parsed.names.at(i))
                                        .arg(kFirebirdParamWidth));
            if (!(dialect == Dialect::PostgreSQL && s.isEmpty()))
                value = s;
        }
        m_statement->bindValue(i, value);
    }

    try {
        fetch(*m_statement, dialect);
    } catch (...) {
        if (dialect == Dialect::Firebird)
            m_statement.reset();
        throw;
    }
    // On Firebird the statement's own read transaction ends with it; kept, it would hold an
    // old snapshot open until the next opening.
    if (dialect == Dialect::Firebird)
        m_statement.reset();
    m_active = true;
    m_cursor = 0;
    m_eof = m_rows.isEmpty();
}

void TADOIBQuery::fetch(QSqlQuery &q, Dialect dialect)
{
    m_rows.clear();
    m_fields.clear();
    if (!q.exec()) {
        const QString text = TDMDBGeral::errorText(q.lastError());
        q.finish();
        throw DatabaseError(text);
    }
    const QSqlRecord rec = q.record();
    QStringList columns;
    QVector<bool> padded;
    for (int i = 0; i < rec.count(); ++i) {
        columns << columnName(rec.fieldName(i));
        padded << isPaddedText(dialect, rec.field(i));
    }

    // Declared fields first, in their order; the result's other columns follow.
    QVector<int> source;
    for (const FieldDef &def : m_declared) {
        const int col = columns.indexOf(def.name);
        if (col < 0) {
            q.finish();
            throw Error(QStringLiteral("%1: campo %2 não encontrado.").arg(objectName(), def.name));
        }
        m_fields << def;
        source << col;
    }
    for (int col = 0; col < columns.size(); ++col) {
        if (source.contains(col))
            continue;
        FieldDef def;
        def.name = def.label = columns.at(col);
        def.type = fieldTypeOf(rec.field(col).metaType());
        m_fields << def;
        source << col;
    }

    while (q.next()) {
        QVector<QVariant> row(m_fields.size());
        for (int f = 0; f < m_fields.size(); ++f) {
            const int col = source.at(f);
            row[f] = convertValue(q.value(col), m_fields.at(f).type, padded.at(col));
        }
        m_rows << row;
    }
    // Over the network, Firebird may report a failure only once rows are fetched.
    if (q.lastError().isValid()) {
        const QString text = TDMDBGeral::errorText(q.lastError());
        q.finish();
        m_rows.clear();
        m_fields.clear();
        throw DatabaseError(text);
    }
    // Releases the engine's cursor (and SQLite's read snapshot) until the next opening.
    q.finish();
}

void TADOIBQuery::Close()
{
    m_active = false;
    m_rows.clear();
    m_fields.clear();
    m_cursor = 0;
    m_eof = true;
}

int TADOIBQuery::RecNo() const { return m_rows.isEmpty() ? 0 : m_cursor + 1; }

void TADOIBQuery::SetRecNo(int recNo)
{
    if (m_rows.isEmpty())
        return;
    m_cursor = qBound(0, recNo - 1, int(m_rows.size()) - 1);
    m_eof = false;
}

void TADOIBQuery::First()
{
    m_cursor = 0;
    m_eof = m_rows.isEmpty();
}

void TADOIBQuery::Next()
{
    if (m_eof)
        return;
    if (m_cursor + 1 < m_rows.size())
        ++m_cursor;
    else
        m_eof = true;
}

bool TADOIBQuery::Eof() const { return m_eof; }

int TADOIBQuery::fieldIndex(const QString &name) const
{
    const QString key = name.toUpper();
    const QList<FieldDef> &fields = m_active ? m_fields : m_declared;
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).name == key)
            return i;
    }
    return -1;
}

QueryField TADOIBQuery::FieldByName(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw Error(QStringLiteral("%1: campo %2 não encontrado.").arg(objectName(), name.toUpper()));
    return Field(i);
}

QueryField TADOIBQuery::Field(int index) const
{
    const QList<FieldDef> &fields = m_active ? m_fields : m_declared;
    if (index < 0 || index >= fields.size())
        throw Error(QStringLiteral("%1: não há campo de número %2.").arg(objectName()).arg(index));
    const FieldDef &def = fields.at(index);
    const QVariant value = (m_active && !m_rows.isEmpty()) ? m_rows.at(m_cursor).at(index) : QVariant();
    return QueryField(def.name, def.type, value);
}

QList<FieldDef> TADOIBQuery::FieldDefs() const
{
    if (!m_declared.isEmpty() || !m_active)
        return m_declared;
    return m_fields;
}

} // namespace kiv
