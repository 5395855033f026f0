/*
 * Turns plain test values into packets of fields and rows. The flight builders pass an ordered
 * field list to legsPacket, which asks legValue for each cell by field name, so their columns can
 * be reordered without touching the values. The parameter and passenger builders write rows by
 * position instead, so there the values must be kept in step with the field list by hand. Nothing
 * is shared between calls, and an empty list of legs or classes gives a packet with fields and no
 * rows.
 */
#include "tests/support/packets.h"

namespace kivtest {

using kiv::DataPacket;
using kiv::FieldType;
using kiv::PacketField;

namespace {
PacketField s(const char *name, int size) { return {QString::fromLatin1(name), FieldType::String, size}; }
// For types without a length; the size is 0.
PacketField t(const char *name, FieldType type) { return {QString::fromLatin1(name), type, 0}; }

// Finds a leg's value by exact, case-sensitive field name. An unknown name gives an invalid
// QVariant, not an error, so a misspelt field shows up as an empty cell.
QVariant legValue(const Leg &l, const QString &field)
{
    if (field == QLatin1String("SGCIA"))
        return l.sgCia;
    if (field == QLatin1String("CDCIA"))
        return l.cdCia;
    if (field == QLatin1String("NRVOO"))
        return l.nrVoo;
    if (field == QLatin1String("CDTRECHO"))
        return l.cdTrecho;
    // Leg has no member for this one, so every row carries the same constant.
    if (field == QLatin1String("IDTIPVOO"))
        return QStringLiteral("N");
    if (field == QLatin1String("SGBASEORI"))
        return l.sgBaseOri;
    if (field == QLatin1String("SGBASEDES"))
        return l.sgBaseDes;
    if (field == QLatin1String("CDFILIAL"))
        return l.cdFilial;
    if (field == QLatin1String("HRPRODVOO"))
        return l.hrProdVoo;
    if (field == QLatin1String("HRDECOLVOO"))
        return l.hrDecolVoo;
    // One date-time serves both names, since the builders differ in which they use. It is
    // independent of hrDecolVoo: a test that moves the take-off to 08:10 has to set both members.
    if (field == QLatin1String("DTDECOLVOO") || field == QLatin1String("DTHRPLAVOOPV"))
        return l.dtDecolVoo;
    return {};
}

// extraField names a column that is filled with extraValue in every row and takes precedence over
// legValue. Left out, it is an empty string, which matches none of the field names used here.
DataPacket legsPacket(const QVector<PacketField> &fields, const QList<Leg> &legs, const QString &extraField = {},
                      const QString &extraValue = {})
{
    DataPacket p;
    p.fields = fields;
    for (const Leg &l : legs) {
        QVector<QVariant> row;
        for (const PacketField &f : fields)
            row.append(f.name == extraField ? QVariant(extraValue) : legValue(l, f.name));
        p.rows.append(row);
    }
    return p;
}
} // namespace

DataPacket vooDispPacket(const QList<Leg> &legs)
{
    return legsPacket({s("SGCIA", 5), s("CDCIA", 4), s("NRVOO", 5), s("CDTRECHO", 4), s("IDTIPVOO", 1),
                       s("SGBASEORI", 5), s("SGBASEDES", 5), s("CDFILIAL", 4), s("HRPRODVOO", 5), s("HRDECOLVOO", 5),
                       t("DTDECOLVOO", FieldType::DateTime)},
                      legs);
}

// Same eleven fields as vooDispPacket, but SGBASEDES comes last instead of seventh, so code that
// reads by position instead of by name gives different results on the two.
DataPacket vooSelecPacket(const QList<Leg> &legs)
{
    return legsPacket({s("SGCIA", 5), s("CDCIA", 4), s("NRVOO", 5), s("CDTRECHO", 4), s("IDTIPVOO", 1),
                       s("SGBASEORI", 5), s("CDFILIAL", 4), s("HRPRODVOO", 5), s("HRDECOLVOO", 5),
                       t("DTDECOLVOO", FieldType::DateTime), s("SGBASEDES", 5)},
                      legs);
}

// All legs get the same situation; a list with mixed situations needs its rows changed afterwards.
// There is no CDFILIAL column here, so a leg's cdFilial has no effect.
DataPacket vooProdPacket(const QList<Leg> &legs, const QString &situation)
{
    return legsPacket({s("SGCIA", 5), s("NRVOO", 5), s("SGBASEORI", 5), s("SGBASEDES", 5), s("CDCIA", 4),
                       s("CDTRECHO", 4), s("IDTIPVOO", 1), t("DTHRPLAVOOPV", FieldType::DateTime), s("IDSITABASPV", 1),
                       s("HRPRODVOO", 5), s("HRDECOLVOO", 5)},
                      legs, QStringLiteral("IDSITABASPV"), situation);
}

// Has two status columns, but only IDSITDEL is filled, from delivery. IDSITABASPV is unknown to
// legValue and stays empty.
DataPacket vooAtendidosPacket(const QList<Leg> &legs, const QString &delivery)
{
    return legsPacket({s("IDSITDEL", 1), s("SGCIA", 5), s("NRVOO", 5), s("SGBASEORI", 5), s("SGBASEDES", 5),
                       s("CDCIA", 4), s("CDTRECHO", 4), s("IDTIPVOO", 1), t("DTHRPLAVOOPV", FieldType::DateTime),
                       s("IDSITABASPV", 1), s("HRDECOLVOO", 5)},
                      legs, QStringLiteral("IDSITDEL"), delivery);
}

DataPacket paramComisPacket(const QString &idIntKivPcp, const QVariant &qtMinIntBd, const QVariant &qtMinBreak)
{
    DataPacket p;
    p.fields = {t("DTHRULTGERA", FieldType::DateTime),
                s("IDTPGERBREAK", 1),
                s("IDINTKIVPCP", 1),
                t("QTMINBREAK", FieldType::Float),
                t("QTMININTBD", FieldType::Float),
                s("CDGRUPOPALTDEL", 2),
                t("DTBLOQDEL", FieldType::DateTime)};
    // One row, in field order, which is not parameter order: QTMINBREAK precedes QTMININTBD. With
    // the defaults the row holds 30 and then 60000. The two amounts are QVariants, so a test can
    // pass an invalid one to get an empty cell.
    p.rows.append({QVariant(), QStringLiteral("A"), idIntKivPcp, qtMinBreak, qtMinIntBd, QString(), QVariant()});
    return p;
}

// Gives one row per class; flight, date-time and branch repeat from the leg, and the aircraft is
// the same fixed one throughout.
DataPacket prevPaxTempPacket(const Leg &leg, const QList<ClassRow> &classes)
{
    DataPacket p;
    p.fields = {s("ORDEM", 1),
                s("CDCIAPPT", 4),
                s("NRVOOPPT", 5),
                s("CDTRECHOPPT", 4),
                s("CDCLASSEPPT", 4),
                t("QTPAXSBYPPT", FieldType::Float),
                t("QTTOTPAXATPPT", FieldType::Float),
                t("DTHRPLAPPT", FieldType::DateTime),
                s("SGCLASSE", 5),
                s("DSEQUIP", 30),
                s("IDTPPREVPPT", 1),
                s("CDEQUIPPPT", 4),
                s("SGPREFIXOPPT", 10),
                s("SGEQUIP", 10),
                s("IDTPGERPPT", 1),
                s("CDFILIAL", 4)};
    // ORDEM counts from 1 in list order, as text. The field is declared one character wide, which
    // fits up to nine classes.
    int order = 1;
    for (const ClassRow &c : classes) {
        // standby goes before pax here, the reverse of ClassRow. A class with pax 120 and standby
        // 5 gives 5 in QTPAXSBYPPT and 120 in QTTOTPAXATPPT.
        p.rows.append({QString::number(order++), leg.cdCia, leg.nrVoo, leg.cdTrecho, c.cdClasse, c.standby, c.pax,
                       leg.dtDecolVoo, c.sgClasse, QStringLiteral("Airbus A320"), QStringLiteral("1"),
                       QStringLiteral("320"), QStringLiteral("PR-ABC"), QStringLiteral("A320"), QString(),
                       leg.cdFilial});
    }
    return p;
}

} // namespace kivtest
