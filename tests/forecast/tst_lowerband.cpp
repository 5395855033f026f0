// The lower band as the operator reads it: every control of the equipment group whole and
// apart, the equipment description readable from its start, the grid's titles whole.
#include "tests/forecast/forecastfixture.h"

#include "framework/widgets/btnpesquisa.h"
#include "framework/widgets/dbedit.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QStyleOptionGroupBox>
#include <QtTest>

using namespace kivtest;

namespace {
QRect groupContents(QGroupBox *group)
{
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    return group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, group);
}
} // namespace

class TstLowerBand : public QObject {
    Q_OBJECT

private slots:
    void equipmentGroupShowsEveryControlWhole()
    {
        ForecastScreen s;
        s.showOneFlight();
        QGroupBox *group = widget<QGroupBox>(s.form, "grbTrocaEquip");
        const QRect inside = groupContents(group);
        for (QWidget *w : group->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!w->isVisible())
                continue;
            QVERIFY2(inside.contains(w->geometry()), qPrintable(w->objectName()));
            // texts and edits at least as tall as they need (the lookup buttons have their own size)
            if (qobject_cast<QLabel *>(w) || qobject_cast<QLineEdit *>(w))
                QVERIFY2(w->height() >= w->minimumSizeHint().height(), qPrintable(w->objectName()));
        }
        // the prefix label stands clear of the equipment row above it
        QVERIFY(widget<QLabel>(s.form, "lblPrefixo")->geometry().top()
                > widget<kiv::TDBEdit>(s.form, "dbeEquip")->geometry().bottom() + 1);
    }

    void equipmentDescriptionIsReadableFromItsStart()
    {
        ForecastScreen s;
        s.showOneFlight();
        kiv::TDBEdit *description = widget<kiv::TDBEdit>(s.form, "dbeDsEquip");
        QCOMPARE(description->text(), QStringLiteral("Airbus A320"));
        QCOMPARE(description->cursorPosition(), 0);
        const QPalette::ColorGroup group = description->isEnabled() ? QPalette::Active : QPalette::Disabled;
        const int contrast = qAbs(description->palette().color(group, QPalette::Text).lightness()
                                  - description->palette().color(group, QPalette::Base).lightness());
        QVERIFY2(contrast >= 128, qPrintable(QString::number(contrast)));
    }

    void gridTitlesFitTheirColumns()
    {
        ForecastScreen s;
        s.showOneFlight();
        s.focusGrid();
        QHeaderView *header = widget<kiv::TDBGrid>(s.form, "dbgPrevPaxTemp")->horizontalHeader();
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int column = 0; column < header->count(); ++column) {
            widget<kiv::TDBGrid>(s.form, "dbgPrevPaxTemp")
                ->SetSelectedIndex(column); // the current column's title as drawn
            QFont font = header->font();
            if (header->highlightSections())
                font.setBold(true);
            const QString title = header->model()->headerData(column, Qt::Horizontal).toString();
            QVERIFY2(QFontMetrics(font).horizontalAdvance(title) + 2 * margin <= header->sectionSize(column),
                     qPrintable(title));
        }
    }
};

QTEST_MAIN(TstLowerBand)
#include "tst_lowerband.moc"
