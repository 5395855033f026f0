// The item model grids show a record set through: columns, headers, text entry, the data link.
#include "fixture.h"
#include "framework/core/kiverror.h"

#include <QSignalSpy>
#include <QtTest>

using namespace kiv;
using fixture::column;

// Each case gives the model a fresh three-record set through a data source and then checks what a
// grid would see: cells, titles, flags, row marks and row signals. Text typed into a cell goes
// down through the model to the field's OnSetText hook, while changes made to the set or the
// source come back up as row counts and headers. The set, source and model are shared by the cases
// and rebuilt around each one, so no edit or hook carries over.
class TstDataSetModel : public QObject {
    Q_OBJECT

    std::unique_ptr<TClientDataSet> ds;
    // The source is handed a bare pointer to the set, and the model one to the source, so creation
    // runs set, source, model.
    std::unique_ptr<TDataSource> dts;
    std::unique_ptr<TDataSetModel> model;

private slots:
    void init()
    {
        ds = std::make_unique<TClientDataSet>(QStringLiteral("cdsPrev"));
        fixture::declare(*ds);
        ds->SetData(fixture::packet(3));
        dts = std::make_unique<TDataSource>(QStringLiteral("dtsPrev"), ds.get());
        model = std::make_unique<TDataSetModel>();
        model->SetDataSource(dts.get());
    }
    // Takes them down in the reverse order of init, so nothing is destroyed while the object built
    // on it is still there.
    void cleanup()
    {
        model.reset();
        dts.reset();
        ds.reset();
    }

    void columnsAndHeaders()
    {
        // No column list: the visible fields in order (DTHRPLA is hidden), labels as titles.
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->columnCount(), 6);
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Classe"));
        QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("ORDEM"));
        QCOMPARE(model->headerData(5, Qt::Horizontal).toString(), QStringLiteral("TOTAL"));
        QVERIFY(!(model->flags(model->index(0, 5)) & Qt::ItemIsEditable)); // calculated

        // An entry may stop after the field name: QTPAX then takes its title from the field's
        // label and stays editable. The first entry leaves the title empty and sets the last value
        // to true, which makes it read-only.
        model->SetColumns({{QStringLiteral("SGCLASSE"), QString(), 58, true},
                           {QStringLiteral("QTPAX")},
                           {QStringLiteral("QTSBY"), QStringLiteral("Stand-by"), 52}});
        QCOMPARE(model->columnCount(), 3);
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Qtde.Pax."));
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Stand-by"));
        // Column numbers now count within the new list, so column 1 is QTPAX, and row 2 is the
        // third record.
        QCOMPARE(model->data(model->index(2, 1)).toString(), QStringLiteral("30"));
        QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsEditable)); // read-only column
        QVERIFY(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);

        // A column rebound to another field shows that field.
        model->SetColumnField(2, QStringLiteral("TOTAL"));
        QCOMPARE(model->data(model->index(0, 2)).toString(), QStringLiteral("11"));
        QCOMPARE(model->Columns().at(2).fieldName, QStringLiteral("TOTAL"));
    }

    void textEntryGoesThroughSetText()
    {
        QStringList typed;
        TField *pax = ds->FieldByName(QStringLiteral("QTPAX"));
        // The leading zero turns an empty text into 0 and makes a negative one fail, since "0-1"
        // is no number. A text of 3.5 is read as 03.5 and rounded to 4.
        pax->OnSetText = [&](TField &f, const QString &text) {
            typed << text;
            double v = 0;
            if (!floatFromText(QLatin1Char('0') + text, &v))
                throw ConversionError(QStringLiteral("'0%1' is not a valid floating point value").arg(text));
            f.SetValue(std::nearbyint(v));
        };
        const QModelIndex cell = model->index(1, 3); // row 2, QTPAX
        QVERIFY(model->setData(cell, QStringLiteral("3.5")));
        QCOMPARE(typed, QStringList({"3.5"}));
        QCOMPARE(ds->RecNo(), 2);                      // moved to the row
        QCOMPARE(ds->State(), TClientDataSet::dsEdit); // and not posted
        QCOMPARE(model->data(cell).toString(), QStringLiteral("4"));
        QCOMPARE(model->data(model->index(1, 5)).toString(), QStringLiteral("6")); // total follows
        // The row header marks the record under edit with "I"; a newly appended row gets "*"
        // instead.
        QCOMPARE(model->headerData(1, Qt::Vertical).toString(), QStringLiteral("I"));

        // The hook's exception does not leave setData: it returns false, LastError holds the text,
        // and the field keeps its 4.
        QVERIFY(!model->setData(cell, QStringLiteral("-1"))); // "0-1" does not convert
        QVERIFY(model->LastError().contains(QLatin1String("0-1")));
        QCOMPARE(pax->AsFloat(), 4.0);

        // Another row's cell posts the edited row first.
        QVERIFY(model->setData(model->index(0, 3), QStringLiteral("8")));
        QCOMPARE(ds->RecNo(), 1);
        // One change is counted, the posted second row; the 8 in the first row is still pending,
        // though column() already reads it.
        QCOMPARE(ds->ChangeCount(), 1);
        QCOMPARE(column(*ds, "QTPAX"), QStringList({"8", "4", "30"}));

        // The same text again changes nothing and leaves no edit behind.
        ds->Post();
        QVERIFY(model->setData(model->index(0, 3), QStringLiteral("8")));
        QCOMPARE(ds->State(), TClientDataSet::dsBrowse);
    }

    void failuresReachOnError()
    {
        QString reported;
        // The model hands over the exception as a pointer, so it has to be thrown again here to
        // reach its text.
        model->OnError = [&](const std::exception_ptr &p) {
            try {
                std::rethrow_exception(p);
            } catch (const Error &e) {
                reported = e.text();
            }
        };
        ds->BeforeEdit = [](TClientDataSet &) { throw Error(QStringLiteral("no edits now")); };
        QVERIFY(!model->setData(model->index(0, 3), QStringLiteral("1")));
        QCOMPARE(reported, QStringLiteral("no edits now"));
        QCOMPARE(ds->State(), TClientDataSet::dsBrowse);
    }

    void rowsFollowTheSetAndTheLink()
    {
        // The spies are set up before the first change, so the one insertion is the Append and the
        // two removals are the dropped new row and the Delete.
        QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
        ds->Append();
        QCOMPARE(model->rowCount(), 4);
        QCOMPARE(model->headerData(3, Qt::Vertical).toString(), QStringLiteral("*"));
        // Leaving an untouched new row drops it instead of posting it.
        model->MoveToRow(0);
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(ds->ChangeCount(), 0);
        QCOMPARE(ds->RecNo(), 1);
        ds->Delete();
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->data(model->index(0, 1)).toString(), QStringLiteral("C"));
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(removed.count(), 2);

        // Switching the source off hides the rows without closing the set, so both remaining
        // records return when it is switched on.
        dts->SetEnabled(false);
        QCOMPARE(model->rowCount(), 0);
        QVERIFY(!model->setData(model->index(0, 3), QStringLiteral("1")));
        dts->SetEnabled(true);
        QCOMPARE(model->rowCount(), 2);
        ds->Close();
        QCOMPARE(model->rowCount(), 0);
        // Loading a packet opens the closed set again, and the model follows without being linked
        // anew.
        ds->SetData(fixture::packet(3));
        QCOMPARE(model->rowCount(), 3);
    }
};

QTEST_GUILESS_MAIN(TstDataSetModel)
#include "tst_datasetmodel.moc"
