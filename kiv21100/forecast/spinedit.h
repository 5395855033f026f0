#pragma once
// A spin edit whose text is what the operator typed: the arrows step the number in it, and
// nothing else rewrites it. Qt's number spin box puts its last valid number back, or writes
// "00" as "0", whenever it loses the focus or a mouse press lands elsewhere; the screen must
// send what the box shows (an empty box is a text that does not convert).
#include "kiv21100/module/kiv21100export.h"
#include <QAbstractSpinBox>

namespace kiv21100 {

class KIV21100_EXPORT TSpinEdit final : public QAbstractSpinBox {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    TSpinEdit(const QString &name, QWidget *parent);

    void setText(const QString &text);
    void setValue(int value) { setText(QString::number(value)); }

    void stepBy(int steps) override;
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
};

} // namespace kiv21100
