#pragma once
// Named parameters (":NAME") in a query text, turned into positional markers for the driver.
// Quoted texts, quoted names, comments and PostgreSQL's "::" casts are left alone.
#include "framework/core/kivcoreexport.h"
#include <QString>
#include <QStringList>

namespace kiv {

struct KIVCORE_EXPORT ParsedSql {
    QString sql;       // the text with one "?" per parameter occurrence
    QStringList names; // upper-case name of each occurrence, in order (a name may repeat)
};

// marker is what replaces each occurrence (by default "?").
KIVCORE_EXPORT ParsedSql parseNamedParams(const QString &text, const QString &marker = QStringLiteral("?"));

// The distinct names, upper case, in order of first appearance.
KIVCORE_EXPORT QStringList paramNames(const QString &text);

} // namespace kiv
