/*
 * Declares a line edit read and set as an int, so empty text and a typed 0 read alike.
 */
#pragma once
// Whole-number edit.
#include "framework/host/kivframeworkexport.h"
#include <QLineEdit>

namespace kiv {

class KIVFRAMEWORK_EXPORT TNumberEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TNumberEdit(const QString &name, QWidget *parent = nullptr);
    int Value() const; // 0 while empty
    void SetValue(int value);
};

} // namespace kiv
