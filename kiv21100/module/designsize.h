#pragma once
// The screen keeps its design client size and a border that does not resize; maximizing is
// allowed and gives the screen the whole area until it is restored.
#include <QObject>
#include <QSize>

class QWidget;

namespace kiv21100 {

class DesignSize final : public QObject {
    Q_OBJECT
public:
    // Fixes form at size; a child of the form.
    DesignSize(QWidget *form, const QSize &size);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow(QWidget *frame);

    QWidget *m_form;
    QSize m_size;
    QObject *m_frame = nullptr;
};

} // namespace kiv21100
