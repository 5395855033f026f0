#pragma once
// The lists of keys a statement of a SQLite connection joins: tables of the connection,
// temp.LIST_KEYS1 to LIST_KEYS<kWidths> by the key's width, of untyped columns K1, K2 ...
// whose rows are kept in memory by this object. A list is given to its table before the
// statement runs and taken back after it: nothing is written into the database for it, and a
// value compares with its column as a bound text does.
// The tables are made when the connection opens: one made inside a transaction would go with
// its rollback, and making a table makes the engine prepare every kept statement again.
#include "framework/core/kivcoreexport.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <QVector>
#include <array>
#include <memory>

class QSqlDatabase;

namespace kiv {

class KIVCORE_EXPORT SqliteKeyLists {
public:
    static constexpr int kWidths = 5;

    // The tables on the driver's connection (null when the driver gives no handle); the
    // connection must close before this object goes. Raises kiv::DatabaseError with the
    // engine's text when they cannot be made.
    static std::unique_ptr<SqliteKeyLists> on(const QSqlDatabase &db);
    ~SqliteKeyLists();
    SqliteKeyLists(const SqliteKeyLists &) = delete;
    SqliteKeyLists &operator=(const SqliteKeyLists &) = delete;

    // "temp.LIST_KEYS<width>", width 1 to kWidths.
    static QString table(int width);

    // The table of the keys' width holds them, each value as the engine's text of it, until
    // the list is cleared; a statement reading the table must be done with it by then.
    void fill(int width, const QVector<QVariantList> &keys);
    void clear(int width);

    // The values of a table's rows, row after row (what its cursor reads), as UTF-8 texts one
    // after the other in one buffer: the engine's own encoding, which its comparisons use.
    struct List {
        int width = 0;
        QByteArray texts;
        QVector<qsizetype> ends; // of each value in texts
        qsizetype rows() const { return width == 0 ? 0 : ends.size() / width; }
        void clear()
        {
            texts.clear();
            ends.clear();
        }
    };

private:
    SqliteKeyLists() = default;
    std::array<List, kWidths> m_lists;
};

} // namespace kiv
