/*
 * Searches three sources for the capacity of a forecast row, from the most specific to the most
 * general, and stops at the first total that is not null. Each step reopens one of the object's
 * own queries with values from the row, so a result is valid only until that query is opened
 * again. The aircraft is settled after the first source fails, because both remaining lookups
 * depend on it.
 */
#include "kiv21100/forecast/capacitycheck.h"
#include "kiv21100/data/querytexts.h"
#include "kiv21100/module/controlmakers.h"

#include "framework/core/texthelpers.h"
#include "framework/database/adoibquery.h"
#include "framework/recordset/recordset.h"

namespace kiv21100 {

namespace {
QString rowText(const kiv::TClientDataSet &forecast, const char *field)
{
    return forecast.FieldByName(QString::fromLatin1(field))->AsString();
}

// Opens the query again with the values; each query reads its first row only.
const kiv::TADOIBQuery &reopen(kiv::TADOIBQuery &query, std::initializer_list<std::pair<const char *, QString>> params)
{
    // Closing first makes Open run with the new values; otherwise the rows of the previous call
    // could still be read.
    query.Close();
    for (const auto &[name, value] : params)
        query.ParamByName(QString::fromLatin1(name)).SetAsString(value);
    query.Open();
    return query;
}

// An absent row or a null total gives the empty text; a total of 0 is a capacity.
QString totalText(const kiv::TADOIBQuery &query) { return query.FieldByName(QStringLiteral("VRQTTOTAL")).AsString(); }

} // namespace

CapacityCheck::CapacityCheck(QObject *parent)
    : QObject(parent), qryConfigVoo(makeQuery("qryConfigVoo", setupQryConfigVoo, this)),
      qryVerifVoo(makeQuery("qryVerifVoo", setupQryVerifVoo, this)),
      qryConfigPref(makeQuery("qryConfigPref", setupQryConfigPref, this)),
      qryConfigEqui(makeQuery("qryConfigEqui", setupQryConfigEqui, this))
{
}

// If the flight has no total, the prefix gives 140 and the equipment 150, the result is 140 and
// qryConfigEqui is not opened. The row is only read, never changed.
double CapacityCheck::capacityOf(const kiv::TClientDataSet &row)
{
    const QString filial = rowText(row, "CDFILIAL");
    const QString cia = rowText(row, "CDCIAPPT");
    const QString voo = rowText(row, "NRVOOPPT");
    const QString classe = rowText(row, "CDCLASSEPPT");

    const kiv::TADOIBQuery &flight = reopen(*qryConfigVoo, {{"P_CDFILIAL", filial},
                                                            {"P_CDCIA", cia},
                                                            {"P_NRVOO", voo},
                                                            {"P_CDTRECHO", rowText(row, "CDTRECHOPPT")},
                                                            {"P_CDCLASSE", classe}});
    // The test is on the text because AsFloat gives 0 both for a null and for a real total of 0,
    // and only the null may pass to the next source.
    if (!kiv::EmptyString(totalText(flight)))
        return flight.FieldByName(QStringLiteral("VRQTTOTAL")).AsFloat();

    // A row without equipment takes the flight's registered aircraft; a row with one keeps
    // its own prefix, even an empty one.
    QString equip = rowText(row, "CDEQUIPPPT");
    QString prefix = rowText(row, "SGPREFIXOPPT");
    if (kiv::EmptyString(equip)) {
        // Equipment and prefix are replaced together, so a prefix left on the row is never
        // combined with the registered equipment. For an unregistered flight both end up empty and
        // the lookups below run with empty values.
        const kiv::TADOIBQuery &registered =
            reopen(*qryVerifVoo, {{"P_CDFILIAL", filial}, {"P_CDCIA", cia}, {"P_NRVOO", voo}});
        equip = registered.FieldByName(QStringLiteral("CDEQUIP")).AsString();
        prefix = registered.FieldByName(QStringLiteral("SGPREFIXO")).AsString();
    }

    const kiv::TADOIBQuery &byPrefix = reopen(
        *qryConfigPref, {{"P_CDFILIAL", filial}, {"P_CDCIA", cia}, {"P_CDCLASSE", classe}, {"P_SGPREFIXO", prefix}});
    if (!kiv::EmptyString(totalText(byPrefix)))
        return byPrefix.FieldByName(QStringLiteral("VRQTTOTAL")).AsFloat();

    const kiv::TADOIBQuery &byEquip = reopen(
        *qryConfigEqui, {{"P_CDFILIAL", filial}, {"P_CDCIA", cia}, {"P_CDCLASSE", classe}, {"P_CDEQUIP", equip}});
    // The caller cannot tell a configured total of 0 from a class with no configuration at all.
    return byEquip.FieldByName(QStringLiteral("VRQTTOTAL")).AsFloat(); // no row or null: 0
}

} // namespace kiv21100
