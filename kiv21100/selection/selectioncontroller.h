#pragma once
// The selection part of the screen: the filter panel (branch, date type, date, ordering), the
// refresh, the lists of available and selected flights with the moves between them, the
// automatic selection, the caption of the current flight and the positioning on a caller's
// flight. It builds those controls and owns their record sets and queries.
#include "kiv21100/module/screencontext.h"
#include "kiv21100/module/screenparts.h"

#include <QObject>
#include <QTime>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPainter;
class QRect;
class QTimer;

namespace kiv {
struct DataPacket;
class ILookupSource;
class TADOIBQuery;
class TBtnPesquisa;
class TButtonFlat;
class TClientDataSet;
class TDataSource;
class TDateEditPlus;
class TField;
} // namespace kiv

namespace kiv21100 {

class OperatorFocus;
struct ScreenParts;
class TFlightListBox;

class SelectionController final : public QObject, public SelectionPart {
    Q_OBJECT
public:
    // A child of the screen's form; parts is filled before any handler runs.
    SelectionController(const ScreenContext &screen, const ScreenParts &parts);
    ~SelectionController() override;

    // The controls, in the screen's order: the refresh button of the side bar, the filter
    // panel, the two lists with their move buttons, and the caption bar.
    void buildSideButton();
    QFrame *buildFilterPanel(QWidget *frame);
    void buildLists(QWidget *frame, QHBoxLayout *band);
    QLabel *buildCaption(QWidget *frame);
    void bindEvents();

    // Creation of the screen: the operator's branch and the first ordering.
    void start();
    // Showing the screen opened from another one on that screen's flight.
    void positionOnCaller(OperatorFocus &focus);
    // A focus move of the operator inside the screen: the exits of the panel and its edits.
    void focusMoved(QWidget *old, QWidget *now);
    // The workstation's time of day, as the automatic selection reads it.
    void setClock(std::function<QTime()> clock) { m_clock = std::move(clock); }

    // SelectionPart
    QString branch() const override;
    QDate planDay() const override;
    QList<const TCiaVooTrecho *> selectedLegs() const override;
    const TCiaVooTrecho *currentLeg() const override;
    bool hasMarkedFlight() const override;
    void stepCurrentFlight(int step) override;
    void markFlight(const std::function<bool(const QString &entryText)> &matches) override;
    void showMarkedFlight() override { lstSelecClick(); }
    void rebuild() override { panFiltroExit(); }
    void refresh() override { sbtVerificarClick(); }

    // Filter panel
    void medFilialChange();
    void medFilialExit();
    void vd_Filial(bool required);
    void btpFilialClick();
    void btpFilialBeforePesq();
    void btpFilialAfterPesq();
    void depProxDataChange();
    void depProxDataExit();
    void cbbTipoDataChange();
    void cdsParamComisAfterOpen();
    void cdsParamComisAfterClose();
    void panFiltroEnter();
    void panFiltroExit();

    // Refresh and entry texts
    void sbtVerificarClick();
    void cdsVooDispCalcFields();
    void cdsVooSelecCalcFields();

    // Moves
    void sbtDireitaClick();
    void sbtTodosClick();
    void sbtEsquerdaClick();
    void sbtTodosEsqClick();
    void lstSelecClick();
    bool lstSelecDragOver(QObject *source, QObject *target) const;
    void lstSelecDragDrop() { sbtDireitaClick(); }
    void lstDispDragDrop() { sbtEsquerdaClick(); }
    void lstDispKeyPress(QChar key);
    void lstSelecKeyPress(QChar key);
    void lstDispDblClick() { sbtDireitaClick(); }
    void lstSelecDblClick() { sbtEsquerdaClick(); }
    void lstDispDrawItem(QPainter *painter, const QRect &rect, int index, bool selected, bool focused);
    void lstSelecDrawItem(QPainter *painter, const QRect &rect, int index, bool selected, bool focused);

    // Automatic selection
    void timPlanoVooTimer();

private:
    bool inFilterPanel(const QWidget *w) const;
    // The entry of the current flight in the selected list (see currentLeg).
    int currentRow() const;
    QDateTime planDate() const;
    // The declared fields of a flight record set, found once: they live as long as the set.
    struct FlightFields {
        FlightFields() = default;
        explicit FlightFields(const kiv::TClientDataSet &ds);
        kiv::TField *cdFilial = nullptr, *cdCia = nullptr, *nrVoo = nullptr, *cdTrecho = nullptr, *sgCia = nullptr,
                    *sgBaseOri = nullptr, *sgBaseDes = nullptr, *hrDecolVoo = nullptr, *hrProdVoo = nullptr,
                    *dtDecolVoo = nullptr, *entryText = nullptr;
    };

    // What an entry text depends on beside the row: the integration mode and the ordering.
    struct EntryTextSettings {
        int integrationMode = 1;
        bool byCompany = true;
    };
    EntryTextSettings entryTextSettings() const;
    void calcEntryText(const FlightFields &fields);
    void loadFlights(kiv::TClientDataSet &ds, const kiv::DataPacket &packet);
    void rebuildList(TFlightListBox *list, kiv::TClientDataSet &ds, const FlightFields &fields);
    void removeSelectedLegsFromAvailable();
    void loadCurrentForecast();
    void saveEditedForecast();
    void markShownFlight();
    void dropForecasts(bool selectedOnly);
    void switchTimer(bool on);
    void setTimerInterval(int milliseconds);
    QString integrationModeText() const;

    ScreenContext m_screen;
    const ScreenParts &m_parts;

    kiv::TClientDataSet *cdsVooDisp;
    kiv::TClientDataSet *cdsVooSelec;
    kiv::TClientDataSet *cdsParamComis;
    FlightFields m_dispFields;
    FlightFields m_selecFields;
    kiv::TField *m_integrationMode;                  // IDINTKIVPCP of cdsParamComis
    std::optional<EntryTextSettings> m_loadSettings; // while a flight set loads
    kiv::TDataSource *dtsQryVooDisp;
    kiv::TDataSource *dtsParamComis;
    kiv::TADOIBQuery *qryFilial;
    kiv::TADOIBQuery *qryCiafili;
    QTimer *timPlanoVoo;
    std::unique_ptr<kiv::ILookupSource> m_filialLookup;

    kiv::TButtonFlat *sbtVerificar = nullptr;
    QFrame *panFiltro = nullptr;
    QLabel *lblFilial = nullptr;
    QLineEdit *medFilial = nullptr;
    kiv::TBtnPesquisa *btpFilial = nullptr;
    QLineEdit *edtFilial = nullptr;
    QComboBox *cbbTipoData = nullptr;
    kiv::TDateEditPlus *depProxData = nullptr;
    QLineEdit *edtNmSemana = nullptr;
    QComboBox *cbbOrdena = nullptr;
    TFlightListBox *lstDisp = nullptr;
    kiv::TButtonFlat *sbtDireita = nullptr;
    kiv::TButtonFlat *sbtTodos = nullptr;
    kiv::TButtonFlat *sbtEsquerda = nullptr;
    kiv::TButtonFlat *sbtTodosEsq = nullptr;
    TFlightListBox *lstSelec = nullptr;
    QLabel *lblCiaVooTrecho = nullptr;

    std::function<QTime()> m_clock = [] { return QTime::currentTime(); };
    bool m_timerOn = false; // the automatic selection is switched on
};

} // namespace kiv21100
