#pragma once
// Shows the host's busy animation for a stretch of an operation and hides it exactly once:
// by hide(), or when the scope ends on any path (failures included).
#include "framework/host/kivframeworkexport.h"
#include "framework/host/services.h"

namespace kiv {

class KIVFRAMEWORK_EXPORT BusyScope {
public:
    BusyScope() = default;
    BusyScope(QWidget *over, int kind) { show(over, kind); }
    ~BusyScope() { hide(); }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

    void show(QWidget *over, int kind)
    {
        if (m_shown)
            return;
        ActiveShowAvi(over, kind);
        m_shown = true;
    }
    void hide()
    {
        if (!m_shown)
            return;
        m_shown = false;
        DeactiveShowAvi();
    }
    bool shown() const { return m_shown; }

private:
    bool m_shown = false;
};

} // namespace kiv
