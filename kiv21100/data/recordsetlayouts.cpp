/*
 * Declares the columns of the client record sets for the flight lists, passenger forecasts and
 * branch parameters. Three small helpers build the field definitions, and each define function
 * adds them to the set it is given. Names, types and sizes have to agree with what is loaded into
 * the sets and with the code that looks fields up by name. The functions add fields without
 * clearing the set first, so they are meant for a set that has no such fields yet.
 */
#include "kiv21100/data/recordsetlayouts.h"

namespace kiv21100 {

using kiv::FieldDef;
using kiv::FieldType;

namespace {
FieldDef text(const char *name, int size, const QString &label = {}, bool hidden = false)
{
    FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = FieldType::String;
    f.size = size;
    f.label = label;
    f.hidden = hidden;
    return f;
}
// For types without a text length; size keeps the default of FieldDef.
FieldDef typed(const char *name, FieldType type, const QString &label = {}, bool hidden = false)
{
    FieldDef f;
    f.name = QString::fromLatin1(name);
    f.type = type;
    f.label = label;
    f.hidden = hidden;
    return f;
}
// A text field marked as calculated, so its value is to be computed on the client. It has no label
// and stays visible; a displayWidth of 0 sets no particular width.
FieldDef calculated(const char *name, int size, int displayWidth = 0)
{
    FieldDef f = text(name, size);
    f.calculated = true;
    f.displayWidth = displayWidth;
    return f;
}
} // namespace

// The key fields have the widths to which TCiaVooTrecho cuts its values (branch, airline and leg
// 4, flight and times 5), so a key made from a row loses nothing. Widening one here calls for the
// same change there.
void defineVooDisp(kiv::TClientDataSet &ds)
{
    ds.AddField(text("SGCIA", 5));
    ds.AddField(text("CDCIA", 4));
    ds.AddField(text("NRVOO", 5));
    ds.AddField(text("CDTRECHO", 4));
    ds.AddField(text("IDTIPVOO", 1));
    ds.AddField(text("SGBASEORI", 5));
    ds.AddField(text("SGBASEDES", 5));
    // The entry text takes 29 characters when its five parts are at most 5 wide: 25 plus 4 blanks.
    // The size of 31 leaves room for two more.
    ds.AddField(calculated("CIAVOOTRECHO", 31));
    ds.AddField(text("CDFILIAL", 4));
    ds.AddField(text("HRPRODVOO", 5));
    ds.AddField(text("HRDECOLVOO", 5));
    ds.AddField(typed("DTDECOLVOO", FieldType::DateTime));
}

// Holds the same fields as the available flights but in another order, so columns should be
// addressed by name when code serves both sets. Here the entry text also gets a display width.
void defineVooSelec(kiv::TClientDataSet &ds)
{
    ds.AddField(text("SGCIA", 5));
    ds.AddField(text("CDCIA", 4));
    ds.AddField(text("NRVOO", 5));
    ds.AddField(text("CDTRECHO", 4));
    ds.AddField(text("IDTIPVOO", 1));
    ds.AddField(text("SGBASEORI", 5));
    ds.AddField(text("CDFILIAL", 4));
    ds.AddField(text("HRPRODVOO", 5));
    ds.AddField(text("HRDECOLVOO", 5));
    ds.AddField(typed("DTDECOLVOO", FieldType::DateTime));
    ds.AddField(text("SGBASEDES", 5));
    ds.AddField(calculated("CIAVOOTRECHO", 31, 31));
}

// The flight's moment is DTHRPLAVOOPV here, not DTDECOLVOO as in the two lists above, and there is
// no CDFILIAL. Codes and the date are hidden but remain readable for the row's key.
void defineVooProd(kiv::TClientDataSet &ds)
{
    ds.AddField(text("SGCIA", 5, QStringLiteral("Companhia")));
    ds.AddField(text("NRVOO", 5, QStringLiteral("Vôo")));
    ds.AddField(text("SGBASEORI", 5));
    ds.AddField(text("SGBASEDES", 5));
    ds.AddField(text("CDCIA", 4, {}, true));
    ds.AddField(text("CDTRECHO", 4, {}, true));
    ds.AddField(text("IDTIPVOO", 1, {}, true));
    ds.AddField(typed("DTHRPLAVOOPV", FieldType::DateTime, {}, true));
    ds.AddField(text("IDSITABASPV", 1, {}, true));
    ds.AddField(text("HRPRODVOO", 5));
    ds.AddField(text("HRDECOLVOO", 5));
}

void defineVooAtendidos(kiv::TClientDataSet &ds)
{
    // The text helper has no parameter for the display width, so the definition is completed in a
    // variable before it is added. One character is stored and three are given for display.
    FieldDef situacao = text("IDSITDEL", 1);
    situacao.displayWidth = 3;
    ds.AddField(situacao);
    ds.AddField(text("SGCIA", 5));
    ds.AddField(text("NRVOO", 5));
    ds.AddField(text("SGBASEORI", 5));
    ds.AddField(text("SGBASEDES", 5));
    ds.AddField(text("CDCIA", 4, {}, true));
    ds.AddField(text("CDTRECHO", 4, {}, true));
    ds.AddField(text("IDTIPVOO", 1, {}, true));
    ds.AddField(typed("DTHRPLAVOOPV", FieldType::DateTime, {}, true));
    ds.AddField(text("IDSITABASPV", 1, {}, true));
    ds.AddField(text("HRDECOLVOO", 5));
}

// The quantities are Float here, while definePrevPaxTempZerada declares the same two names as
// Int16; code that handles both sets should not assume one type.
void definePrevPaxTemp(kiv::TClientDataSet &ds)
{
    ds.AddField(text("ORDEM", 1));
    ds.AddField(text("CDCIAPPT", 4));
    ds.AddField(text("NRVOOPPT", 5));
    ds.AddField(text("CDTRECHOPPT", 4));
    ds.AddField(text("CDCLASSEPPT", 4));
    ds.AddField(typed("QTPAXSBYPPT", FieldType::Float, QStringLiteral("Qtde. Stand-by")));
    ds.AddField(typed("QTTOTPAXATPPT", FieldType::Float, QStringLiteral("Qtde.Pax.")));
    ds.AddField(typed("DTHRPLAPPT", FieldType::DateTime));
    ds.AddField(text("SGCLASSE", 5, QStringLiteral("Classe")));
    ds.AddField(text("DSEQUIP", 30));
    ds.AddField(text("IDTPPREVPPT", 1));
    ds.AddField(text("CDEQUIPPPT", 4));
    ds.AddField(text("SGPREFIXOPPT", 10));
    ds.AddField(text("SGEQUIP", 10));
    ds.AddField(text("IDTPGERPPT", 1));
    ds.AddField(text("CDFILIAL", 4));
}

// This set carries no date, branch or equipment; its rows are told apart by airline, flight, leg
// and class.
void definePrevPaxTempZerada(kiv::TClientDataSet &ds)
{
    ds.AddField(text("CDCIAPPT", 4));
    ds.AddField(text("SGCIA", 5, QStringLiteral("Companhia")));
    ds.AddField(text("NRVOOPPT", 5, QStringLiteral("Vôo")));
    ds.AddField(text("CDTRECHOPPT", 4));
    ds.AddField(text("CDCLASSEPPT", 4));
    ds.AddField(text("SGBASEORI", 5, QStringLiteral("B. Origem")));
    ds.AddField(text("SGBASEDES", 5, QStringLiteral("B. Destino")));
    ds.AddField(text("SGCLASSE", 5));
    // Int16 holds at most 32767.
    ds.AddField(typed("QTTOTPAXATPPT", FieldType::Int16));
    ds.AddField(typed("QTPAXSBYPPT", FieldType::Int16));
}

void defineParamComis(kiv::TClientDataSet &ds)
{
    ds.AddField(typed("DTHRULTGERA", FieldType::DateTime));
    ds.AddField(text("IDTPGERBREAK", 1));
    // A single character of text, not a number: integrationMode parses it, and an empty value
    // counts as mode 1.
    ds.AddField(text("IDINTKIVPCP", 1));
    ds.AddField(typed("QTMINBREAK", FieldType::Float));
    ds.AddField(typed("QTMININTBD", FieldType::Float, {}, true));
    // The billing-period check reads CDGRUPOPALTDEL and DTBLOQDEL by these names; an empty date
    // means that no period is locked.
    ds.AddField(text("CDGRUPOPALTDEL", 2));
    ds.AddField(typed("DTBLOQDEL", FieldType::DateTime));
}

} // namespace kiv21100
