// Server failure texts: what is read from them, and what the operator then sees.
#include "kiv21100/module/messagetable.h"
#include "kiv21100/module/trataerroservidor.h"
#include "tests/support/scriptedhost.h"

#include "framework/core/kiverror.h"
#include "framework/forms/messages.h"

#include <QtTest>

using namespace kiv21100;

namespace {
// Kept as a QString rather than a char literal, so the rows below can join it to plain literals
// with +.
const QString INV = QString(QChar(0x00BF)); // ¿
}

// reading and formatting check readServerError and formatMessage on their own; shown and
// silentAbortPassesOn check what TrataErroServidor does with a live exception and the lines of
// messageTableLines().
class TstErrorTranslation : public QObject {
    Q_OBJECT

private slots:
    // The rows fix these rules: up to ten characters after # or ¿ are the key; the argument is the
    // trimmed stretch before the star, five characters wide for # and twenty for ¿. With no star,
    // or one too close to the start, the same width is taken from the start of the text.
    void reading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("passOn");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("argument");
        QTest::newRow("Oracle error") << "ORA-00001: unique constraint violated" << true << ""
                                      << "";
        // Capital ORA counts even inside a word, so this text passes on although it has a marker,
        // a key and a star.
        QTest::newRow("ORA inside a capital word") << "#Evoo_Ciclo FLORA*" << true << ""
                                                   << "";
        QTest::newRow("ora in small letters is no database error") << "#Evoo_Ciclo  ora*" << false << "Evoo_Ciclo"
                                                                   << "ora";
        QTest::newRow("hash, three blanks, two letters") << "#Evoo_Ciclo   AB*" << false << "Evoo_Ciclo"
                                                         << "AB";
        // Fourteen blanks and the six characters of SRV123 fill the twenty before the star
        // exactly; trimming leaves the code.
        QTest::newRow("inverted mark, right-aligned service code")
            << INV + "Eser_PreDa" + QString(14, ' ') + "SRV123*" << false << "Eser_PreDa"
            << "SRV123";
        // The inverted mark wins over the hash. The twenty characters before the star are then
        // Eser_PreDa, six blanks and SRV1, so the argument takes in the key.
        QTest::newRow("both markers read as inverted")
            << "#Evoo_Ciclo" + INV + "Eser_PreDa      SRV1*" << false << "Eser_PreDa"
            << "Eser_PreDa      SRV1";
        QTest::newRow("neither marker: first ten characters") << "Hist_N_Exi" << false << "Hist_N_Exi"
                                                              << "Hist_";
        // The star stands at index 3, so the argument falls back to the first five characters,
        // #AB*Q. The key simply runs through the star.
        QTest::newRow("star closer than five to the start") << "#AB*Qtde_Zerad" << false << "AB*Qtde_Ze"
                                                            << "#AB*Q";
        QTest::newRow("no star at all") << "#Qtde_Zerad" << false << "Qtde_Zerad"
                                        << "#Qtde";
        QTest::newRow("short key at the very end") << "x#No_Selec" << false << "No_Selec"
                                                   << "x#No_";
        QTest::newRow("argument trimmed of control characters") << "#Evoo_Ciclo\t\r AB*" << false << "Evoo_Ciclo"
                                                                << "AB";
        // The star stands at index 12, so up to twenty characters are taken from the start, which
        // is the whole text, star included.
        QTest::newRow("inverted, star closer than twenty")
            << INV + "Eser_PreDaX*" << false << "Eser_PreDa" << INV + "Eser_PreDaX*";
    }
    void reading()
    {
        QFETCH(QString, text);
        QFETCH(bool, passOn);
        QFETCH(QString, key);
        QFETCH(QString, argument);
        const ServerErrorReading r = readServerError(text);
        QCOMPARE(r.passOn, passOn);
        // A failure that is passed on has no key or argument to compare; those rows leave both
        // columns empty.
        if (!passOn) {
            QCOMPARE(r.key, key);
            QCOMPARE(r.argument, argument);
        }
    }

    void formatting_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        QTest::newRow("%s") << "a '%s' b"
                            << "a 'AB' b";
        QTest::newRow("%S") << "a '%S' b"
                            << "a 'AB' b";
        QTest::newRow("no placeholder") << "Qtde Pax"
                                        << "Qtde Pax";
    }
    void formatting()
    {
        QFETCH(QString, message);
        QFETCH(QString, expected);
        QCOMPARE(formatMessage(message, QStringLiteral("AB")), expected);
    }

    // What the operator sees: the screen's own message, or the failure as it came.
    void shown_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown"); // empty: passed on unchanged
        QTest::newRow("cycle missing")
            << "#Evoo_Ciclo   AB*"
            << "Geração interrompida. Falta ciclo para esta data para a companhia 'AB'. Verifique a opção "
               "Frequência de Ciclo para esta companhia.";
        QTest::newRow("no price")
            << INV + "Eser_PreDa" + QString(14, ' ') + "SRV123*"
            << "Geração interrompida. O serviço 'SRV123' não possui preço  cadastrado para esta data ou possui preço "
               "zero. Verifique se existe tabela de preço cadastrada para este serviço e se esta tabela se encontra "
               "vigente nesta data.";
        // This message has no placeholder, so whatever is read before the star does not reach the
        // operator.
        QTest::newRow("no history, no argument") << "#Hist_N_Exi    *"
                                                 << "Não existe histórico para a companhia/vôo/trecho informados!";
        QTest::newRow("database error passes") << "ORA-12541: TNS:no listener"
                                               << "";
        // Without a marker the first ten characters, "The foreca", serve as the key; no entry has
        // it, so the failure goes on.
        QTest::newRow("key not in the table passes") << "The forecast row changed since it was read."
                                                     << "";
    }
    void shown()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        kivtest::ScriptedHost host;
        kiv::TMessages table(QStringLiteral("msgPadrao"));
        table.SetLines(messageTableLines());
        // If TrataErroServidor returned normally, both flags would stay false and either branch
        // below would fail.
        bool passedOn = false;
        bool abandoned = false;
        try {
            try {
                throw kiv::ServerError(text);
            } catch (...) {
                // std::current_exception() holds the failure only while a handler is active, so
                // the call must stay inside the catch. What it throws leaves the inner try and
                // lands in the outer handlers.
                TrataErroServidor(std::current_exception(), table);
            }
        } catch (const kiv::Abort &) {
            abandoned = true;
        } catch (const kiv::ServerError &e) {
            passedOn = true;
            QCOMPARE(e.text(), text); // the very same failure
        }
        if (shown.isEmpty()) {
            QVERIFY(passedOn);
            QVERIFY(host.errors().isEmpty());
        } else {
            QVERIFY(abandoned);
            // Comparing whole lists also fails when the message is shown twice.
            QCOMPARE(host.errors(), QStringList{shown});
        }
    }

    void silentAbortPassesOn()
    {
        kivtest::ScriptedHost host;
        kiv::TMessages table(QStringLiteral("msgPadrao"));
        table.SetLines(messageTableLines());
        // The macro needs an expression, so the try block is wrapped in a lambda that is called at
        // once.
        QVERIFY_THROWS_EXCEPTION(kiv::Abort, [&] {
            try {
                throw kiv::Abort();
            } catch (...) {
                TrataErroServidor(std::current_exception(), table);
            }
        }());
        QVERIFY(host.shown.isEmpty());
    }
};

QTEST_MAIN(TstErrorTranslation)
#include "tst_errortranslation.moc"
