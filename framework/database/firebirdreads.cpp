/*
 * Runs SELECTs straight through Firebird's client interface, on an attachment and a read-only
 * transaction kept apart from Qt's driver. attach() must come first; open() then starts the
 * transaction if needed, prepares the text or finds it among the kept ones, and executes it. The
 * caller takes rows with fetch(), reads columns out of the one row buffer, and ends with close().
 * Statements report through the reader's own status object and tell the reader when a cursor opens
 * and closes, so they must be gone before the status is. A failure inside open() drops statements,
 * transaction and attachment together, and attach() is needed again.
 */
#include "framework/database/firebirdreads.h"
#include "framework/core/kiverror.h"
#include "framework/database/firebirdclients.h"
#include "framework/database/sqlvalues.h"

#include <firebird/Interface.h>

#include <cmath>
#include <cstring>

namespace kiv {

namespace {
// Days from the engine's day 0 (17 November 1858) back to the Julian day count's.
constexpr qint64 kJulianDayOfDayZero = 2400001;
constexpr int kTimeUnitsPerSecond = 10000; // ISC_TIME counts tenths of milliseconds

// The engine's text of a failure, its messages one after the other.
[[noreturn]] void raise(const ISC_STATUS *status)
{
    QString text;
    char line[1024];
    const ISC_STATUS *p = status;
    // fb_interpret() writes one message and moves p on to the next, returning 0 when none is left.
    while (fb_interpret(line, sizeof line, &p) > 0) {
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += QString::fromUtf8(line);
    }
    throw DatabaseError(text.isEmpty() ? QStringLiteral("Firebird failure without a message") : text);
}

using Firebird::CheckStatusWrapper;
using Firebird::IStatus;

// Raises only on errors: a status that holds nothing but warnings passes. Since it throws,
// whatever the caller must dispose of or give back has to be dealt with before the call.
void check(CheckStatusWrapper &status)
{
    if (status.getState() & IStatus::STATE_ERRORS)
        raise(status.getErrors());
}

// Text parameters not described as text get room in steps, so that their layout is reused.
constexpr unsigned kTextStep = 32;

// Column types that value() can decode. One column of another type, a blob for instance, makes the
// whole statement unreadable, and open() then answers null for it.
bool readableType(unsigned type)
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

// Day 15020 becomes Julian day 2415021, which is 1 January 1900.
QDate dateOf(ISC_DATE days) { return QDate::fromJulianDay(qint64(days) + kJulianDayOfDayZero); }

// The fraction is dropped: 123456 units are 12 seconds.
int secondsOf(ISC_TIME units) { return int(units / kTimeUnitsPerSecond); }

// Text for a parameter of a text type: cut to what the parameter holds, at a character's
// start, as Qt's driver cuts it.
QByteArray textFor(const QString &value, int capacity)
{
    QByteArray bytes = value.toUtf8();
    if (bytes.size() > capacity) {
        qsizetype n = capacity;
        // Bytes of the form 10xxxxxx continue a character. With "aé" (61 C3 A9) and room for 2
        // bytes, the byte at 2 is a continuation, so n steps back to 1 and only "a" is kept, not
        // half of the "é".
        while (n > 0 && (uchar(bytes.at(n)) & 0xC0) == 0x80)
            --n;
        bytes.truncate(n);
    }
    return bytes;
}

// Copies the bytes out instead of casting the pointer, so a value may lie at any offset of the row
// buffer.
template <typename T>
T load(const char *data)
{
    T v;
    std::memcpy(&v, data, sizeof v);
    return v;
}
} // namespace

// A target with a host counts as a server's database and takes its client instance in turn; one
// without a host is a file opened on the linked library. Everything this reader uses comes from
// that one instance's master.
FirebirdReads::FirebirdReads(const DbTarget &target)
    : m_target(target), m_client(FirebirdClient::forConnection(!target.host.isEmpty())),
      m_statusBlock(m_client.master()->getStatus()), m_provider(m_client.master()->getDispatcher())
{
    m_status = std::make_unique<CheckStatusWrapper>(m_statusBlock);
}

FirebirdReads::~FirebirdReads()
{
    // Has to come first: freeing statements, ending the transaction and detaching all still report
    // into the status. For the same reason the wrapper goes before the block it wraps.
    release();
    m_provider->release();
    m_status.reset();
    m_statusBlock->dispose();
}

void FirebirdReads::attach()
{
    if (m_attachment)
        return;
    // The name Qt's driver gives the client library: host/port:path, or the path alone.
    QByteArray name = m_target.database.toUtf8();
    // Host "db", port 3050 and path "/data/x.fdb" give "db/3050:/data/x.fdb"; a negative port is
    // left out, giving "db:/data/x.fdb".
    if (!m_target.host.isEmpty())
        name = m_target.host.toUtf8() + (m_target.port >= 0 ? "/" + QByteArray::number(m_target.port) : QByteArray())
               + ':' + name;
    Firebird::IXpbBuilder *dpb =
        m_client.master()->getUtilInterface()->getXpbBuilder(m_status.get(), Firebird::IXpbBuilder::DPB, nullptr, 0);
    check(*m_status);
    const QByteArray user = m_target.user.toUtf8(), password = m_target.password.toUtf8();
    if (!user.isEmpty())
        dpb->insertString(m_status.get(), isc_dpb_user_name, user.constData());
    if (!password.isEmpty())
        dpb->insertString(m_status.get(), isc_dpb_password, password.constData());
    // SQL, parameters and column text are converted as UTF-8 throughout, which holds only while
    // the connection's character set is this one.
    dpb->insertString(m_status.get(), isc_dpb_lc_ctype, "UTF8");
    Firebird::IAttachment *attachment = nullptr;
    if (!(m_status->getState() & IStatus::STATE_ERRORS))
        attachment = m_provider->attachDatabase(m_status.get(), name.constData(), dpb->getBufferLength(m_status.get()),
                                                dpb->getBuffer(m_status.get()));
    // Disposed before the check, which would otherwise throw past it. The member is set only after
    // the check, so a failed attach leaves the reader unattached and it can be tried again.
    dpb->dispose();
    check(*m_status);
    m_attachment = attachment;
}

// Ends everything from the inside out: statements, then transaction, then attachment. Errors are
// not raised, since this runs in the destructor and while open() is passing on another error.
// Pointers handed out by open() are dead afterwards.
void FirebirdReads::release()
{
    m_statements.clear();
    if (m_transaction) {
        m_transaction->commit(m_status.get());
        // A successful commit, rollback or detach also gives up the interface itself; release() is
        // called only when the call failed, or the object would be released twice.
        if (m_status->getState() & IStatus::STATE_ERRORS) {
            m_transaction->rollback(m_status.get());
            if (m_status->getState() & IStatus::STATE_ERRORS)
                m_transaction->release(); // a lost attachment took it with it
        }
        m_transaction = nullptr;
    }
    if (m_attachment) {
        m_attachment->detach(m_status.get());
        if (m_status->getState() & IStatus::STATE_ERRORS)
            m_attachment->release();
        m_attachment = nullptr;
    }
}

// One transaction serves all reads until release(). Being read committed, it still lets a later
// read see what others have committed meanwhile; with record versions, a row being changed is read
// in its last committed version.
void FirebirdReads::startTransaction()
{
    if (m_transaction)
        return;
    static const unsigned char kReadCommittedReadOnly[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                                           isc_tpb_rec_version, isc_tpb_nowait};
    Firebird::ITransaction *transaction =
        m_attachment->startTransaction(m_status.get(), sizeof kReadCommittedReadOnly, kReadCommittedReadOnly);
    check(*m_status);
    m_transaction = transaction;
}

int FirebirdReads::serverReadsOpen() { return FirebirdClient::readsInside(); }

void FirebirdReads::readStarted()
{
    // Only the outermost read takes a place at the client instance. If a read nested in another
    // took a second one, connections holding all the places could wait for each other for ever.
    if (m_readsOpen++ == 0)
        m_client.enter();
}

void FirebirdReads::readEnded()
{
    if (--m_readsOpen == 0)
        m_client.leave();
}

// Answers the executed statement, or null when the text is not a readable SELECT or its kept
// statement is still being read further out; the caller then has to read another way. The pointer
// stays owned by the reader.
FirebirdStatement *FirebirdReads::open(const QString &sql, const QVariantList &params)
{
    if (!m_attachment)
        throw DatabaseError(QStringLiteral("The Firebird reader is not attached."));
    try {
        startTransaction();
        auto it = m_statements.find(sql);
        if (it == m_statements.end()) {
            auto statement = std::make_shared<FirebirdStatement>(*this, *m_status, *m_attachment, *m_transaction, sql);
            // An unreadable text is kept as null, so that it is not prepared again at each call.
            it = m_statements.insert(sql, statement->readable() ? statement : nullptr);
        }
        FirebirdStatement *statement = it->get();
        if (!statement || statement->isOpen())
            return nullptr;
        statement->execute(*m_transaction, params);
        return statement;
    } catch (const DatabaseError &) {
        // The attachment may be gone with the transaction: start afresh on the next read.
        release();
        throw;
    }
}

FirebirdStatement::FirebirdStatement(FirebirdReads &reads, CheckStatusWrapper &status,
                                     Firebird::IAttachment &attachment, Firebird::ITransaction &transaction,
                                     const QString &sql)
    : m_reads(reads), m_status(status)
{
    const QByteArray text = sql.toUtf8();
    m_statement = attachment.prepare(&m_status, &transaction, 0, text.constData(), SQL_DIALECT_V6,
                                     Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    check(m_status);
    const unsigned kind = m_statement->getType(&m_status);
    check(m_status);
    // Other kinds stop here with their metadata still null, which the destructor allows for.
    if (kind != isc_info_sql_stmt_select) {
        m_readable = false;
        return;
    }
    Firebird::IMessageMetadata *in = m_statement->getInputMetadata(&m_status);
    check(m_status);
    m_described = in;
    const unsigned inputs = in->getCount(&m_status);
    check(m_status);
    m_parameters.resize(int(inputs));
    for (unsigned i = 0; i < inputs; ++i) {
        // The lowest bit of a type only says that it may be null: 449 is a nullable SQL_VARYING,
        // 448. It is cleared so that types compare and switch by one value.
        m_parameters[int(i)].type = in->getType(&m_status, i) & ~1U;
        m_parameters[int(i)].length = in->getLength(&m_status, i);
    }
    check(m_status);

    Firebird::IMessageMetadata *out = m_statement->getOutputMetadata(&m_status);
    check(m_status);
    m_outMeta = out;
    const unsigned columns = out->getCount(&m_status);
    const unsigned size = out->getMessageLength(&m_status);
    check(m_status);
    // Sized once and for good: each column keeps pointers into this buffer, so resizing it, or
    // sharing it so that data() detaches, would leave them pointing at old memory.
    m_rowBuffer = QByteArray(int(size), '\0');
    m_columns.reserve(int(columns));
    for (unsigned i = 0; i < columns; ++i) {
        Column c;
        c.type = out->getType(&m_status, i) & ~1U;
        c.scale = out->getScale(&m_status, i);
        c.length = out->getLength(&m_status, i);
        c.data = m_rowBuffer.constData() + out->getOffset(&m_status, i);
        c.null = reinterpret_cast<const short *>(m_rowBuffer.constData() + out->getNullOffset(&m_status, i));
        c.name = kiv::columnName(QString::fromUtf8(out->getAlias(&m_status, i)));
        check(m_status);
        if (!readableType(c.type))
            m_readable = false;
        m_columns.append(c);
    }
}

FirebirdStatement::~FirebirdStatement()
{
    // The cursor goes before its statement, and closing it also gives back the reader's place at
    // the client instance.
    close();
    if (m_inMeta)
        m_inMeta->release();
    if (m_described)
        m_described->release();
    if (m_outMeta)
        m_outMeta->release();
    if (m_statement) {
        m_statement->free(&m_status);
        if (m_status.getState() & IStatus::STATE_ERRORS)
            m_statement->release();
    }
}

// Chooses how a value travels. A null keeps the described place, as no data is sent; a text
// parameter goes as varying text of its described length; any other takes the value's own type and
// leaves the conversion to the engine. Types not listed, such as a time, go as text.
FirebirdStatement::Slot FirebirdStatement::slotFor(const Parameter &p, const QVariant &value) const
{
    const bool textParameter = p.type == SQL_TEXT || p.type == SQL_VARYING;
    if (value.isNull())
        return {p.type, p.length};
    if (!textParameter) {
        switch (value.typeId()) {
        case QMetaType::QDateTime: return {SQL_TIMESTAMP, sizeof(ISC_TIMESTAMP)};
        case QMetaType::QDate: return {SQL_TYPE_DATE, sizeof(ISC_DATE)};
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::Bool: return {SQL_INT64, sizeof(ISC_INT64)};
        case QMetaType::Double:
        case QMetaType::Float: return {SQL_DOUBLE, sizeof(double)};
        default: break;
        }
        const auto bytes = unsigned(value.toString().toUtf8().size());
        // Rounded up to a multiple of 32, and at least 32: 40 bytes get (40 + 31) / 32 * 32 = 64.
        return {SQL_VARYING, std::max(kTextStep, (bytes + kTextStep - 1) / kTextStep * kTextStep)};
    }
    return {SQL_VARYING, p.length};
}

// The input message for values placed so, built again only when a value needs another place.
void FirebirdStatement::layInputs(const QVector<Slot> &wanted)
{
    // The slots alone do not tell: without parameters both lists are empty before the first layout
    // too. A parameter described as a 4-byte integer changes place between null and a value, sent
    // as 8 bytes, and so causes a new layout.
    if (m_inMeta && wanted == m_inSlots)
        return;
    bool asDescribed = true;
    for (int i = 0; i < wanted.size(); ++i)
        asDescribed = asDescribed && wanted.at(i).type == m_parameters.at(i).type
                      && wanted.at(i).length == m_parameters.at(i).length;
    Firebird::IMessageMetadata *laid = m_described;
    if (asDescribed) {
        // m_inMeta and m_described are each released on their own, so the shared object needs a
        // second reference.
        laid->addRef();
    } else {
        Firebird::IMetadataBuilder *builder = m_described->getBuilder(&m_status);
        check(m_status);
        for (int i = 0; i < wanted.size(); ++i) {
            const Slot &s = wanted.at(i);
            builder->setType(&m_status, unsigned(i), s.type | 1U);
            builder->setLength(&m_status, unsigned(i), s.length);
            // The builder starts from the described layout, whose scale would otherwise stay: for
            // a NUMERIC(9,2) parameter, scale -2, a plain 5 would be taken as 0.05.
            if (s.type != SQL_VARYING)
                builder->setScale(&m_status, unsigned(i), 0);
        }
        laid = nullptr;
        if (!(m_status.getState() & IStatus::STATE_ERRORS))
            laid = builder->getMetadata(&m_status);
        builder->release();
        check(m_status);
    }
    if (m_inMeta)
        m_inMeta->release();
    m_inMeta = laid;
    m_inSlots = wanted;
    m_inOffsets.resize(wanted.size());
    m_inNullOffsets.resize(wanted.size());
    for (int i = 0; i < wanted.size(); ++i) {
        m_inOffsets[i] = m_inMeta->getOffset(&m_status, unsigned(i));
        m_inNullOffsets[i] = m_inMeta->getNullOffset(&m_status, unsigned(i));
    }
    const unsigned size = m_inMeta->getMessageLength(&m_status);
    check(m_status);
    m_inBuffer = QByteArray(int(std::max(size, 1U)), '\0');
}

// Writes one value into the input buffer, at the place and in the type layInputs() gave it;
// execute() therefore lays out all the parameters before it binds the first.
void FirebirdStatement::bind(int index, const QVariant &value)
{
    char *data = m_inBuffer.data() + m_inOffsets.at(index);
    auto *null = reinterpret_cast<short *>(m_inBuffer.data() + m_inNullOffsets.at(index));
    *null = value.isNull() ? -1 : 0;
    if (value.isNull())
        return;
    auto put = [data](const auto &v) { std::memcpy(data, &v, sizeof v); };
    const Slot &slot = m_inSlots.at(index);
    switch (slot.type) {
    case SQL_TIMESTAMP: {
        const QDateTime dt = value.toDateTime();
        // A millisecond is 10 units: 1,500 ms after midnight is stored as 15,000.
        put(ISC_TIMESTAMP{ISC_DATE(dt.date().toJulianDay() - kJulianDayOfDayZero),
                          ISC_TIME(dt.time().msecsSinceStartOfDay()) * (kTimeUnitsPerSecond / 1000)});
        return;
    }
    case SQL_TYPE_DATE: put(ISC_DATE(value.toDate().toJulianDay() - kJulianDayOfDayZero)); return;
    case SQL_INT64: put(ISC_INT64(value.toLongLong())); return;
    case SQL_DOUBLE: put(value.toDouble()); return;
    default: break;
    }
    // Only varying text gets here, as a null has already returned. It is laid out as a two-byte
    // length followed by the bytes, without a terminator.
    const QByteArray text = textFor(value.toString(), int(slot.length));
    put(short(text.size()));
    std::memcpy(data + sizeof(short), text.constData(), size_t(text.size()));
}

// Closes a cursor left open, then places, binds and opens. Parameters beyond the list given are
// sent as null, and surplus values are ignored.
void FirebirdStatement::execute(Firebird::ITransaction &transaction, const QVariantList &params)
{
    close();
    QVector<Slot> wanted(m_parameters.size());
    for (int i = 0; i < m_parameters.size(); ++i)
        wanted[i] = slotFor(m_parameters.at(i), i < params.size() ? params.at(i) : QVariant());
    layInputs(wanted);
    for (int i = 0; i < m_parameters.size(); ++i)
        bind(i, i < params.size() ? params.at(i) : QVariant());
    // May wait for a place at the client instance, so it comes before the cursor exists. If
    // opening fails, the place is given back right here, because close() does nothing without a
    // cursor.
    m_reads.readStarted();
    Firebird::IResultSet *cursor =
        m_statement->openCursor(&m_status, &transaction, m_inMeta, m_inBuffer.data(), m_outMeta, 0);
    if (!cursor || (m_status.getState() & IStatus::STATE_ERRORS)) {
        if (cursor)
            cursor->release();
        m_reads.readEnded();
        check(m_status);
    }
    m_cursor = cursor;
}

// Needs an open cursor. Each row overwrites the one before, so values must be taken before the
// next call. False means the rows are at an end; the cursor and the reader's place are held until
// close().
bool FirebirdStatement::fetch()
{
    const int r = m_cursor->fetchNext(&m_status, m_rowBuffer.data());
    check(m_status);
    return r == IStatus::RESULT_OK;
}

void FirebirdStatement::close()
{
    if (!m_cursor)
        return;
    Firebird::IResultSet *cursor = m_cursor;
    // Cleared first, so that a second close() does nothing and the place is given back once per
    // cursor. Errors are not raised, as the destructor comes through here.
    m_cursor = nullptr;
    cursor->close(&m_status);
    if (m_status.getState() & IStatus::STATE_ERRORS)
        cursor->release();
    m_reads.readEnded();
}

QString FirebirdStatement::columnName(int column) const { return m_columns.at(column).name; }

bool FirebirdStatement::isNull(int column) const
{
    const Column &c = m_columns.at(column);
    return *c.null != 0;
}

QString FirebirdStatement::text(int column) const
{
    const Column &c = m_columns.at(column);
    if (*c.null != 0)
        return QString();
    switch (c.type) {
    case SQL_VARYING: return QString::fromUtf8(c.data + sizeof(short), load<short>(c.data));
    case SQL_TEXT: {
        qsizetype n = c.length;
        // The engine pads fixed-length text with blanks to the column's length: "AB   " reads as
        // "AB". Blanks that were stored at the end are lost with the padding.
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
    const bool null = *c.null != 0;
    // A negative scale counts decimals: 12345 with scale -2 becomes the double 123.45. Without
    // decimals the integer type stays. A null in a scaled column is typed as the integer, though
    // its values come as doubles.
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
        // Goes through wallTime(), which keeps whole seconds, so fractions of a timestamp are
        // lost; a time column below keeps its milliseconds.
        return null ? QVariant(QMetaType::fromType<QDateTime>()) : QVariant(wallTime(column).toDateTime());
    case SQL_TYPE_DATE: return null ? QVariant(QMetaType::fromType<QDate>()) : QVariant(dateOf(load<ISC_DATE>(c.data)));
    case SQL_TYPE_TIME:
        return null ? QVariant(QMetaType::fromType<QTime>())
                    : QVariant(QTime::fromMSecsSinceStartOfDay(int(load<ISC_TIME>(c.data) / 10)));
    case SQL_BOOLEAN: return null ? QVariant(QMetaType::fromType<bool>()) : QVariant(*c.data != 0);
    default: return QVariant();
    }
}

// A null counts as 0; isNull() tells the two apart. Text that is not a number also gives 0.
double FirebirdStatement::number(int column) const
{
    const Column &c = m_columns.at(column);
    if (*c.null != 0)
        return 0;
    return value(column).toDouble();
}

// Date and seconds of the day, with no time zone involved. A date counts as midnight, text is
// parsed as the engine writes it, and a null or a column of another type, a time of day included,
// gives a default WallTime.
WallTime FirebirdStatement::wallTime(int column) const
{
    const Column &c = m_columns.at(column);
    if (*c.null != 0)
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
