// The screen in the shell's multi-document area: what the window system does to the focus
// (maximizing, restoring, the opening positioned on a flight) is no move of the operator's.
#include "tests/selection/screenfixture.h"

#include "framework/host/formregistry.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest>

using namespace kivtest;

namespace {
QMdiSubWindow *frameOf(const ScreenFixture &s) { return qobject_cast<QMdiSubWindow *>(s.form->parentWidget()); }

// A caller as another module's screen is: its date and the pending flight to position on.
struct Caller {
    Caller(const char *cia, const char *voo, const char *trecho)
    {
        window.setObjectName(QStringLiteral("frmChamador"));
        auto *date = new kiv::TDateEditPlus(QStringLiteral("depProxData"), &window);
        date->SetDate(QDate(2026, 12, 20));
        for (const char *f : {"CDCIA", "NRVOO", "CDTRECHO"}) {
            pending.AddField(kiv::FieldDef::string(QString::fromLatin1(f), 5));
        }
        pending.CreateDataSet();
        pending.Append();
        pending.FieldByName("CDCIA")->SetAsString(QString::fromLatin1(cia));
        pending.FieldByName("NRVOO")->SetAsString(QString::fromLatin1(voo));
        pending.FieldByName("CDTRECHO")->SetAsString(QString::fromLatin1(trecho));
        pending.Post();
    }
    QVariant param() { return QVariantList{QStringLiteral("KIV21100"), kiv::FormHandles::handleOf(&window)}; }

    QWidget window;
    kiv::TClientDataSet pending{QStringLiteral("cdsVoo_Pendentes"), &window};
};
} // namespace

class TstWindowFocus : public QObject {
    Q_OBJECT

private slots:
    void restoringTheWindowIsNoExit()
    {
        ScreenFixture s(Hosting::MdiArea);
        QMdiSubWindow *frame = frameOf(s);
        QVERIFY(frame);
        QVERIFY(QTest::qWaitForWindowActive(s.host.mainWindow()));
        QTest::mouseClick(widget<QLineEdit>(s.form, "medFilial"), Qt::LeftButton);
        QTRY_VERIFY(widget<QLineEdit>(s.form, "medFilial")->hasFocus());
        s.remote.clearCalls();

        for (int round = 0; round < 3; ++round) {
            frame->showMaximized();
            QTest::qWait(20);
            frame->showNormal();
            QTest::qWait(20);
        }
        QCOMPARE(s.remote.methods(), QStringList());
        QCOMPARE(s.host.errors(), QStringList());
        QTRY_VERIFY(widget<QLineEdit>(s.form, "medFilial")->hasFocus());

        // The operator's own move still leaves the panel.
        QTest::mouseClick(widget<kiv21100::TFlightListBox>(s.form, "lstDisp")->viewport(), Qt::LeftButton, {},
                          QPoint(5, 5));
        QTRY_COMPARE(widget<kiv21100::TFlightListBox>(s.form, "lstDisp")->count(), 4);
        QCOMPARE(s.remote.methods().mid(0, 3), (QStringList{"GetParamComis", "GetParamComis", "GetVooProd"}));
    }

    void positionedOpeningRefreshesOnce()
    {
        ScreenFixture s(Hosting::MdiArea);
        delete frmGeraPlanVoo; // the caller opens a fresh screen
        s.remote.answerPacket(QStringLiteral("GetVooSelec"), vooSelecPacket({leg("XY", "XY", "2040", "02")}));
        s.remote.clearCalls();
        // The caller is a screen of the same area, with the focus in one of its controls.
        Caller caller("CD", "7", "01");
        auto *callerField = new QLineEdit(&caller.window);
        auto *callerFrame = static_cast<QMdiArea *>(s.host.mainWindow())->addSubWindow(&caller.window);
        callerFrame->setAttribute(Qt::WA_DeleteOnClose, false);
        callerFrame->show();
        callerField->setFocus();
        QTRY_VERIFY(callerField->hasFocus());

        QVariant param = caller.param();
        IniProc(&param);
        s.form = frmGeraPlanVoo;
        QTest::qWait(50);
        QCOMPARE(s.host.errors(), QStringList());
        QCOMPARE(s.remote.methods(), (QStringList{"GetParamComis", "GetVooProd", "GetVooAtendidos", "GetVooDisp",
                                                  "GetVooSelec", "GetPrevPaxTemp"}));
        QCOMPARE(widget<kiv21100::TFlightListBox>(s.form, "lstDisp")->itemIndex(), 2);
    }
};

QTEST_MAIN(TstWindowFocus)
#include "tst_windowfocus.moc"
