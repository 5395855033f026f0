#pragma once
// How values cross between our types and each engine: the dialect hooks shared by the query
// component and the statement helper.
#include "framework/core/dbtarget.h"
#include "framework/core/kivcoreexport.h"
#include "framework/database/adoibquery.h"

#include <QDateTime>
#include <QVariant>
#include <QVector>

class QSqlField;

namespace kiv {

// A result column's name as we report it: upper case, without a table qualifier.
KIVCORE_EXPORT QString columnName(const QString &engineName);

// True for a Firebird CHAR column, whose values come back padded with blanks.
KIVCORE_EXPORT bool isPaddedText(Dialect dialect, const QSqlField &field);

KIVCORE_EXPORT FieldType fieldTypeOf(QMetaType engineType);

// An engine value converted to a declared type; null stays null.
KIVCORE_EXPORT QVariant convertValue(const QVariant &value, FieldType type, bool padded);

// A value of ours as the engine's driver should receive it. SQLite keeps date-times as
// "YYYY-MM-DD HH:MM:SS" texts; PostgreSQL gets them as plain texts too, since the driver
// would send them as UTC instants and the server would shift them to its own time zone.
KIVCORE_EXPORT QVariant toEngine(Dialect dialect, const QVariant &value);

// A result value as the statement helper reports it: on SQLite, texts of columns named as
// date-times (DTHR...) or dates (DT...) become QDateTime or QDate, as the other engines
// answer them.
KIVCORE_EXPORT QVariant fromEngine(Dialect dialect, const QString &column, const QVariant &value, bool padded);

// Date texts as the engines write them, read by hand (results are read by the thousand):
// "YYYY-MM-DD" and what may follow it; "YYYY-MM-DD HH:MM:SS" (or with a T), or the date alone
// at midnight. Invalid for any other text.
KIVCORE_EXPORT QDate dateOfEngineText(QStringView text);
// The number the count digits at from spell; -1 when one of them is no digit.
KIVCORE_EXPORT int digitsAt(QStringView text, int from, int count);
KIVCORE_EXPORT QDateTime dateTimeOfEngineText(QStringView text);

// A moment repeated down a column of rows (a list's take-off, its generation moment) converted
// for the engine once: toEngine() of the column's last moment, kept until another comes.
class KIVCORE_EXPORT MomentTexts {
public:
    explicit MomentTexts(int width) : m_last(width), m_engine(width) {}
    const QVariant &of(Dialect dialect, int column, const QDateTime &moment);

private:
    QVector<QDateTime> m_last;
    QVector<QVariant> m_engine;
};

} // namespace kiv
