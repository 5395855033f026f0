/*
 * Edits a date as masked text: the text is the only store, the date is parsed from it on each
 * call, and each text change recolours it.
 */
#include "framework/widgets/dateeditplus.h"
#include "framework/core/texthelpers.h"

#include <QPalette>

namespace kiv {

TDateEditPlus::TDateEditPlus(const QString &name, QWidget *parent) : QLineEdit(parent)
{
    setObjectName(name);
    setInputMask(QStringLiteral("99/99/9999;_"));
    NomeSemana = NomesSemana();
    connect(this, &QLineEdit::textChanged, this, [this] { updateColor(); });
}

bool TDateEditPlus::IsEmpty() const
{
    // The mask's slashes stay in the text of an empty edit, so only digits tell.
    for (const QChar c : text())
        if (c.isDigit())
            return false;
    return true;
}

QString TDateEditPlus::DateText() const { return IsEmpty() ? QString() : text(); }

QDate TDateEditPlus::Date() const
{
    if (IsEmpty())
        return {};
    return QDate::fromString(text(), QStringLiteral("dd/MM/yyyy"));
}

void TDateEditPlus::SetDate(const QDate &date)
{
    setText(date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString());
}

void TDateEditPlus::updateColor()
{
    QPalette p = palette();
    // Text may already hold ValidDateColor, so the plain colour comes from WindowText.
    p.setColor(QPalette::Text, Date().isValid() ? ValidDateColor : palette().color(QPalette::WindowText));
    setPalette(p);
}

} // namespace kiv
