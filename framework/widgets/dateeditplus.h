#pragma once
// Date edit of the suite: "dd/mm/yyyy" typed over a mask, may be empty; shows a valid date in
// ValidDateColor.
#include "framework/host/kivframeworkexport.h"
#include <QColor>
#include <QDate>
#include <QLineEdit>
#include <QStringList>

namespace kiv {

class KIVFRAMEWORK_EXPORT TDateEditPlus : public QLineEdit {
    Q_OBJECT
public:
    explicit TDateEditPlus(const QString &name, QWidget *parent = nullptr);

    QDate Date() const;              // invalid while empty or not a date
    void SetDate(const QDate &date); // an invalid date empties the edit
    bool IsEmpty() const;            // no digit typed
    QString DateText() const;        // "" when empty, else the text as shown

    QStringList NomeSemana; // week-day names, Sunday first
    bool SaveTime = false;
    QColor ValidDateColor = Qt::blue;
    // A date-valued setting the edit keeps for itself (the default shown when it is empty).
    QDate DefaultToday;

private:
    void updateColor();
};

} // namespace kiv
