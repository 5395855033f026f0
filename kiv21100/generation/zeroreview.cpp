// The zero-quantity review (Ctrl+Z): the classes without passengers in the dialog, then the
// flight of the dialog's current row becomes the current flight, its passenger cell open.
#include "kiv21100/contracts/rdmgeraplanvoo.h"
#include "kiv21100/data/ciavootrecho.h"
#include "kiv21100/generation/frmvooszerados.h"
#include "kiv21100/module/frmgeraplanvoo.h"
#include "kiv21100/selection/flightlistbox.h"

#include "framework/host/busyscope.h"
#include "framework/host/services.h"
#include "framework/widgets/dbgrid.h"

#include <QLineEdit>

namespace kiv21100 {

namespace {
// Airline, flight and bases of the current zero-quantity row, as the entry texts write them.
QString searchText(const kiv::TClientDataSet &zeros)
{
    QStringList parts;
    for (const char *name : {"SGCIA", "NRVOOPPT", "SGBASEORI", "SGBASEDES"}) {
        const kiv::TField *f = zeros.FieldByName(QString::fromLatin1(name));
        parts << Ajusta_Branco(f->AsString(), f->Size());
    }
    return parts.join(QLatin1Char(' '));
}

// The entry text without its time part and the blank that joins it: the time stands last
// (order "Cia") or first (order "Hora Vôo"), five characters or none. Both places are tried,
// since the order that built the entries may differ from what the selector shows now.
bool sameFlight(const QString &entryText, const QString &search)
{
    const int timeLength = int(entryText.size() - search.size()) - 1;
    if (timeLength < 0 || timeLength > 5)
        return false;
    return entryText.startsWith(search + QLatin1Char(' '), Qt::CaseInsensitive)
           || entryText.endsWith(QLatin1Char(' ') + search, Qt::CaseInsensitive);
}

void openPassengerCell(kiv::TDBGrid &grid)
{
    const QList<kiv::GridColumn> columns = grid.Columns();
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).fieldName.toUpper() == QLatin1String("QTTOTPAXATPPT")) {
            grid.setFocus();
            grid.SetSelectedIndex(i);
            grid.SetEditorMode(true);
            return;
        }
    }
}
} // namespace

void TfrmGeraPlanVoo::revisaVoosZerados()
{
    frmVoosZerados = new TfrmVoosZerados(this);
    struct Release {
        ~Release() { delete frmVoosZerados.data(); }
    } release; // whatever the result
    frmVoosZerados->setAttribute(Qt::WA_DeleteOnClose, false);
    frmVoosZerados->Initialize();

    {
        kiv::BusyScope busy(kiv::MainForm(), 6);
        cdsPrevPaxTempZerada->SetData(server().GetPrevPaxTempZerada(medFilial->text()));
    }

    if (frmVoosZerados->exec() != kiv::mrOk)
        return;

    const QString search = searchText(*cdsPrevPaxTempZerada);
    for (int i = 0; i < lstSelec->count(); ++i) {
        if (sameFlight(lstSelec->entry(i)->text(), search)) {
            lstSelec->setItemIndex(i);
            break;
        }
    }
    lstSelecClick();
    openPassengerCell(*dbgPrevPaxTemp);
}

} // namespace kiv21100
