/*
 * Adds a one-row table-valued function and two scalar functions to SQLite, and reaches the engine
 * handle beneath a Qt connection. registerSqliteFunctions() puts registerOn() on the process-wide
 * auto-extension list, and SQLite then runs it for each connection it opens. In a query on PARAM,
 * paramBestIndex() asks for the argument, paramFilter() copies it into the cursor, and
 * paramColumn() returns that copy until paramNext() steps past the single row.
 */
#include "framework/database/sqlitefunctions.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <sqlite3.h>

#include <cstring>
#include <mutex>

namespace {

// --- PARAM(x): an eponymous virtual table with the argument as hidden column ---

struct ParamCursor {
    // Must stay the first member: the callbacks receive a pointer to it and cast that back to
    // ParamCursor.
    sqlite3_vtab_cursor base;
    sqlite3_value *value = nullptr;
    int row = 0;
};

int paramConnect(sqlite3 *db, void *, int, const char *const *, sqlite3_vtab **vtab, char **)
{
    // SQLite turns PARAM(5) into the constraint X = 5 on the hidden column; SELECT * shows PARAM
    // alone.
    const int rc = sqlite3_declare_vtab(db, "CREATE TABLE x(PARAM, X HIDDEN)");
    if (rc != SQLITE_OK)
        return rc;
    auto *table = static_cast<sqlite3_vtab *>(sqlite3_malloc(sizeof(sqlite3_vtab)));
    if (!table)
        return SQLITE_NOMEM;
    std::memset(table, 0, sizeof(*table));
    *vtab = table;
    sqlite3_vtab_config(db, SQLITE_VTAB_INNOCUOUS);
    return SQLITE_OK;
}

int paramDisconnect(sqlite3_vtab *vtab)
{
    sqlite3_free(vtab);
    return SQLITE_OK;
}

int paramBestIndex(sqlite3_vtab *, sqlite3_index_info *info)
{
    info->idxNum = 0;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto &c = info->aConstraint[i];
        // Column 1 is X, the second one declared.
        if (c.iColumn == 1 && c.op == SQLITE_INDEX_CONSTRAINT_EQ) {
            if (!c.usable)
                return SQLITE_CONSTRAINT; // the planner must supply the argument first
            // argvIndex counts from 1, so the argument arrives as argv[0] in paramFilter(); omit
            // spares SQLite from checking the equality again.
            info->aConstraintUsage[i].argvIndex = 1;
            info->aConstraintUsage[i].omit = 1;
            info->idxNum = 1;
        }
    }
    info->estimatedCost = 1;
    info->estimatedRows = 1;
    info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
    return SQLITE_OK;
}

int paramOpen(sqlite3_vtab *, sqlite3_vtab_cursor **cursor)
{
    auto *c = new (std::nothrow) ParamCursor;
    if (!c)
        return SQLITE_NOMEM;
    std::memset(&c->base, 0, sizeof(c->base));
    *cursor = &c->base;
    return SQLITE_OK;
}

int paramClose(sqlite3_vtab_cursor *cursor)
{
    auto *c = reinterpret_cast<ParamCursor *>(cursor);
    sqlite3_value_free(c->value);
    delete c;
    return SQLITE_OK;
}

int paramFilter(sqlite3_vtab_cursor *cursor, int idxNum, const char *, int argc, sqlite3_value **argv)
{
    auto *c = reinterpret_cast<ParamCursor *>(cursor);
    // A join may filter the same cursor once per outer row, so the copy from the previous round is
    // freed first; freeing null does nothing.
    sqlite3_value_free(c->value);
    // The values in argv last only for this call, hence the duplicate. Without an argument the
    // value stays null and the single row holds NULL.
    c->value = (idxNum == 1 && argc > 0) ? sqlite3_value_dup(argv[0]) : nullptr;
    c->row = 0;
    return SQLITE_OK;
}

int paramNext(sqlite3_vtab_cursor *cursor)
{
    reinterpret_cast<ParamCursor *>(cursor)->row++;
    return SQLITE_OK;
}

int paramEof(sqlite3_vtab_cursor *cursor) { return reinterpret_cast<ParamCursor *>(cursor)->row >= 1; }

// The column index is ignored because PARAM and X hold the same value.
int paramColumn(sqlite3_vtab_cursor *cursor, sqlite3_context *ctx, int)
{
    auto *c = reinterpret_cast<ParamCursor *>(cursor);
    if (c->value)
        sqlite3_result_value(ctx, c->value);
    else
        sqlite3_result_null(ctx);
    return SQLITE_OK;
}

int paramRowid(sqlite3_vtab_cursor *cursor, sqlite3_int64 *rowid)
{
    *rowid = reinterpret_cast<ParamCursor *>(cursor)->row;
    return SQLITE_OK;
}

sqlite3_module makeParamModule()
{
    sqlite3_module m;
    // Callbacks not set below stay null, which SQLite takes as not provided.
    std::memset(&m, 0, sizeof(m));
    m.xConnect = paramConnect; // no xCreate: eponymous only
    m.xBestIndex = paramBestIndex;
    m.xDisconnect = paramDisconnect;
    m.xOpen = paramOpen;
    m.xClose = paramClose;
    m.xFilter = paramFilter;
    m.xNext = paramNext;
    m.xEof = paramEof;
    m.xColumn = paramColumn;
    m.xRowid = paramRowid;
    return m;
}

const sqlite3_module paramModule = makeParamModule();

// --- NVLSTR(a, b) ---

void nvlstr(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_value *a = argv[0];
    // Only NULL and zero-length text count as empty: NVLSTR('', 'x') gives 'x', while NVLSTR(0,
    // 'x') gives 0.
    const bool empty =
        sqlite3_value_type(a) == SQLITE_NULL || (sqlite3_value_type(a) == SQLITE_TEXT && sqlite3_value_bytes(a) == 0);
    sqlite3_result_value(ctx, empty ? argv[1] : a);
}

// Answers the version of the library that registered it: the start-up check compares it
// with the version the driver's connection reports.
void kivSqliteVersion(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_text(ctx, sqlite3_libversion(), -1, SQLITE_STATIC);
}

// Has the signature of an extension entry point; a result other than SQLITE_OK makes the opening
// of that connection fail.
int registerOn(sqlite3 *db, char **, const sqlite3_api_routines *)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    int rc = sqlite3_create_module(db, "PARAM", &paramModule, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(db, "NVLSTR", 2, flags, nullptr, nvlstr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(db, "KIV_SQLITE_VERSION", 0, flags, nullptr, kivSqliteVersion, nullptr, nullptr);
    return rc;
}

} // namespace

namespace kiv {

void registerSqliteFunctions()
{
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_auto_extension(reinterpret_cast<void (*)()>(registerOn)); });
}

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // The type name is checked before the cast below, since another driver's handle would be read
    // as the wrong pointer type.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    // constData() points at the pointer stored in the variant, so one dereference yields the
    // handle.
    return *static_cast<sqlite3 *const *>(handle.constData());
}

QString sqliteLibraryVersion() { return QString::fromLatin1(sqlite3_libversion()); }

} // namespace kiv
