#pragma once
// Which focus moves inside a screen are the operator's. Qt also moves the focus by itself:
// when the focused control is hidden or disabled (restoring or maximizing a window in the
// multi-document area does that) it passes the focus on as if Tab had been pressed. Those
// moves are not the operator's: the screen hears nothing of them and the focus goes back to
// the control the operator was on. A move counts when it comes from the mouse, from a
// shortcut, from the Tab key really pressed, or from a focus call of the program.
//
// The screen hears of each counted move as (from, to), where from is the control the
// operator was on, which may differ from the control Qt took the focus from.
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace kiv21100 {

class OperatorFocus final : public QObject {
    Q_OBJECT
public:
    using Move = std::function<void(QWidget *from, QWidget *to)>;

    // Watches the focus inside screen for as long as both live.
    OperatorFocus(QWidget *screen, Move onMove);
    ~OperatorFocus() override;

    // Runs fn, which puts the focus somewhere as part of an operation that has already done
    // what leaving and entering would do: the move is not reported.
    void placeWithout(const std::function<void()> &fn);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focusChanged(QWidget *old, QWidget *now);
    bool inScreen(const QWidget *w) const;
    bool countedMove() const;
    void giveBack();

    QWidget *m_screen;
    Move m_onMove;
    QPointer<QWidget> m_operatorAt; // the control of the operator's last counted move
    bool m_tabKeyDown = false;      // a Tab or Backtab press is being delivered
    bool m_placing = false;
    int m_reason = 0; // Qt::FocusReason of the move under way
};

} // namespace kiv21100
