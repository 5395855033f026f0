#pragma once
// Translation of the application server's failure texts into the screen's own messages.
// Database errors ("ORA" anywhere, in capitals) pass through untouched; business failures
// arrive as a marker, a 10-character key of the message table and a short argument.
#include "kiv21100/module/kiv21100export.h"
#include <QString>
#include <exception>

namespace kiv {
class TMessages;
}

namespace kiv21100 {

struct ServerErrorReading {
    bool passOn = false; // a database error: the exception goes on unchanged
    QString key;
    QString argument; // trimmed
};

// Reads a failure text: "ORA" first, then the ¿ form (20-character argument), else the #
// form (5-character argument; without any "#" the first 10 characters are the key).
KIV21100_EXPORT ServerErrorReading readServerError(const QString &text);

// The message with the argument in place of its "%s" or "%S"; unchanged without one.
KIV21100_EXPORT QString formatMessage(const QString &message, const QString &argument);

// Called from the failure path of an operation with the caught exception: lets pending
// window messages run, then passes the exception on, or shows the translated message and
// abandons the operation. Never returns. The caller hides its busy animation first.
// A key the table does not hold passes the exception on unchanged, so the operator reads the
// server's own words instead of an empty box.
[[noreturn]] KIV21100_EXPORT void TrataErroServidor(const std::exception_ptr &error, const kiv::TMessages &table);

} // namespace kiv21100
