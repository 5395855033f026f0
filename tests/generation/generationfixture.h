#pragma once
// Helpers of the generation tests: the screen refreshed with chosen selected flights, the
// branch parameters with a billing lock, operators of groups in the fixture database, and a
// script that acts on a modal dialog (the scripted host runs none of its own).
#include "tests/selection/screenfixture.h"

#include "framework/core/password.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace kivtest {

// The screen after a refresh whose selected list holds these legs; calls and boxes cleared.
inline void refreshWith(ScreenFixture &s, const QList<Leg> &selected)
{
    s.remote.answerPacket(QStringLiteral("GetVooSelec"), vooSelecPacket(selected));
    QVERIFY(s.run("sbtVerificarClick"));
    s.remote.clearCalls();
    s.host.clearLog();
}

// Six legs whose entries sort AA, BB, ... FF.
inline QList<Leg> sixLegs()
{
    return {leg("DD", "DD", "4", "01"), leg("AA", "AA", "1", "01"), leg("FF", "FF", "6", "02"),
            leg("BB", "BB", "2", "01"), leg("EE", "EE", "5", "01"), leg("CC", "CC", "3", "01")};
}

// Branch parameters with a lock date (null for none) and an authorising group.
inline kiv::DataPacket lockedParams(const QVariant &lockDate, const QString &group)
{
    kiv::DataPacket p = paramComisPacket(QStringLiteral("1"));
    p.rows[0][p.fieldIndex(QStringLiteral("CDGRUPOPALTDEL"))] = group;
    p.rows[0][p.fieldIndex(QStringLiteral("DTBLOQDEL"))] = lockDate;
    return p;
}

// GetPrevPaxTempZerada answer: one row per class of a leg, with its two quantities.
struct ZeroRow {
    Leg leg;
    QString cdClasse, sgClasse;
    int pax = 0, standby = 0;
};
inline kiv::DataPacket zeroRowsPacket(const QList<ZeroRow> &rows)
{
    using kiv::FieldType;
    kiv::DataPacket p;
    p.fields = {
        {QStringLiteral("CDCIAPPT"), FieldType::String, 4},     {QStringLiteral("SGCIA"), FieldType::String, 5},
        {QStringLiteral("NRVOOPPT"), FieldType::String, 5},     {QStringLiteral("CDTRECHOPPT"), FieldType::String, 4},
        {QStringLiteral("CDCLASSEPPT"), FieldType::String, 4},  {QStringLiteral("SGBASEORI"), FieldType::String, 5},
        {QStringLiteral("SGBASEDES"), FieldType::String, 5},    {QStringLiteral("SGCLASSE"), FieldType::String, 5},
        {QStringLiteral("QTTOTPAXATPPT"), FieldType::Int16, 0}, {QStringLiteral("QTPAXSBYPPT"), FieldType::Int16, 0}};
    for (const ZeroRow &r : rows)
        p.rows.append({r.leg.cdCia, r.leg.sgCia, r.leg.nrVoo, r.leg.cdTrecho, r.cdClasse, r.leg.sgBaseOri,
                       r.leg.sgBaseDes, r.sgClasse, r.pax, r.standby});
    return p;
}

// Operators of the fixture: DEMO (the logged-in one), SUPERV and 000000000123 in group 02,
// JOAO in 03. Passwords are their codes in lower case ("123" for the numeric one).
inline void addOperators(FixtureDb &db)
{
    struct Op {
        const char *code, *name, *group, *password;
    };
    static const Op ops[] = {{"DEMO", "Operador de Demonstração", "02", "demo"},
                             {"SUPERV", "Supervisora de Faturamento", "02", "superv"},
                             {"JOAO", "João Sebastião", "03", "joao"},
                             {"000000000123", "Operador Numérico", "02", "123"}};
    static QHash<QString, QString> hashes; // hashing is slow on purpose: once per process
    db.exec(QStringLiteral("INSERT INTO GRUPOPER (CDGRUPOPER, NMGRUPOPER) VALUES (?, ?)"),
            {QStringLiteral("02"), QStringLiteral("Faturamento")});
    db.exec(QStringLiteral("INSERT INTO GRUPOPER (CDGRUPOPER, NMGRUPOPER) VALUES (?, ?)"),
            {QStringLiteral("03"), QStringLiteral("Operação")});
    for (const Op &op : ops) {
        const QString code = QString::fromUtf8(op.code);
        if (!hashes.contains(code))
            hashes.insert(code, kiv::hashPassword(QString::fromUtf8(op.password)));
        db.exec(QStringLiteral("INSERT INTO OPERADOR (CDOPERADOR, NMOPERADOR, CDSENHOPER) VALUES (?, ?, ?)"),
                {code, QString::fromUtf8(op.name), hashes.value(code)});
        db.exec(QStringLiteral("INSERT INTO OPERGRUPOP (CDOPERADOR, CDGRUPOPER) VALUES (?, ?)"),
                {code, QString::fromUtf8(op.group)});
    }
}

// Acts on every modal dialog of type D once it is shown, then closes it when the action left
// it open (so that a dialog shown more often than expected ends the test instead of hanging
// it). Stops looking when the script goes out of scope.
template <typename D>
class OnModal {
public:
    explicit OnModal(std::function<void(D &)> act) : m_act(std::move(act))
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }

    int shown = 0;         // dialogs acted on
    bool leftOpen = false; // the action left a dialog open

private:
    void poll()
    {
        auto *dialog = qobject_cast<D *>(QApplication::activeModalWidget());
        if (!dialog || dialog == m_current.data())
            return;
        m_current = dialog;
        ++shown;
        m_act(*dialog);
        if (dialog->isVisible()) {
            leftOpen = true;
            dialog->close();
        }
    }

    std::function<void(D &)> m_act;
    QPointer<D> m_current;
    QTimer m_timer;
};

} // namespace kivtest
