#pragma once
// The screen's message table (msgPadrao): 44 entries "key|text".
#include <QStringList>

namespace kiv21100 {

const QStringList &messageTableLines();

} // namespace kiv21100
