// The screen against kiv-appserver on a fresh demo database: the refresh fills the lists and
// panels, and moving a flight builds and drops its forecast on the server.
#include "kiv21100/module/frmgeraplanvoo.h"
#include "kiv21100/module/modulevars.h"
#include "kiv21100/selection/flightlistbox.h"
#include "tests/support/liveserver.h"
#include "tests/support/scriptedhost.h"

#include "framework/database/dmdbgeral.h"
#include "framework/database/sqlexec.h"
#include "framework/host/dispatcher.h"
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
        m_server = std::make_unique<LiveServer>();
        if (!m_server->ok())
            QFAIL(qPrintable(m_server->error()));
        m_token = m_server->login();
        QVERIFY2(!m_token.isEmpty(), qPrintable(m_server->error()));
        m_db = kiv::TDMDBGeral::open(m_server->databasePath());
        kiv::TDMDBGeral::setInstance(m_db.get());
        // a branch that works with take-off times
        kiv::SqlExec sql(m_db.get());
        m_branch = sql.scalar(QStringLiteral("SELECT MIN(CDFILIAL) FROM PARAMCOMIS WHERE IDINTKIVPCP = ?"),
                              {QStringLiteral("1")})
                       .toString();
        QVERIFY(!m_branch.isEmpty());
    }

    void init()
    {
        m_host = std::make_unique<ScriptedHost>();
        m_host->currentUser.filial = m_branch;
        m_host->currentUser.webPort = m_server->port();
        m_host->currentUser.sessionToken = m_token;
        Initialize();
        IniProc(nullptr);
        QVERIFY(frmGeraPlanVoo);
        QCOMPARE(m_host->errors(), QStringList());
        frmGeraPlanVoo->depProxData->SetDate(QDate::currentDate());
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
        QVERIFY(frmGeraPlanVoo->lstDisp->count() > 0);
        QVERIFY(frmGeraPlanVoo->cdsVooProd->RecordCount() > 0);
        QVERIFY(frmGeraPlanVoo->cdsVooAtendidos->RecordCount() > 0);
        QVERIFY(!frmGeraPlanVoo->edtFilial->text().isEmpty());
        QCOMPARE(m_host->busyDepth, 0);
    }

    void movingAFlightBuildsAndDropsItsForecast()
    {
        auto *form = frmGeraPlanVoo;
        QVERIFY(kiv::invokeHandler(form, "panFiltroExit"));
        const int available = form->lstDisp->count();
        const int selected = form->lstSelec->count();
        QVERIFY(available > 0);
        const QString flight = form->lstDisp->entry(0)->text();

        form->lstDisp->setSelected(0, true);
        QVERIFY(kiv::invokeHandler(form, "sbtDireitaClick"));
        QCOMPARE(m_host->errors(), QStringList());
        QCOMPARE(form->lstSelec->count(), selected + 1);

        // the server holds the forecast: a fresh refresh lists the flight as selected
        QVERIFY(kiv::invokeHandler(form, "sbtVerificarClick"));
        int at = -1;
        for (int i = 0; i < form->lstSelec->count(); ++i)
            if (form->lstSelec->entry(i)->text() == flight)
                at = i;
        QVERIFY(at >= 0);
        form->lstSelec->setItemIndex(at);
        form->lstSelec->setSelected(at, true);
        QVERIFY(kiv::invokeHandler(form, "lstSelecClick"));
        QVERIFY(form->cdsPrevPaxTemp->RecordCount() > 0);

        QVERIFY(kiv::invokeHandler(form, "sbtEsquerdaClick"));
        QCOMPARE(m_host->errors(), QStringList());
        QVERIFY(kiv::invokeHandler(form, "sbtVerificarClick"));
        QCOMPARE(form->lstDisp->count(), available);
        QCOMPARE(form->lstSelec->count(), selected);
        QCOMPARE(m_host->busyDepth, 0);
    }

private:
    std::unique_ptr<LiveServer> m_server;
    std::unique_ptr<kiv::TDMDBGeral> m_db;
    std::unique_ptr<ScriptedHost> m_host;
    QString m_token;
    QString m_branch;
};

QTEST_MAIN(TstScreenLive)
#include "tst_screenlive.moc"
