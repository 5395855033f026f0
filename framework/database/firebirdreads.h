#pragma once
// Reads on a Firebird connection straight through the client library's object interface, on
// an attachment of their own beside the one Qt's driver opened. The library's handle-based
// calls allocate and free on its process-wide memory pool at every fetched row, and that
// pool's single lock made the workers of a server wait for each other; fetching into a
// message buffer of our own allocates nothing per row.
// Each text is prepared once per connection and kept, and every such read runs in one
// read-only read-committed transaction that stays open: each statement sees what was
// committed before it runs, and the engine counts such a transaction as committed, so it
// holds back no clean-up of old row versions. Rows are read from the message buffer, with no
// variant made per value.
// The library still allocates on that pool at every row it fetches from a server: the reads of
// a server's database run on private copies of the library (FirebirdClient), and only a few
// connections read at once on each.
#include "framework/core/dbtarget.h"
#include "framework/core/kivcoreexport.h"
#include "framework/database/walltime.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

namespace Firebird {
class IAttachment;
class IMessageMetadata;
class IProvider;
class IResultSet;
class IStatement;
class IStatus;
class ITransaction;
class CheckStatusWrapper;
} // namespace Firebird

namespace kiv {

class FirebirdStatement;

class FirebirdClient;

class KIVCORE_EXPORT FirebirdReads {
public:
    // Not attached yet: the caller attaches, one attachment at a time in the process.
    explicit FirebirdReads(const DbTarget &target);
    ~FirebirdReads();
    FirebirdReads(const FirebirdReads &) = delete;
    FirebirdReads &operator=(const FirebirdReads &) = delete;

    bool attached() const { return m_attachment != nullptr; }
    // Raises kiv::DatabaseError with the engine's text.
    void attach();

    // The statement of that text with its values bound and its cursor open; null when the
    // text is no plain query or has columns this reader does not read (blobs, arrays), or when
    // its cursor is still being read (a read of the same text inside it), which Qt's driver
    // then runs. Raises kiv::DatabaseError with the engine's text.
    FirebirdStatement *open(const QString &sql, const QVariantList &params);
    // Drops the kept statements, ends the transaction and detaches (a table an attachment's
    // statement uses cannot be dropped); attach() starts again.
    void release();

    // Connections of the process with a read open, over every instance of the client library.
    static int serverReadsOpen();

private:
    friend class FirebirdStatement;
    void startTransaction();
    // A read of this connection starts or ends its cursor: the first read open of the
    // connection waits for a place on its library instance, and the last one leaves it.
    void readStarted();
    void readEnded();

    DbTarget m_target;
    FirebirdClient &m_client;
    int m_readsOpen = 0;
    std::unique_ptr<Firebird::CheckStatusWrapper> m_status;
    Firebird::IStatus *m_statusBlock = nullptr;
    Firebird::IProvider *m_provider = nullptr;
    Firebird::IAttachment *m_attachment = nullptr;
    Firebird::ITransaction *m_transaction = nullptr;
    QHash<QString, std::shared_ptr<FirebirdStatement>> m_statements; // null: not readable here
};

// One prepared text: its parameters' and columns' message buffers, and its cursor.
class KIVCORE_EXPORT FirebirdStatement {
public:
    FirebirdStatement(FirebirdReads &reads, Firebird::CheckStatusWrapper &status, Firebird::IAttachment &attachment,
                      Firebird::ITransaction &transaction, const QString &sql);
    ~FirebirdStatement();
    FirebirdStatement(const FirebirdStatement &) = delete;
    FirebirdStatement &operator=(const FirebirdStatement &) = delete;

    bool readable() const { return m_readable; }
    bool isOpen() const { return m_cursor != nullptr; }
    void execute(Firebird::ITransaction &transaction, const QVariantList &params);
    bool fetch(); // false after the last row
    void close();

    int columnCount() const { return int(m_columns.size()); }
    QString columnName(int column) const;
    bool isNull(int column) const;
    QString text(int column) const;   // CHAR without its padding; null reads as the empty text
    QVariant value(int column) const; // typed as Qt's driver types it
    double number(int column) const;
    WallTime wallTime(int column) const;

private:
    struct Column {
        unsigned type = 0; // the engine's type, without the nullable bit
        int scale = 0;
        unsigned length = 0;
        const char *data = nullptr;
        const short *null = nullptr;
        QString name;
    };
    // How a parameter's value goes into the input message: the engine converts it from there.
    struct Slot {
        unsigned type = 0;
        unsigned length = 0;
        bool operator==(const Slot &o) const { return type == o.type && length == o.length; }
    };
    struct Parameter {
        unsigned type = 0; // as the engine described it
        unsigned length = 0;
    };
    Slot slotFor(const Parameter &p, const QVariant &value) const;
    void layInputs(const QVector<Slot> &slots);
    void bind(int index, const QVariant &value);

    FirebirdReads &m_reads;
    Firebird::CheckStatusWrapper &m_status;
    Firebird::IStatement *m_statement = nullptr;
    Firebird::IResultSet *m_cursor = nullptr;
    Firebird::IMessageMetadata *m_outMeta = nullptr;
    Firebird::IMessageMetadata *m_described = nullptr; // the parameters as the engine described them
    Firebird::IMessageMetadata *m_inMeta = nullptr;    // laid out for m_inSlots
    QVector<Parameter> m_parameters;
    QVector<Slot> m_inSlots;
    QVector<unsigned> m_inOffsets, m_inNullOffsets;
    QByteArray m_inBuffer;
    QByteArray m_rowBuffer; // every column's value and null flag
    QVector<Column> m_columns;
    bool m_readable = true;
};

} // namespace kiv
