#pragma once
// The screen with selected flights whose forecast has three classes, and helpers to put
// capacity configurations into the fixture database and to read what was sent.
#include "tests/selection/screenfixture.h"

#include "framework/core/kiverror.h"
#include "framework/database/adoibquery.h"
#include "framework/recordset/recordset.h"
#include "framework/widgets/dbgrid.h"

#include "kiv21100/forecast/spinedit.h"
#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLocale>
#include <QtTest>

namespace kivtest {

// A GetPrevPaxTemp answer whose rows carry the given aircraft (a null variant: none).
inline kiv::DataPacket forecastPacket(const Leg &l, const QList<ClassRow> &classes, const QVariant &equip,
                                      const QVariant &prefix)
{
    kiv::DataPacket p = prevPaxTempPacket(l, classes);
    const int e = p.fieldIndex(QStringLiteral("CDEQUIPPPT"));
    const int pr = p.fieldIndex(QStringLiteral("SGPREFIXOPPT"));
    for (QVector<QVariant> &row : p.rows) {
        row[e] = equip;
        row[pr] = prefix;
    }
    return p;
}

inline Leg abLeg(const char *voo) { return leg("AB", "AB", voo, "01"); }

// Keeps the workstation's number format for one test.
struct LocaleScope {
    explicit LocaleScope(const QLocale &locale) : saved(QLocale()) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(saved); }
    QLocale saved;
};

struct ForecastScreen : ScreenFixture {
    ForecastScreen()
    {
        remote.answerWith(QStringLiteral("GetPrevPaxTemp"), [this](const QJsonArray &params) {
            Leg l;
            l.cdFilial = params.at(0).toString();
            l.cdCia = params.at(1).toString();
            l.nrVoo = params.at(2).toString();
            l.cdTrecho = params.at(3).toString();
            return packetResult(forecastPacket(l, classes, equip, prefix), params);
        });
        // The operator has left the filter panel (which refreshes everything) before the
        // forecast is worked on; later focus moves stay outside it.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        widget<kiv21100::TFlightListBox>(form, "lstSelec")->setFocus();
        remote.clearCalls();
        host.clearLog();
    }

    // The screen after a refresh with these selected legs (in list order), the given entries
    // highlighted and one focused, and the focused flight's forecast loaded.
    void showSelected(const QList<Leg> &legs, const QList<int> &highlighted, int focused)
    {
        remote.answerPacket(QStringLiteral("GetVooSelec"), vooSelecPacket(legs));
        QVERIFY(run("sbtVerificarClick"));
        for (int i : highlighted)
            widget<kiv21100::TFlightListBox>(form, "lstSelec")->setSelected(i, true);
        widget<kiv21100::TFlightListBox>(form, "lstSelec")->setItemIndex(focused);
        QVERIFY(run("lstSelecClick"));
        QCOMPARE(host.errors(), QStringList());
        remote.clearCalls();
        host.clearLog();
    }
    // One flight AB/100, highlighted and focused.
    void showOneFlight() { showSelected({abLeg("100")}, {0}, 0); }

    // The grid as the screen's active control.
    void focusGrid()
    {
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        widget<kiv::TDBGrid>(form, "dbgPrevPaxTemp")->setFocus();
        QCOMPARE(form->focusWidget(), static_cast<QWidget *>(widget<kiv::TDBGrid>(form, "dbgPrevPaxTemp")));
    }

    kiv::TClientDataSet &forecast() { return *widget<kiv::TClientDataSet>(form, "cdsPrevPaxTemp"); }
    kiv::TField *field(const char *name)
    {
        return widget<kiv::TClientDataSet>(form, "cdsPrevPaxTemp")->FieldByName(QString::fromLatin1(name));
    }
    QString text(const char *name) { return field(name)->AsString(); }
    void gotoClass(const char *cdClasse)
    {
        QVERIFY(forecast().Locate(QStringLiteral("CDCLASSEPPT"), {QString::fromLatin1(cdClasse)}));
    }

    // Types the quantities into the current row and posts it, failures reported as the grid
    // reports them.
    void typeAndPost(const QString &pax, const QString &standby)
    {
        kiv::runReporting([&] {
            forecast().Edit();
            field("QTTOTPAXATPPT")->SetText(pax);
            field("QTPAXSBYPPT")->SetText(standby);
            forecast().Post();
        });
    }

    // The changes of one SetPrevPaxTemp call, with the value of a field in each.
    QList<kiv::DeltaChange> sentChanges(int call = 0)
    {
        return kiv::DeltaPacket::fromJson(remote.callsOf(QStringLiteral("SetPrevPaxTemp")).at(call).params.at(0))
            .changes.toList();
    }
    QVariant sentValue(const kiv::DeltaChange &change, const char *name)
    {
        const kiv::DeltaPacket d =
            kiv::DeltaPacket::fromJson(remote.callsOf(QStringLiteral("SetPrevPaxTemp")).first().params.at(0));
        const int i = d.fieldIndex(QString::fromLatin1(name));
        return change.kind == kiv::DeltaChange::Delete ? change.original.at(i) : change.current.at(i);
    }

    // Capacity configurations of AB at branch 0001; a null variant stores NULL.
    void configVoo(const char *voo, const char *classe, const QVariant &pax, const QVariant &standby)
    {
        database.exec(QStringLiteral("INSERT INTO CONFIGVOO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, CDCLASSE, QTPAXVOO, "
                                     "QTPAXSBYVOO) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                      {QStringLiteral("0001"), QStringLiteral("AB"), QString::fromLatin1(voo), QStringLiteral("01"),
                       QString::fromLatin1(classe), pax, standby});
    }
    void configPref(const QString &prefixo, const char *classe, const QVariant &pax, const QVariant &standby)
    {
        database.exec(
            QStringLiteral("INSERT INTO CONFIGPREF (CDFILIAL, CDCIA, CDCLASSE, SGPREFIXO, QTPAXPREFIXO, "
                           "QTPAXSBYPREF) VALUES (?, ?, ?, ?, ?, ?)"),
            {QStringLiteral("0001"), QStringLiteral("AB"), QString::fromLatin1(classe), prefixo, pax, standby});
    }
    void configEqui(const QString &equipamento, const char *classe, const QVariant &pax, const QVariant &standby)
    {
        database.exec(
            QStringLiteral("INSERT INTO CONFIGEQUI (CDFILIAL, CDCIA, CDCLASSE, CDEQUIP, QTPAXEQUI, "
                           "QTPAXSBYEQUI) VALUES (?, ?, ?, ?, ?, ?)"),
            {QStringLiteral("0001"), QStringLiteral("AB"), QString::fromLatin1(classe), equipamento, pax, standby});
    }
    void registeredAircraft(const char *voo, const QString &equipamento, const QString &prefixo)
    {
        database.exec(
            QStringLiteral("INSERT INTO VOO (CDFILIAL, CDCIA, NRVOO, CDEQUIP, SGPREFIXO) VALUES (?, ?, ?, ?, ?)"),
            {QStringLiteral("0001"), QStringLiteral("AB"), QString::fromLatin1(voo), equipamento, prefixo});
    }

    QString question(const char *key) const { return form->msgPadrao->Msg(QString::fromLatin1(key)); }
    QStringList messages() const
    {
        QStringList m;
        for (const ShownBox &b : host.shown)
            if (b.kind == QLatin1String("message"))
                m << b.text;
        return m;
    }

    // Classes of the forecast every flight answers, and the aircraft on their rows.
    QList<ClassRow> classes{{"Y", "ECO", 90, 4}, {"C", "EXE", 10, 0}, {"F", "PRI", 4, 0}};
    QVariant equip = QStringLiteral("320");
    QVariant prefix = QStringLiteral("PR-ABC");
};

} // namespace kivtest
