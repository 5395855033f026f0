/*
 * Steps the whole number in a free-text spin box and leaves any other typed text as it is, because
 * validation accepts every input and the fix-up changes nothing.
 */
#include "kiv21100/forecast/spinedit.h"

#include <QLineEdit>

namespace kiv21100 {

TSpinEdit::TSpinEdit(const QString &name, QWidget *parent) : QAbstractSpinBox(parent)
{
    setObjectName(name);
    setText(QStringLiteral("0"));
}

void TSpinEdit::setText(const QString &text) { lineEdit()->setText(text); }

void TSpinEdit::stepBy(int steps)
{
    // A text that is no number steps from 0.
    setText(QString::number(text().trimmed().toInt() + steps));
    selectAll();
}

QValidator::State TSpinEdit::validate(QString &, int &) const { return QValidator::Acceptable; }

void TSpinEdit::fixup(QString &) const {}

} // namespace kiv21100
