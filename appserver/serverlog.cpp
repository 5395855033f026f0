/*
 * Sends server log lines to Qt's logging and, when there is one, to a sink. The process-wide
 * pattern and level rules set by configureProcess shape only the Qt side; write hands lines to the
 * sink without regard to them.
 */
#include "appserver/serverlog.h"
#include "framework/core/kiverror.h"

#include <iterator>

namespace kiv::appserver {

Q_LOGGING_CATEGORY(lcServer, "kiv.appserver")
Q_LOGGING_CATEGORY(lcAccess, "kiv.appserver.access")
Q_LOGGING_CATEGORY(lcLogin, "kiv.appserver.login")

void ServerLog::write(QtMsgType type, const QLoggingCategory &category, const QString &line) const
{
    if (category.isEnabled(type)) {
        const QMessageLogger logger(nullptr, 0, nullptr, category.categoryName());
        switch (type) {
        case QtDebugMsg: logger.debug().noquote() << line; break;
        case QtInfoMsg: logger.info().noquote() << line; break;
        default: logger.warning().noquote() << line; break;
        }
    }
    // Outside the level check on purpose, so a sink sees lines the rules silence. Categories are
    // compared by address, as lcAccess() answers the same object each time.
    if (m_sink && &category != &lcAccess())
        m_sink(line);
}

QString ServerLog::clientText(const QString &text)
{
    constexpr int kMax = 40;
    // Cut first, so the loop handles at most 40 characters however long the input; a cut text ends
    // up with 41, counting the ellipsis.
    QString safe = text.left(kMax);
    for (QChar &c : safe)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
            || c.category() == QChar::Separator_Paragraph)
            c = QLatin1Char('?');
    if (text.size() > kMax)
        safe += QStringLiteral("…");
    return safe;
}

void ServerLog::configureProcess(const QString &level)
{
    const QStringList levels{QStringLiteral("debug"), QStringLiteral("info"), QStringLiteral("warning"),
                             QStringLiteral("error")};
    const int lowest = levels.indexOf(level);
    if (lowest < 0)
        throw Error(QStringLiteral("--log-level takes debug, info, warning or error, not \"%1\".").arg(level));
    qSetMessagePattern(QStringLiteral("%{time yyyy-MM-ddTHH:mm:ss.zzz} "
                                      "%{if-debug}debug%{endif}%{if-info}info%{endif}%{if-warning}warning%{endif}"
                                      "%{if-critical}error%{endif}%{if-fatal}fatal%{endif} %{category}: %{message}"));
    // QT_LOGGING_RULES, read after these rules, still overrides them.
    QStringList rules;
    const char *const types[] = {"debug", "info", "warning"};
    // Each level below the chosen one is switched off: "warning" is index 2, so debug and info go;
    // "debug" is 0 and adds no rule. The wildcard covers the access and login categories too.
    for (int i = 0; i < lowest && i < int(std::size(types)); ++i)
        rules << QStringLiteral("kiv.appserver*.%1=false").arg(QLatin1String(types[i]));
    QLoggingCategory::setFilterRules(rules.join(QLatin1Char('\n')));
}

} // namespace kiv::appserver
