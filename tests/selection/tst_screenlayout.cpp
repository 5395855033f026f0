// The screen's stated shape: its design client size and fixed border (maximizing allowed),
// the bands at their heights and widths, and no text or control cut at that size.
#include "tests/selection/screenfixture.h"

#include "framework/widgets/dbgrid.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QtTest>

using namespace kivtest;

// Builds the selection screen through ScreenFixture and measures its live widgets, in a
// multi-document sub-window for the first test and with the fixture's default hosting for the
// others. The checks go from the whole form against its frame, to bands looked up by object name,
// to a walk over the widget tree that compares geometry with Qt's size hints. Each test, and each
// data row, builds its own fixture, so a maximized or resized form never carries over. A short
// wait comes before the first measurement, so that pending show and layout events are processed.
class TstScreenLayout : public QObject {
    Q_OBJECT

private slots:
    void designSizeWithAFixedBorder()
    {
        ScreenFixture s(Hosting::MdiArea);
        // Only a form hosted in the MDI area has a sub-window as its parent; with another parent
        // the cast gives null and the test stops before using it.
        auto *frame = qobject_cast<QMdiSubWindow *>(s.form->parentWidget());
        QVERIFY(frame);
        QTest::qWait(20);
        QCOMPARE(s.form->size(), QSize(835, 383));
        QCOMPARE(s.form->minimumSize(), s.form->maximumSize()); // the border does not resize
        // the sub-window fits the screen: no empty margin around it beyond its border
        const int border = 2 * frame->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, frame);
        // The frame width counts once for each side. With a 4-pixel frame, border is 8 and the
        // sub-window may be at most 835 + 8 + 2 = 845 wide.
        QVERIFY2(frame->width() - s.form->width() <= border + 2, qPrintable(QString::number(frame->width())));
        frame->resize(frame->size() + QSize(80, 60));
        QCOMPARE(s.form->size(), QSize(835, 383));

        // Maximizing is the one way the form may outgrow its design size. State changes can settle
        // through the event loop, hence the retrying checks, and the last one catches a form that
        // keeps its maximized size.
        frame->showMaximized();
        QTRY_VERIFY(s.form->width() > 835 && s.form->height() > 383);
        frame->showNormal();
        QTRY_COMPARE(s.form->size(), QSize(835, 383));
    }

    void bandsAtTheirStatedSizes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width");  // 0: not stated
        QTest::addColumn<int>("height"); // 0: not stated
        QTest::newRow("filter panel") << "panFiltro" << 0 << 26;
        QTest::newRow("caption bar") << "lblCiaVooTrecho" << 0 << 22;
        QTest::newRow("lower band") << "panInferior" << 0 << 142;
        QTest::newRow("selected flights") << "lstSelec" << 234 << 0;
        QTest::newRow("generated plans") << "dbgVooProd" << 243 << 0;
        QTest::newRow("forecast buttons") << "panPrevisao" << 96 << 0;
        QTest::newRow("equipment change") << "grbTrocaEquip" << 213 << 0;
        QTest::newRow("served flights") << "dbgVoo_Atendidos" << 249 << 0;
        QTest::newRow("button column") << "panMenu" << 50 << 0;
        // 785 and the 50 of the button column add up to the client width of 835, and 383 is the
        // whole client height, so these rows change together with the design size.
        QTest::newRow("frame") << "grbDadosRel" << 785 << 383;
    }
    void bandsAtTheirStatedSizes()
    {
        QFETCH(QString, name);
        QFETCH(int, width);
        QFETCH(int, height);
        ScreenFixture s;
        QTest::qWait(20);
        // The Latin-1 copy is a temporary that lives until this statement ends, long enough for
        // the lookup; the pointer must not be kept.
        auto *band = widget<QWidget>(s.form, name.toLatin1().constData());
        if (width)
            QCOMPARE(band->width(), width);
        if (height)
            QCOMPARE(band->height(), height);
    }

    void nothingIsCutAtTheDesignSize()
    {
        ScreenFixture s;
        QTest::qWait(20);
        for (QWidget *w : s.form->findChildren<QWidget *>()) {
            // Hidden widgets may hold geometry that was never laid out, and a window's geometry is
            // not relative to its parent, so neither can be measured here.
            if (!w->isVisibleTo(s.form) || w->isWindow() || !w->parentWidget())
                continue;
            const QString name = w->objectName() + QLatin1Char(' ') + QLatin1String(w->metaObject()->className())
                                 + QLatin1Char(' ') + w->parentWidget()->objectName()
                                 + QStringLiteral(" %1x%2 hint %3x%4")
                                       .arg(w->width())
                                       .arg(w->height())
                                       .arg(w->minimumSizeHint().width())
                                       .arg(w->minimumSizeHint().height());
            // inside its parent
            if (!qobject_cast<QAbstractScrollArea *>(w->parentWidget())
                && w->parentWidget()->objectName() != QLatin1String("qt_scrollarea_viewport"))
                QVERIFY2(w->parentWidget()->rect().contains(w->geometry()), qPrintable(name));
            // texts whole
            if (auto *label = qobject_cast<QLabel *>(w); label && !label->text().isEmpty())
                QVERIFY2(label->width() >= label->sizeHint().width()
                             && label->height() >= label->minimumSizeHint().height(),
                         qPrintable(name));
            // The line edit inside a combo or spin box is laid out by its owner, so its own height
            // hint does not apply; a combo box is measured as a whole instead.
            const bool part =
                qobject_cast<QComboBox *>(w->parentWidget()) || qobject_cast<QAbstractSpinBox *>(w->parentWidget());
            if ((qobject_cast<QLineEdit *>(w) && !part) || qobject_cast<QComboBox *>(w))
                QVERIFY2(w->height() >= w->minimumSizeHint().height(), qPrintable(name));
            if (auto *button = qobject_cast<QAbstractButton *>(w); button && !button->text().isEmpty())
                QVERIFY2(button->width() >= button->minimumSizeHint().width(), qPrintable(name));
        }
    }
};

QTEST_MAIN(TstScreenLayout)
#include "tst_screenlayout.moc"
