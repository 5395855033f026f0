// Generation against kiv-appserver on a fresh demo database: a flight selected today at a
// branch working with take-off times is generated, and its plan is in the plans panel after
// the refresh that follows.
#include "kiv21100/generation/frmconfoper.h"
#include "kiv21100/module/frmgeraplanvoo.h"
#include "kiv21100/module/modulevars.h"
#include "kiv21100/selection/flightlistbox.h"
#include "tests/support/findwidget.h"
#include "tests/support/liveserver.h"
#include "tests/support/scriptedhost.h"

#include "framework/database/dmdbgeral.h"
#include "framework/database/sqlexec.h"
#include "framework/host/dispatcher.h"
#include "framework/widgets/buttonflat.h"
#include "framework/widgets/dateeditplus.h"
#include "framework/widgets/dbgrid.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <QtTest>

KIV_MODULE_EXPORT void IniProc(const QVariant *param);
KIV_MODULE_EXPORT void Initialize();

using namespace kivtest;

class TstGenerationLive : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString error = m_demo.start();
        if (!error.isEmpty())
            QFAIL(qPrintable(error));
    }

    void cleanupTestCase() { kiv::TDMDBGeral::setInstance(nullptr); }

    // Today lies after the demo branch's lock date; two days ago is the lock date itself, so
    // the authorising group's dialog asks for a password, given by the logged-in operator.
    void aGeneratedFlightAppearsAmongThePlans_data()
    {
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<int>("dialogs");
        QTest::newRow("today") << 0 << 0;
        QTest::newRow("closed billing period") << 2 << 1;
    }
    void aGeneratedFlightAppearsAmongThePlans()
    {
        QFETCH(int, daysAgo);
        QFETCH(int, dialogs);
        ScriptedHost host;
        m_demo.signIn(host.currentUser);
        Initialize();
        IniProc(nullptr);
        auto *form = frmGeraPlanVoo;
        QVERIFY(form);
        widget<kiv::TDateEditPlus>(form, "depProxData")->SetDate(QDate::currentDate().addDays(-daysAgo));
        QVERIFY(kiv::invokeHandler(form, "panFiltroExit"));
        QCOMPARE(host.errors(), QStringList());

        // a flight of an airline whose plans can be generated at the branch (one that has
        // cycle frequencies)
        kiv::SqlExec sql(&m_demo.db());
        int chosen = -1;
        for (int i = 0; i < widget<kiv21100::TFlightListBox>(form, "lstDisp")->count() && chosen < 0; ++i) {
            const QVariant cycles =
                sql.scalar(QStringLiteral("SELECT COUNT(*) FROM CICLOFREQ WHERE CDFILIAL = ? AND CDCIA = ?"),
                           {m_demo.branch(), widget<kiv21100::TFlightListBox>(form, "lstDisp")->entry(i)->key().CDCIA});
            if (cycles.toInt() > 0)
                chosen = i;
        }
        QVERIFY(chosen >= 0);
        const kiv21100::TCiaVooTrecho key = widget<kiv21100::TFlightListBox>(form, "lstDisp")->entry(chosen)->key();
        const int plansBefore = widget<kiv::TClientDataSet>(form, "cdsVooProd")->RecordCount();
        widget<kiv21100::TFlightListBox>(form, "lstDisp")->setSelected(chosen, true);
        QVERIFY(kiv::invokeHandler(form, "sbtDireitaClick"));
        QCOMPARE(host.errors(), QStringList());

        // only that flight highlighted among the selected ones
        int at = -1;
        for (int i = 0; i < widget<kiv21100::TFlightListBox>(form, "lstSelec")->count(); ++i) {
            const bool ours = widget<kiv21100::TFlightListBox>(form, "lstSelec")->entry(i)->key().sameLeg(key);
            widget<kiv21100::TFlightListBox>(form, "lstSelec")->setSelected(i, ours);
            if (ours)
                at = i;
        }
        QVERIFY(at >= 0);
        // a flight without passengers is not generated: one class gets some in the forecast grid
        // when the forecast has none (a post made in the grid goes to the server at once)
        widget<kiv21100::TFlightListBox>(form, "lstSelec")->setItemIndex(at);
        QVERIFY(kiv::invokeHandler(form, "lstSelecClick"));
        kiv::TClientDataSet &forecast = *widget<kiv::TClientDataSet>(form, "cdsPrevPaxTemp");
        QVERIFY(forecast.RecordCount() > 0);
        double passengers = 0;
        for (forecast.First(); !forecast.Eof(); forecast.Next())
            passengers += forecast.FieldByName(QStringLiteral("QTTOTPAXATPPT"))->AsFloat();
        if (passengers == 0) {
            widget<kiv::TDBGrid>(form, "dbgPrevPaxTemp")->setFocus();
            forecast.First();
            forecast.Edit();
            forecast.FieldByName(QStringLiteral("QTTOTPAXATPPT"))->SetValue(10.0);
            forecast.Post();
            // the grid took the focus (and the call let the window system's events run): the
            // flight is highlighted again, as the operator does before generating
            widget<kiv21100::TFlightListBox>(form, "lstSelec")->setSelected(at, true);
        }
        QCOMPARE(host.errors(), QStringList());
        int shown = 0;
        QTimer poll;
        poll.setInterval(0);
        connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<kiv21100::TfrmConfOper *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || dialog->property("acted").toBool())
                return;
            dialog->setProperty("acted", true);
            ++shown;
            QTest::keyClicks(widget<QLineEdit>(dialog, "edtSenha"), QStringLiteral("demo"));
            dialog->sbtConfirma->click();
            if (dialog->isVisible())
                dialog->close();
        });
        poll.start();
        QVERIFY(kiv::invokeHandler(form, "sbtGeraPlanoClick"));
        poll.stop();
        QCOMPARE(host.errors(), QStringList());
        QCOMPARE(shown, dialogs);
        QCOMPARE(host.busyDepth, 0);

        QCOMPARE(widget<kiv::TClientDataSet>(form, "cdsVooProd")->RecordCount(), plansBefore + 1);
        QVERIFY(widget<kiv::TClientDataSet>(form, "cdsVooProd")
                    ->Locate(QStringLiteral("CDCIA;NRVOO;CDTRECHO"), {key.CDCIA, key.NRVOO, key.CDTRECHO}));
        for (int i = 0; i < widget<kiv21100::TFlightListBox>(form, "lstSelec")->count();
             ++i) // its forecast became the plan
            QVERIFY(!widget<kiv21100::TFlightListBox>(form, "lstSelec")->entry(i)->key().sameLeg(key));
        delete form;
    }

private:
    LiveDemo m_demo;
};

QTEST_MAIN(TstGenerationLive)
#include "tst_generationlive.moc"
