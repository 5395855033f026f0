// The lookup list behind the search buttons: filtering as the operator types, and which row
// Enter, a double click or Escape answers.
#include "shell/lookupdialog.h"

#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

using kiv::shell::LookupDialog;

namespace {
const QStringList kHeaders{"Código", "Nome"};
// Positions and codes differ on purpose of the checks: code "10" sits at index 3, so a picked row
// cannot be mistaken for a code.
const QList<QStringList> kRows{{"01", "Guarulhos"}, {"02", "Galeão"}, {"03", "Confins"}, {"10", "Salvador"}};
} // namespace

// Drives LookupDialog with simulated keys and clicks on its filter field and table, then reads the
// outcome from visibleRows(), pickedRow() and the dialog result. Each test builds its own dialog
// over the same four rows, so filters and picks do not carry over. The row numbers compared are
// positions in kRows, whatever the filter hides.
class TstLookupDialog : public QObject {
    Q_OBJECT
private slots:
    void filter_data();
    void filter();
    void enterPicksFirstVisibleRow();
    void arrowsMoveWhileTyping();
    void doubleClickPicks();
    void escapePicksNothing();
};

void TstLookupDialog::filter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("visible");
    QTest::newRow("empty shows all") << "" << QList<int>{0, 1, 2, 3};
    // Matches every row because all four codes contain a 0, "10" included: the text may stand
    // anywhere in the code, not just at its start.
    QTest::newRow("by code") << "0" << QList<int>{0, 1, 2, 3};
    QTest::newRow("by name, any case") << "gal" << QList<int>{1};
    // Only "Confins" contains "ns", at its very end.
    QTest::newRow("inside a name") << "ns" << QList<int>{2};
    QTest::newRow("code column too") << "10" << QList<int>{3};
    QTest::newRow("nothing matches") << "xyz" << QList<int>{};
}

void TstLookupDialog::filter()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, visible);
    LookupDialog dialog("Filiais", kHeaders, kRows);
    // Types one character at a time, so the filter is applied anew with each key. The empty text
    // sends no key at all and checks the list as it first opens.
    QTest::keyClicks(dialog.findChild<QLineEdit *>("edtFiltro"), text);
    QCOMPARE(dialog.visibleRows(), visible);
}

void TstLookupDialog::enterPicksFirstVisibleRow()
{
    LookupDialog dialog("Filiais", kHeaders, kRows);
    dialog.show();
    auto *filter = dialog.findChild<QLineEdit *>("edtFiltro");
    // Leaves only Salvador, and Enter takes it without any row having been chosen first.
    QTest::keyClicks(filter, "salv");
    QTest::keyClick(filter, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.pickedRow(), 3); // the index in the rows given, not in the filtered table
}

void TstLookupDialog::arrowsMoveWhileTyping()
{
    LookupDialog dialog("Filiais", kHeaders, kRows);
    dialog.show();
    auto *filter = dialog.findChild<QLineEdit *>("edtFiltro");
    QTest::keyClicks(filter, "a"); // Guarulhos, Galeão, Salvador
    // The focus stays in the filter field while the selection moves from Guarulhos to Galeão,
    // index 1. The next key is the keypad's Enter, where the other tests use the main Return.
    QTest::keyClick(filter, Qt::Key_Down);
    QTest::keyClick(filter, Qt::Key_Enter);
    QCOMPARE(dialog.pickedRow(), 1);
}

void TstLookupDialog::doubleClickPicks()
{
    LookupDialog dialog("Filiais", kHeaders, kRows);
    dialog.show();
    auto *table = dialog.findChild<QTableWidget *>("grdPesquisa");
    // The cell's rectangle is reliable only once the window has been exposed and the table laid
    // out.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QRect cell = table->visualItemRect(table->item(2, 1));
    // An ordinary click goes first, as in a real double click. Both go to the viewport, because
    // visualItemRect answers in its coordinates.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(dialog.pickedRow(), 2);
}

void TstLookupDialog::escapePicksNothing()
{
    LookupDialog dialog("Filiais", kHeaders, kRows);
    dialog.show();
    QTest::keyClick(dialog.findChild<QLineEdit *>("edtFiltro"), Qt::Key_Escape);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // -1 stands for no pick, which keeps it apart from index 0, a valid row.
    QCOMPARE(dialog.pickedRow(), -1);

    // A filter that leaves nothing: Enter picks nothing and the dialog stays.
    LookupDialog empty("Filiais", kHeaders, kRows);
    empty.show();
    auto *filter = empty.findChild<QLineEdit *>("edtFiltro");
    QTest::keyClicks(filter, "xyz");
    QTest::keyClick(filter, Qt::Key_Return);
    QCOMPARE(empty.pickedRow(), -1);
    QVERIFY(empty.isVisible());
}

QTEST_MAIN(TstLookupDialog)
#include "tst_lookupdialog.moc"
