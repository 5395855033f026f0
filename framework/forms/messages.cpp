/*
 * Searches the "key|text" lines from the top at each lookup and builds no index, so lines replaced
 * through SetLines count from the next lookup on.
 */
#include "framework/forms/messages.h"

namespace kiv {

TMessages::TMessages(const QString &name, QObject *parent) : QObject(parent) { setObjectName(name); }

void TMessages::SetLines(const QStringList &lines) { m_lines = lines; }

QString TMessages::Key(int index) const { return m_lines.value(index).section(QLatin1Char('|'), 0, 0); }

QString TMessages::Msg(const QString &key) const
{
    for (const QString &line : m_lines) {
        const int bar = line.indexOf(QLatin1Char('|'));
        // The first match wins and only the first bar splits: "A|b|c" answers "b|c" for key "A".
        if (bar >= 0 && QStringView(line).left(bar) == key)
            return line.mid(bar + 1);
    }
    return {};
}

int TMessages::ShowMsg(const QString &key, MsgType type, MsgButtons buttons, int helpContext) const
{
    return host().messageBox(Msg(key), type, buttons, helpContext);
}

} // namespace kiv
