#pragma once
// What every part of the screen reaches of the frame: the form, which is the parent of its
// controls, holds the message table and is the screen the handler dispatcher knows, and the
// remote object the frame owns.
namespace kiv {
class TfrmRotiGeral;
}

namespace kiv21100 {

class RdmGeraPlanVoo;

struct ScreenContext {
    kiv::TfrmRotiGeral &form;
    RdmGeraPlanVoo &server;
};

} // namespace kiv21100
