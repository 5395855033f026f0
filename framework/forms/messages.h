#pragma once
// A form's message table: one entry per line, "key|text". Every user message is looked up
// by key.
#include "framework/host/host.h"
#include "framework/host/kivframeworkexport.h"

#include <QObject>
#include <QStringList>

namespace kiv {

class KIVFRAMEWORK_EXPORT TMessages : public QObject {
    Q_OBJECT
public:
    explicit TMessages(const QString &name, QObject *parent = nullptr);

    void SetLines(const QStringList &lines);
    const QStringList &Lines() const { return m_lines; }
    int Count() const { return m_lines.size(); }
    QString Key(int index) const;

    // Text of the entry with that key; the empty text when the table holds no such key.
    QString Msg(const QString &key) const;
    // Shows the key's text in the host's message box; answers the modal result.
    int ShowMsg(const QString &key, MsgType type, MsgButtons buttons, int helpContext = 0) const;

private:
    QStringList m_lines;
};

} // namespace kiv
