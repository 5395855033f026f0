// The screen against kiv-appserver on a fresh demo database: the refresh fills the lists and
// panels, and moving a flight builds and drops its forecast on the server.
#include "kiv21100/module/frmgeraplanvoo.h"
#include "kiv21100/module/modulevars.h"
#include "kiv21100/selection/flightlistbox.h"
#include "tests/support/findwidget.h"
#include "tests/support/liveserver.h"
#include "tests/support/scriptedhost.h"

#include "framework/database/dmdbgeral.h"
#include "framework/database/sqlexec.h"
#include "framework/host/dispatcher.h"
#include "framework/recordset/recordset.h"
#include "framework/widgets/dateeditplus.h"

#include <QLineEdit>
#include <QtTest>

KIV_MODULE_EXPORT void IniProc(const QVariant *param);
KIV_MODULE_EXPORT void Initialize();

using namespace kivtest;

class TstScreenLive : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString error = m_demo.start();
        if (!error.isEmpty())
            QFAIL(qPrintable(error));
    }

    void init()
    {
        m_host = std::make_unique<ScriptedHost>();
        m_demo.signIn(m_host->currentUser);
        Initialize();
        IniProc(nullptr);
        QVERIFY(frmGeraPlanVoo);
        QCOMPARE(m_host->errors(), QStringList());
        widget<kiv::TDateEditPlus>(frmGeraPlanVoo, "depProxData")->SetDate(QDate::currentDate());
    }

    void cleanup()
    {
        delete frmGeraPlanVoo;
        m_host.reset();
    }

    void leavingThePanelFillsListsAndPanels()
    {
        QVERIFY(kiv::invokeHandler(frmGeraPlanVoo, "panFiltroExit"));
        QCOMPARE(m_host->errors(), QStringList());
        QVERIFY(widget<kiv21100::TFlightListBox>(frmGeraPlanVoo, "lstDisp")->count() > 0);
        QVERIFY(widget<kiv::TClientDataSet>(frmGeraPlanVoo, "cdsVooProd")->RecordCount() > 0);
        QVERIFY(widget<kiv::TClientDataSet>(frmGeraPlanVoo, "cdsVooAtendidos")->RecordCount() > 0);
        QVERIFY(!widget<QLineEdit>(frmGeraPlanVoo, "edtFilial")->text().isEmpty());
        QCOMPARE(m_host->busyDepth, 0);
    }

    void movingAFlightBuildsAndDropsItsForecast()
    {
        auto *form = frmGeraPlanVoo;
        QVERIFY(kiv::invokeHandler(form, "panFiltroExit"));
        const int available = widget<kiv21100::TFlightListBox>(form, "lstDisp")->count();
        const int selected = widget<kiv21100::TFlightListBox>(form, "lstSelec")->count();
        QVERIFY(available > 0);
        const QString flight = widget<kiv21100::TFlightListBox>(form, "lstDisp")->entry(0)->text();

        widget<kiv21100::TFlightListBox>(form, "lstDisp")->setSelected(0, true);
        QVERIFY(kiv::invokeHandler(form, "sbtDireitaClick"));
        QCOMPARE(m_host->errors(), QStringList());
        QCOMPARE(widget<kiv21100::TFlightListBox>(form, "lstSelec")->count(), selected + 1);

        // the server holds the forecast: a fresh refresh lists the flight as selected
        QVERIFY(kiv::invokeHandler(form, "sbtVerificarClick"));
        int at = -1;
        for (int i = 0; i < widget<kiv21100::TFlightListBox>(form, "lstSelec")->count(); ++i)
            if (widget<kiv21100::TFlightListBox>(form, "lstSelec")->entry(i)->text() == flight)
                at = i;
        QVERIFY(at >= 0);
        widget<kiv21100::TFlightListBox>(form, "lstSelec")->setItemIndex(at);
        widget<kiv21100::TFlightListBox>(form, "lstSelec")->setSelected(at, true);
        QVERIFY(kiv::invokeHandler(form, "lstSelecClick"));
        QVERIFY(widget<kiv::TClientDataSet>(form, "cdsPrevPaxTemp")->RecordCount() > 0);

        QVERIFY(kiv::invokeHandler(form, "sbtEsquerdaClick"));
        QCOMPARE(m_host->errors(), QStringList());
        QVERIFY(kiv::invokeHandler(form, "sbtVerificarClick"));
        QCOMPARE(widget<kiv21100::TFlightListBox>(form, "lstDisp")->count(), available);
        QCOMPARE(widget<kiv21100::TFlightListBox>(form, "lstSelec")->count(), selected);
        QCOMPARE(m_host->busyDepth, 0);
    }

private:
    LiveDemo m_demo;
    std::unique_ptr<ScriptedHost> m_host;
};

QTEST_MAIN(TstScreenLive)
#include "tst_screenlive.moc"
