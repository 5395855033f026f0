// A long remote call keeps the screen alive: the busy animation turns and tells the seconds
// while the call waits on a slow server over a real socket, the screen's own timers and the
// operator's keys start nothing meanwhile, and keys typed during the call arrive after it.
#include "tests/support/xkeyboard.h"

#include "framework/host/dispatcher.h"
#include "framework/net/netconnection.h"
#include "framework/widgets/busyanimation.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

#include <httplib.h>

#include <thread>

using namespace kivtest;

namespace {

// An application server whose one method answers after a pause.
class SlowServer {
public:
    explicit SlowServer(int pauseMs)
    {
        m_server.Get("/health",
                     [](const httplib::Request &, httplib::Response &res) { res.set_content("ok", "text/plain"); });
        m_server.Post("/Lento.rdm", [pauseMs](const httplib::Request &, httplib::Response &res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            res.set_content(R"({"jsonrpc":"2.0","id":1,"result":{"data":null,"params":[]}})", "application/json");
        });
        port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~SlowServer()
    {
        m_server.stop();
        m_thread.join();
    }
    int port = 0;

private:
    httplib::Server m_server;
    std::thread m_thread;
};

} // namespace

class TstSlowCall : public QObject {
    Q_OBJECT

private slots:
    void theScreenStaysAliveAndStillDuringTheCall()
    {
        SlowServer server(2600);
        QWidget screen;
        screen.resize(400, 300);
        auto *edit = new QLineEdit(&screen);
        screen.show();
        screen.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        edit->setFocus();

        kiv::TNetConnection net(QStringLiteral("netLento"));
        net.ServerName = QStringLiteral("Lento.rdm");
        net.Host = QStringLiteral("127.0.0.1");
        net.Port = server.port;
        net.SetConnected(true);
        QVERIFY(net.Connected());

        kiv::BusyAnimation busy;
        // The screen's own timer and another screen's: no handler starts while the call waits.
        QWidget otherScreen;
        int ticks = 0;
        QTimer screenTimer;
        screenTimer.setInterval(20);
        QObject::connect(&screenTimer, &QTimer::timeout, &screen, [&] {
            kiv::runHandler(&screen, [&] { ++ticks; });
            kiv::runHandler(&otherScreen, [&] { ++ticks; });
        });
        // What the operator sees and does while the call runs.
        XKeyboard keyboard;
        QList<int> framesSeen;
        QString textAfterTwoSeconds;
        QString typedDuringTheCall = QStringLiteral("(nothing sampled)");
        QTimer watch;
        watch.setInterval(100);
        QElapsedTimer clock;
        bool typed = false;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            framesSeen << busy.frames();
            if (clock.elapsed() > 800 && !typed && keyboard.available()) {
                keyboard.send(Qt::Key_A);
                typed = true;
            }
            if (clock.elapsed() > 2300 && textAfterTwoSeconds.isEmpty()) {
                textAfterTwoSeconds = busy.text();
                typedDuringTheCall = edit->text();
            }
        });

        kiv::RemoteResult result;
        kiv::runHandler(&screen, [&] {
            busy.showOver(&screen, 1);
            screenTimer.start();
            watch.start();
            clock.start();
            QJsonArray params;
            result = net.Call(QStringLiteral("Espera"), params);
            watch.stop();
            busy.hideOne();
        });
        screenTimer.stop();

        QVERIFY2(result.ok, qPrintable(result.errorText));
        QVERIFY2(framesSeen.size() >= 10, "the UI thread ran no timers during the call");
        QVERIFY2(framesSeen.last() > framesSeen.first() + 5, "the animation was not repainted during the call");
        QCOMPARE(textAfterTwoSeconds, QStringLiteral("Processando...\n2 s"));
        QCOMPARE(ticks, 0);
        QCOMPARE(typedDuringTheCall, QString());
        if (keyboard.available()) {
            // The key typed during the call is delivered once the call is over.
            QTRY_COMPARE(edit->text(), QStringLiteral("a"));
        }
    }
};

QTEST_MAIN(TstSlowCall)
#include "tst_slowcall.moc"
