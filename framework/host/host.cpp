/*
 * Keeps the installed host in one plain pointer; asking for it before installation throws instead
 * of answering null.
 */
#include "framework/host/host.h"
#include "framework/core/kiverror.h"

namespace kiv {

static IHost *g_host = nullptr;

void installHost(IHost *h) { g_host = h; }
bool hasHost() { return g_host != nullptr; }

IHost &host()
{
    if (!g_host)
        throw Error(QStringLiteral("Nenhum hospedeiro instalado."));
    return *g_host;
}

} // namespace kiv
