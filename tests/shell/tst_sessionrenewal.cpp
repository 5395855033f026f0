// A lost session against the real application server: once the session expired (the server
// ends it after 3.6 s without a call here) the next call asks the password again with the
// operator fixed, repeats the refused call once, and the status bar tells what the shell knows
// about the server and the session.
#include "shell/mainwindow.h"
#include "shell/moduleloader.h"
#include "shell/sessiondialog.h"
#include "shell/shellhost.h"
#include "shelltestutil.h"
#include "tests/support/liveserver.h"

#include "framework/net/netconnection.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

using namespace kiv::shell;

namespace {

// The shell's host and main window over a live server, with DEMO's session open.
struct Shell {
    kivtest::LiveDemo demo;
    ModuleLoader loader{shelltest::fixtureDir()};
    std::unique_ptr<ShellHost> host;
    std::unique_ptr<MainWindow> window;
    QString error;

    Shell()
    {
        error = demo.start({QStringLiteral("--session-idle-hours"), QStringLiteral("0.001")});
        if (!error.isEmpty())
            return;
        host = std::make_unique<ShellHost>(loader, nullptr);
        kiv::installHost(host.get());
        kiv::CurrentUser &u = host->mutableUser();
        u.operador = QStringLiteral("DEMO");
        u.webUrl = QStringLiteral("127.0.0.1");
        demo.signIn(u);
        window = std::make_unique<MainWindow>(*host, loader);
        window->setSessionOpen(true);
    }
    ~Shell()
    {
        window.reset();
        if (host && &kiv::host() == host.get())
            kiv::installHost(nullptr);
    }

    // A screen's connection to the server.
    std::unique_ptr<kiv::TNetConnection> connect()
    {
        auto net = std::make_unique<kiv::TNetConnection>(QStringLiteral("netGeraPlanVoo"));
        net->ServerName = QStringLiteral("Kiv21100.rdmGeraPlanVoo");
        net->Host = QStringLiteral("127.0.0.1");
        net->Port = demo.server().port();
        net->SetConnected(true);
        return net;
    }
    kiv::RemoteResult call(kiv::TNetConnection &net)
    {
        QJsonArray params{demo.branch()};
        return net.Call(QStringLiteral("GetParamComis"), params);
    }
    QString status() const { return window->findChild<QLabel *>(QStringLiteral("lblServidor"))->text(); }
};

// Answers the session dialog with the passwords given, one per showing.
class AnswerSessionDialog {
public:
    explicit AnswerSessionDialog(QStringList passwords) : m_passwords(std::move(passwords))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }
    int shown = 0;
    QStringList operators; // the operator each showing named
    QStringList errors;    // the error each answer left in the dialog

private:
    void poll()
    {
        auto *d = qobject_cast<SessionDialog *>(QApplication::activeModalWidget());
        if (!d || d == m_current)
            return;
        m_current = d;
        ++shown;
        operators << d->findChild<QLabel *>(QStringLiteral("lblOperador"))->text();
        QVERIFY2(!d->findChild<QLineEdit *>(QStringLiteral("edtOperador")), "the operator cannot be changed");
        for (const QString &password : m_passwords) {
            if (password.isEmpty()) {
                d->reject();
                return;
            }
            d->setPassword(password);
            d->confirm();
            errors << d->findChild<QLabel *>(QStringLiteral("lblErro"))->text();
            if (!d->isVisible())
                return;
        }
        d->reject();
    }
    QStringList m_passwords;
    QTimer m_timer;
    QPointer<SessionDialog> m_current;
};

} // namespace

class TstSessionRenewal : public QObject {
    Q_OBJECT

private slots:
    void expiredSessionAsksThePasswordAgain_data()
    {
        QTest::addColumn<QStringList>("passwords"); // typed in the dialog; an empty one cancels
        QTest::addColumn<bool>("repeated");
        QTest::addColumn<QString>("status");
        QTest::newRow("password typed") << QStringList{"demo"} << true << "sessão aberta";
        QTest::newRow("wrong password, then the right one") << QStringList{"errada", "demo"} << true << "sessão aberta";
        QTest::newRow("cancelled") << QStringList{""} << false << "sessão recusada";
    }
    void expiredSessionAsksThePasswordAgain()
    {
        QFETCH(QStringList, passwords);
        QFETCH(bool, repeated);
        QFETCH(QString, status);
        Shell s;
        if (!s.error.isEmpty())
            QSKIP(qPrintable(s.error));
        auto net = s.connect();
        kiv::RemoteResult first = s.call(*net);
        QVERIFY2(first.ok, qPrintable(first.errorText));
        QVERIFY(s.status().contains(QStringLiteral("sessão aberta")));

        QTest::qWait(4000); // the session expires
        AnswerSessionDialog dialog(passwords);
        const kiv::RemoteResult again = s.call(*net);
        QCOMPARE(dialog.shown, 1);
        QCOMPARE(dialog.operators, QStringList{"DEMO"});
        QCOMPARE(again.ok, repeated);
        if (repeated) {
            QCOMPARE(again.data, first.data); // the refused call was made once more
            QCOMPARE(dialog.errors.size(), passwords.size());
            if (passwords.size() > 1)
                QVERIFY(dialog.errors.first().startsWith(QStringLiteral("O servidor de aplicação recusou a sessão")));
        } else {
            QCOMPARE(again.errorText,
                     QStringLiteral("O servidor de aplicação recusou a sessão do operador; entre novamente."));
        }
        QVERIFY2(s.status().contains(status), qPrintable(s.status()));

        // Another screen's connection carries the new session without asking again.
        if (repeated) {
            auto other = s.connect();
            QVERIFY(s.call(*other).ok);
            QCOMPARE(dialog.shown, 1);
        }
    }

    void serverGoneIsTold()
    {
        Shell s;
        if (!s.error.isEmpty())
            QSKIP(qPrintable(s.error));
        auto net = s.connect();
        QVERIFY(s.call(*net).ok);
        s.demo.server().stop();
        const kiv::RemoteResult r = s.call(*net);
        QVERIFY(!r.ok);
        QCOMPARE(r.errorText,
                 QStringLiteral("O servidor de aplicação 127.0.0.1:%1 não pôde ser alcançado (conexão recusada).")
                     .arg(s.demo.server().port()));
        QVERIFY2(s.status().contains(QStringLiteral("sem resposta")), qPrintable(s.status()));

        // A connection opened now fails the same way, in the operator's words.
        auto late = std::make_unique<kiv::TNetConnection>(QStringLiteral("netTarde"));
        late->ServerName = QStringLiteral("Kiv21100.rdmGeraPlanVoo");
        late->Host = QStringLiteral("127.0.0.1");
        late->Port = s.demo.server().port();
        const kiv::RemoteResult refused = s.call(*late);
        QCOMPARE(refused.errorText, QStringLiteral("Não foi possível conectar ao servidor de aplicação: 127.0.0.1:%1 "
                                                   "não responde (conexão recusada).")
                                        .arg(s.demo.server().port()));
    }
};

QTEST_MAIN(TstSessionRenewal)
#include "tst_sessionrenewal.moc"
