// The module frame: entry, single instance, window state rules, closing and reopening, the
// message table and the exported symbols.
#include "kiv21100/module/frmgeraplanvoo.h"
#include "kiv21100/module/modulevars.h"
#include "tests/support/findwidget.h"
#include "tests/support/scriptedhost.h"
#include "tests/support/scriptedremote.h"

#include "framework/core/kiverror.h"
#include "framework/database/dmdbgeral.h"
#include "framework/host/dispatcher.h"
#include "framework/widgets/buttonflat.h"

#include <QComboBox>
#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

// Declared here so that the tests can call the entries directly. The parameter points to a list
// holding the opening mode and a numeric handle; a null pointer counts as an opening from the
// menu.
KIV_MODULE_EXPORT void IniProc(const QVariant *param);
KIV_MODULE_EXPORT void Initialize();
KIV_MODULE_EXPORT void Finalize();

using namespace kiv21100;
using kivtest::widget;

// Each test gets its own host, remote and initialized module from init(), enters through IniProc
// and then looks at the module's globals, the form's children and what the two scripted objects
// recorded. Settings such as screen, refuseConnections and boundModules have to be made before
// IniProc, because the entry is what reads them.
class TstModuleFrame : public QObject {
    Q_OBJECT

private slots:
    // The host and the remote stand before Initialize() runs, so the module finds both from its
    // first call.
    void init()
    {
        m_host = std::make_unique<kivtest::ScriptedHost>();
        m_remote = std::make_unique<kivtest::ScriptedRemote>();
        Initialize();
    }
    // Runs after a failed test as well, so a form may or may not be left. Teardown is the reverse
    // of init(): the form goes first, while the module, the remote and the host it may still use
    // exist.
    void cleanup()
    {
        if (frmGeraPlanVoo)
            delete frmGeraPlanVoo;
        Finalize();
        m_remote.reset();
        m_host.reset();
    }

    // The plain opening and its defaults: mode MENU, no originating form, the branch filled in and
    // open to change, and one connection made.
    void nullParamOpensFromMenu()
    {
        IniProc(nullptr);
        QVERIFY(boStCriado);
        QVERIFY(frmGeraPlanVoo);
        QCOMPARE(StLocalCriacao, QStringLiteral("MENU"));
        QVERIFY(frmOrig.isNull());
        QCOMPARE(frmGeraPlanVoo->windowTitle(), QStringLiteral("Geração do Plano de Vôo"));
        QCOMPARE(frmGeraPlanVoo->lblCodTela->text(), QStringLiteral("KIV21100"));
        QCOMPARE(widget<QComboBox>(frmGeraPlanVoo, "cbbOrdena")->currentText(), QStringLiteral("Cia"));
        QCOMPARE(widget<QLineEdit>(frmGeraPlanVoo, "medFilial")->text(), QStringLiteral("0001"));
        QCOMPARE(widget<QLineEdit>(frmGeraPlanVoo, "edtFilial")->text(), QStringLiteral("Filial de teste"));
        QVERIFY(widget<QLineEdit>(frmGeraPlanVoo, "medFilial")->isEnabled());
        QVERIFY(frmGeraPlanVoo->sbtConfirma->isHidden());
        QCOMPARE(m_remote->opens, 1);
        // the connection asked the host for the server's address
        QCOMPARE(widget<kiv::TNetConnection>(frmGeraPlanVoo, "netGeraPlanVoo")->Host, QStringLiteral("127.0.0.1"));
        QCOMPARE(widget<kiv::TNetConnection>(frmGeraPlanVoo, "netGeraPlanVoo")->Port, 8211);
        // One busy indication of kind 0 was started, and the depth of 0 shows that it was also
        // ended.
        QCOMPARE(m_host->busyKinds, QList<int>{0});
        QCOMPARE(m_host->busyDepth, 0);
    }

    void modeIsUpperCased()
    {
        // The second element is the handle; 0 is accepted as a number.
        QVariant param = QVariantList{QStringLiteral("programa"), 0};
        IniProc(&param);
        QCOMPARE(StLocalCriacao, QStringLiteral("PROGRAMA"));
    }

    // The entry reuses the open form: same pointer, one child window, no second connection. The
    // mode is still taken over from the new call, so StLocalCriacao changes from MENU to KIV21100.
    void secondEntryMakesNoSecondScreen()
    {
        IniProc(nullptr);
        TfrmGeraPlanVoo *first = frmGeraPlanVoo;
        QVariant param = QVariantList{QStringLiteral("KIV21100"), 0};
        IniProc(&param); // a positioning opening of a screen already open does not position
        QCOMPARE(frmGeraPlanVoo, first);
        QCOMPARE(m_host->childWindows.size(), 1);
        QCOMPARE(StLocalCriacao, QStringLiteral("KIV21100"));
        QVERIFY(m_host->errors().isEmpty());
        QCOMPARE(m_remote->opens, 1);
    }

    // Three ways to break the parameter: the handle is absent, the value is no list at all, or the
    // handle is text that does not convert to a number.
    void badParamFailsBeforeAnyScreen_data()
    {
        QTest::addColumn<QVariant>("param");
        QTest::newRow("one element") << QVariant(QVariantList{QStringLiteral("MENU")});
        QTest::newRow("not a list") << QVariant(42);
        QTest::newRow("handle not a number") << QVariant(QVariantList{QStringLiteral("MENU"), QStringLiteral("x")});
    }
    // The parameter has to be read in full before anything is created. Otherwise the
    // ConversionError would leave boStCriado set or a half-opened form behind.
    void badParamFailsBeforeAnyScreen()
    {
        QFETCH(QVariant, param);
        QVERIFY_THROWS_EXCEPTION(kiv::ConversionError, IniProc(&param));
        QVERIFY(!boStCriado);
        QVERIFY(!frmGeraPlanVoo);
    }

    // The 640x400 row shares its width with the maximizing display but does not maximize, so the
    // rule has to look at the height too.
    void windowStateFollowsTheDisplay_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<bool>("maximizedOnEntry");
        QTest::addColumn<bool>("maximizedAfterActivation");
        QTest::newRow("640x480") << QSize(640, 480) << true << true;
        QTest::newRow("800x600") << QSize(800, 600) << false << false;
        QTest::newRow("640x400") << QSize(640, 400) << false << false;
    }
    void windowStateFollowsTheDisplay()
    {
        QFETCH(QSize, screen);
        QFETCH(bool, maximizedOnEntry);
        QFETCH(bool, maximizedAfterActivation);
        // Set before the entry, which already decides the window state from it.
        m_host->screen = screen;
        IniProc(nullptr);
        // The state belongs to the window around the form, not to the form itself, so the checks
        // ask the frame. The pointer stays good for the second IniProc, which keeps the open
        // screen.
        QWidget *frame = frmGeraPlanVoo->frameWindow();
        QCOMPARE(frame->isMaximized(), maximizedOnEntry);
        // the operator restores it; an activation maximizes it again only on 640 x 480
        frame->showNormal();
        frmGeraPlanVoo->notifyActivated();
        QCOMPARE(frame->isMaximized(), maximizedAfterActivation);
        // on other displays activations leave a maximized screen alone, a new entry restores it
        frame->showMaximized();
        frmGeraPlanVoo->notifyActivated();
        QVERIFY(frame->isMaximized());
        // On 800x600 the frame is maximized just before this call and has to come back normal; on
        // 640x480 it has to stay maximized.
        IniProc(nullptr);
        QCOMPARE(frame->isMaximized(), maximizedOnEntry);
    }

    void closeThenReopenGivesNewScreenAndConnection()
    {
        IniProc(nullptr);
        // A QPointer turns null when the form is destroyed, which the test waits for below; a
        // plain pointer would dangle.
        QPointer<TfrmGeraPlanVoo> first = frmGeraPlanVoo;
        first->close();
        // The flag and the connection are settled during close() itself, before the form object is
        // gone.
        QVERIFY(!boStCriado);
        QCOMPARE(m_remote->closes, 1);
        // The form is not required to be gone when close() returns, so the macro keeps the event
        // loop running until it is or the wait times out.
        QTRY_VERIFY(first.isNull()); // closing disposes of the form
        QVERIFY(!frmGeraPlanVoo);
        IniProc(nullptr);
        QVERIFY(frmGeraPlanVoo);
        QVERIFY(frmGeraPlanVoo != first.data());
        QCOMPARE(m_remote->opens, 2);
    }

    // Deleting the form skips close(), so its destruction alone has to reset both globals. With
    // boStCriado left true, the module would go on claiming a screen that no longer exists.
    void screenDestroyedWithoutClosingIsMadeAgain()
    {
        IniProc(nullptr);
        delete frmGeraPlanVoo; // the host tore its window down
        QVERIFY(!frmGeraPlanVoo);
        QVERIFY(!boStCriado);
        IniProc(nullptr);
        QVERIFY(frmGeraPlanVoo);
    }

    // IniProc must return normally and leave a usable form although the connection is refused. The
    // operator gets one error naming the address and port, and the busy indication must be ended
    // on this path too.
    void connectionFailureIsReportedNotRaised()
    {
        m_remote->refuseConnections = true;
        IniProc(nullptr);
        QVERIFY(frmGeraPlanVoo);
        QCOMPARE(m_host->errors().size(), 1);
        QVERIFY(m_host->errors().first().contains(QStringLiteral("127.0.0.1:8211")));
        QCOMPARE(m_host->busyDepth, 0);
    }

    void branchBoundModuleLocksTheBranch()
    {
        // The host keeps bound modules by their code. With this one listed, the branch field that
        // nullParamOpensFromMenu finds enabled is locked, together with its label.
        m_host->boundModules.insert(QStringLiteral("KIV21100"));
        IniProc(nullptr);
        QVERIFY(!widget<QLineEdit>(frmGeraPlanVoo, "medFilial")->isEnabled());
        QVERIFY(!widget<QLabel>(frmGeraPlanVoo, "lblFilial")->isEnabled());
    }

    void messageTableHoldsItsEntries()
    {
        IniProc(nullptr);
        // The table belongs to the form, so the reference is good only while the form lives.
        const kiv::TMessages &table = *frmGeraPlanVoo->msgPadrao;
        QCOMPARE(table.Count(), 44);
        // The positions of the first, a middle and the last entry pin the order; inserting or
        // removing one shifts them.
        QCOMPARE(table.Key(0), QStringLiteral("Data_Menor"));
        QCOMPARE(table.Key(25), QStringLiteral("Evoo_Ciclo"));
        QCOMPARE(table.Key(43), QStringLiteral("Eser_Prpax"));
        QSet<QString> keys;
        for (int i = 0; i < table.Count(); ++i)
            keys.insert(table.Key(i));
        // As many distinct keys as entries means no duplicates, so a lookup by key cannot depend
        // on which entry comes first.
        QCOMPARE(keys.size(), 44);
        // texts as the operators know them, odd spellings and inner quotes included
        QCOMPARE(table.Msg(QStringLiteral("Dt_ni")), QStringLiteral("Data do plano de vôo deve ser informada."));
        QCOMPARE(table.Msg(QStringLiteral("Voo_Ja_Can")),
                 QStringLiteral("Manuteção não permitida. O vôo já está cancelado."));
        QVERIFY(table.Msg(QStringLiteral("Evoo_AgDel"))
                    .contains(QStringLiteral("\"Configuração de Passageiros\".  Verifique")));
        QVERIFY(table.Msg(QStringLiteral("Evoo_N_Exi")).endsWith(QStringLiteral("Passageiros\" e tentar novamente.")));
        QVERIFY(table.Msg(QStringLiteral("Eser_IndFi")).contains(QStringLiteral("näo há índce financeiro")));
        // The text takes one argument; TstErrorTranslation expects the service code in this place.
        QCOMPARE(table.Msg(QStringLiteral("Eser_PreDa")).count(QStringLiteral("%S")), 1);
        // An unknown key gives an empty text instead of throwing. QCOMPARE treats a null and an
        // empty QString as equal, so either may be returned.
        QCOMPARE(table.Msg(QStringLiteral("Nao_Existe")), QString());
        QCOMPARE(table.Msg(QStringLiteral("")), QString());
    }

    // Names are part of the module's contract: TstPlanDayLive reaches the same form through them.
    // A renamed control fails here with its name in the message. The handlers are looked up in the
    // meta-object with "()" added, so each must be a slot or invokable method without parameters.
    void everyControlIsNamed()
    {
        IniProc(nullptr);
        const QStringList names = {"panFiltro",
                                   "medFilial",
                                   "btpFilial",
                                   "edtFilial",
                                   "cbbTipoData",
                                   "depProxData",
                                   "edtNmSemana",
                                   "cbbOrdena",
                                   "lstDisp",
                                   "sbtDireita",
                                   "sbtTodos",
                                   "sbtEsquerda",
                                   "sbtTodosEsq",
                                   "lstSelec",
                                   "sbtGeraPlano",
                                   "GerPlanCancel",
                                   "dbgVooProd",
                                   "lblCiaVooTrecho",
                                   "dbgPrevPaxTemp",
                                   "sbtPrevHist",
                                   "sbtPrevMax",
                                   "btfMedia",
                                   "speNrDias",
                                   "sbtExcluir",
                                   "dbeEquip",
                                   "btpEquip",
                                   "dbeDsEquip",
                                   "dbePrefixo",
                                   "btpPrefixo",
                                   "dbgVoo_Atendidos",
                                   "imgVazio",
                                   "imgFechado",
                                   "sbtVerificar",
                                   "sbtAltPlanVoo",
                                   "sbtEmiteDelivery",
                                   "btfManutDel",
                                   "panMenu",
                                   "sbtConfirma",
                                   "sbtCancel",
                                   "sbtHelp",
                                   "grbDadosRel",
                                   "lblCodTela",
                                   "timPlanoVoo",
                                   "cdsVooDisp",
                                   "cdsVooSelec",
                                   "cdsVooProd",
                                   "cdsVooAtendidos",
                                   "cdsPrevPaxTemp",
                                   "cdsPrevPaxTempZerada",
                                   "cdsParamComis",
                                   "cdsParamComisAux",
                                   "dtsPrevPaxTemp",
                                   "qryFilial",
                                   "qryEquipCia",
                                   "qryPrefixo",
                                   "qryCiafili",
                                   "qryConfigVoo",
                                   "qryVerifVoo",
                                   "qryConfigPref",
                                   "qryConfigEqui",
                                   "netGeraPlanVoo",
                                   "msgPadrao"};
        // The search is for plain QObject because the list mixes widgets with datasets, queries, a
        // timer and the connection.
        for (const QString &name : names)
            QVERIFY2(frmGeraPlanVoo->findChild<QObject *>(name), qPrintable(name));
        // findChild searches descendants only, so the form's own name needs its own check.
        QCOMPARE(frmGeraPlanVoo->objectName(), QStringLiteral("frmGeraPlanVoo"));
        // handlers are reachable by name
        for (const char *handler : {"sbtVerificarClick", "panFiltroExit", "panFiltroEnter", "sbtDireitaClick",
                                    "lstSelecClick", "FormActivate"})
            QVERIFY2(frmGeraPlanVoo->metaObject()->indexOfMethod(QByteArray(handler) + "()") >= 0, handler);
    }

    // Looks the symbols up by their plain names, as a loader does, so the functions need C
    // linkage. The last two are variables; resolve() gives their addresses just the same.
    void moduleLibraryExportsItsEntries()
    {
        // The path has no suffix because QLibrary adds the platform's own. KIV_BUILD_DIR has to be
        // set, or the path starts at /modules and the load fails.
        QLibrary lib(qEnvironmentVariable("KIV_BUILD_DIR") + QStringLiteral("/modules/kiv21100"));
        QVERIFY2(lib.load(), qPrintable(lib.errorString()));
        QVERIFY(lib.resolve("IniProc"));
        QVERIFY(lib.resolve("Initialize"));
        QVERIFY(lib.resolve("Finalize"));
        QVERIFY(lib.resolve("boStCriado"));
        QVERIFY(lib.resolve("frmGeraPlanVoo"));
    }

private:
    std::unique_ptr<kivtest::ScriptedHost> m_host;
    std::unique_ptr<kivtest::ScriptedRemote> m_remote;
};

QTEST_MAIN(TstModuleFrame)
#include "tst_moduleframe.moc"
