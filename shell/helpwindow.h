#pragma once
// The shell's help: pages in HTML, installed with the product in <program folder>/../share/kiv/help,
// named by the help contexts the screens use (contexts.txt: "<context> <page>" per line). A
// context without a page opens the index; help that is not installed says so in the window.
#include <QHash>
#include <QString>
#include <QWidget>

class QTextBrowser;

namespace kiv::shell {

class HelpPages {
public:
    explicit HelpPages(const QString &folder = defaultFolder());
    static QString defaultFolder();

    QString folder() const { return m_folder; }
    // The page file of a context; the index for a context without one.
    QString pageFor(int context) const;
    // The page's full path; empty when the page is not there.
    QString pathOf(const QString &page) const;

    static const QString kIndex;

private:
    QString m_folder;
    QHash<int, QString> m_pages;
};

// One window of help pages (a text browser with back, forward and the index).
class HelpWindow : public QWidget {
public:
    explicit HelpWindow(HelpPages pages, QWidget *parent = nullptr);

    // Shows the page of the context and brings the window up.
    void showContext(int context);
    QTextBrowser *browser() const { return m_browser; }
    // The page on display (file name), empty when none could be shown.
    QString currentPage() const;

private:
    void updateTitle();

    HelpPages m_pages;
    QTextBrowser *m_browser = nullptr;
};

// The shell's one help window, a window of its own over the main window (made on first use);
// answers the page shown.
HelpWindow *showHelp(QWidget *mainWindow, int context);

} // namespace kiv::shell
