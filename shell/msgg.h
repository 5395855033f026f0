#pragma once
// The host's general message table, shared by every module through MsgG(key). Texts with
// %1.. take arguments filled in by the shell.
#include <QString>
#include <QStringList>

namespace kiv::shell {

// Text of the key; the empty text for an unknown key.
QString msgG(const QString &key);
// The keys of the table, in table order (for the tests and the documentation).
QStringList msgGKeys();

} // namespace kiv::shell
