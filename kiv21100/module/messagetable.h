#pragma once
// The screen's message table (msgPadrao): 44 entries "key|text".
#include "kiv21100/module/kiv21100export.h"
#include <QStringList>

namespace kiv21100 {

KIV21100_EXPORT const QStringList &messageTableLines();

} // namespace kiv21100
