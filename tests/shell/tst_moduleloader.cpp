// The module loader against fixture modules: states and error texts after scanning and
// opening, Initialize once per load, IniProc with its parameter, Finalize at shutdown, and
// the real screen module when it has been built.
#include "shell/moduleloader.h"
#include "shelltestutil.h"

#include "framework/core/kiverror.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using kiv::shell::ModuleEntry;
using kiv::shell::ModuleLoader;
using State = ModuleEntry::State;

// Drives ModuleLoader over a directory of fixture module descriptions and checks three things: the
// state of each entry, its error text, and a log of the calls the fixture modules received. scan()
// and open() run once per row of their _data tables, with a new loader each time. The call log
// belongs to shelltest and outlives any single loader, so one test can follow a module through
// several loads. The later tests keep one loader through repeated opens, shutdown, a failed load
// and an exception, and realModule() works on a ModuleEntry without a loader.
Q_DECLARE_METATYPE(ModuleEntry::State)

class TstModuleLoader : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before every test function and every data row, so an expected call list
    // can be compared with the whole log.
    void init() { shelltest::resetFixtureCalls(); }

    void scan_data();
    void scan();
    void open_data();
    void open();
    void initializeOncePerLoad();
    void failedModuleStaysFailed();
    void iniProcFailureKeepsModuleUsable();
    void duplicateCode();
    void realModule();
};

// The error column is a prefix of the entry's text, and an empty one means that no error is
// allowed.
void TstModuleLoader::scan_data()
{
    QTest::addColumn<QString>("code");
    // The column type needs the metatype declaration of ModuleEntry::State above, because rows are
    // stored and fetched by metatype.
    QTest::addColumn<State>("state");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("error");
    QTest::newRow("good") << "KIVFIX01" << State::Found << QString::fromUtf8("Módulo de teste") << QString();
    QTest::newRow("no IniProc: found until loaded") << "KIVFIX02" << State::Found << "Sem IniProc" << QString();
    // A library that does not exist is no error yet: scanning leaves the entry at Found, and the
    // same code fails in open().
    QTest::newRow("absent library: found until loaded")
        << "KIVFIX03" << State::Found << "Biblioteca ausente" << QString();
    // A description that cannot be parsed still gives an entry that find() returns by its code,
    // with an empty caption. The expected text stops before any detail that may follow.
    QTest::newRow("broken JSON") << "KIVFIX04" << State::Failed << QString()
                                 << QString::fromUtf8(
                                        "Módulo KIVFIX04: o arquivo de descrição kivfix04.json é inválido");
    QTest::newRow("no caption")
        << "KIVFIX05" << State::Failed << QString()
        << QString::fromUtf8("Módulo KIVFIX05: o arquivo de descrição kivfix05.json não informa \"caption\".");
}

void TstModuleLoader::scan()
{
    QFETCH(QString, code);
    QFETCH(State, state);
    QFETCH(QString, caption);
    QFETCH(QString, error);

    ModuleLoader loader(shelltest::fixtureDir());
    loader.scan();
    // Failed descriptions count as entries too, so a fixture added to the directory changes this
    // number.
    QCOMPARE(loader.modules().size(), size_t(5));
    ModuleEntry *entry = loader.find(code);
    QVERIFY(entry);
    QCOMPARE(entry->state(), state);
    QCOMPARE(entry->caption(), caption);
    QVERIFY2(entry->errorString().startsWith(error), qPrintable(entry->errorString()));
    // Needed beside startsWith(), which is true for an empty prefix: without it an unexpected
    // error on a good row would pass.
    QCOMPARE(entry->errorString().isEmpty(), error.isEmpty());
    // Listing reads metadata only.
    QVERIFY(shelltest::fixtureCalls().isEmpty());
}

// The calls column is the complete log after one open, in order. An empty list means that no
// module code was reached, not even Initialize.
void TstModuleLoader::open_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QVariant>("param");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("calls");

    const QVariant none;
    QTest::newRow("menu opening") << "KIVFIX01" << none << true << QString() << QStringList{"Initialize", "IniProc()"};
    // The list arrives in IniProc as its elements in order, so {"PROGRAMA", 7} is logged as
    // IniProc(PROGRAMA,7).
    QTest::newRow("opening with parameters") << "KIVFIX01" << QVariant(QVariantList{"PROGRAMA", 7}) << true << QString()
                                             << QStringList{"Initialize", "IniProc(PROGRAMA,7)"};
    QTest::newRow("code in lower case") << "kivfix01" << none << true << QString()
                                        << QStringList{"Initialize", "IniProc()"};
    // The missing export is noticed before Initialize runs, which is why the call list is empty
    // and not {"Initialize"}.
    QTest::newRow("missing IniProc") << "KIVFIX02" << none << false
                                     << QString::fromUtf8(
                                            "Módulo KIVFIX02: a biblioteca kivfixture_noiniproc não exporta IniProc.")
                                     << QStringList{};
    // The text ends at the opening parenthesis because the reason that follows it is not pinned
    // here.
    QTest::newRow("absent library") << "KIVFIX03" << none << false
                                    << QString::fromUtf8(
                                           "Módulo KIVFIX03: a biblioteca kivfixture_absent não pôde ser carregada (")
                                    << QStringList{};
    QTest::newRow("broken metadata") << "KIVFIX04" << none << false
                                     << QString::fromUtf8(
                                            "Módulo KIVFIX04: o arquivo de descrição kivfix04.json é inválido")
                                     << QStringList{};
    // The only row without an entry: open() has to report through the text alone, and the state
    // checks are skipped.
    QTest::newRow("unknown code") << "KIVZZZZZ" << none << false << QString::fromUtf8("Módulo KIVZZZZZ não encontrado.")
                                  << QStringList{};
}

void TstModuleLoader::open()
{
    QFETCH(QString, code);
    QFETCH(QVariant, param);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    QFETCH(QStringList, calls);

    ModuleLoader loader(shelltest::fixtureDir());
    loader.scan();
    QString text;
    // An invalid QVariant in the table stands for opening without parameters and becomes a null
    // pointer here.
    QCOMPARE(loader.open(code, param.isValid() ? &param : nullptr, &text), ok);
    QVERIFY2(text.startsWith(error), qPrintable(text));
    QCOMPARE(text.isEmpty(), error.isEmpty());
    if (ModuleEntry *entry = loader.find(code)) {
        QCOMPARE(entry->state(), ok ? State::Running : State::Failed);
        // The entry keeps the same text the caller received, so both places must agree, also when
        // both are empty after a success.
        QCOMPARE(entry->errorString(), text);
    }
    QCOMPARE(shelltest::fixtureCalls(), calls);
}

// Follows KIVFIX01 through two opens, two shutdowns, a new load and the destruction of a second
// loader, comparing the log after each stage.
void TstModuleLoader::initializeOncePerLoad()
{
    ModuleLoader loader(shelltest::fixtureDir());
    loader.scan();
    const QVariant params(QVariantList{"KIV21100", 12});
    QVERIFY(loader.open("KIVFIX01", nullptr, nullptr));
    QVERIFY(loader.open("KIVFIX01", &params, nullptr));
    loader.shutdown();
    QCOMPARE(loader.find("KIVFIX01")->state(), State::Stopped);
    loader.shutdown(); // nothing left to finalize
    // Two opens give one Initialize and two IniProc calls, and two shutdowns give one Finalize.
    QCOMPARE(shelltest::fixtureCalls(), (QStringList{"Initialize", "IniProc()", "IniProc(KIV21100,12)", "Finalize"}));

    // A stopped module opened again is a new load: initialized again.
    shelltest::resetFixtureCalls();
    QVERIFY(loader.open("KIVFIX01", nullptr, nullptr));
    QCOMPARE(shelltest::fixtureCalls(), (QStringList{"Initialize", "IniProc()"}));

    // A loader that goes away finalizes what is still initialized.
    shelltest::resetFixtureCalls();
    {
        // The inner scope makes the destructor run before the log is compared. The outer loader
        // still has its own module running, but its Finalize comes only with the shutdown at the
        // end.
        ModuleLoader other(shelltest::fixtureDir());
        other.scan();
        QVERIFY(other.open("KIVFIX01", nullptr, nullptr));
    }
    QCOMPARE(shelltest::fixtureCalls(), (QStringList{"Initialize", "IniProc()", "Finalize"}));
    loader.shutdown();
}

// A failure is final for the entry: a second open returns the same text, and shutdown() leaves it
// at Failed instead of moving it to Stopped.
void TstModuleLoader::failedModuleStaysFailed()
{
    ModuleLoader loader(shelltest::fixtureDir());
    loader.scan();
    QString first, second;
    QVERIFY(!loader.open("KIVFIX02", nullptr, &first));
    QVERIFY(!loader.open("KIVFIX02", nullptr, &second));
    QCOMPARE(second, first);
    QCOMPARE(loader.find("KIVFIX02")->state(), State::Failed);
    loader.shutdown();
    QCOMPARE(loader.find("KIVFIX02")->state(), State::Failed);
}

void TstModuleLoader::iniProcFailureKeepsModuleUsable()
{
    ModuleLoader loader(shelltest::fixtureDir());
    loader.scan();
    const QVariant bad(QVariantList{"FAIL", 0});
    // The exception passes through open() to the caller. Initialize had already succeeded, so the
    // entry stays at Initialized without an error, and the next open calls only IniProc.
    QVERIFY_THROWS_EXCEPTION(kiv::ConversionError, loader.open("KIVFIX01", &bad, nullptr));
    ModuleEntry *entry = loader.find("KIVFIX01");
    QCOMPARE(entry->state(), State::Initialized);
    QVERIFY(!entry->hasError());
    QVERIFY(loader.open("KIVFIX01", nullptr, nullptr));
    QCOMPARE(entry->state(), State::Running);
    QCOMPARE(shelltest::fixtureCalls(), (QStringList{"Initialize", "IniProc(FAIL,0)", "IniProc()"}));
}

void TstModuleLoader::duplicateCode()
{
    QTemporaryDir dir;
    for (const char *name : {"a.json", "b.json"}) {
        // The file object ends with each pass of the loop, which closes the file and writes its
        // content out before the scan reads it.
        QFile f(dir.filePath(QLatin1String(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"({"code": "KIVDUP", "caption": "Duplicado", "library": "none"})");
    }
    ModuleLoader loader(dir.path());
    loader.scan();
    // The second description is kept as an entry of its own that carries the error, while the
    // first stays usable.
    QCOMPARE(loader.modules().size(), size_t(2));
    QCOMPARE(loader.modules()[0].state(), State::Found);
    QCOMPARE(loader.modules()[1].errorString(), QString::fromUtf8("Módulo KIVDUP: já descrito em a.json."));
    // Comparing addresses proves that the lookup, which ignores case, returns the first entry and
    // not the failed duplicate.
    QCOMPARE(loader.find("kivdup"), &loader.modules()[0]);
}

void TstModuleLoader::realModule()
{
    const QString json = qEnvironmentVariable("KIV_BUILD_DIR") + QStringLiteral("/modules/kiv21100.json");
    if (!shelltest::realModuleBuilt())
        QSKIP("the KIV21100 module is not built in this tree");
    ModuleEntry entry = ModuleEntry::fromMetadata(json);
    QCOMPARE(entry.code(), QStringLiteral("KIV21100"));
    // Without a loader the entry goes only as far as Loaded, and stop() must also work from there.
    QVERIFY2(entry.load(), qPrintable(entry.errorString()));
    QCOMPARE(entry.state(), State::Loaded);
    entry.stop();
    QCOMPARE(entry.state(), State::Stopped);
}

QTEST_MAIN(TstModuleLoader)
#include "tst_moduleloader.moc"
