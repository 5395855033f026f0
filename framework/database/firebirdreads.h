#pragma once
// Reads on a Firebird connection straight through the client library, on the attachment Qt's
// driver opened. Qt's driver ties a prepared statement to the transaction it first ran in, so
// a read outside a writer's transaction was prepared, given a transaction of its own and let
// go each time. Here each text is prepared once per connection and kept, and every such read
// runs in one read-only read-committed transaction that stays open: each statement sees what
// was committed before it runs, and the engine counts such a transaction as committed, so it
// holds back no clean-up of old row versions. Rows are read from the engine's buffers, with
// no variant made per value.
#include "framework/core/kivcoreexport.h"
#include "framework/database/walltime.h"

#include <QByteArray>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

namespace kiv {

class FirebirdStatement;

class KIVCORE_EXPORT FirebirdReads {
public:
    // Null when the driver gives no attachment handle.
    static std::unique_ptr<FirebirdReads> on(const QSqlDatabase &db);
    ~FirebirdReads();
    FirebirdReads(const FirebirdReads &) = delete;
    FirebirdReads &operator=(const FirebirdReads &) = delete;

    // The statement of that text with its values bound and its cursor open; null when the
    // text has columns this reader does not read (blobs, arrays), which Qt's driver then
    // reads. Raises kiv::DatabaseError with the engine's text.
    FirebirdStatement *open(const QString &sql, const QVariantList &params);
    // Drops the kept statements and ends the transaction (a table a statement uses cannot be
    // dropped).
    void release();

private:
    explicit FirebirdReads(unsigned int attachment);
    void startTransaction();

    unsigned int m_attachment;
    unsigned int m_transaction = 0;
    QHash<QString, std::shared_ptr<FirebirdStatement>> m_statements; // null: not readable here
};

// One prepared text: its parameters' and columns' buffers, and its cursor.
class KIVCORE_EXPORT FirebirdStatement {
public:
    FirebirdStatement(unsigned int attachment, unsigned int &transaction, const QString &sql);
    ~FirebirdStatement();
    FirebirdStatement(const FirebirdStatement &) = delete;
    FirebirdStatement &operator=(const FirebirdStatement &) = delete;

    bool readable() const { return m_readable; }
    void execute(unsigned int &transaction, const QVariantList &params);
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
        short type = 0; // the engine's type, without the nullable bit
        short scale = 0;
        short length = 0;
        const char *data = nullptr;
        const short *null = nullptr;
        QString name;
    };
    void bind(int index, const QVariant &value);

    unsigned int m_handle = 0;
    QByteArray m_in, m_out;      // the descriptor areas
    QByteArray m_described;      // the parameters as the engine described them
    QByteArray m_rowBuffer;      // every column's value and null flag
    QVector<QByteArray> m_bound; // the parameters' values while the statement runs
    QVector<Column> m_columns;
    short m_nullFlag = -1;
    short m_valueFlag = 0;
    bool m_readable = true;
    bool m_open = false;
};

} // namespace kiv
