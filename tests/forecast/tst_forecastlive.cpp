// The forecast grid against kiv-appserver on a fresh demo database: a quantity typed in the
// grid and posted is what the server gives back on the next load.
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
#include "framework/widgets/dbgrid.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest>

KIV_MODULE_EXPORT void IniProc(const QVariant *param);
KIV_MODULE_EXPORT void Initialize();

using namespace kivtest;

class TstForecastLive : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString error = m_demo.start();
        if (!error.isEmpty())
            QFAIL(qPrintable(error));
    }

    void cleanupTestCase() { kiv::TDMDBGeral::setInstance(nullptr); }

    void editedQuantityIsHeldByTheServer()
    {
        ScriptedHost host;
        m_demo.signIn(host.currentUser);
        Initialize();
        IniProc(nullptr);
        QPointer<kiv21100::TfrmGeraPlanVoo> form = frmGeraPlanVoo;
        QVERIFY(form);
        struct Close {
            QPointer<kiv21100::TfrmGeraPlanVoo> &f;
            ~Close() { delete f; }
        } close{form};
        widget<kiv::TDateEditPlus>(form, "depProxData")->SetDate(QDate::currentDate());
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        widget<kiv21100::TFlightListBox>(form, "lstSelec")->setFocus(); // leaving the filter panel refreshes the screen
        QCOMPARE(host.errors(), QStringList());

        // a flight with a forecast, alone in the selected list's highlight
        if (widget<kiv21100::TFlightListBox>(form, "lstSelec")->count() == 0) {
            QVERIFY(widget<kiv21100::TFlightListBox>(form, "lstDisp")->count() > 0);
            widget<kiv21100::TFlightListBox>(form, "lstDisp")->setSelected(0, true);
            QVERIFY(kiv::invokeHandler(form, "sbtDireitaClick"));
        }
        QVERIFY(widget<kiv21100::TFlightListBox>(form, "lstSelec")->count() > 0);
        widget<kiv21100::TFlightListBox>(form, "lstSelec")->clearSelection();
        widget<kiv21100::TFlightListBox>(form, "lstSelec")->setSelected(0, true);
        widget<kiv21100::TFlightListBox>(form, "lstSelec")->setItemIndex(0);
        QVERIFY(kiv::invokeHandler(form, "lstSelecClick"));
        QCOMPARE(host.errors(), QStringList());
        kiv::TClientDataSet &forecast = *widget<kiv::TClientDataSet>(form, "cdsPrevPaxTemp");
        QVERIFY(forecast.RecordCount() > 0);
        const QString classe = forecast.FieldByName(QStringLiteral("CDCLASSEPPT"))->AsString();
        const int before = forecast.FieldByName(QStringLiteral("QTTOTPAXATPPT"))->AsInteger();
        const int typed = before == 1 ? 2 : 1;

        // typed into the cell and posted by moving down, as the operator does (Ctrl+Enter
        // would also generate the plans; Down on the last row posts and adds nothing)
        kiv::TDBGrid *grid = widget<kiv::TDBGrid>(form, "dbgPrevPaxTemp");
        grid->setFocus();
        grid->SetSelectedIndex(grid->ColumnOfField(QStringLiteral("QTTOTPAXATPPT")));
        host.messageAnswers.enqueue(kiv::mrYes); // should the demo configuration be smaller
        QTest::keyClick(grid, char('0' + typed));
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Down);
        QCOMPARE(host.errors(), QStringList());
        QCOMPARE(forecast.State(), kiv::TClientDataSet::dsBrowse);
        QCOMPARE(forecast.ChangeCount(), 0);

        // the next load comes from the server
        forecast.Close();
        QVERIFY(kiv::invokeHandler(form, "lstSelecClick"));
        QCOMPARE(host.errors(), QStringList());
        QVERIFY(forecast.Active());
        QVERIFY(forecast.Locate(QStringLiteral("CDCLASSEPPT"), {classe}));
        QCOMPARE(forecast.FieldByName(QStringLiteral("QTTOTPAXATPPT"))->AsInteger(), typed);
        QCOMPARE(forecast.FieldByName(QStringLiteral("IDTPPREVPPT"))->AsString(), QStringLiteral("3"));
        QCOMPARE(host.busyDepth, 0);
    }

private:
    LiveDemo m_demo;
};

QTEST_MAIN(TstForecastLive)
#include "tst_forecastlive.moc"
