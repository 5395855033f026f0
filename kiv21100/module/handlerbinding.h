#pragma once
// A part's handler bound to a signal runs through the dispatcher as a handler of the screen
// the part belongs to, so that the rule of one handler at a time holds across the parts.
#include "framework/host/dispatcher.h"

namespace kiv21100 {

template <typename Sender, typename Signal, typename Part>
QMetaObject::Connection bindPartHandler(Sender *sender, Signal signal, QObject *screen, Part *part,
                                        void (Part::*handler)())
{
    return QObject::connect(sender, signal, part, [screen, part, handler](auto &&...) {
        kiv::runHandler(screen, [part, handler] { (part->*handler)(); });
    });
}

} // namespace kiv21100
