/*
 * Declares the columns of the flight lists, the forecast and the branch parameters on client data
 * sets. Other code finds these fields by name, so a renamed field must be changed in its readers
 * too. In the flight lists, the widths of codes, flight numbers and times match the cuts made by
 * TCiaVooTrecho: four characters for branch, airline and leg, five for the flight number and both
 * times. A value that fits its field therefore enters the key whole.
 */
#include "kiv21100/data/recordsetlayouts.h"

namespace kiv21100 {

using kiv::FieldDef;

// Carries all seven values the TCiaVooTrecho constructor takes, so a complete key can be built
// from one row.
void defineVooDisp(kiv::TClientDataSet &ds)
{
    ds.AddField(FieldDef::string("SGCIA", 5));
    ds.AddField(FieldDef::string("CDCIA", 4));
    ds.AddField(FieldDef::string("NRVOO", 5));
    ds.AddField(FieldDef::string("CDTRECHO", 4));
    ds.AddField(FieldDef::string("IDTIPVOO", 1));
    ds.AddField(FieldDef::string("SGBASEORI", 5));
    ds.AddField(FieldDef::string("SGBASEDES", 5));
    // Holds the result of entryText, which is 29 characters when no part is longer than five, so
    // the width of 31 leaves two to spare. Longer parts are not cut there and could pass it.
    ds.AddField(FieldDef::string("CIAVOOTRECHO", 31).asCalculated());
    ds.AddField(FieldDef::string("CDFILIAL", 4));
    ds.AddField(FieldDef::string("HRPRODVOO", 5));
    ds.AddField(FieldDef::string("HRDECOLVOO", 5));
    ds.AddField(FieldDef::dateTime("DTDECOLVOO"));
}

// The same twelve fields as defineVooDisp in another order, so rows must be moved between the two
// sets by field name and not by position. A field added to one is needed in the other if it has to
// survive the move.
void defineVooSelec(kiv::TClientDataSet &ds)
{
    ds.AddField(FieldDef::string("SGCIA", 5));
    ds.AddField(FieldDef::string("CDCIA", 4));
    ds.AddField(FieldDef::string("NRVOO", 5));
    ds.AddField(FieldDef::string("CDTRECHO", 4));
    ds.AddField(FieldDef::string("IDTIPVOO", 1));
    ds.AddField(FieldDef::string("SGBASEORI", 5));
    ds.AddField(FieldDef::string("CDFILIAL", 4));
    ds.AddField(FieldDef::string("HRPRODVOO", 5));
    ds.AddField(FieldDef::string("HRDECOLVOO", 5));
    ds.AddField(FieldDef::dateTime("DTDECOLVOO"));
    ds.AddField(FieldDef::string("SGBASEDES", 5));
    ds.AddField(FieldDef::string("CIAVOOTRECHO", 31).asCalculated().withDisplayWidth(31));
}

// There is no branch field here, so a full flight-leg key needs the branch from elsewhere. The
// airline and leg codes are hidden but remain readable on the row.
void defineVooProd(kiv::TClientDataSet &ds)
{
    ds.AddField(FieldDef::string("SGCIA", 5).withLabel(QStringLiteral("Companhia")));
    ds.AddField(FieldDef::string("NRVOO", 5).withLabel(QStringLiteral("Vôo")));
    ds.AddField(FieldDef::string("SGBASEORI", 5));
    ds.AddField(FieldDef::string("SGBASEDES", 5));
    ds.AddField(FieldDef::string("CDCIA", 4).asHidden());
    ds.AddField(FieldDef::string("CDTRECHO", 4).asHidden());
    ds.AddField(FieldDef::string("IDTIPVOO", 1).asHidden());
    ds.AddField(FieldDef::dateTime("DTHRPLAVOOPV").asHidden());
    ds.AddField(FieldDef::string("IDSITABASPV", 1).asHidden());
    ds.AddField(FieldDef::string("HRPRODVOO", 5));
    ds.AddField(FieldDef::string("HRDECOLVOO", 5));
}

// Follows defineVooProd with IDSITDEL placed first and HRPRODVOO left out; code that handles both
// sets cannot count on that time being present.
void defineVooAtendidos(kiv::TClientDataSet &ds)
{
    ds.AddField(FieldDef::string("IDSITDEL", 1).withDisplayWidth(3));
    ds.AddField(FieldDef::string("SGCIA", 5));
    ds.AddField(FieldDef::string("NRVOO", 5));
    ds.AddField(FieldDef::string("SGBASEORI", 5));
    ds.AddField(FieldDef::string("SGBASEDES", 5));
    ds.AddField(FieldDef::string("CDCIA", 4).asHidden());
    ds.AddField(FieldDef::string("CDTRECHO", 4).asHidden());
    ds.AddField(FieldDef::string("IDTIPVOO", 1).asHidden());
    ds.AddField(FieldDef::dateTime("DTHRPLAVOOPV").asHidden());
    ds.AddField(FieldDef::string("IDSITABASPV", 1).asHidden());
    ds.AddField(FieldDef::string("HRDECOLVOO", 5));
}

// CapacityCheck reads the branch, airline, flight, leg, class, equipment and prefix of this
// layout, and the equipment change writes the aircraft fields on each row. Dropping one of them
// breaks those steps at run time, since the names are looked up as text.
void definePrevPaxTemp(kiv::TClientDataSet &ds)
{
    ds.AddField(FieldDef::string("ORDEM", 1));
    ds.AddField(FieldDef::string("CDCIAPPT", 4));
    ds.AddField(FieldDef::string("NRVOOPPT", 5));
    ds.AddField(FieldDef::string("CDTRECHOPPT", 4));
    ds.AddField(FieldDef::string("CDCLASSEPPT", 4));
    // The quantities are floating here, like the capacity total, while definePrevPaxTempZerada
    // declares the same names as small integers.
    ds.AddField(FieldDef::floating("QTPAXSBYPPT").withLabel(QStringLiteral("Qtde. Stand-by")));
    ds.AddField(FieldDef::floating("QTTOTPAXATPPT").withLabel(QStringLiteral("Qtde.Pax.")));
    ds.AddField(FieldDef::dateTime("DTHRPLAPPT"));
    ds.AddField(FieldDef::string("SGCLASSE", 5).withLabel(QStringLiteral("Classe")));
    ds.AddField(FieldDef::string("DSEQUIP", 30));
    ds.AddField(FieldDef::string("IDTPPREVPPT", 1));
    ds.AddField(FieldDef::string("CDEQUIPPPT", 4));
    ds.AddField(FieldDef::string("SGPREFIXOPPT", 10));
    ds.AddField(FieldDef::string("SGEQUIP", 10));
    ds.AddField(FieldDef::string("IDTPGERPPT", 1));
    // The equipment and prefix lookups take their branch from this field of the current row.
    ds.AddField(FieldDef::string("CDFILIAL", 4));
}

// Has no branch, equipment or prefix field, so its rows cannot be given to
// CapacityCheck::capacityOf, which looks up all three.
void definePrevPaxTempZerada(kiv::TClientDataSet &ds)
{
    ds.AddField(FieldDef::string("CDCIAPPT", 4));
    ds.AddField(FieldDef::string("SGCIA", 5).withLabel(QStringLiteral("Companhia")));
    ds.AddField(FieldDef::string("NRVOOPPT", 5).withLabel(QStringLiteral("Vôo")));
    ds.AddField(FieldDef::string("CDTRECHOPPT", 4));
    ds.AddField(FieldDef::string("CDCLASSEPPT", 4));
    ds.AddField(FieldDef::string("SGBASEORI", 5).withLabel(QStringLiteral("B. Origem")));
    ds.AddField(FieldDef::string("SGBASEDES", 5).withLabel(QStringLiteral("B. Destino")));
    ds.AddField(FieldDef::string("SGCLASSE", 5));
    ds.AddField(FieldDef::smallInteger("QTTOTPAXATPPT"));
    ds.AddField(FieldDef::smallInteger("QTPAXSBYPPT"));
}

void defineParamComis(kiv::TClientDataSet &ds)
{
    ds.AddField(FieldDef::dateTime("DTHRULTGERA"));
    ds.AddField(FieldDef::string("IDTPGERBREAK", 1));
    // One character, read as a number by integrationMode: "1" shows HRDECOLVOO in the list
    // entries, "2" shows HRPRODVOO, and an empty value counts as 1.
    ds.AddField(FieldDef::string("IDINTKIVPCP", 1));
    ds.AddField(FieldDef::floating("QTMINBREAK"));
    ds.AddField(FieldDef::floating("QTMININTBD").asHidden());
    ds.AddField(FieldDef::string("CDGRUPOPALTDEL", 2));
    ds.AddField(FieldDef::dateTime("DTBLOQDEL"));
}

} // namespace kiv21100
