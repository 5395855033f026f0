/*
 * Turns a help context number into an HTML page on disk and shows it in a text browser window. The
 * context table is read once, when a HelpPages is made; a lookup then goes from context to page
 * name to full path, with an empty path meaning the page is not there. HelpWindow tries the
 * context's page, then the index, then a built-in notice. showHelp is the entry that keeps one
 * window between calls and replaces it when needed.
 */
#include "shell/helpwindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QStyle>
#include <QTextBrowser>
#include <QTextStream>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace kiv::shell {

const QString HelpPages::kIndex = QStringLiteral("index.html");

// A table that cannot be opened leaves m_pages empty, and pageFor then answers the index for every
// context.
HelpPages::HelpPages(const QString &folder) : m_folder(folder)
{
    QFile f(QDir(folder).filePath(QStringLiteral("contexts.txt")));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool ok = false;
        const int context = parts.value(0).toInt(&ok);
        // Exactly two fields are needed, the first a number: "12 flights.html" maps 12, while "12
        // my page.html" splits into three parts and is skipped. A context listed twice keeps its
        // last page, since insert replaces.
        if (ok && parts.size() == 2)
            m_pages.insert(context, parts[1]);
    }
}

QString HelpPages::defaultFolder()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/kiv/help"));
}

QString HelpPages::pageFor(int context) const { return m_pages.value(context, kIndex); }

QString HelpPages::pathOf(const QString &page) const
{
    const QString path = QDir(m_folder).filePath(page);
    return QFileInfo(path).isFile() ? path : QString();
}

HelpWindow::HelpWindow(HelpPages pages, QWidget *parent) : QWidget(parent, Qt::Window), m_pages(std::move(pages))
{
    setObjectName(QStringLiteral("frmAjuda"));
    resize(720, 560);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *bar = new QHBoxLayout;
    auto button = [this, bar](const char *name, QStyle::StandardPixmap icon, const QString &tip) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(tip);
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    QToolButton *back = button("btnVoltar", QStyle::SP_ArrowBack, tr("Voltar"));
    QToolButton *forward = button("btnAvancar", QStyle::SP_ArrowForward, tr("Avançar"));
    QToolButton *index = button("btnIndice", QStyle::SP_DirHomeIcon, tr("Índice"));
    bar->addStretch(1);
    layout->addLayout(bar);

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("txbAjuda"));
    m_browser->setOpenExternalLinks(true);
    m_browser->setSearchPaths({m_pages.folder()});
    layout->addWidget(m_browser, 1);

    // Both start disabled because the browser signals availability only once its history changes.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QWidget::setEnabled);
    connect(back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    // Context 0 reaches the index as long as the table gives 0 no page of its own.
    connect(index, &QToolButton::clicked, this, [this] { showContext(0); });
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] { updateTitle(); });
}

void HelpWindow::showContext(int context)
{
    QString path = m_pages.pathOf(m_pages.pageFor(context));
    if (path.isEmpty())
        path = m_pages.pathOf(HelpPages::kIndex);
    if (path.isEmpty()) {
        m_browser->setHtml(tr("<h2>Ajuda</h2><p>As páginas de ajuda não estão instaladas em %1.</p>")
                               .arg(m_pages.folder().toHtmlEscaped()));
        // setHtml emits no sourceChanged, so the title is refreshed by hand; the other branch gets
        // it through the signal.
        updateTitle();
    } else {
        m_browser->setSource(QUrl::fromLocalFile(path));
    }
    show();
    raise();
    activateWindow();
}

QString HelpWindow::currentPage() const
{
    const QUrl source = m_browser->source();
    return source.isLocalFile() ? QFileInfo(source.toLocalFile()).fileName() : QString();
}

void HelpWindow::updateTitle()
{
    const QString title = m_browser->documentTitle();
    setWindowTitle(title.isEmpty() ? tr("Ajuda") : tr("Ajuda - %1").arg(title));
}

HelpWindow *showHelp(QWidget *mainWindow, int context)
{
    // The window deletes itself on close, and also dies with its parent; the QPointer then turns
    // null and the next call makes a new one.
    static QPointer<HelpWindow> window;
    if (!window || window->parentWidget() != mainWindow) {
        delete window.data();
        window = new HelpWindow(HelpPages(), mainWindow);
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->showContext(context);
    return window;
}

} // namespace kiv::shell
