// The screen's named handlers reached from outside the event loop's own bindings: a direct
// call of the form's slot, a call by name, and a call by name queued into the event loop.
// Each runs as a UI event would: a failure ends in its message box and never leaves the slot,
// and the screen goes on taking handlers afterwards.
#include "tests/selection/screenfixture.h"

#include "kiv21100/forecast/spinedit.h"

#include <QtTest>

using namespace kivtest;

namespace {
enum class Reach { DirectCall, ByName, QueuedByName };

// Reaches the slot as the row says; true when no exception came out of it.
bool reach(kiv21100::TfrmGeraPlanVoo *form, const QByteArray &slot, Reach how)
{
    try {
        switch (how) {
        case Reach::DirectCall: {
            using Form = kiv21100::TfrmGeraPlanVoo;
            const QHash<QByteArray, void (Form::*)()> handlers = {{"sbtExcluirClick", &Form::sbtExcluirClick},
                                                                  {"sbtGeraPlanoClick", &Form::sbtGeraPlanoClick},
                                                                  {"sbtDireitaClick", &Form::sbtDireitaClick}};
            (form->*handlers.value(slot))();
            break;
        }
        case Reach::ByName: QMetaObject::invokeMethod(form, slot.constData(), Qt::DirectConnection); break;
        case Reach::QueuedByName:
            QMetaObject::invokeMethod(form, slot.constData(), Qt::QueuedConnection);
            QCoreApplication::processEvents();
            break;
        }
    } catch (...) {
        return false;
    }
    return true;
}
} // namespace

class TstNamedHandlers : public QObject {
    Q_OBJECT

private slots:
    void failureEndsInItsBoxInsideTheSlot_data()
    {
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<bool>("flightsShown");
        QTest::addColumn<QString>("daysText");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("how");
        const struct {
            const char *name;
            const char *slot;
            bool flightsShown;
            const char *days;
            const char *box;
        } cases[] = {
            // an abort after the screen's own error box
            {"no class to delete", "sbtExcluirClick", false, "0", "Não existe classe a ser excluída!"},
            {"no flight to generate", "sbtGeraPlanoClick", true, "0", "Não existem vôos selecionados!"},
            // another failure, shown by the dispatcher's box
            {"days not a number", "sbtDireitaClick", true, "x", "'x' não é um valor inteiro válido."},
        };
        const struct {
            const char *name;
            Reach how;
        } ways[] = {
            {"direct call", Reach::DirectCall}, {"by name", Reach::ByName}, {"queued by name", Reach::QueuedByName}};
        for (const auto &c : cases)
            for (const auto &w : ways)
                QTest::addRow("%s, %s", c.name, w.name)
                    << QByteArray(c.slot) << c.flightsShown << QString::fromUtf8(c.days) << QString::fromUtf8(c.box)
                    << int(w.how);
    }
    void failureEndsInItsBoxInsideTheSlot()
    {
        QFETCH(QByteArray, slot);
        QFETCH(bool, flightsShown);
        QFETCH(QString, daysText);
        QFETCH(QString, box);
        QFETCH(int, how);
        ScreenFixture s;
        if (flightsShown) {
            QVERIFY(s.run("panFiltroExit"));
            widget<kiv21100::TFlightListBox>(s.form, "lstDisp")->setSelected(0, true);
        }
        widget<kiv21100::TSpinEdit>(s.form, "speNrDias")->setText(daysText);
        s.host.clearLog();
        s.remote.clearCalls();

        QVERIFY2(reach(s.form, slot, Reach(how)), "an exception left the slot");
        QCOMPARE(s.host.errors(), QStringList{box});
        QCOMPARE(s.remote.callsOf(QStringLiteral("GeraPrevPax")).size(), 0);
        QCOMPARE(s.remote.callsOf(QStringLiteral("GeraPlanoVoo")).size(), 0);
        QCOMPARE(s.host.busyDepth, 0);

        // The screen is not left inside the failed handler: the next one runs.
        QVERIFY(s.run("sbtVerificarClick"));
        QCOMPARE(s.remote.callsOf(QStringLiteral("GetVooDisp")).size(), 1);
        QCOMPARE(s.host.errors(), QStringList{box});
    }
};

QTEST_MAIN(TstNamedHandlers)
#include "tst_namedhandlers.moc"
