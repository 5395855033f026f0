/*
 * Creates and drops Firebird databases through the client library's C calls, which need no open
 * SQL connection. Both operations build the same two inputs from the target, a connection string
 * and a parameter block of tagged entries, and turn a failing status vector into an exception.
 */
#include "schema/seed/fbcreate.h"
#include "framework/core/kiverror.h"

#include <ibase.h>

#include <QByteArray>

namespace kivseed {

// An entry is the tag, one length byte and the bytes themselves, so a value can have 255 bytes at
// most.
static void addText(QByteArray &dpb, char tag, const QByteArray &value)
{
    dpb.append(tag);
    dpb.append(char(value.size()));
    dpb.append(value);
}

static QByteArray databaseName(const kiv::DbTarget &target)
{
    if (target.dialect != kiv::Dialect::Firebird)
        throw kiv::Error(QStringLiteral("Not a Firebird target: %1").arg(target.display()));
    // Host db1 with port 3051 and path /data/a.fdb gives db1/3051:/data/a.fdb; a negative port
    // leaves out the slash part, an empty host leaves the bare path.
    QByteArray name;
    if (!target.host.isEmpty())
        name = target.host.toUtf8() + (target.port >= 0 ? "/" + QByteArray::number(target.port) : QByteArray()) + ':';
    return name + target.database.toUtf8();
}

static QByteArray credentials(const kiv::DbTarget &target)
{
    QByteArray dpb;
    // The version byte has to open the block, before the first entry.
    dpb.append(char(isc_dpb_version1));
    addText(dpb, isc_dpb_user_name, target.user.toUtf8());
    if (!target.password.isEmpty())
        addText(dpb, isc_dpb_password, target.password.toUtf8());
    return dpb;
}

static kiv::DatabaseError failure(const ISC_STATUS *status)
{
    QByteArray text;
    const ISC_STATUS *p = status;
    char buffer[512];
    // Each call moves p to the next message of the vector and returns 0 at its end.
    while (fb_interpret(buffer, sizeof(buffer), &p)) {
        if (!text.isEmpty())
            text += '\n';
        text += buffer;
    }
    return kiv::DatabaseError(QString::fromUtf8(text));
}

void dropFirebirdDatabase(const kiv::DbTarget &target)
{
    const QByteArray name = databaseName(target);
    const QByteArray dpb = credentials(target);
    ISC_STATUS_ARRAY status;
    isc_db_handle handle = 0;
    if (isc_attach_database(status, short(name.size()), name.constData(), &handle, short(dpb.size()), dpb.constData()))
        throw failure(status);
    if (isc_drop_database(status, &handle))
        throw failure(status);
}

void createFirebirdDatabase(const kiv::DbTarget &target)
{
    const QByteArray name = databaseName(target);
    QByteArray dpb = credentials(target);
    addText(dpb, isc_dpb_set_db_charset, "UTF8");
    addText(dpb, isc_dpb_lc_ctype, "UTF8");
    // 8192 is 0x2000 and goes out as the bytes 00 20 00 00 after the length byte 4.
    auto addNumber = [&dpb](char tag, quint32 value) {
        dpb.append(tag);
        dpb.append(char(4));
        for (int i = 0; i < 4; ++i) // little-endian, as the API reads it
            dpb.append(char((value >> (8 * i)) & 0xff));
    };
    addNumber(isc_dpb_page_size, 8192);
    addNumber(isc_dpb_sql_dialect, 3); // the API's default is the old dialect 1
    // Demo and test files: writes are left to the system's cache instead of being forced to
    // the disk at every commit (creating the schema commits once per step).
    addNumber(isc_dpb_force_write, 0);

    ISC_STATUS_ARRAY status;
    isc_db_handle handle = 0;
    if (isc_create_database(status, short(name.size()), name.constData(), &handle, short(dpb.size()), dpb.constData(),
                            0))
        throw failure(status);
    // A successful create leaves the caller attached, so the attachment has to be given back here.
    isc_detach_database(status, &handle);
}

} // namespace kivseed
