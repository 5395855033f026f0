#pragma once
// The busy animation shown over the main window while a blocking call runs. Shows nest: the
// animation stays until every show has been matched by a hide. It turns while the call waits
// (the UI thread runs its timers, see framework/net/uiwait.h) and, after two seconds, tells the
// seconds elapsed.
#include "framework/host/kivframeworkexport.h"
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

class QTimer;

namespace kiv {

class KIVFRAMEWORK_EXPORT BusyAnimation : public QWidget {
    Q_OBJECT
public:
    explicit BusyAnimation(QWidget *parent = nullptr);

    void showOver(QWidget *over, int kind); // kinds 0 (connecting), 1 (processing), 6 (loading)
    void hideOne();
    int depth() const { return m_depth; }
    // The text shown: the kind's, then the seconds elapsed once they are two or more.
    QString text() const;
    // Frames drawn since the animation was shown.
    int frames() const { return m_frames; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_depth = 0;
    int m_kind = 0;
    int m_angle = 0;
    int m_frames = 0;
    QElapsedTimer m_since;
    QTimer *m_timer = nullptr;
};

} // namespace kiv
