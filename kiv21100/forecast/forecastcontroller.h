#pragma once
// The forecast part of the screen: the forecast grid of the current flight with its keys and
// capacity check, the buttons that rebuild forecasts (history, maximum, average, class
// deletion), and the equipment and prefix change. It builds those controls and owns the
// forecast record set, its data link and the lookup and capacity queries.
#include "kiv21100/module/screencontext.h"
#include "kiv21100/module/screenparts.h"

#include <QObject>
#include <functional>
#include <memory>

class QHBoxLayout;
class QVBoxLayout;
class QKeyEvent;
class QPainter;
class QRect;

namespace kiv {
class ILookupSource;
class TADOIBQuery;
class TBtnPesquisa;
class TButtonFlat;
class TClientDataSet;
class TDataSource;
class TDBEdit;
class TDBGrid;
class TField;
} // namespace kiv

namespace kiv21100 {

class CapacityCheck;
class TSpinEdit;

class ForecastController final : public QObject, public ForecastPart {
    Q_OBJECT
public:
    // A child of the screen's form; parts is filled before any handler runs.
    ForecastController(const ScreenContext &screen, const ScreenParts &parts);
    ~ForecastController() override;

    // The grid, the forecast buttons and the aircraft change, left to right in the band.
    void buildLowerBand(QWidget *frame, QHBoxLayout *band);
    void bindEvents();
    // The screen closes.
    void closeLookups();

    // ForecastPart
    int numberOfDays() const override;
    void load(const TCiaVooTrecho &leg) override;
    void showNone() override;
    void enableButtons() override;
    void setLinked(bool linked) override;
    void openLookups() override;
    void clear() override;
    void postEdit() override;
    void saveEdit() override;
    bool shows(const TCiaVooTrecho &leg) const override;
    void focusGrid() override;
    void openPassengerCell() override;
    void deleteClassIfAllowed() override;

    // Grid
    bool dbgPrevPaxTempKeyDown(QKeyEvent *event); // true: the key is consumed
    void dtsPrevPaxTempStateChange();
    void dbgPrevPaxTempDrawColumnCell(QPainter *painter, const QRect &rect, int column, bool selected, bool focused);
    void sbtExcluirClick();

    // Record set and fields
    void cdsPrevPaxTempBeforeInsert();
    void cdsPrevPaxTempBeforePost();
    void cdsPrevPaxTempAfterPost();
    void cdsPrevPaxTempAfterDelete();
    void cdsPrevPaxTempQTTOTPAXATPPTSetText(kiv::TField &field, const QString &text);
    void cdsPrevPaxTempQTPAXSBYPPTSetText(kiv::TField &field, const QString &text);
    void cdsPrevPaxTempQTTOTPAXATPPTChange();

    // Sources; sender is the pressed button, sbtPrevHist when none
    void sbtPrevHistClick(QObject *sender);
    void btfMediaClick();

    // Equipment and prefix change
    void btpEquipClick();
    void btpPrefixoClick();
    void btpEquipBeforePesq();
    void btpEquipAfterPesq();
    void btpPrefixoBeforePesq();
    void btpPrefixoAfterPesq();
    void qryEquipCiaBeforeOpen();
    void qryPrefixoBeforeOpen();
    void AtualizaPrefEqui(const QString &CDEQUIP, const QString &SGPREFIXO);

private:
    using RowWriter = std::function<void(kiv::TClientDataSet &)>;

    void buildGrid(QWidget *frame);
    QWidget *buildSources(QWidget *frame);
    QVBoxLayout *buildAircraftChange(QWidget *frame);
    void sendChanges();
    void buildForecast(const QString &kind);
    void changeAircraft(const char *questionKey, const std::function<void()> &rebuildOnServer, const RowWriter &write);
    void requireMarkedFlight() const;
    QString rowText(const char *field) const;
    QString forecastBranch() const;

    ScreenContext m_screen;
    const ScreenParts &m_parts;

    kiv::TClientDataSet *cdsPrevPaxTemp;
    kiv::TDataSource *dtsPrevPaxTemp;
    kiv::TADOIBQuery *qryEquipCia;
    kiv::TADOIBQuery *qryPrefixo;
    CapacityCheck *m_capacity;
    std::unique_ptr<kiv::ILookupSource> m_equipLookup;
    std::unique_ptr<kiv::ILookupSource> m_prefixoLookup;

    kiv::TDBGrid *dbgPrevPaxTemp = nullptr;
    kiv::TButtonFlat *sbtPrevHist = nullptr;
    kiv::TButtonFlat *sbtPrevMax = nullptr;
    kiv::TButtonFlat *btfMedia = nullptr;
    TSpinEdit *speNrDias = nullptr;
    kiv::TButtonFlat *sbtExcluir = nullptr;
    kiv::TDBEdit *dbeEquip = nullptr;
    kiv::TBtnPesquisa *btpEquip = nullptr;
    kiv::TDBEdit *dbeDsEquip = nullptr;
    kiv::TDBEdit *dbePrefixo = nullptr;
    kiv::TBtnPesquisa *btpPrefixo = nullptr;
};

} // namespace kiv21100
