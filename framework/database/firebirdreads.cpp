#include "framework/database/firebirdreads.h"
#include "framework/core/kiverror.h"
#include "framework/database/sqlvalues.h"

#include <QSqlDriver>

#include <ibase.h>

#include <cmath>
#include <cstring>
#include <type_traits>

namespace kiv {

static_assert(std::is_same_v<FB_API_HANDLE, unsigned int>, "the handles are kept as unsigned int");

namespace {
// Days from the engine's day 0 (17 November 1858) back to the Julian day count's.
constexpr qint64 kJulianDayOfDayZero = 2400001;
constexpr int kTimeUnitsPerSecond = 10000; // ISC_TIME counts tenths of milliseconds
constexpr int kAlignment = 8;

// The engine's text of a failure, its messages one after the other.
[[noreturn]] void raise(const ISC_STATUS *status)
{
    QString text;
    char line[1024];
    const ISC_STATUS *p = status;
    while (fb_interpret(line, sizeof line, &p) > 0) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += QString::fromUtf8(line);
    }
    throw DatabaseError(text.isEmpty() ? QStringLiteral("Firebird failure without a message") : text);
}

XSQLDA *area(QByteArray &bytes, int vars)
{
    bytes = QByteArray(int(XSQLDA_LENGTH(std::max(vars, 1))), '\0');
    auto *da = reinterpret_cast<XSQLDA *>(bytes.data());
    da->version = SQLDA_VERSION1;
    da->sqln = short(std::max(vars, 1));
    return da;
}

qsizetype aligned(qsizetype offset) { return (offset + kAlignment - 1) / kAlignment * kAlignment; }

// The bytes a column's value takes in the row buffer.
qsizetype valueSize(const XSQLVAR &var)
{
    return (var.sqltype & ~1) == SQL_VARYING ? qsizetype(var.sqllen) + qsizetype(sizeof(short)) : var.sqllen;
}

bool readableType(short type)
{
    switch (type) {
    case SQL_VARYING:
    case SQL_TEXT:
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_BOOLEAN: return true;
    default: return false;
    }
}

QDate dateOf(ISC_DATE days) { return QDate::fromJulianDay(qint64(days) + kJulianDayOfDayZero); }

int secondsOf(ISC_TIME units) { return int(units / kTimeUnitsPerSecond); }

// Text for a parameter of a text type: cut to what the parameter holds, at a character's
// start, as Qt's driver cuts it.
QByteArray textFor(const QString &value, int capacity)
{
    QByteArray bytes = value.toUtf8();
    if (bytes.size() > capacity) {
        qsizetype n = capacity;
        while (n > 0 && (uchar(bytes.at(n)) & 0xC0) == 0x80)
            --n;
        bytes.truncate(n);
    }
    return bytes;
}

template <typename T>
T load(const char *data)
{
    T v;
    std::memcpy(&v, data, sizeof v);
    return v;
}
} // namespace

std::unique_ptr<FirebirdReads> FirebirdReads::on(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || handle.metaType() != QMetaType::fromType<isc_db_handle>())
        return nullptr;
    const auto attachment = *static_cast<const isc_db_handle *>(handle.constData());
    if (attachment == 0)
        return nullptr;
    return std::unique_ptr<FirebirdReads>(new FirebirdReads(attachment));
}

FirebirdReads::FirebirdReads(unsigned int attachment) : m_attachment(attachment) {}

FirebirdReads::~FirebirdReads() { release(); }

void FirebirdReads::release()
{
    m_statements.clear();
    if (m_transaction) {
        ISC_STATUS_ARRAY status;
        if (isc_commit_transaction(status, &m_transaction))
            isc_rollback_transaction(status, &m_transaction);
        m_transaction = 0; // a lost attachment took it with it
    }
}

void FirebirdReads::startTransaction()
{
    if (m_transaction)
        return;
    static const char kReadCommittedReadOnly[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                                  isc_tpb_rec_version, isc_tpb_nowait};
    ISC_STATUS_ARRAY status;
    if (isc_start_transaction(status, &m_transaction, 1, &m_attachment, short(sizeof kReadCommittedReadOnly),
                              kReadCommittedReadOnly)) {
        m_transaction = 0;
        raise(status);
    }
}

FirebirdStatement *FirebirdReads::open(const QString &sql, const QVariantList &params)
{
    try {
        startTransaction();
        auto it = m_statements.find(sql);
        if (it == m_statements.end()) {
            auto statement = std::make_shared<FirebirdStatement>(m_attachment, m_transaction, sql);
            it = m_statements.insert(sql, statement->readable() ? statement : nullptr);
        }
        FirebirdStatement *statement = it->get();
        if (statement)
            statement->execute(m_transaction, params);
        return statement;
    } catch (const DatabaseError &) {
        // The attachment may be gone with the transaction: start afresh on the next read.
        release();
        throw;
    }
}

FirebirdStatement::FirebirdStatement(unsigned int attachment, unsigned int &transaction, const QString &sql)
{
    ISC_STATUS_ARRAY status;
    if (isc_dsql_allocate_statement(status, &attachment, &m_handle))
        raise(status);
    const QByteArray text = sql.toUtf8();
    XSQLDA *out = area(m_out, 16);
    if (isc_dsql_prepare(status, &transaction, &m_handle, 0, text.constData(), SQL_DIALECT_V6, out))
        raise(status);
    if (out->sqld > out->sqln) {
        out = area(m_out, out->sqld);
        if (isc_dsql_describe(status, &m_handle, SQL_DIALECT_V6, out))
            raise(status);
    }
    XSQLDA *in = area(m_in, 16);
    if (isc_dsql_describe_bind(status, &m_handle, SQL_DIALECT_V6, in))
        raise(status);
    if (in->sqld > in->sqln) {
        in = area(m_in, in->sqld);
        if (isc_dsql_describe_bind(status, &m_handle, SQL_DIALECT_V6, in))
            raise(status);
    }

    qsizetype size = 0;
    for (int i = 0; i < out->sqld; ++i) {
        const XSQLVAR &var = out->sqlvar[i];
        if (!readableType(short(var.sqltype & ~1)))
            m_readable = false;
        size = aligned(aligned(size) + valueSize(var)) + qsizetype(sizeof(short));
    }
    m_rowBuffer = QByteArray(int(aligned(size) + kAlignment), '\0');
    qsizetype at = 0;
    m_columns.reserve(out->sqld);
    for (int i = 0; i < out->sqld; ++i) {
        XSQLVAR &var = out->sqlvar[i];
        at = aligned(at);
        var.sqldata = m_rowBuffer.data() + at;
        at = aligned(at + valueSize(var));
        var.sqlind = reinterpret_cast<short *>(m_rowBuffer.data() + at);
        at += qsizetype(sizeof(short));
        Column c;
        c.type = short(var.sqltype & ~1);
        c.scale = var.sqlscale;
        c.length = var.sqllen;
        c.data = var.sqldata;
        c.null = (var.sqltype & 1) ? var.sqlind : nullptr;
        c.name = kiv::columnName(QString::fromUtf8(var.aliasname, var.aliasname_length));
        m_columns.append(c);
    }
    m_bound.resize(in->sqld);
    m_described = QByteArray(m_in.constData(), m_in.size());
}

FirebirdStatement::~FirebirdStatement()
{
    if (m_handle) {
        ISC_STATUS_ARRAY status;
        isc_dsql_free_statement(status, &m_handle, DSQL_drop);
    }
}

void FirebirdStatement::bind(int index, const QVariant &value)
{
    XSQLVAR &var = reinterpret_cast<XSQLDA *>(m_in.data())->sqlvar[index];
    QByteArray &bytes = m_bound[index];
    if (value.isNull()) {
        var.sqltype = short(var.sqltype | 1);
        var.sqlind = &m_nullFlag;
        var.sqldata = reinterpret_cast<char *>(&m_nullFlag);
        return;
    }
    const short described = short(var.sqltype & ~1);
    const bool textParameter = described == SQL_TEXT || described == SQL_VARYING;
    const int capacity = var.sqllen;
    auto put = [&](short type, const void *data, qsizetype size) {
        bytes = QByteArray(static_cast<const char *>(data), size);
        var.sqltype = short(type | 1);
        var.sqllen = short(size);
        var.sqlscale = 0;
        var.sqlind = &m_valueFlag;
        var.sqldata = bytes.data();
    };
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        if (!textParameter) {
            const QDateTime dt = value.toDateTime();
            const ISC_TIMESTAMP ts{ISC_DATE(dt.date().toJulianDay() - kJulianDayOfDayZero),
                                   ISC_TIME(dt.time().msecsSinceStartOfDay()) * (kTimeUnitsPerSecond / 1000)};
            put(SQL_TIMESTAMP, &ts, sizeof ts);
            return;
        }
        break;
    case QMetaType::QDate:
        if (!textParameter) {
            const ISC_DATE d = ISC_DATE(value.toDate().toJulianDay() - kJulianDayOfDayZero);
            put(SQL_TYPE_DATE, &d, sizeof d);
            return;
        }
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Bool:
        if (!textParameter) {
            const ISC_INT64 n = value.toLongLong();
            put(SQL_INT64, &n, sizeof n);
            return;
        }
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        if (!textParameter) {
            const double d = value.toDouble();
            put(SQL_DOUBLE, &d, sizeof d);
            return;
        }
        break;
    default: break;
    }
    const QByteArray text = textParameter ? textFor(value.toString(), capacity) : value.toString().toUtf8();
    put(SQL_TEXT, text.constData(), text.size());
}

void FirebirdStatement::execute(unsigned int &transaction, const QVariantList &params)
{
    close();
    // Each run starts from the described types: a value binds by its own type.
    std::memcpy(m_in.data(), m_described.constData(), size_t(m_described.size()));
    XSQLDA *in = reinterpret_cast<XSQLDA *>(m_in.data());
    ISC_STATUS_ARRAY status;
    for (int i = 0; i < in->sqld; ++i)
        bind(i, i < params.size() ? params.at(i) : QVariant());
    if (isc_dsql_execute(status, &transaction, &m_handle, SQL_DIALECT_V6, in->sqld > 0 ? in : nullptr))
        raise(status);
    m_open = true;
}

bool FirebirdStatement::fetch()
{
    ISC_STATUS_ARRAY status;
    const ISC_STATUS r = isc_dsql_fetch(status, &m_handle, SQL_DIALECT_V6, reinterpret_cast<XSQLDA *>(m_out.data()));
    if (r == 0)
        return true;
    if (r == 100)
        return false;
    raise(status);
}

void FirebirdStatement::close()
{
    if (!m_open)
        return;
    m_open = false;
    ISC_STATUS_ARRAY status;
    isc_dsql_free_statement(status, &m_handle, DSQL_close);
}

QString FirebirdStatement::columnName(int column) const { return m_columns.at(column).name; }

bool FirebirdStatement::isNull(int column) const
{
    const Column &c = m_columns.at(column);
    return c.null && *c.null == -1;
}

QString FirebirdStatement::text(int column) const
{
    const Column &c = m_columns.at(column);
    if (c.null && *c.null == -1)
        return QString();
    switch (c.type) {
    case SQL_VARYING: return QString::fromUtf8(c.data + sizeof(short), load<short>(c.data));
    case SQL_TEXT: {
        qsizetype n = c.length;
        while (n > 0 && c.data[n - 1] == ' ')
            --n;
        return QString::fromUtf8(c.data, n);
    }
    default: return value(column).toString();
    }
}

QVariant FirebirdStatement::value(int column) const
{
    const Column &c = m_columns.at(column);
    const bool null = c.null && *c.null == -1;
    auto scaled = [&c](qint64 n) -> QVariant {
        if (c.scale >= 0)
            return c.type == SQL_INT64 ? QVariant(qlonglong(n)) : QVariant(int(n));
        return double(n) / std::pow(10.0, -c.scale);
    };
    switch (c.type) {
    case SQL_VARYING:
    case SQL_TEXT: return null ? QVariant(QMetaType::fromType<QString>()) : QVariant(text(column));
    case SQL_SHORT: return null ? QVariant(QMetaType::fromType<int>()) : scaled(load<short>(c.data));
    case SQL_LONG: return null ? QVariant(QMetaType::fromType<int>()) : scaled(load<ISC_LONG>(c.data));
    case SQL_INT64: return null ? QVariant(QMetaType::fromType<qlonglong>()) : scaled(load<ISC_INT64>(c.data));
    case SQL_FLOAT: return null ? QVariant(QMetaType::fromType<double>()) : QVariant(double(load<float>(c.data)));
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return null ? QVariant(QMetaType::fromType<double>()) : QVariant(load<double>(c.data));
    case SQL_TIMESTAMP:
        return null ? QVariant(QMetaType::fromType<QDateTime>()) : QVariant(wallTime(column).toDateTime());
    case SQL_TYPE_DATE: return null ? QVariant(QMetaType::fromType<QDate>()) : QVariant(dateOf(load<ISC_DATE>(c.data)));
    case SQL_TYPE_TIME:
        return null ? QVariant(QMetaType::fromType<QTime>())
                    : QVariant(QTime::fromMSecsSinceStartOfDay(int(load<ISC_TIME>(c.data) / 10)));
    case SQL_BOOLEAN: return null ? QVariant(QMetaType::fromType<bool>()) : QVariant(*c.data != 0);
    default: return QVariant();
    }
}

double FirebirdStatement::number(int column) const
{
    const Column &c = m_columns.at(column);
    if (c.null && *c.null == -1)
        return 0;
    return value(column).toDouble();
}

WallTime FirebirdStatement::wallTime(int column) const
{
    const Column &c = m_columns.at(column);
    if (c.null && *c.null == -1)
        return {};
    switch (c.type) {
    case SQL_TIMESTAMP: {
        const auto ts = load<ISC_TIMESTAMP>(c.data);
        return {dateOf(ts.timestamp_date), secondsOf(ts.timestamp_time)};
    }
    case SQL_TYPE_DATE: return {dateOf(load<ISC_DATE>(c.data)), 0};
    case SQL_VARYING:
    case SQL_TEXT: return wallTimeOfEngineText(text(column));
    default: return {};
    }
}

} // namespace kiv
