// The panels of generated plans and served flights: the delivery-issue button, the cell
// drawing with the padlocks, and the modules opened on them.
#include "tests/generation/generationfixture.h"

#include "framework/host/formregistry.h"
#include "framework/widgets/buttonflat.h"
#include "framework/widgets/dbgrid.h"

#include <QImage>
#include <QPainter>
#include <QToolTip>
#include <QtTest>

using namespace kivtest;

namespace {
// Works on its own copy of the packet, taken by value, so the caller's stays as it was. The field
// must exist, since its index is used without a check, and values needs at least one entry for
// each row.
kiv::DataPacket withColumn(kiv::DataPacket p, const char *field, const QStringList &values)
{
    const int at = p.fieldIndex(QString::fromLatin1(field));
    for (int i = 0; i < p.rows.size(); ++i)
        p.rows[i][at] = values.at(i);
    return p;
}

// Plans whose IDSITABASPV are the situations given, one per leg of the day.
kiv::DataPacket plans(const ScreenFixture &s, const QStringList &situations)
{
    // Cutting the day to the number of situations ties the two together: {"3", "1"} gives plans
    // for the first two legs, and an empty list passes no legs at all.
    return withColumn(vooProdPacket(s.day.mid(0, situations.size())), "IDSITABASPV", situations);
}

// The same for served flights, with the delivery states going into IDSITDEL.
kiv::DataPacket served(const ScreenFixture &s, const QStringList &deliveries)
{
    return withColumn(vooAtendidosPacket(s.day.mid(0, deliveries.size())), "IDSITDEL", deliveries);
}

// Both answers must be in place before the handler runs, because it asks for them. Calls and log
// are then cleared, so that what a test checks afterwards comes from its own actions and not from
// the load.
void load(ScreenFixture &s, const kiv::DataPacket &prod, const kiv::DataPacket &atendidos)
{
    s.remote.answerPacket(QStringLiteral("GetVooProd"), prod);
    s.remote.answerPacket(QStringLiteral("GetVooAtendidos"), atendidos);
    // A failure here leaves only this helper: the clearing below is skipped and the calling test
    // goes on.
    QVERIFY(s.run("sbtVerificarClick"));
    s.remote.clearCalls();
    s.host.clearLog();
}

// Asked for at each use instead of being a constant like the colours below, because the tooltip
// palette belongs to the running application and constants here are set up before it exists.
QColor tipColour() { return QToolTip::palette().color(QPalette::ToolTipBase); }

// Counts exact matches only, so the blended edge pixels of smoothed text belong to neither the
// text colour nor the background.
int countOf(const QImage &image, const QColor &colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y).rgb() == colour.rgb();
    return n;
}

// Pixels clearly lighter than the background: white text over it.
int lighterThan(const QImage &image, const QColor &background)
{
    // The margin of 60 is in grey levels. Blue (0, 0, 255) has grey 39, so pixels above 99 count;
    // grey 128 needs more than 188. White, at 255, passes both. Over a background lighter than 195
    // nothing can pass, so dark text on a light tooltip colour gives 0.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qGray(image.pixel(x, y)) > qGray(background.rgb()) + 60;
    return n;
}

// One cell of a panel drawn into a picture of its own.
QImage drawnCell(kiv21100::TfrmGeraPlanVoo *form, kiv::TDBGrid *grid, const QString &field, bool selected)
{
    // The draw handler is called directly with a painter on this picture, so the result depends
    // neither on the grid being visible nor on its column widths.
    QImage image(60, 18, QImage::Format_RGB32);
    // Magenta marks what the handler left unpainted; a test can then demand that none of it
    // remains.
    image.fill(Qt::magenta);
    QPainter painter(&image);
    const int column = grid->ColumnOfField(field);
    // The grid chooses the handler: any grid other than the plans grid is drawn by the served
    // flights' one.
    if (grid == widget<kiv::TDBGrid>(form, "dbgVooProd"))
        form->dbgVooProdDrawColumnCell(&painter, image.rect(), column, selected, false);
    else
        form->dbgVoo_AtendidosDrawColumnCell(&painter, image.rect(), column, selected, false);
    return image;
}

// The position is in viewport coordinates, as visualRect gives them, because an item view takes
// its mouse events there and not on its frame.
void doubleClick(kiv::TDBGrid *grid, const QPoint &at)
{
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
}

// Gold occurs in both padlocks, silver in the open one only; together they tell the pictures
// apart.
const QColor kGold(218, 165, 32), kOlive(128, 128, 0), kSilver(192, 192, 192);
} // namespace

// Each test builds its own ScreenFixture, loads the two panels through load() and then acts on the
// screen. The flag boManutDelClick lies outside the fixture and outlives it, so tests that check
// it must reset it first.
class TstPlanPanels : public QObject {
    Q_OBJECT

private slots:
    // The state of "Emissão do Delivery" after the load, then after each move.
    void deliveryIssueFollowsThePlansSituation_data()
    {
        // "enabled" holds one entry more than "moves": the state right after the load, then one
        // for each move.
        QTest::addColumn<QStringList>("situations");
        QTest::addColumn<QList<int>>("moves");
        QTest::addColumn<QList<bool>>("enabled");
        // Plan 1 has situation 3 and starts disabled; moving to plan 2, situation 1, enables the
        // button, and going back disables it again.
        QTest::newRow("first plan 3: disabled at the load")
            << QStringList{"3", "1"} << QList<int>{2, 1} << QList<bool>{false, true, false};
        // Situations 1 and 2 both enable the button, so only the 3 in the middle makes the
        // difference, whichever side it is reached from.
        QTest::newRow("on to 3 and off again")
            << QStringList{"1", "3", "2"} << QList<int>{2, 3, 2} << QList<bool>{true, false, true, false};
    }
    void deliveryIssueFollowsThePlansSituation()
    {
        QFETCH(QStringList, situations);
        QFETCH(QList<int>, moves);
        QFETCH(QList<bool>, enabled);
        ScreenFixture s;
        // Starts from the opposite of the expected state, so that a load which does not touch the
        // button fails the test.
        widget<kiv::TButtonFlat>(s.form, "sbtEmiteDelivery")->setEnabled(!enabled.first());
        load(s, plans(s, situations), served(s, {}));
        QList<bool> states{widget<kiv::TButtonFlat>(s.form, "sbtEmiteDelivery")->isEnabled()};
        for (int recNo : moves) {
            // Record numbers start at 1. The move is made on the dataset, not by a click in the
            // grid, so the button must follow the data itself.
            widget<kiv::TClientDataSet>(s.form, "cdsVooProd")->SetRecNo(recNo);
            states << widget<kiv::TButtonFlat>(s.form, "sbtEmiteDelivery")->isEnabled();
        }
        QCOMPARE(states, enabled);
    }

    void noPlansKeepTheButtonAsItWas_data()
    {
        QTest::addColumn<bool>("before");
        QTest::newRow("enabled") << true;
        QTest::newRow("disabled") << false;
    }
    // With no plan there is no situation to follow. Both starting states are needed: a handler
    // that simply disabled the button would still pass one of the two.
    void noPlansKeepTheButtonAsItWas()
    {
        QFETCH(bool, before);
        ScreenFixture s;
        widget<kiv::TButtonFlat>(s.form, "sbtEmiteDelivery")->setEnabled(before);
        load(s, plans(s, {}), served(s, {}));
        QCOMPARE(widget<kiv::TButtonFlat>(s.form, "sbtEmiteDelivery")->isEnabled(), before);
    }

    void servedStateIsDrawn_data()
    {
        QTest::addColumn<QString>("delivery");
        QTest::addColumn<QString>("picture");
        QTest::newRow("4: closed padlock") << "4"
                                           << "closed";
        QTest::newRow("1: open padlock") << "1"
                                         << "open";
        QTest::newRow("2: the text") << "2"
                                     << "text";
        QTest::newRow("empty: nothing") << ""
                                        << "nothing";
    }
    // The drawing is recognised by its colours: gold means a padlock, silver the open one, and a
    // cell not wholly in the tooltip colour without gold means text.
    void servedStateIsDrawn()
    {
        QFETCH(QString, delivery);
        QFETCH(QString, picture);
        ScreenFixture s;
        load(s, plans(s, {}), served(s, {delivery}));
        const QImage cell =
            drawnCell(s.form, widget<kiv::TDBGrid>(s.form, "dbgVoo_Atendidos"), QStringLiteral("IDSITDEL"), false);
        QCOMPARE(countOf(cell, Qt::magenta), 0); // the whole cell is painted
        const bool padlock = picture == QLatin1String("closed") || picture == QLatin1String("open");
        QCOMPARE(countOf(cell, kGold) > 0, padlock);
        QCOMPARE(countOf(cell, kOlive), 0); // olive is the transparent colour
        QCOMPARE(countOf(cell, kSilver) > 0, picture == QLatin1String("open"));
        // the picture stands 4 pixels from the left edge, at the top
        if (padlock) {
            // Column 3 is the last one before the picture. With the checks of column 4 below, this
            // fixes the left edge exactly: a shift by one pixel fails one of them for the open
            // padlock.
            QCOMPARE(cell.pixelColor(3, 12).rgb(), tipColour().rgb());
            // nothing of the state digit shows beside the picture
            for (int x = 0; x < 4; ++x)
                for (int y = 0; y < cell.height(); ++y)
                    QCOMPARE(cell.pixelColor(x, y).rgb(), tipColour().rgb());
        }
        if (picture == QLatin1String("open"))
            QCOMPARE(cell.pixelColor(4, 12).rgb(), kSilver.rgb());
        if (picture == QLatin1String("closed"))
            QCOMPARE(cell.pixelColor(4, 12).rgb(), tipColour().rgb()); // through the olive ground
        // The cell has 60 x 18 = 1080 pixels. An empty state must leave all of them in the tooltip
        // colour, while a written digit takes some away.
        const int tip = countOf(cell, tipColour());
        if (picture == QLatin1String("nothing"))
            QCOMPARE(tip, cell.width() * cell.height());
        if (picture == QLatin1String("text"))
            QVERIFY(tip < cell.width() * cell.height()); // the "2" is written
    }

    void selectedRowsAreColouredWithWhiteText_data()
    {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QColor>("background");
        // The two panels use different colours for a selected row, so each grid is drawn both
        // selected and not selected.
        QTest::newRow("plans, selected: blue") << "dbgVooProd" << true << QColor(0, 0, 255);
        QTest::newRow("served, selected: grey") << "dbgVoo_Atendidos" << true << QColor(128, 128, 128);
        QTest::newRow("plans, not selected") << "dbgVooProd" << false << tipColour();
        QTest::newRow("served, not selected") << "dbgVoo_Atendidos" << false << tipColour();
    }
    void selectedRowsAreColouredWithWhiteText()
    {
        QFETCH(QString, grid);
        QFETCH(bool, selected);
        QFETCH(QColor, background);
        ScreenFixture s;
        load(s, plans(s, {"1"}), served(s, {"2"}));
        auto *g = grid == QLatin1String("dbgVooProd") ? widget<kiv::TDBGrid>(s.form, "dbgVooProd")
                                                      : widget<kiv::TDBGrid>(s.form, "dbgVoo_Atendidos");
        // SGCIA is a plain text column, so no padlock disturbs the count of light pixels.
        const QImage cell = drawnCell(s.form, g, QStringLiteral("SGCIA"), selected);
        // The bottom right corner lies clear of the short text and shows the pure background.
        QCOMPARE(cell.pixelColor(cell.width() - 1, cell.height() - 1).rgb(), background.rgb());
        QCOMPARE(lighterThan(cell, background) > 0, selected);             // "AB" in white
        QVERIFY(countOf(cell, background) < cell.width() * cell.height()); // the text is there
    }

    // Unlike the tests that call the draw handlers directly, this one grabs the real grids, and so
    // also proves that the handlers are connected to them and get the selected state of the
    // current row.
    void theGridsPaintThroughTheScreen()
    {
        ScreenFixture s;
        load(s, plans(s, {"1"}), served(s, {"4"}));
        const QImage plansShown = widget<kiv::TDBGrid>(s.form, "dbgVooProd")->grab().toImage();
        const QImage servedShown = widget<kiv::TDBGrid>(s.form, "dbgVoo_Atendidos")->grab().toImage();
        QVERIFY(countOf(plansShown, QColor(0, 0, 255)) > 0); // the current plan's row
        QVERIFY(countOf(servedShown, QColor(128, 128, 128)) > 0);
        QVERIFY(countOf(servedShown, kGold) > 0); // the padlock
    }

    void linkedModules_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("rows"); // plans and served flights
        // An empty "module" means that nothing may open. "focus" decides for the plan change
        // button, which opens its module with the plans grid focused but not from the selected
        // list.
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("access");
        QTest::addColumn<bool>("controlled");
        QTest::addColumn<QString>("module");
        QTest::addColumn<QStringList>("errors");
        const QStringList refused{"Operador não possui acesso a esta opção."};
        QTest::newRow("plan change, plans grid focused")
            << "sbtAltPlanVooClick" << 1 << "dbgVooProd" << true << true << "KIV01500" << QStringList();
        QTest::newRow("plan change, focus in the selected list")
            << "sbtAltPlanVooClick" << 1 << "lstSelec" << true << true << "" << QStringList();
        QTest::newRow("plan change, no plans")
            << "sbtAltPlanVooClick" << 0 << "dbgVooProd" << true << true << "" << QStringList();
        QTest::newRow("double click on a plan")
            << "plans double click" << 1 << "lstSelec" << true << true << "KIV01500" << QStringList();
        QTest::newRow("delivery issue") << "sbtEmiteDeliveryClick" << 1 << "lstSelec" << true << true << "KIV02200"
                                        << QStringList();
        QTest::newRow("delivery issue, no plans")
            << "sbtEmiteDeliveryClick" << 0 << "lstSelec" << true << true << "" << QStringList();
        QTest::newRow("delivery maintenance")
            << "btfManutDelClick" << 1 << "lstSelec" << true << true << "KIV25200" << QStringList();
        QTest::newRow("delivery maintenance, no served flights")
            << "btfManutDelClick" << 0 << "lstSelec" << true << true << "" << QStringList();
        // This row and the next differ only in whether access is controlled: without the right the
        // module is refused, but with control switched off the missing right does not matter.
        QTest::newRow("delivery maintenance, access refused")
            << "btfManutDelClick" << 1 << "lstSelec" << false << true << "" << refused;
        QTest::newRow("delivery maintenance, access control off")
            << "btfManutDelClick" << 1 << "lstSelec" << false << false << "KIV25200" << QStringList();
        QTest::newRow("double click on a served flight")
            << "served double click" << 1 << "lstSelec" << true << true << "KIV25200" << QStringList();
    }
    void linkedModules()
    {
        QFETCH(QString, action);
        QFETCH(int, rows);
        QFETCH(QString, focus);
        QFETCH(bool, access);
        QFETCH(bool, controlled);
        QFETCH(QString, module);
        QFETCH(QStringList, errors);
        ScreenFixture s;
        // Left set by an earlier row, the flag would satisfy the check at the end without the
        // handler having touched it.
        boManutDelClick = false;
        s.host.currentUser.controlaAcesso = controlled;
        // The right is granted for the delivery maintenance alone; the rows for the other two
        // modules do not depend on this entry.
        if (access)
            s.host.access.insert(QStringLiteral("DEMO|KIV25200"));
        const QStringList states = rows ? QStringList{"1"} : QStringList{};
        load(s, plans(s, states), served(s, states));
        // Focus is given after the load, so that nothing the load does can move it away again.
        s.form->findChild<QWidget *>(focus)->setFocus();

        if (action.endsWith(QLatin1String("double click"))) {
            kiv::TDBGrid *grid = action.startsWith(QLatin1String("plans"))
                                     ? widget<kiv::TDBGrid>(s.form, "dbgVooProd")
                                     : widget<kiv::TDBGrid>(s.form, "dbgVoo_Atendidos");
            // Row 0 must exist for its rectangle to be valid, which is why both double click rows
            // load one plan and one served flight.
            doubleClick(grid, grid->visualRect(grid->Model()->index(0, 1)).center());
        } else {
            QVERIFY(s.run(action.toLatin1().constData()));
        }
        QCOMPARE(s.host.errors(), errors);
        QCOMPARE(s.host.loadedModules.size(), module.isEmpty() ? 0 : 1);
        if (!module.isEmpty()) {
            QCOMPARE(s.host.loadedModules.first().first, module);
            // The module gets a name and value pair: "PROGRAMA" and a number standing for the
            // calling form. The type is checked as well, because toInt() would also accept a
            // number held as text, and resolving the number must lead back to this very form.
            const QVariantList params = s.host.loadedModules.first().second.toList();
            QCOMPARE(params.size(), 2);
            QCOMPARE(params.at(0).toString(), QStringLiteral("PROGRAMA"));
            QCOMPARE(params.at(1).typeId(), QMetaType::Int);
            QCOMPARE(kiv::FormHandles::resolve(params.at(1).toInt()), static_cast<QWidget *>(s.form));
        }
        // The second condition covers the button rows where no module opens; the served double
        // click is covered by its module.
        if (module == QLatin1String("KIV25200") || action.contains(QLatin1String("Manut")))
            QVERIFY(boManutDelClick); // set before anything else, refused or not
        QVERIFY(s.remote.calls.isEmpty());
    }

    void emptyServedGridStillRefreshesOnTheNextActivation()
    {
        ScreenFixture s;
        boManutDelClick = false;
        s.host.access.insert(QStringLiteral("DEMO|KIV25200"));
        load(s, plans(s, {}), served(s, {}));
        // There is no row whose rectangle could be used, so a fixed point in the empty viewport is
        // clicked.
        doubleClick(widget<kiv::TDBGrid>(s.form, "dbgVoo_Atendidos"), QPoint(20, 20));
        QVERIFY(s.host.loadedModules.isEmpty());
        QVERIFY(boManutDelClick);
        QVERIFY(s.remote.calls.isEmpty());

        // The flag raised by the double click makes the next activation fetch the served flights
        // again, although no module was opened, and is lowered in doing so.
        s.form->notifyActivated();
        QCOMPARE(s.host.errors(), QStringList());
        QVERIFY(s.remote.methods().contains(QStringLiteral("GetVooAtendidos")));
        QVERIFY(!boManutDelClick);
    }
};

// Supplies main() with the application object the widgets need. The moc include must follow the
// class, because Q_OBJECT is used here in a source file and not in a header.
QTEST_MAIN(TstPlanPanels)
#include "tst_planpanels.moc"
