// Every text an operator can read is Portuguese: the framework's failures (typed values, data
// packets, the server's answers, the connection) and Qt's own texts once the shell loaded
// Qt's translations.
#include "shell/qttranslations.h"
#include "shelltestutil.h"

#include "framework/core/kiverror.h"
#include "framework/core/texthelpers.h"
#include "framework/net/netconnection.h"
#include "framework/protocol/jsonrpc.h"
#include "framework/recordset/recordset.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>

#include <functional>

namespace {

// The text of the failure the action raises.
QString failureOf(const std::function<void()> &action)
{
    // Only kiv::Error is turned into text; another exception passes through and fails the test. An
    // action that raises nothing gives a text no row expects, so a missing failure cannot pass
    // unnoticed.
    try {
        action();
    } catch (const kiv::Error &e) {
        return e.text();
    }
    return QStringLiteral("(no failure)");
}

} // namespace

using Producer = std::function<QString()>;
// QVariant has to know the type before a test table can hold it as a column.
Q_DECLARE_METATYPE(Producer)

class TstPortuguese : public QObject {
    Q_OBJECT

private slots:
    // Each row stores a function, not a text: it runs in frameworkTexts(), so a failure belongs to
    // its own row and not to the building of the table.
    void frameworkTexts_data()
    {
        QTest::addColumn<Producer>("text");
        QTest::addColumn<QString>("expected");
        // The text starts with a digit on purpose: a conversion that stopped at the first letter
        // would read 0 and raise nothing.
        QTest::newRow("typed quantity that is not a number") << Producer([] {
            kiv::TClientDataSet set(QStringLiteral("cdsPrevPaxTemp"));
            set.AddField(kiv::FieldDef::floating("QTTOTPAXATPPT"));
            set.CreateDataSet();
            set.Append();
            return failureOf(
                [&] { set.FieldByName(QStringLiteral("QTTOTPAXATPPT"))->SetText(QStringLiteral("0abc")); });
        }) << "'0abc' não é um valor de ponto flutuante válido.";
        QTest::newRow("field the data packet lacks") << Producer([] {
            kiv::TClientDataSet set(QStringLiteral("cdsParamComis"));
            set.AddField(kiv::FieldDef::dateTime("DTHRULTGERA"));
            return failureOf([&] { set.SetData(kiv::DataPacket{}); });
        }) << "O campo 'DTHRULTGERA' não consta do pacote de dados de cdsParamComis.";
        // Only the first time is wrong, so the message must name that one.
        QTest::newRow("time that is not one") << Producer([] {
            return failureOf([] { kiv::SubtHtoH(QStringLiteral("25:99"), QStringLiteral("10:00")); });
        }) << "'25:99' não é uma hora válida.";
        // parseAnswer() hands the failure back in its result, so failureOf() is not needed.
        QTest::newRow("answer that is not JSON-RPC")
            << Producer([] { return kiv::rpc::parseAnswer("<html>erro</html>").errorText; })
            << "O servidor de aplicação enviou uma resposta que não é JSON-RPC.";
        QTest::newRow("server that does not answer") << Producer([] {
            shelltest::DeadPort dead;
            kiv::TNetConnection net(QStringLiteral("netGeraPlanVoo"));
            net.ServerName = QStringLiteral("Kiv21100.rdmGeraPlanVoo");
            net.Host = QStringLiteral("127.0.0.1");
            net.Port = dead.port();
            QJsonArray params;
            return net.Call(QStringLiteral("GetParamComis"), params)
                .errorText.replace(QString::number(dead.port()), QStringLiteral("PORTA"));
        }) << "Não foi possível conectar ao servidor de aplicação: 127.0.0.1:PORTA não responde (conexão recusada).";
    }
    void frameworkTexts()
    {
        QFETCH(Producer, text);
        QFETCH(QString, expected);
        QCOMPARE(text(), expected);
    }

    void qtOwnTexts()
    {
        // Has to come before the menu is made, because the menu's texts are translated as it is
        // built.
        QVERIFY2(kiv::shell::installQtTranslations(*qApp), "Qt's pt_BR translations are not installed");
        QLineEdit edit(QStringLiteral("texto"));
        // Qt leaves the ownership of this menu to the caller.
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList texts;
        // An entry may carry its shortcut after a tab: "&Desfazer\tCtrl+Z" is compared as
        // "&Desfazer". The ampersands stay, so the access keys are checked too.
        for (QAction *a : menu->actions())
            if (!a->isSeparator())
                texts << a->text().section(QLatin1Char('\t'), 0, 0);
        QCOMPARE(texts, (QStringList{"&Desfazer", "&Refazer", "Recor&tar", "&Copiar", "C&olar", "Excluir",
                                     "Selecionar tudo"}));
    }
};

QTEST_MAIN(TstPortuguese)
#include "tst_portuguese.moc"
