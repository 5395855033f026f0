#pragma once
// Flat button of the suite: picture and/or caption, hint as tool tip. Disabled, its picture is
// drawn plainly faded, so a monochrome one does not look the same as when it can be pressed.
#include "framework/host/kivframeworkexport.h"
#include <QToolButton>

namespace kiv {

class KIVFRAMEWORK_EXPORT TButtonFlat : public QToolButton {
    Q_OBJECT
public:
    explicit TButtonFlat(const QString &name, QWidget *parent = nullptr);
    void SetCaption(const QString &caption) { setText(caption); }
    void SetHint(const QString &hint) { setToolTip(hint); }
    QString Hint() const { return toolTip(); }
    // A whole-number property a shared handler can read (the pressed button's code).
    int Tag = 0;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace kiv
