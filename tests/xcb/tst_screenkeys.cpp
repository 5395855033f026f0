// Every key of the screen, pressed once with the focus on each kind of control, as the window
// system delivers it (see keypress.h): the shell survives modal windows opened by the key while
// a grid cell editor has the focus, and one press runs its action exactly once.
#include "tests/forecast/forecastfixture.h"
#include "tests/generation/generationfixture.h"
#include "tests/xcb/keypress.h"

#include "kiv21100/selection/flightlistbox.h"

#include "framework/widgets/buttonflat.h"
#include "framework/widgets/dbgrid.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

using namespace kivtest;

namespace {

// Closes every modal form of the screen (the zero-quantity review) once it holds the focus,
// as an operator would after reading it.
class CloseWhenActive {
public:
    CloseWhenActive()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }
    int shown = 0;

private:
    void poll()
    {
        auto *form = qobject_cast<kiv::TfrmRotiGeral *>(QApplication::activeModalWidget());
        if (!form)
            return;
        if (form != m_current) {
            m_current = form;
            m_up.start();
            ++shown;
        }
        if ((form->isActiveWindow() && m_up.elapsed() >= 30) || m_up.elapsed() >= 1000)
            form->close();
    }
    QTimer m_timer;
    QPointer<kiv::TfrmRotiGeral> m_current;
    QElapsedTimer m_up;
};

bool insideGrid(const ForecastScreen &s)
{
    QWidget *f = QApplication::focusWidget();
    return f
           && (f == widget<kiv::TDBGrid>(s.form, "dbgPrevPaxTemp")
               || widget<kiv::TDBGrid>(s.form, "dbgPrevPaxTemp")->isAncestorOf(f));
}

} // namespace

class TstScreenKeys : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            QVERIFY2(XKeyboard().available(), "the X server has no XTEST extension");
    }

    void onePressOneAction_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("effect");
        struct Key {
            const char *name;
            int key;
            Qt::KeyboardModifiers modifiers;
            // effect with the focus on the list, in a cell editor, in an edit
            const char *list, *cell, *edit;
        };
        const Key keys[] = {
            {"F1", Qt::Key_F1, Qt::NoModifier, "help", "help", "help"},
            {"F4", Qt::Key_F4, Qt::NoModifier, "delete?", "none", "delete?"}, // off while a row is edited
            {"F6", Qt::Key_F6, Qt::NoModifier, "refresh", "refresh", "refresh"},
            {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, "grid", "grid", "grid"},
            {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, "review", "review", "review"},
            // the digit typed in the cell is over the capacity: the question comes first
            {"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier, "generate", "capacity: no", "generate"},
            {"Ctrl+Delete", Qt::Key_Delete, Qt::ControlModifier, "none", "delete?", "none"},
            // the typed digit is saved before another flight shows: its question comes first
            {"PageUp", Qt::Key_PageUp, Qt::NoModifier, "flight", "capacity: no", "none"},
            {"PageDown", Qt::Key_PageDown, Qt::NoModifier, "flight", "capacity: no", "none"},
            {"Alt+V", Qt::Key_V, Qt::AltModifier, "list", "list", "list"},
        };
        for (const Key &k : keys) {
            const QPair<const char *, const char *> controls[] = {{"list", k.list}, {"cell", k.cell}, {"edit", k.edit}};
            for (const auto &c : controls)
                QTest::addRow("%s in %s", k.name, c.first)
                    << k.key << int(k.modifiers) << QString::fromLatin1(c.first) << QString::fromLatin1(c.second);
        }
        QTest::newRow("Ctrl+Enter in cell, over the capacity confirmed")
            << int(Qt::Key_Return) << int(Qt::ControlModifier) << "cell"
            << "capacity: yes";
    }
    void onePressOneAction()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, control);
        QFETCH(QString, effect);
        XKeyboard keyboard;
        ForecastScreen s;
        s.host.modalBoxes = true;
        s.remote.answerPacket(QStringLiteral("GetPrevPaxTempZerada"),
                              zeroRowsPacket({{abLeg("200"), QStringLiteral("Y"), QStringLiteral("ECO"), 0, 0}}));
        s.showSelected({abLeg("100"), abLeg("200"), abLeg("300")}, {1}, 1);

        if (control == QLatin1String("list")) {
            widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->setFocus();
        } else if (control == QLatin1String("edit")) {
            widget<QWidget>(s.form, "speNrDias")->setFocus();
        } else {
            // A digit typed on the cell opens its editor in edit mode.
            s.focusGrid();
            kiv::TDBGrid *grid = widget<kiv::TDBGrid>(s.form, "dbgPrevPaxTemp");
            grid->SetSelectedIndex(grid->ColumnOfField(QStringLiteral("QTTOTPAXATPPT")));
            QVERIFY(pressOnce(keyboard, Qt::Key_5));
            QVERIFY(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
            QCOMPARE(s.forecast().State(), kiv::TClientDataSet::dsEdit);
        }
        QVERIFY(QApplication::focusWidget());
        s.remote.clearCalls();
        s.host.clearLog();

        if (effect == QLatin1String("capacity: yes"))
            s.host.messageAnswers.enqueue(kiv::mrYes);
        CloseWhenActive review;
        QVERIFY(pressOnce(keyboard, key, Qt::KeyboardModifiers(modifiers)));
        QTest::qWait(50); // whatever the press left queued

        int help = 0, questions = 0;
        for (const ShownBox &b : s.host.shown) {
            help += b.kind == QLatin1String("help");
            questions += b.kind == QLatin1String("message");
        }
        const int generations = s.remote.callsOf(QStringLiteral("GeraPlanoVoo")).size();
        const int refreshes = s.remote.callsOf(QStringLiteral("GetVooDisp")).size();
        const int reviews = s.remote.callsOf(QStringLiteral("GetPrevPaxTempZerada")).size();
        const int generationRefresh = generations; // a generation refreshes the screen once
        const int loads = s.remote.callsOf(QStringLiteral("GetPrevPaxTemp")).size() - generationRefresh;
        QCOMPARE(s.host.errors(), QStringList());
        QCOMPARE(help, effect == QLatin1String("help") ? 1 : 0);
        const bool generate = effect == QLatin1String("generate") || effect == QLatin1String("capacity: yes");
        QCOMPARE(questions, effect == QLatin1String("delete?") || effect.startsWith(QLatin1String("capacity")) ? 1 : 0);
        QCOMPARE(refreshes, effect == QLatin1String("refresh") || generate ? 1 : 0);
        QCOMPARE(reviews, effect == QLatin1String("review") ? 1 : 0);
        QCOMPARE(review.shown, effect == QLatin1String("review") ? 1 : 0);
        QCOMPARE(generations, generate ? 1 : 0);
        if (effect == QLatin1String("flight"))
            QCOMPARE(loads, 1);
        else
            QVERIFY2(loads <= 1, qPrintable(QString::number(loads)));
        if (effect == QLatin1String("grid"))
            QVERIFY(insideGrid(s));
        if (effect == QLatin1String("list"))
            QCOMPARE(QApplication::focusWidget(),
                     static_cast<QWidget *>(widget<kiv21100::TFlightListBox>(s.form, "lstSelec")));
        QCOMPARE(s.host.busyDepth, 0);
    }

    // A key held down repeats (the window system sends more presses while it is down): its
    // action still runs once.
    void heldKeyActsOnce()
    {
        XKeyboard keyboard;
        ForecastScreen s;
        s.showSelected({abLeg("100"), abLeg("200")}, {0}, 0);
        widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->setFocus();
        s.remote.clearCalls();
        if (keyboard.available()) {
            QVERIFY(keyboard.press(Qt::Key_F6, Qt::NoModifier, 1200));
        } else {
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus);
            for (bool repeat : {false, true, true, true})
                QTest::simulateEvent(focus, true, Qt::Key_F6, Qt::NoModifier, QString(), repeat);
            QTest::simulateEvent(focus, false, Qt::Key_F6, Qt::NoModifier, QString(), false);
        }
        QTest::qWait(50);
        QCOMPARE(s.remote.callsOf(QStringLiteral("GetVooDisp")).size(), 1);
        QCOMPARE(s.host.errors(), QStringList());
    }

    // On a loaded machine the window system's client may not yet have read the press that
    // follows a repeat's release, and then hands the repeat on as a new press: the press of the
    // key just released, with the release's own time stamp, is still the held key's repeat.
    void repeatArrivingAsANewPressActsOnce_data()
    {
        QTest::addColumn<int>("secondPressAfter"); // milliseconds after the release
        QTest::addColumn<int>("refreshes");
        QTest::newRow("repeat: same moment") << 0 << 1;
        QTest::newRow("a second press") << 120 << 2;
    }
    void repeatArrivingAsANewPressActsOnce()
    {
        QFETCH(int, secondPressAfter);
        QFETCH(int, refreshes);
        ForecastScreen s;
        s.showSelected({abLeg("100"), abLeg("200")}, {0}, 0);
        widget<kiv21100::TFlightListBox>(s.form, "lstSelec")->setFocus();
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        s.remote.clearCalls();
        const quint32 f6 = 72; // F6's key code on a PC keyboard
        auto send = [&](QEvent::Type type, quint64 time) {
            QKeyEvent key(type, Qt::Key_F6, Qt::NoModifier, f6, 0, 0);
            key.setTimestamp(time);
            QApplication::sendEvent(focus, &key);
        };
        send(QEvent::KeyPress, 1000);
        send(QEvent::KeyRelease, 1500);
        send(QEvent::KeyPress, 1500 + quint64(secondPressAfter));
        send(QEvent::KeyRelease, 1700);
        QTest::qWait(50);
        QCOMPARE(s.remote.callsOf(QStringLiteral("GetVooDisp")).size(), refreshes);
        QCOMPARE(s.host.errors(), QStringList());
    }
};

QTEST_MAIN(TstScreenKeys)
#include "tst_screenkeys.moc"
