// Data-aware controls: the grid and the bound edit over a data source.
#include "fixture.h"
#include "framework/core/kiverror.h"
#include "framework/widgets/dbedit.h"
#include "framework/widgets/dbgrid.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest>

using namespace kiv;
using fixture::column;

// These cases drive a real grid and a bound edit with key presses and cursor moves, and compare
// the result with the state of the set underneath. The first key in a cell puts the set into edit,
// the text stays in the editor until the row is left or the set is posted, and only then does it
// reach the field through OnSetText. That hook logs each text in a list shared by the cases, which
// shows whether and when a text was handed over. Set, source and grid are rebuilt for each case,
// and the window must be active before any key is sent.
class TstDbControls : public QObject {
    Q_OBJECT

    std::unique_ptr<TClientDataSet> ds;
    std::unique_ptr<TDataSource> dts;
    std::unique_ptr<TDBGrid> grid;
    QStringList typed; // texts that reached QTPAX's OnSetText
    int paxColumn = 1;

    // Sends the first character to the grid, which has to open the cell editor with it, and the
    // rest to whatever line edit then has the focus. Returns null when no line edit took the
    // focus. The text must not be empty, as its first character is read unconditionally.
    QLineEdit *openEditorWith(const QString &text)
    {
        QTest::keyClick(grid.get(), text.at(0).toLatin1());
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        if (editor && text.size() > 1)
            QTest::keyClicks(editor, text.mid(1));
        return editor;
    }

private slots:
    void init()
    {
        typed.clear();
        ds = std::make_unique<TClientDataSet>(QStringLiteral("cdsPrev"));
        fixture::declare(*ds);
        // The text is logged before it is stored, so one that fails to convert is in the list too.
        ds->FieldByName(QStringLiteral("QTPAX"))->OnSetText = [this](TField &f, const QString &t) {
            typed << t;
            f.SetAsString(t);
        };
        ds->SetData(fixture::packet(3));
        dts = std::make_unique<TDataSource>(QStringLiteral("dtsPrev"), ds.get());
        grid = std::make_unique<TDBGrid>(QStringLiteral("dbgPrev"));
        grid->SetDataSource(dts.get());
        grid->SetColumns({{QStringLiteral("SGCLASSE"), QString(), 58, true},
                          {QStringLiteral("QTPAX")},
                          {QStringLiteral("QTSBY"), QStringLiteral("Stand-by")}});
        grid->resize(300, 200);
        grid->show();
        grid->activateWindow(); // no window manager activates it under a bare X server
        // Keyboard focus needs an active window; without this wait the editor would not be found
        // through the application's focus widget.
        QVERIFY(QTest::qWaitForWindowActive(grid.get()));
        grid->setFocus();
    }
    void cleanup()
    {
        // The grid goes first and the set last, each before the object it was given a pointer to.
        grid.reset();
        dts.reset();
        ds.reset();
    }

    void cursorFollowsBothWays()
    {
        QCOMPARE(grid->currentIndex().row(), 0);
        ds->Last();
        QCOMPARE(grid->currentIndex().row(), 2);
        // Model rows count from 0 and RecNo from 1, so row 1 is record 2.
        grid->setCurrentIndex(grid->Model()->index(1, 0));
        QCOMPARE(ds->RecNo(), 2);
        QCOMPARE(grid->columnWidth(0), 58);
        QCOMPARE(grid->Columns().at(2).title, QStringLiteral("Stand-by"));
    }

    void typingEditsAndLeavingTheRowPosts()
    {
        grid->setCurrentIndex(grid->Model()->index(0, paxColumn));
        QLineEdit *editor = openEditorWith(QStringLiteral("45"));
        QVERIFY(editor);
        QCOMPARE(ds->State(), TClientDataSet::dsEdit); // from the first key on
        QCOMPARE(editor->text(), QStringLiteral("45"));

        // Moving the current cell has to do three things in order: pass the editor's 45 to the
        // field, post the row, then go to record 2. The single logged text and the change count of
        // 1 show that each happened once.
        grid->setCurrentIndex(grid->Model()->index(1, paxColumn));
        QCOMPARE(typed, QStringList({"45"}));
        QCOMPARE(ds->State(), TClientDataSet::dsBrowse);
        QCOMPARE(ds->RecNo(), 2);
        QCOMPARE(ds->ChangeCount(), 1);
        QCOMPARE(column(*ds, "QTPAX"), QStringList({"45", "20", "30"}));
    }

    void postOfTheSetTakesTheCellText()
    {
        grid->setCurrentIndex(grid->Model()->index(2, paxColumn));
        QVERIFY(openEditorWith(QStringLiteral("7")));
        // The post comes from the set and not from the grid, so the grid must hand over the 7
        // still in its editor before the record is written.
        ds->Post(); // e.g. a shortcut of the screen
        QCOMPARE(typed, QStringList({"7"}));
        QCOMPARE(ds->FieldByName(QStringLiteral("QTPAX"))->AsFloat(), 7.0);
        QCOMPARE(ds->State(), TClientDataSet::dsBrowse);

        // A text that does not convert stops that post.
        QVERIFY(openEditorWith(QStringLiteral("x")));
        // The conversion error reaches the caller of Post, and the set stays in edit, so the typed
        // text can still be corrected.
        QVERIFY_THROWS_EXCEPTION(ConversionError, ds->Post());
        QCOMPARE(ds->State(), TClientDataSet::dsEdit);
    }

    void readOnlyColumnAndLinkOff()
    {
        grid->setCurrentIndex(grid->Model()->index(0, 0)); // SGCLASSE, read-only
        QTest::keyClick(grid.get(), 'a');
        QCOMPARE(ds->State(), TClientDataSet::dsBrowse);

        // With the source off the grid has no rows, so the key finds no cell and the set, though
        // still open, is left alone.
        dts->SetEnabled(false);
        QCOMPARE(grid->Model()->rowCount(), 0);
        QTest::keyClick(grid.get(), '1');
        QCOMPARE(ds->State(), TClientDataSet::dsBrowse);
        dts->SetEnabled(true);
        QCOMPARE(grid->Model()->rowCount(), 3);
    }

    void refusedEditClosesTheCell()
    {
        // The hook refuses the edit that the first key asks for. The grid must then close the
        // editor again, or a text would be left in a cell with no edit behind it.
        ds->BeforeEdit = [](TClientDataSet &) { throw Abort(); };
        grid->setCurrentIndex(grid->Model()->index(1, paxColumn));
        QTest::keyClick(grid.get(), '3');
        QCOMPARE(ds->State(), TClientDataSet::dsBrowse);
        QVERIFY(!grid->EditorMode());
        QCOMPARE(column(*ds, "QTPAX"), QStringList({"10", "20", "30"}));
        QVERIFY(typed.isEmpty());
    }

    void downOnTheLastRow_data()
    {
        QTest::addColumn<bool>("refuse");
        QTest::newRow("insert refused") << true;
        QTest::newRow("insert allowed") << false;
    }
    void downOnTheLastRow()
    {
        QFETCH(bool, refuse);
        // Down on the last row asks the set for a new record. When refused, the grid stays on row
        // 2 of three; when allowed, it moves to row 3 of four with the set in insert.
        if (refuse)
            ds->BeforeInsert = [](TClientDataSet &) { throw Abort(); };
        grid->setCurrentIndex(grid->Model()->index(2, paxColumn));
        QTest::keyClick(grid.get(), Qt::Key_Down);
        QCOMPARE(grid->Model()->rowCount(), refuse ? 3 : 4);
        QCOMPARE(ds->State(), refuse ? TClientDataSet::dsBrowse : TClientDataSet::dsInsert);
        QCOMPARE(grid->currentIndex().row(), refuse ? 2 : 3);
        // Escape gives up the untouched new row and brings the count back to three. After a
        // refusal there is nothing to cancel, and the same checks hold.
        QTest::keyClick(grid.get(), Qt::Key_Escape);
        QCOMPARE(grid->Model()->rowCount(), 3);
        QCOMPARE(ds->State(), TClientDataSet::dsBrowse);
    }

    void keyHookRunsFirst()
    {
        QList<int> keys;
        grid->OnKeyDown = [&](QKeyEvent *e) {
            // A key click with a modifier also sends a press of Control itself, which would
            // otherwise add entries to the list.
            if (e->key() != Qt::Key_Control)
                keys << e->key();
            // Returning true consumes the key; any other key is only noted and goes on to the
            // grid.
            return e->key() == Qt::Key_Delete || e->key() == Qt::Key_PageDown;
        };
        grid->setCurrentIndex(grid->Model()->index(0, paxColumn));
        QTest::keyClick(grid.get(), Qt::Key_Delete, Qt::ControlModifier); // consumed: no question, no delete
        QTest::keyClick(grid.get(), Qt::Key_PageDown);
        QCOMPARE(ds->RecordCount(), 3);
        // Page Down was consumed by the hook, so the cursor is still on the first record.
        QCOMPARE(ds->RecNo(), 1);
        QLineEdit *editor = openEditorWith(QStringLiteral("5"));
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_Delete, Qt::ControlModifier); // from the cell editor too
        QTest::keyClick(editor, Qt::Key_Down); // left by the editor: reaches the grid, hooked once
        QCOMPARE(keys, QList<int>({Qt::Key_Delete, Qt::Key_PageDown, Qt::Key_5, Qt::Key_Delete, Qt::Key_Down}));
        QCOMPARE(ds->RecNo(), 2);
        QCOMPARE(column(*ds, "QTPAX"), QStringList({"5", "20", "30"}));
    }

    void markedRows()
    {
        grid->SetMultiSelect(true);
        // Marks are set by record number, counting from 1, and are read back in ascending order
        // whatever order they were set in.
        grid->SetRowSelected(3, true);
        grid->SetRowSelected(1, true);
        QCOMPARE(grid->SelectedRows(), QList<int>({1, 3}));
        ds->Next(); // moving the cursor keeps the marks
        QCOMPARE(grid->SelectedRows(), QList<int>({1, 3}));
        grid->ClearSelectedRows();
        QVERIFY(grid->SelectedRows().isEmpty());
    }

    void drawHookReadsTheDrawnRow()
    {
        QSet<QString> drawn;
        bool currentSeenSelected = false;
        // While the hook runs, the set stands on the record being drawn, so a field read here
        // gives that row's value and not the cursor's.
        grid->OnDrawColumnCell = [&](QPainter *, const QRect &rect, int col, const TDBGrid::CellState &state) {
            QVERIFY(rect.isValid());
            const QString text = ds->FieldByName(grid->Columns().at(col).fieldName)->Text();
            drawn << text;
            if (state.row == 1 && col == paxColumn && state.selected)
                currentSeenSelected = true;
        };
        grid->setCurrentIndex(grid->Model()->index(1, paxColumn));
        // Grabbing paints at once, so the hook has run for the visible cells before the checks
        // below.
        grid->grab();
        QVERIFY(drawn.contains(QStringLiteral("10")) && drawn.contains(QStringLiteral("20"))
                && drawn.contains(QStringLiteral("30")));
        QVERIFY(currentSeenSelected);
        QCOMPARE(ds->FieldByName(QStringLiteral("QTPAX"))->Text(), QStringLiteral("20")); // back on the cursor's row
    }

    void focusRequestReachesTheGrid()
    {
        auto *other = new QLineEdit(grid.get());
        other->setFocus();
        // The field asks for the focus, and the grid answers by taking it and going to the column
        // bound to that field, index 2.
        ds->FieldByName(QStringLiteral("QTSBY"))->FocusControl();
        QVERIFY(grid->hasFocus());
        QCOMPARE(grid->SelectedIndex(), 2);
        QCOMPARE(grid->SelectedField()->FieldName(), QStringLiteral("QTSBY"));
        grid->SetEditorMode(true);
        QVERIFY(grid->EditorMode());
        QCOMPARE(ds->State(), TClientDataSet::dsBrowse); // an open editor alone edits nothing
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("9"));
        QCOMPARE(ds->State(), TClientDataSet::dsEdit);
    }

    void boundEdit()
    {
        // The edit lives on the stack and is gone before cleanup releases the source it points to.
        TDBEdit edit(QStringLiteral("dbeClasse"), dts.get(), QStringLiteral("SGCLASSE"));
        QCOMPARE(edit.text(), QStringLiteral("First"));
        ds->Last();
        QCOMPARE(edit.text(), QStringLiteral("Econ"));
        dts->SetEnabled(false);
        QCOMPARE(edit.text(), QString());
        dts->SetEnabled(true);
        QCOMPARE(edit.text(), QStringLiteral("Econ"));

        // Typing puts the set into edit; a post writes the text through SetText.
        edit.show();
        edit.setFocus();
        // The cursor stands behind the loaded text, so the typed letter makes "Econ" into "Econo".
        QTest::keyClicks(&edit, QStringLiteral("o"));
        QCOMPARE(ds->State(), TClientDataSet::dsEdit);
        ds->Post();
        QCOMPARE(ds->FieldByName(QStringLiteral("SGCLASSE"))->AsString(), QStringLiteral("Econo"));
        QCOMPARE(edit.text(), QStringLiteral("Econo"));
    }
};

// Widgets need a full application object, which this form of main creates.
QTEST_MAIN(TstDbControls)
#include "tst_dbcontrols.moc"
