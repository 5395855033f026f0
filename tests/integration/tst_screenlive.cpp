// The screen against kiv-appserver on a fresh demo database: the refresh fills the lists and
// panels, and moving a flight builds and drops its forecast on the server.
#include "kiv21100/module/frmgeraplanvoo.h"
#include "kiv21100/module/modulevars.h"
#include "kiv21100/selection/flightlistbox.h"
#include "tests/support/findwidget.h"
#include "tests/support/liveserver.h"
#include "tests/support/scriptedhost.h"

#include "framework/database/dmdbgeral.h"
#include "framework/database/sqlexec.h"
#include "framework/host/dispatcher.h"
#include "framework/net/netconnection.h"
#include "framework/recordset/recordset.h"
#include "framework/widgets/dateeditplus.h"

#include <QLineEdit>
#include <QtTest>

// The module's two entry points, declared here because the tests take the host's part and call
// them directly. init() calls Initialize first and IniProc second, and expects frmGeraPlanVoo to
// exist after that.
KIV_MODULE_EXPORT void IniProc(const QVariant *param);
KIV_MODULE_EXPORT void Initialize();

using namespace kivtest;

namespace {

// HTTP as it is, or as a server of an older version that refuses batches; counts the batches
// the server took.
class BatchCountingTransport final : public kiv::IRemoteTransport {
public:
    // The counter is borrowed, so the integer behind it must outlive this transport.
    BatchCountingTransport(const QString &token, bool refuse, int *taken)
        : m_http(kiv::makeHttpTransport(token)), m_refuse(refuse), m_taken(taken)
    {
    }
    bool open(const QString &host, int port, QString *reason) override { return m_http->open(host, port, reason); }
    void close() override { m_http->close(); }
    void setSessionToken(const QString &token) override { m_http->setSessionToken(token); }
    // Passed on without being counted. With batches refused, the reads arrive here one at a time.
    kiv::RemoteResult call(const QString &object, const QString &method, const QJsonArray &params) override
    {
        return m_http->call(object, method, params);
    }
    // When refusing, the batch does not reach the server: the caller gets an answer marked as
    // refused and has to send the calls singly. Otherwise the server's answer replaces the
    // prepared one.
    kiv::rpc::BatchAnswer callBatch(const QString &object, const QList<kiv::rpc::Call> &calls) override
    {
        kiv::rpc::BatchAnswer answer;
        answer.refused = m_refuse;
        // Counts by the answer and not by m_refuse, so a batch that the real server refuses is
        // left out as well.
        if (!m_refuse)
            answer = m_http->callBatch(object, calls);
        *m_taken += answer.refused ? 0 : 1;
        return answer;
    }

private:
    std::unique_ptr<kiv::IRemoteTransport> m_http;
    bool m_refuse;
    int *m_taken;
};

// What a refresh leaves on the screen: the record sets' rows and the lists' entries.
QStringList screenContents(QWidget *form)
{
    // Sets and lists are visited in a fixed order, so two screens can be compared with a plain
    // list comparison.
    QStringList contents;
    for (const char *set : {"cdsParamComis", "cdsVooProd", "cdsVooAtendidos", "cdsVooDisp", "cdsVooSelec"})
        contents << QString::fromUtf8(QJsonDocument(widget<kiv::TClientDataSet>(form, set)->Data().toJson()).toJson());
    // The list's name stands before each entry, so a flight that moved from lstDisp to lstSelec
    // makes a difference even though its text is the same.
    for (const char *list : {"lstDisp", "lstSelec"})
        for (int i = 0; i < widget<kiv21100::TFlightListBox>(form, list)->count(); ++i)
            contents << QLatin1String(list) + QLatin1Char(' ')
                            + widget<kiv21100::TFlightListBox>(form, list)->entry(i)->text();
    return contents;
}

} // namespace

// One demo server serves the whole class, while each test gets a new host and form from init().
// Changes on the server outlive a test, so a test that moves a flight also moves it back.
class TstScreenLive : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A failure in initTestCase makes Qt Test skip the test functions, so a server that does
        // not start is reported once, with its reason.
        const QString error = m_demo.start();
        if (!error.isEmpty())
            QFAIL(qPrintable(error));
    }

    void init()
    {
        // The host and its signed-in user have to be in place before the module is initialised and
        // creates its form.
        m_host = std::make_unique<ScriptedHost>();
        m_demo.signIn(m_host->currentUser);
        Initialize();
        IniProc(nullptr);
        QVERIFY(frmGeraPlanVoo);
        QCOMPARE(m_host->errors(), QStringList());
        widget<kiv::TDateEditPlus>(frmGeraPlanVoo, "depProxData")->SetDate(QDate::currentDate());
    }

    void cleanup()
    {
        // The form goes first, while the host it was created under still exists.
        delete frmGeraPlanVoo;
        m_host.reset();
    }

    void leavingThePanelFillsListsAndPanels()
    {
        QVERIFY(kiv::invokeHandler(frmGeraPlanVoo, "panFiltroExit"));
        QCOMPARE(m_host->errors(), QStringList());
        QVERIFY(widget<kiv21100::TFlightListBox>(frmGeraPlanVoo, "lstDisp")->count() > 0);
        QVERIFY(widget<kiv::TClientDataSet>(frmGeraPlanVoo, "cdsVooProd")->RecordCount() > 0);
        QVERIFY(widget<kiv::TClientDataSet>(frmGeraPlanVoo, "cdsVooAtendidos")->RecordCount() > 0);
        QVERIFY(!widget<QLineEdit>(frmGeraPlanVoo, "edtFilial")->text().isEmpty());
        QCOMPARE(m_host->busyDepth, 0);
    }

    // Moves the first available flight to the selected list and back. Each move is followed by a
    // new refresh, so the lists are checked against what the server holds and not only against
    // what the screen did locally.
    void movingAFlightBuildsAndDropsItsForecast()
    {
        auto *form = frmGeraPlanVoo;
        QVERIFY(kiv::invokeHandler(form, "panFiltroExit"));
        const int available = widget<kiv21100::TFlightListBox>(form, "lstDisp")->count();
        const int selected = widget<kiv21100::TFlightListBox>(form, "lstSelec")->count();
        QVERIFY(available > 0);
        // Remembered by text, because its position after the refresh is not known.
        const QString flight = widget<kiv21100::TFlightListBox>(form, "lstDisp")->entry(0)->text();

        widget<kiv21100::TFlightListBox>(form, "lstDisp")->setSelected(0, true);
        QVERIFY(kiv::invokeHandler(form, "sbtDireitaClick"));
        QCOMPARE(m_host->errors(), QStringList());
        QCOMPARE(widget<kiv21100::TFlightListBox>(form, "lstSelec")->count(), selected + 1);

        // the server holds the forecast: a fresh refresh lists the flight as selected
        QVERIFY(kiv::invokeHandler(form, "sbtVerificarClick"));
        int at = -1;
        for (int i = 0; i < widget<kiv21100::TFlightListBox>(form, "lstSelec")->count(); ++i)
            if (widget<kiv21100::TFlightListBox>(form, "lstSelec")->entry(i)->text() == flight)
                at = i;
        QVERIFY(at >= 0);
        // invokeHandler only runs the handler and does not touch the list, so the current item and
        // the highlighting that a mouse click would set are set here first.
        widget<kiv21100::TFlightListBox>(form, "lstSelec")->setItemIndex(at);
        widget<kiv21100::TFlightListBox>(form, "lstSelec")->setSelected(at, true);
        QVERIFY(kiv::invokeHandler(form, "lstSelecClick"));
        QVERIFY(widget<kiv::TClientDataSet>(form, "cdsPrevPaxTemp")->RecordCount() > 0);

        QVERIFY(kiv::invokeHandler(form, "sbtEsquerdaClick"));
        QCOMPARE(m_host->errors(), QStringList());
        QVERIFY(kiv::invokeHandler(form, "sbtVerificarClick"));
        // Both counts are back at their starting values after a fresh read, so the server has
        // dropped the forecast too.
        QCOMPARE(widget<kiv21100::TFlightListBox>(form, "lstDisp")->count(), available);
        QCOMPARE(widget<kiv21100::TFlightListBox>(form, "lstSelec")->count(), selected);
        QCOMPARE(m_host->busyDepth, 0);
    }

    // The same record sets and lists whether the reads travel in one request or, to a server
    // that refuses batches, one by one.
    void batchedAndOneByOneRefreshesShowTheSame()
    {
        QStringList shown[2];
        int taken[2] = {0, 0};
        for (int refuse : {0, 1}) {
            // Removes the form that init() made with the normal transport. The factory has to be
            // set before the next init(), so that the new form's reads go through the counting
            // transport.
            cleanup();
            const QString token = m_demo.token();
            int *count = &taken[refuse];
            // Token and counter pointer are captured by value, because the factory runs later,
            // when a connection asks for a transport.
            kiv::TNetConnection::setTransportFactory(
                [token, refuse, count] { return std::make_unique<BatchCountingTransport>(token, refuse == 1, count); });
            init();
            QVERIFY(kiv::invokeHandler(frmGeraPlanVoo, "panFiltroExit"));
            QVERIFY(kiv::invokeHandler(frmGeraPlanVoo, "sbtVerificarClick"));
            QCOMPARE(m_host->errors(), QStringList());
            shown[refuse] = screenContents(frmGeraPlanVoo);
            // Takes the counting transport out again; its counter is a local of this test and must
            // not be used after it.
            kiv::TNetConnection::setTransportFactory({});
        }
        // Without this check, two empty screens would also compare as equal.
        QVERIFY(widget<kiv::TClientDataSet>(frmGeraPlanVoo, "cdsVooDisp")->RecordCount() > 0);
        QCOMPARE(shown[1], shown[0]);
        QCOMPARE(taken[0], 2); // the panel's exit and the refresh, each one request
        QCOMPARE(taken[1], 0);
    }

private:
    LiveDemo m_demo;
    // Renewed for each test, whereas m_demo lives as long as the class.
    std::unique_ptr<ScriptedHost> m_host;
};

QTEST_MAIN(TstScreenLive)
#include "tst_screenlive.moc"
