#include "framework/database/sqlitereads.h"
#include "framework/core/kiverror.h"
#include "framework/database/sqlitefunctions.h"
#include "framework/database/sqlvalues.h"

#include <QVarLengthArray>

#include <sqlite3.h>

#include <algorithm>

namespace kiv {

namespace {
// The engine's date texts are ASCII, and their first characters are all a date reader looks
// at: those, widened, without making a text of them.
constexpr qsizetype kDateTextLength = 32;

QStringView widened(QUtf8StringView text, char16_t (&wide)[kDateTextLength])
{
    const qsizetype n = std::min(text.size(), kDateTextLength);
    for (qsizetype i = 0; i < n; ++i)
        wide[i] = char16_t(uchar(text.data()[i]));
    return QStringView(wide, n);
}

bool isTextVariant(int type) { return type == QMetaType::QString || type == QMetaType::QChar; }

// The type of a null by the column's declared type, by SQLite's affinity rules.
QMetaType nullTypeOf(const char *declared)
{
    const QByteArray type = QByteArray(declared ? declared : "").toUpper();
    if (type.contains("INT"))
        return QMetaType::fromType<qlonglong>();
    if (type.contains("REAL") || type.contains("FLOA") || type.contains("DOUB") || type.startsWith("NUMERIC")
        || type.startsWith("DECIMAL"))
        return QMetaType::fromType<double>();
    if (type.contains("BLOB"))
        return QMetaType::fromType<QByteArray>();
    return QMetaType::fromType<QString>();
}
} // namespace

std::unique_ptr<SqliteReads> SqliteReads::on(const QSqlDatabase &db)
{
    sqlite3 *engine = sqliteHandle(db);
    if (!engine)
        return nullptr;
    return std::unique_ptr<SqliteReads>(new SqliteReads(engine));
}

SqliteReads::~SqliteReads() { release(); }

void SqliteReads::release() { m_statements.clear(); }

SqliteStatement *SqliteReads::open(const QString &sql, const QVariantList &params)
{
    std::shared_ptr<SqliteStatement> &kept = m_statements[sql];
    if (!kept)
        kept = std::make_shared<SqliteStatement>(m_db, sql);
    if (kept->isOpen())
        return nullptr;
    kept->execute(params);
    return kept.get();
}

SqliteStatement *SqliteReads::prepared(const QString &sql)
{
    std::shared_ptr<SqliteStatement> &kept = m_statements[sql];
    if (!kept)
        kept = std::make_shared<SqliteStatement>(m_db, sql);
    if (kept->isOpen())
        return nullptr;
    // Values given to a write that stopped halfway (its caller threw) must not shift the next.
    kept->close();
    return kept.get();
}

SqliteStatement::SqliteStatement(sqlite3 *db, const QString &sql) : m_db(db)
{
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v3(m_db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &m_handle, nullptr)
        != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(m_handle);
        m_handle = nullptr;
        throw DatabaseError(message);
    }
    if (!m_handle) // a text without a statement: nothing to read
        throw DatabaseError(QStringLiteral("The text holds no statement: %1").arg(sql));
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(m_handle); }

void SqliteStatement::fail()
{
    const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
    close();
    throw DatabaseError(message);
}

bool SqliteStatement::bind(int index, const QVariant &value)
{
    // As Qt's driver binds them: a null text or date binds NULL, a flag 0 or 1.
    const int type = value.typeId();
    int rc = SQLITE_OK;
    if (value.isNull() || (isTextVariant(type) && value.toString().isNull())
        || (type == QMetaType::QByteArray && value.toByteArray().isNull())) {
        rc = sqlite3_bind_null(m_handle, index);
    } else {
        switch (type) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULong:
        case QMetaType::ULongLong: rc = sqlite3_bind_int64(m_handle, index, value.toLongLong()); break;
        case QMetaType::Double:
        case QMetaType::Float: rc = sqlite3_bind_double(m_handle, index, value.toDouble()); break;
        case QMetaType::QByteArray: {
            m_bound.append(value.toByteArray());
            const QByteArray &bytes = m_bound.constLast();
            rc = sqlite3_bind_blob(m_handle, index, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
            break;
        }
        default: return false; // a text
        }
    }
    if (rc != SQLITE_OK)
        fail();
    return true;
}

namespace {
// Appends the UTF-8 of a text; codes and dates are ASCII, which is copied as it is.
void appendUtf8(QByteArray &out, QStringView text)
{
    const qsizetype at = out.size();
    out.resize(at + text.size());
    char *bytes = out.data() + at;
    const QChar *units = text.constData();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (units[i].unicode() >= 0x80) {
            out.truncate(at);
            out += text.toUtf8();
            return;
        }
        bytes[i] = char(units[i].unicode());
    }
}
} // namespace

void SqliteStatement::execute(const QVariantList &params)
{
    const int markers = sqlite3_bind_parameter_count(m_handle);
    if (params.size() > markers)
        throw DatabaseError(
            QStringLiteral("The statement takes %1 values; %2 were given.").arg(markers).arg(params.size()));
    m_open = true;
    // Texts are bound from one buffer of their UTF-8, made whole before the first of them is
    // bound (so that it does not move under them): a writer's statement binds hundreds of
    // texts, and a buffer each would cost more than the engine's work with them.
    struct Text {
        int index;
        qsizetype from, size;
    };
    QVarLengthArray<Text, 64> texts;
    m_utf8.resize(0);
    for (int i = 0; i < params.size(); ++i) {
        const QVariant value = toEngine(Dialect::SQLite, params.at(i));
        if (bind(i + 1, value))
            continue;
        const qsizetype from = m_utf8.size();
        appendUtf8(m_utf8, value.toString());
        texts.append({i + 1, from, m_utf8.size() - from});
    }
    for (const Text &t : texts)
        if (sqlite3_bind_text(m_handle, t.index, m_utf8.constData() + t.from, int(t.size), SQLITE_STATIC) != SQLITE_OK)
            fail();
    // The first step runs the statement: a schema changed since its last use prepares it again
    // there (maybe with other columns), and a failure shows before any row is asked for.
    m_state = step();
    m_columns = sqlite3_column_count(m_handle);
    m_last.resize(m_columns);
}

void SqliteStatement::bindText(QStringView text)
{
    const int index = ++m_boundMarker;
    if (text.isNull()) {
        if (sqlite3_bind_null(m_handle, index) != SQLITE_OK)
            fail();
        return;
    }
    if (m_boundTexts.isEmpty())
        m_utf8.resize(0);
    const qsizetype from = m_utf8.size();
    appendUtf8(m_utf8, text);
    m_boundTexts.append({index, from, m_utf8.size() - from});
}

void SqliteStatement::bindNumber(qint64 value)
{
    if (sqlite3_bind_int64(m_handle, ++m_boundMarker, value) != SQLITE_OK)
        fail();
}

void SqliteStatement::runBound()
{
    m_open = true;
    // The buffer is whole now: its texts do not move any more while they are bound.
    for (const BoundText &t : std::as_const(m_boundTexts))
        if (sqlite3_bind_text(m_handle, t.index, m_utf8.constData() + t.from, int(t.size), SQLITE_STATIC) != SQLITE_OK)
            fail();
    m_boundTexts.clear();
    m_boundMarker = 0;
    m_state = step();
    close();
}

SqliteStatement::State SqliteStatement::step()
{
    const int rc = sqlite3_step(m_handle);
    if (rc == SQLITE_ROW)
        return State::RowAhead;
    if (rc == SQLITE_DONE)
        return State::Done;
    fail();
}

bool SqliteStatement::fetch()
{
    switch (m_state) {
    case State::RowAhead: m_state = State::OnRow; return true;
    case State::OnRow: m_state = step(); return fetch();
    case State::Done: return false; // a step after the last row would run the statement again
    }
    return false;
}

void SqliteStatement::close()
{
    sqlite3_reset(m_handle);
    sqlite3_clear_bindings(m_handle);
    m_bound.clear();
    m_last.clear();
    m_boundTexts.clear();
    m_boundMarker = 0;
    m_open = false;
    m_state = State::Done;
}

QString SqliteStatement::columnName(int column) const
{
    // As Qt's driver names its fields: without quotes and without what comes before a dot.
    QString name = QString::fromUtf8(sqlite3_column_name(m_handle, column));
    name.remove(QLatin1Char('"'));
    return kiv::columnName(name.mid(name.lastIndexOf(QLatin1Char('.')) + 1));
}

int SqliteStatement::changes() const { return sqlite3_changes(m_db); }

bool SqliteStatement::isNull(int column) const { return sqlite3_column_type(m_handle, column) == SQLITE_NULL; }

QUtf8StringView SqliteStatement::utf8(int column) const
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_handle, column));
    return bytes ? QUtf8StringView(bytes, sqlite3_column_bytes(m_handle, column)) : QUtf8StringView();
}

namespace {
// Whether the engine's bytes spell the text: for ASCII, unit by unit; any other byte counts
// as a difference.
bool spells(QUtf8StringView bytes, const QString &text)
{
    if (bytes.size() != text.size())
        return false;
    const char *b = bytes.data();
    const char16_t *t = reinterpret_cast<const char16_t *>(text.constData());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (uchar(b[i]) >= 0x80 || char16_t(uchar(b[i])) != t[i])
            return false;
    return true;
}
} // namespace

QString SqliteStatement::text(int column) const
{
    const QUtf8StringView bytes = utf8(column);
    if (bytes.isNull())
        return QString();
    // Codes repeat down a column (the branch, the airline, the days of a schedule): the text of
    // the row before is shared rather than made again.
    QString &last = m_last[column];
    if (last.isNull() || !spells(bytes, last))
        last = bytes.toString();
    return last;
}

QVariant SqliteStatement::value(int column) const
{
    switch (sqlite3_column_type(m_handle, column)) {
    case SQLITE_INTEGER: return qlonglong(sqlite3_column_int64(m_handle, column));
    case SQLITE_FLOAT: return sqlite3_column_double(m_handle, column);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(m_handle, column)),
                          sqlite3_column_bytes(m_handle, column));
    case SQLITE_NULL: return QVariant(nullTypeOf(sqlite3_column_decltype(m_handle, column)));
    default: return text(column);
    }
}

double SqliteStatement::number(int column) const { return sqlite3_column_double(m_handle, column); }

WallTime SqliteStatement::wallTime(int column) const
{
    if (sqlite3_column_type(m_handle, column) != SQLITE_TEXT)
        return {};
    char16_t wide[kDateTextLength];
    return wallTimeOfEngineText(widened(utf8(column), wide));
}

QDate SqliteStatement::date(int column) const
{
    if (sqlite3_column_type(m_handle, column) != SQLITE_TEXT)
        return {};
    char16_t wide[kDateTextLength];
    return dateOfEngineText(widened(utf8(column), wide));
}

QDateTime SqliteStatement::dateTime(int column) const { return wallTime(column).toDateTime(); }

} // namespace kiv
