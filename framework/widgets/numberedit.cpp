/*
 * A right-aligned line edit whose validator limits typing to 0 to 99999, while SetValue writes
 * through setText, which skips the validator.
 */
#include "framework/widgets/numberedit.h"

#include <QIntValidator>

namespace kiv {

TNumberEdit::TNumberEdit(const QString &name, QWidget *parent) : QLineEdit(parent)
{
    setObjectName(name);
    setValidator(new QIntValidator(0, 99999, this));
    setAlignment(Qt::AlignRight);
}

int TNumberEdit::Value() const { return text().trimmed().toInt(); }
void TNumberEdit::SetValue(int value) { setText(QString::number(value)); }

} // namespace kiv
