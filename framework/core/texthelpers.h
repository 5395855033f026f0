#pragma once
// Small text helpers of the host framework. Their rules are written down in
// docs/host-helpers.md.
#include "framework/core/kivcoreexport.h"
#include <QDate>
#include <QString>
#include <QStringList>

namespace kiv {

// Code fitted to a width: surrounding blanks removed; a code made only of digits is
// left-padded with zeros to the width; any other code is kept as typed, in upper case.
// Neither kind is ever cut.
KIVCORE_EXPORT QString Ajusta(const QString &code, int width);

// True when the text holds nothing but blanks and control characters.
KIVCORE_EXPORT bool EmptyString(const QString &text);

// The week-day names, Sunday first, as the date edits show them.
KIVCORE_EXPORT const QStringList &NomesSemana();
// Week-day name of a date; the empty text for an invalid date.
KIVCORE_EXPORT QString NomeSemana(const QDate &date);

// Difference of two "hh:nn" times of day, later minus earlier, as "hh:nn"; a later time
// before the earlier one counts as the next day. Bad input raises kiv::ConversionError.
KIVCORE_EXPORT QString SubtHtoH(const QString &later, const QString &earlier);

// Minutes of four digits "hhnn". Bad input raises kiv::ConversionError.
KIVCORE_EXPORT int Minutos(const QString &hhnn);

} // namespace kiv
