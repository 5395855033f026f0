// The refresh: parameters, plans, served, available and selected flights from the server,
// and the two flight lists rebuilt with a key per entry.
#include "kiv21100/contracts/rdmgeraplanvoo.h"
#include "kiv21100/data/ciavootrecho.h"
#include "kiv21100/module/frmgeraplanvoo.h"
#include "kiv21100/selection/flightlistbox.h"

#include "framework/host/busyscope.h"
#include "framework/host/services.h"
#include "framework/widgets/buttonflat.h"
#include "framework/widgets/dateeditplus.h"

#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <algorithm>
#include <vector>

namespace kiv21100 {

namespace {
// Blank or misspelt names are not caught here: the result of FieldByName is used at once, so the
// name must be a field of the set.
QString fieldText(const kiv::TClientDataSet &ds, const char *name)
{
    return ds.FieldByName(QString::fromLatin1(name))->AsString();
}

// Hashable identity of a leg: the fields the same-leg test compares.
QString legIdentity(const TCiaVooTrecho &k)
{
    // Without a separator, branch "1" with airline "23" and branch "12" with airline "3" would
    // both give "123" and count as one leg.
    const QChar sep(0x1F); // a character no code holds
    return k.CDFILIAL + sep + k.CDCIA + sep + k.NRVOO + sep + k.CDTRECHO;
}
} // namespace

// Fills the calculated field CIAVOOTRECHO of the current row, for both flight sets, from the row's
// own fields and two screen-wide choices: the mode in cdsParamComis and the ordering combo.
// rebuildList later reads that field as the entry's text.
void TfrmGeraPlanVoo::calcEntryText(kiv::TClientDataSet &ds)
{
    EntryTextParts parts;
    parts.sgCia = fieldText(ds, "SGCIA");
    parts.nrVoo = fieldText(ds, "NRVOO");
    parts.sgBaseOri = fieldText(ds, "SGBASEORI");
    parts.sgBaseDes = fieldText(ds, "SGBASEDES");
    parts.hrDecolVoo = fieldText(ds, "HRDECOLVOO");
    parts.hrProdVoo = fieldText(ds, "HRPRODVOO");
    // A closed or empty parameter set gives an empty mode instead of a field access on no row.
    const QString mode = cdsParamComis->Active() && !cdsParamComis->IsEmpty()
                             ? cdsParamComis->FieldByName(QStringLiteral("IDINTKIVPCP"))->AsString()
                             : QString();
    ds.FieldByName(QStringLiteral("CIAVOOTRECHO"))->SetValue(entryText(parts, mode, itemIndex(cbbOrdena) == 0));
}

void TfrmGeraPlanVoo::cdsVooDispCalcFields() { calcEntryText(*cdsVooDisp); }

void TfrmGeraPlanVoo::cdsVooSelecCalcFields() { calcEntryText(*cdsVooSelec); }

// Walks the set from its first row to its end, so the cursor is left past the last row and a
// caller that needs a row must locate it again.
void TfrmGeraPlanVoo::rebuildList(TFlightListBox *list, kiv::TClientDataSet &ds)
{
    std::vector<FlightEntry *> entries;
    entries.reserve(static_cast<size_t>(ds.RecordCount()));
    ds.First();
    while (!ds.Eof()) {
        // The key carries the production and take-off times and the take-off date besides the four
        // codes that legIdentity compares.
        auto key = std::make_unique<TCiaVooTrecho>(fieldText(ds, "CDFILIAL"), fieldText(ds, "CDCIA"),
                                                   fieldText(ds, "NRVOO"), fieldText(ds, "CDTRECHO"),
                                                   fieldText(ds, "HRPRODVOO"), fieldText(ds, "HRDECOLVOO"),
                                                   ds.FieldByName(QStringLiteral("DTDECOLVOO"))->AsDateTime());
        entries.push_back(new FlightEntry(fieldText(ds, "CIAVOOTRECHO"), std::move(key)));
        ds.Next();
    }
    // The entries are handed over in one call after the walk, in the order the server sent the
    // rows.
    list->replaceEntries(entries);
}

void TfrmGeraPlanVoo::removeSelectedLegsFromAvailable()
{
    // Every available entry whose leg is selected goes, duplicates included; one pass over
    // each list instead of comparing every pair.
    QSet<QString> selected;
    selected.reserve(lstSelec->count());
    for (int i = lstSelec->count() - 1; i >= 0; --i)
        selected.insert(legIdentity(lstSelec->entry(i)->key()));
    // Times and dates take no part in the match: an available entry with the same four codes as a
    // selected one goes even if its hour differs.
    lstDisp->removeEntriesIf([&](const FlightEntry &e) { return selected.contains(legIdentity(e.key())); });
}

// Reloads in a fixed order: parameters, plans, served flights, then each flight set followed by
// its list. A call that raises stops the sequence there, and the later sets and lists keep their
// earlier content.
void TfrmGeraPlanVoo::sbtVerificarClick()
{
    kiv::BusyScope busy(kiv::MainForm(), 6);
    const auto tipoData = [this] { return itemIndex(cbbTipoData); };
    const auto ordena = [this] { return itemIndex(cbbOrdena); };

    // Closed before the request, so that if it fails calcEntryText finds no mode rather than the
    // one of an earlier branch.
    cdsParamComis->Close();
    // Has to come before the two flight sets, whose entry texts depend on IDINTKIVPCP.
    cdsParamComis->SetData(server().GetParamComis(medFilial->text()));
    cdsVooProd->SetData(server().GetVooProd(tipoData(), ordena(), medFilial->text(), planDate()));
    cdsVooAtendidos->SetData(server().GetVooAtendidos(tipoData(), ordena(), medFilial->text(), planDate()));
    btfManutDel->setEnabled(cdsVooAtendidos->RecordCount() > 0 && kiv::ModuloAtiv() == 1);

    cdsVooDisp->SetData(server().GetVooDisp(tipoData(), ordena(), medFilial->text(), planDate()));
    rebuildList(lstDisp, *cdsVooDisp);
    cdsVooSelec->SetData(server().GetVooSelec(tipoData(), ordena(), medFilial->text(), planDate()));
    rebuildList(lstSelec, *cdsVooSelec);
    // Compares list entries, not record sets, so both lists must already be rebuilt.
    removeSelectedLegsFromAvailable();
}

} // namespace kiv21100
