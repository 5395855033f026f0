#pragma once
// The dialog "Vôo(s) que possue(m) quantidade(s) zerada(s)": the forecast classes whose
// passenger quantity is zero, corrected row by row in the grid or many marked rows at once,
// and saved through the screen's connection. It owns no data: its grid edits the screen's
// cdsPrevPaxTempZerada (zeros).
//
// Results: the confirm button saves and, when the save went through, ends the modal run with
// mrOk; a double click in the grid saves and leaves the dialog open; every other way out
// (cancel, Escape, closing the window) ends it with mrCancel.
#include "framework/forms/rotigeral.h"
#include "framework/host/moduleabi.h"
#include "kiv21100/module/kiv21100export.h"

#include <QPointer>

class QLabel;

namespace kiv {
class TClientDataSet;
class TDataSource;
class TDBGrid;
class TNumberEdit;
} // namespace kiv

namespace kiv21100 {

class RdmGeraPlanVoo;

class KIV21100_EXPORT TfrmVoosZerados : public kiv::TfrmRotiGeral {
    Q_OBJECT
public:
    // The screen is the dialog's parent; zeros is the screen's record set the grid edits, and
    // the corrections go through the screen's remote object.
    TfrmVoosZerados(QWidget *screen, kiv::TClientDataSet &zeros, RdmGeraPlanVoo &server);

public slots:
    // Saves the corrections; never closes the dialog by itself.
    void sbtConfirmaClick() override;
    void dtsPrevPaxDataChange();

private:
    void confirmButtonClick();

    // The controls are reached by their object names from outside.
    kiv::TDataSource *dtsPrevPax = nullptr;
    kiv::TDBGrid *dbgPrevPaxTemp = nullptr;
    QLabel *lblQuant1 = nullptr;
    kiv::TNumberEdit *nbeQtPax = nullptr;
    QLabel *lblQuant2 = nullptr;
    kiv::TNumberEdit *nbeQtSby = nullptr;

    kiv::TClientDataSet &m_zeros;
    RdmGeraPlanVoo &m_server;
};

} // namespace kiv21100

extern "C" {
// The dialog during one review (cleared when it is released).
extern KIV_MODULE_VARIABLE QPointer<kiv21100::TfrmVoosZerados> frmVoosZerados;
}
