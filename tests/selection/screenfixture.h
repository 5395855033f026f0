/*
 * Sets up everything a test of the flight selection screen needs, and takes it down again. The
 * constructor starts the module, scripts the server's answers, opens the form and then clears the
 * call and host logs, so a test sees just what it causes itself. Tests press buttons through run()
 * and read the list boxes through texts() and flights(). The order of the steps matters: answers
 * must be in place before IniProc() opens the form.
 */
#pragma once
// The screen opened on a scripted host, a scripted remote object and a small database, with
// a day of four legs answered by the server.
#include "kiv21100/module/frmgeraplanvoo.h"
#include "kiv21100/module/modulevars.h"
#include "kiv21100/selection/flightlistbox.h"
#include "tests/support/findwidget.h"
#include "tests/support/fixturedb.h"
#include "tests/support/packets.h"
#include "tests/support/scriptedhost.h"
#include "tests/support/scriptedremote.h"

#include "framework/host/dispatcher.h"
#include "framework/widgets/dateeditplus.h"

#include <QLineEdit>

KIV_MODULE_EXPORT void IniProc(const QVariant *param);
KIV_MODULE_EXPORT void Initialize();
KIV_MODULE_EXPORT void Finalize();

namespace kivtest {

inline Leg leg(const char *sg, const char *cia, const char *voo, const char *trecho, const char *hr = "06:45")
{
    // Whatever is not set here keeps the default of Leg; tests change further members on the
    // returned copy.
    Leg l;
    l.sgCia = QString::fromLatin1(sg);
    l.cdCia = QString::fromLatin1(cia);
    l.nrVoo = QString::fromLatin1(voo);
    l.cdTrecho = QString::fromLatin1(trecho);
    l.hrDecolVoo = QString::fromLatin1(hr);
    return l;
}

enum class Hosting { OwnWindow, MdiArea };

struct ScreenFixture {
    explicit ScreenFixture(Hosting hosting = Hosting::OwnWindow)
    {
        // Chosen before the module starts, so the form finds the kind of host it is to open in.
        if (hosting == Hosting::MdiArea)
            host.useMdiArea();
        Initialize();
        remote.answerPacket(QStringLiteral("GetParamComis"), paramComisPacket(QStringLiteral("1")));
        remote.answerPacket(QStringLiteral("GetVooProd"), vooProdPacket({}));
        remote.answerPacket(QStringLiteral("GetVooAtendidos"), vooAtendidosPacket({}));
        remote.answerPacket(QStringLiteral("GetVooDisp"), vooDispPacket(day));
        remote.answerPacket(QStringLiteral("GetVooSelec"), vooSelecPacket({}));
        // Echoes the four parameters into the answer, so the packet belongs to the flight that was
        // asked for and one script serves any flight.
        remote.answerWith(QStringLiteral("GetPrevPaxTemp"), [](const QJsonArray &params) {
            Leg l;
            l.cdFilial = params.at(0).toString();
            l.cdCia = params.at(1).toString();
            l.nrVoo = params.at(2).toString();
            l.cdTrecho = params.at(3).toString();
            return packetResult(prevPaxTempPacket(l, {{"Y", "ECO", 120, 4}, {"C", "EXE", 12, 0}}), params);
        });
        IniProc(nullptr);
        // IniProc() creates the form, so the pointer can be taken only now.
        form = frmGeraPlanVoo;
        // A fixed date keeps the tests independent of the day they run on.
        widget<kiv::TDateEditPlus>(form, "depProxData")->SetDate(QDate(2026, 12, 18));
        remote.clearCalls();
        host.clearLog();
    }
    ~ScreenFixture()
    {
        // The form goes before Finalize(). Host, remote object and database are members, destroyed
        // after this body, so they outlast both.
        delete frmGeraPlanVoo;
        Finalize();
    }

    // Runs a handler by name as the event loop would.
    bool run(const char *handler) { return kiv::invokeHandler(form, handler); }

    QStringList texts(const kiv21100::TFlightListBox *list) const
    {
        QStringList t;
        for (int i = 0; i < list->count(); ++i)
            t << list->entry(i)->text();
        return t;
    }
    QStringList flights(const kiv21100::TFlightListBox *list) const
    {
        QStringList t;
        // Airline and number, such as "AB/100", in the order of the list.
        for (int i = 0; i < list->count(); ++i)
            t << list->entry(i)->key().CDCIA + QLatin1Char('/') + list->entry(i)->key().NRVOO;
        return t;
    }

    ScriptedHost host;
    ScriptedRemote remote;
    FixtureDb database;
    // Neither by time nor by number (14:05 comes before 06:45, 100 before 99), so a sorted list
    // can be told from the server's order. Initialised before the constructor body, which sends it
    // as the answer to GetVooDisp.
    QList<Leg> day{leg("AB", "AB", "100", "01", "14:05"), leg("AB", "AB", "99", "01", "06:45"),
                   leg("XY", "XY", "2040", "02", "23:59"), leg("CD", "CD", "7", "01", "09:10")};
    kiv21100::TfrmGeraPlanVoo *form = nullptr;
};

} // namespace kivtest
