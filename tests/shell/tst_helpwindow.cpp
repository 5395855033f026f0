// The shell's help: the pages installed with the product, found by the help contexts of the
// screen and its dialog, the index for any other context (never an error), links that lead
// to pages that are there, and a help folder that is missing.
#include "shell/helpwindow.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

using namespace kiv::shell;

// Follows a numeric help context to the page, title and text that the operator sees, using
// showHelp on the default folder and a HelpWindow built directly on a folder that does not exist.
// The link test leaves the window aside and reads the HTML files from disk, so it covers pages
// that no context opens. Both the context and the link tests need the build to have put the pages
// in the default folder.
class TstHelpWindow : public QObject {
    Q_OBJECT
private slots:
    void contexts_data();
    void contexts();
    void linksLeadToPages();
    void missingHelpFolder();
};

void TstHelpWindow::contexts_data()
{
    QTest::addColumn<int>("context");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("says");

    // The title is given without the "Ajuda - " that the window puts before it, and the last
    // column lists phrases the page must contain, such as messages and shortcut keys.
    QTest::newRow("the screen") << 10121100 << "kiv21100.html"
                                << QString::fromUtf8("Geração do Plano de Vôo (KIV21100)")
                                << QStringList{QString::fromUtf8("Filial não cadastrada."), "Ctrl+Z", "F6",
                                               QString::fromUtf8("Período bloqueado. Operação não permitida."),
                                               QString::fromUtf8("Não existem vôos selecionados!")};
    QTest::newRow("the zero-quantity dialog")
        << 10121101 << "kiv21101.html" << QString::fromUtf8("Vôo(s) que possue(m) quantidade(s) zerada(s) (KIV21101)")
        << QStringList{"Qtde.Standby", "Ctrl+Z"};
    QTest::newRow("a context without a page")
        << 42 << "index.html" << QString::fromUtf8("Ajuda do KIV - Operações") << QStringList{"KIV21100"};
    // With no phrases listed, this row checks only that context 0 also falls back to the index
    // page and its title.
    QTest::newRow("no context") << 0 << "index.html" << QString::fromUtf8("Ajuda do KIV - Operações") << QStringList{};
}

void TstHelpWindow::contexts()
{
    QFETCH(int, context);
    QFETCH(QString, page);
    QFETCH(QString, title);
    QFETCH(QStringList, says);

    // The pages of the build, where an installed shell finds its own: next to the program.
    QWidget main;
    HelpWindow *window = showHelp(&main, context);
    QVERIFY(window->isVisible());
    QCOMPARE(window->currentPage(), page);
    QCOMPARE(window->windowTitle(), QString::fromUtf8("Ajuda - ") + title);
    // Plain text drops the markup, so the phrases are compared as the reader sees them.
    const QString text = window->browser()->toPlainText();
    for (const QString &s : says)
        QVERIFY2(text.contains(s), qPrintable(s));
    // One window for the shell: the next context replaces the page.
    QCOMPARE(showHelp(&main, 10121101), window);
}

void TstHelpWindow::linksLeadToPages()
{
    const QDir dir(HelpPages::defaultFolder());
    const QStringList pages = dir.entryList({"*.html"});
    // Without this, an empty or missing folder would give the loop nothing to check and the test
    // would pass.
    QVERIFY(pages.contains("index.html"));
    // Group 1 is the file and group 2 the anchor with its "#": "a.html#x" gives "a.html" and "#x",
    // while "#x" alone leaves group 1 empty.
    static const QRegularExpression href(QStringLiteral("href=\"([^\"#]*)(#[^\"]*)?\""));
    for (const QString &page : pages) {
        QFile f(dir.filePath(page));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(f.readAll());
        for (auto it = href.globalMatch(html); it.hasNext();) {
            const auto m = it.next();
            // A link that is only an anchor points into the page that holds it.
            const QString target = m.captured(1).isEmpty() ? page : m.captured(1);
            QVERIFY2(dir.exists(target), qPrintable(page + " links to " + target));
            // A length above 1 passes over links without an anchor and a bare "#", which names
            // none. For "#x" the target file must contain id="x".
            if (m.captured(2).size() > 1) {
                QFile t(dir.filePath(target));
                QVERIFY(t.open(QIODevice::ReadOnly));
                QVERIFY2(t.readAll().contains(QStringLiteral("id=\"%1\"").arg(m.captured(2).mid(1)).toUtf8()),
                         qPrintable(page + " links to a missing anchor " + m.captured(0)));
            }
        }
    }
    // The scan above starts from files that exist, so it cannot notice that a context's own page
    // is absent; these two are asked for by context.
    HelpPages installed;
    for (int context : {10121100, 10121101})
        QVERIFY2(!installed.pathOf(installed.pageFor(context)).isEmpty(), qPrintable(QString::number(context)));
}

void TstHelpWindow::missingHelpFolder()
{
    QTemporaryDir empty;
    // "nada" is never created in the temporary folder, so the help folder itself is missing, not
    // just empty. The window must still open, explain this in its text and name no current page.
    HelpWindow window(HelpPages(empty.filePath("nada")));
    window.showContext(10121100);
    QVERIFY(window.isVisible());
    QVERIFY(window.currentPage().isEmpty());
    QVERIFY(window.browser()->toPlainText().contains(QString::fromUtf8("não estão instaladas")));
}

QTEST_MAIN(TstHelpWindow)
#include "tst_helpwindow.moc"
