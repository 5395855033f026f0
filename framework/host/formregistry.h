#pragma once
// The suite passes form references between modules as 32-bit integers. Pointers do not fit
// on a 64-bit host, so forms get handles from this table; a closed form's handle resolves to
// nothing.
#include "framework/host/kivframeworkexport.h"
#include <QtGlobal>

class QWidget;

namespace kiv {

class KIVFRAMEWORK_EXPORT FormHandles {
public:
    static qint32 handleOf(QWidget *form);  // 0 for none; the same handle for the same live form
    static QWidget *resolve(qint32 handle); // nullptr for 0, unknown or closed forms
};

} // namespace kiv
