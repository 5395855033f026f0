/*
 * Serves key lists held in memory to SQL through a virtual table module. SqliteKeyLists::on()
 * registers the module with its array of lists as client data and creates one table per width, and
 * listCreate() picks the matching list from that array. fill() encodes the keys into one text
 * buffer plus end offsets, which the cursor callbacks read in place. The tables hold bare pointers
 * into the SqliteKeyLists object, so its lists must keep their address while the tables exist.
 */
#include "framework/database/sqlitekeylists.h"

#include "framework/core/kiverror.h"
#include "framework/database/sqlitefunctions.h"
#include "framework/database/sqlvalues.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

using List = kiv::SqliteKeyLists::List;

// A table reads the list of its width; a cursor walks its rows.
struct ListTable {
    sqlite3_vtab base;
    const List *list;
};

struct ListCursor {
    sqlite3_vtab_cursor base;
    qsizetype row;
};

// SQLite sets pVtab after listOpen() returns, so the cursor need not store the list itself.
const List *listOf(sqlite3_vtab_cursor *cursor) { return reinterpret_cast<ListTable *>(cursor->pVtab)->list; }

// CREATE VIRTUAL TABLE temp.LIST_KEYSn USING KIV_KEY_LIST(n): the list of width n.
int listCreate(sqlite3 *db, void *aux, int argc, const char *const *argv, sqlite3_vtab **vtab, char **error)
{
    // argv[0] to argv[2] name the module, database and table, so the width is argv[3]. atoi()
    // gives 0 for a text that is no number, which the range check then refuses.
    const int width = argc == 4 ? std::atoi(argv[3]) : 0;
    // The message comes from sqlite3_mprintf() because SQLite frees it with sqlite3_free().
    if (width < 1 || width > kiv::SqliteKeyLists::kWidths) {
        *error = sqlite3_mprintf("KIV_KEY_LIST takes a width of 1 to %d", kiv::SqliteKeyLists::kWidths);
        return SQLITE_ERROR;
    }
    // Without declared types the columns have no affinity. Width 3 yields CREATE TABLE x(K1, K2,
    // K3).
    QByteArray columns = "CREATE TABLE x(K1";
    for (int i = 2; i <= width; ++i)
        columns += ", K" + QByteArray::number(i);
    const int rc = sqlite3_declare_vtab(db, columns.append(')').constData());
    if (rc != SQLITE_OK)
        return rc;
    auto *table = new (std::nothrow) ListTable;
    if (!table)
        return SQLITE_NOMEM;
    std::memset(&table->base, 0, sizeof(table->base));
    // Lists are stored from width 1 upwards, so width 3 is at index 2.
    table->list = static_cast<const List *>(aux) + (width - 1);
    *vtab = &table->base;
    return SQLITE_OK;
}

// Used for both disconnect and destroy. Only the table object goes; the list belongs to
// SqliteKeyLists.
int listDisconnect(sqlite3_vtab *vtab)
{
    delete reinterpret_cast<ListTable *>(vtab);
    return SQLITE_OK;
}

// No constraint is taken: the statements start at the list (CROSS JOIN) and seek each key in
// the other table.
int listBestIndex(sqlite3_vtab *, sqlite3_index_info *info)
{
    // Constants, so the plan does not depend on how many keys the list holds when the statement is
    // prepared.
    info->estimatedCost = 100;
    info->estimatedRows = 100;
    return SQLITE_OK;
}

int listOpen(sqlite3_vtab *, sqlite3_vtab_cursor **cursor)
{
    auto *c = new (std::nothrow) ListCursor;
    if (!c)
        return SQLITE_NOMEM;
    std::memset(&c->base, 0, sizeof(c->base));
    c->row = 0;
    *cursor = &c->base;
    return SQLITE_OK;
}

int listClose(sqlite3_vtab_cursor *cursor)
{
    delete reinterpret_cast<ListCursor *>(cursor);
    return SQLITE_OK;
}

int listFilter(sqlite3_vtab_cursor *cursor, int, const char *, int, sqlite3_value **)
{
    // SQLite may filter one cursor repeatedly within a statement; each scan starts again from the
    // first row.
    reinterpret_cast<ListCursor *>(cursor)->row = 0;
    return SQLITE_OK;
}

int listNext(sqlite3_vtab_cursor *cursor)
{
    reinterpret_cast<ListCursor *>(cursor)->row++;
    return SQLITE_OK;
}

int listEof(sqlite3_vtab_cursor *cursor)
{
    // An empty list has 0 rows, so the scan ends before any column is read.
    return reinterpret_cast<ListCursor *>(cursor)->row >= listOf(cursor)->rows();
}

int listColumn(sqlite3_vtab_cursor *cursor, sqlite3_context *ctx, int column)
{
    const List *list = listOf(cursor);
    // Values lie row after row. With width 2 and texts AB, 7, CD, 12 the ends are 2, 3, 5, 7; row
    // 1, column 1 is value 3, which runs from byte 5 to 7 and reads 12.
    const qsizetype at = reinterpret_cast<ListCursor *>(cursor)->row * list->width + column;
    const qsizetype begin = at == 0 ? 0 : list->ends.at(at - 1);
    // The list stays as it is until the statement is done with it.
    sqlite3_result_text(ctx, list->texts.constData() + begin, int(list->ends.at(at) - begin), SQLITE_STATIC);
    return SQLITE_OK;
}

int listRowid(sqlite3_vtab_cursor *cursor, sqlite3_int64 *rowid)
{
    *rowid = reinterpret_cast<ListCursor *>(cursor)->row;
    return SQLITE_OK;
}

sqlite3_module makeListModule()
{
    sqlite3_module m;
    std::memset(&m, 0, sizeof(m));
    // Creating and connecting are the same work, as nothing is stored in the database. Equal
    // pointers also let SQLite offer the module under its own name, but then no width is passed
    // and listCreate() refuses.
    m.xCreate = listCreate;
    m.xConnect = listCreate;
    m.xBestIndex = listBestIndex;
    m.xDisconnect = listDisconnect;
    m.xDestroy = listDisconnect;
    m.xOpen = listOpen;
    m.xClose = listClose;
    m.xFilter = listFilter;
    m.xNext = listNext;
    m.xEof = listEof;
    m.xColumn = listColumn;
    m.xRowid = listRowid;
    return m;
}

const sqlite3_module listModule = makeListModule();

} // namespace

namespace kiv {

std::unique_ptr<SqliteKeyLists> SqliteKeyLists::on(const QSqlDatabase &db)
{
    sqlite3 *engine = sqliteHandle(db);
    if (!engine)
        return nullptr;
    // The constructor is private, so std::make_unique cannot call it. The heap object keeps its
    // address when the pointer is returned, which the client data below relies on.
    std::unique_ptr<SqliteKeyLists> lists(new SqliteKeyLists);
    // A list whose width is still 0 reports no rows, whatever it holds.
    for (int width = 1; width <= kWidths; ++width)
        lists->m_lists[size_t(width - 1)].width = width;
    auto fail = [&] { throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(engine))); };
    if (sqlite3_create_module(engine, "KIV_KEY_LIST", &listModule, lists->m_lists.data()) != SQLITE_OK)
        fail();
    for (int width = 1; width <= kWidths; ++width) {
        const QByteArray make =
            QStringLiteral("CREATE VIRTUAL TABLE %1 USING KIV_KEY_LIST(%2)").arg(table(width)).arg(width).toUtf8();
        if (sqlite3_exec(engine, make.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            fail();
    }
    return lists;
}

SqliteKeyLists::~SqliteKeyLists() = default;

QString SqliteKeyLists::table(int width) { return QStringLiteral("temp.LIST_KEYS%1").arg(width); }

void SqliteKeyLists::fill(int width, const QVector<QVariantList> &keys)
{
    // Width 0 wraps to a huge index, which at() rejects with std::out_of_range, as it does a width
    // above kWidths.
    List &list = m_lists.at(size_t(width - 1));
    list.clear();
    list.ends.reserve(keys.size() * width);
    MomentTexts moments(width);
    for (const QVariantList &key : keys) {
        // A key of another size would shift the columns of every key after it, since only the
        // position tells values apart.
        if (key.size() != width)
            throw Error(QStringLiteral("A key of %1 values for the list of width %2.").arg(key.size()).arg(width));
        for (int column = 0; column < width; ++column) {
            const QVariant &v = key.at(column);
            const QVariant engine = v.typeId() == QMetaType::QDateTime
                                        ? moments.of(Dialect::SQLite, column, v.toDateTime())
                                        : toEngine(Dialect::SQLite, v);
            // An empty text adds no bytes but still gets its end, so the count of ends stays a
            // multiple of the width and the column reads as empty text, not NULL.
            list.texts += engine.toString().toUtf8();
            list.ends.append(list.texts.size());
        }
    }
}

// Afterwards the table has no rows, so a join on it finds nothing until the next fill().
void SqliteKeyLists::clear(int width) { m_lists.at(size_t(width - 1)).clear(); }

} // namespace kiv
