#pragma once
// The modules on a generated plan against a real kiv-appserver on fresh demo data: the module
// library loaded through its entry points as the shell does, a caller that publishes the
// generation screen's names (branch, day, plans and served flights positioned on a row), and
// the plans of the demo database chosen, or prepared, by SQL.
#include "tests/support/liveserver.h"
#include "tests/support/scriptedhost.h"

#include "framework/database/sqlexec.h"
#include "framework/host/formregistry.h"
#include "framework/host/moduleabi.h"
#include "framework/recordset/recordset.h"
#include "framework/widgets/dateeditplus.h"

#include <QLibrary>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace kivtest {

struct DemoPlan {
    QString filial, cdCia, nrVoo, cdTrecho;
    QDateTime dthr;
    bool valid() const { return dthr.isValid(); }
};

// A module library of the build's modules folder, entered by its exported symbols.
class ModuleLibrary {
public:
    explicit ModuleLibrary(const QString &code)
        : m_lib(LiveServer::buildDir() + QStringLiteral("/modules/") + code.toLower())
    {
        if (!m_lib.load())
            qFatal("%s", qPrintable(m_lib.errorString()));
        m_iniProc = reinterpret_cast<kiv::ModuleIniProc>(m_lib.resolve(kiv::kModuleIniProcSymbol));
        reinterpret_cast<kiv::ModuleInitialize>(m_lib.resolve(kiv::kModuleInitializeSymbol))();
    }
    void menu() { m_iniProc(nullptr); }
    void fromCaller(QWidget *caller)
    {
        const QVariant params = QVariantList{QStringLiteral("PROGRAMA"), kiv::FormHandles::handleOf(caller)};
        m_iniProc(&params);
    }
    void withParams(const QVariant &params) { m_iniProc(&params); }

private:
    QLibrary m_lib;
    kiv::ModuleIniProc m_iniProc = nullptr;
};

// A form as the generation screen publishes itself to the modules it opens.
class CallerForm : public QWidget {
public:
    CallerForm()
    {
        medFilial = new QLineEdit(this);
        medFilial->setObjectName(QStringLiteral("medFilial"));
        depProxData = new kiv::TDateEditPlus(QStringLiteral("depProxData"), this);
        for (const char *name : {"cdsVooProd", "cdsVooAtendidos"}) {
            auto *set = new kiv::TClientDataSet(QString::fromLatin1(name), this);
            for (const char *field : {"CDCIA", "NRVOO", "CDTRECHO"})
                set->AddField(kiv::FieldDef::string(QString::fromLatin1(field), 5));
            set->AddField(kiv::FieldDef::dateTime(QStringLiteral("DTHRPLAVOOPV")));
        }
    }
    // The caller's day and its two panels, standing on the plan.
    void standOn(const DemoPlan &plan)
    {
        medFilial->setText(plan.filial);
        depProxData->SetDate(plan.dthr.date());
        for (auto *set : findChildren<kiv::TClientDataSet *>()) {
            set->CreateDataSet();
            set->Append();
            set->FieldByName(QStringLiteral("CDCIA"))->SetValue(plan.cdCia);
            set->FieldByName(QStringLiteral("NRVOO"))->SetValue(plan.nrVoo);
            set->FieldByName(QStringLiteral("CDTRECHO"))->SetValue(plan.cdTrecho);
            set->FieldByName(QStringLiteral("DTHRPLAVOOPV"))->SetValue(plan.dthr);
            set->Post();
        }
    }
    QLineEdit *medFilial;
    kiv::TDateEditPlus *depProxData;
};

// The demo database as the modules' tests use it.
class DemoPlans {
public:
    explicit DemoPlans(LiveDemo &demo) : sql(&demo.db()), m_demo(demo) {}

    // A plan of the branch taking off on a day, normal or cancelled, with or without a delivery
    // (the delivery is removed, or put in the given state, to make it so).
    DemoPlan plan(int daysFromToday, const QString &situation, const QString &delivery)
    {
        const QDate day = QDate::currentDate().addDays(daysFromToday);
        const kiv::SqlRows rows = sql.select(
            QStringLiteral("SELECT CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV FROM PLANOVOO WHERE CDFILIAL = ? AND "
                           "DTHRPLAVOOPV >= ? AND DTHRPLAVOOPV < ? ORDER BY CDCIA, NRVOO, CDTRECHO"),
            {m_demo.branch(), day.startOfDay(), day.addDays(1).startOfDay()});
        for (const QVariantList &r : rows.rows) {
            DemoPlan p{m_demo.branch(), r.at(0).toString(), r.at(1).toString(), r.at(2).toString(),
                       r.at(3).toDateTime()};
            if (m_taken.contains(key(p)))
                continue;
            m_taken.insert(key(p));
            exec("UPDATE PLANOVOO SET IDSITABASPV = ? WHERE", {situation}, p);
            exec("DELETE FROM DELIVERY WHERE", {}, p);
            if (!delivery.isEmpty())
                sql.exec(
                    QStringLiteral("INSERT INTO DELIVERY (IDSITDEL, CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV) "
                                   "VALUES (?, ?, ?, ?, ?, ?)"),
                    QVariantList{delivery} + keyOf(p));
            return p;
        }
        return {};
    }

    QVariant value(const char *sqlText, const DemoPlan &p)
    {
        return sql.scalar(QString::fromLatin1(sqlText) + kWhere, keyOf(p));
    }
    QString delivery(const DemoPlan &p) { return value("SELECT IDSITDEL FROM DELIVERY WHERE", p).toString(); }
    QString situation(const DemoPlan &p) { return value("SELECT IDSITABASPV FROM PLANOVOO WHERE", p).toString(); }
    // "CLASS pax/sby, ..." in the classes' order
    QString classes(const DemoPlan &p)
    {
        QStringList out;
        for (const QVariantList &r :
             sql.select(QStringLiteral("SELECT CDCLASSE, QTTOTPAX, QTPAXSBY FROM PLANOVOOCLASSE WHERE") + kWhere
                            + QStringLiteral(" ORDER BY CDCLASSE"),
                        keyOf(p))
                 .rows)
            out << QStringLiteral("%1 %2/%3").arg(r.at(0).toString(), r.at(1).toString(), r.at(2).toString());
        return out.join(QStringLiteral(", "));
    }
    // Another workstation's change: the plan's version moves behind the screen's back.
    void changeElsewhere(const DemoPlan &p) { exec("UPDATE PLANOVOO SET NRVERSAOPV = NRVERSAOPV + 1 WHERE", {}, p); }

    kiv::SqlExec sql;

private:
    static inline const QString kWhere =
        QStringLiteral(" CDFILIAL = ? AND CDCIA = ? AND NRVOO = ? AND CDTRECHO = ? AND DTHRPLAVOOPV = ?");
    static QVariantList keyOf(const DemoPlan &p) { return {p.filial, p.cdCia, p.nrVoo, p.cdTrecho, p.dthr}; }
    static QString key(const DemoPlan &p)
    {
        return keyOf(p).first().toString() + p.cdCia + p.nrVoo + p.cdTrecho + p.dthr.toString();
    }
    void exec(const char *head, const QVariantList &values, const DemoPlan &p)
    {
        sql.exec(QString::fromLatin1(head) + kWhere, values + keyOf(p));
    }

    LiveDemo &m_demo;
    QSet<QString> m_taken;
};

// The host of a signed-in DEMO who may use the three modules.
inline void signInWithModules(ScriptedHost &host, const LiveDemo &demo)
{
    demo.signIn(host.currentUser);
    host.currentUser.operador = QStringLiteral("DEMO");
    host.currentUser.nomeFilial = QStringLiteral("Guarulhos");
    for (const char *m : {"KIV01500", "KIV02200", "KIV25200"})
        host.access.insert(QStringLiteral("DEMO|") + QString::fromLatin1(m));
    host.generalMessages.insert(QStringLiteral("Ope_N_Aces"), QStringLiteral("Operador sem acesso a este módulo."));
}

// One module's test case on the demo data: the demo server started once for the test, a
// signed-in host and the module library for each case, the module's form deleted after it.
template <class Form>
class PlanModuleCase {
public:
    PlanModuleCase(const char *code, QPointer<Form> &form) : m_code(QString::fromLatin1(code)), m_form(form) {}

    // initTestCase: an error text when the demo did not start
    QString startDemo()
    {
        QString error = demo.start();
        if (error.isEmpty())
            plans = std::make_unique<DemoPlans>(demo);
        return error;
    }
    // init and cleanup
    void begin()
    {
        host = std::make_unique<ScriptedHost>();
        signInWithModules(*host, demo);
        module = std::make_unique<ModuleLibrary>(m_code);
    }
    void end()
    {
        delete m_form.data();
        host.reset();
    }
    // cleanupTestCase
    static void finish() { kiv::TDMDBGeral::setInstance(nullptr); }

    // The module opened from a caller standing on the plan.
    Form &openOn(const DemoPlan &plan)
    {
        if (!plan.valid())
            qFatal("the demo data has no more plans of that kind");
        CallerForm caller;
        caller.standOn(plan);
        module->fromCaller(&caller);
        return *m_form;
    }

    LiveDemo demo;
    std::unique_ptr<DemoPlans> plans;
    std::unique_ptr<ModuleLibrary> module;
    std::unique_ptr<ScriptedHost> host;

private:
    QString m_code;
    QPointer<Form> &m_form;
};

// The operator's documents folder (where delivery notes are written) in a folder of the test's
// own: tests running at the same time issue the same numbers on their own databases.
class PrivateDocuments {
public:
    PrivateDocuments()
    {
        qputenv("HOME", m_home.path().toLocal8Bit());
        QStandardPaths::setTestModeEnabled(true);
    }

private:
    QTemporaryDir m_home;
};

// The text of a PDF file as pdftotext reads it (layout kept).
inline QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000))
        return QStringLiteral("pdftotext did not finish");
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

} // namespace kivtest
