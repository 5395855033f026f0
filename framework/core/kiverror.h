#pragma once
// Failures travel as exceptions. kiv::Error carries the text the operator sees;
// kiv::Abort ends an operation silently (its message was already shown, or none is due).
#include "framework/core/kivcoreexport.h"
#include <QString>
#include <exception>

namespace kiv {

class KIVCORE_EXPORT Error : public std::exception {
public:
    explicit Error(QString text) : m_text(std::move(text)), m_utf8(m_text.toUtf8()) {}
    const QString &text() const noexcept { return m_text; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};

// Ends the running operation without any message.
class KIVCORE_EXPORT Abort : public Error {
public:
    Abort() : Error(QStringLiteral("Operation aborted")) {}
};

// A database engine failed; the text is the engine's own and is never translated.
class KIVCORE_EXPORT DatabaseError : public Error {
public:
    using Error::Error;
};

// The application server reported a failure, or could not be reached.
class KIVCORE_EXPORT ServerError : public Error {
public:
    using Error::Error;
};

// A text could not be converted to the number or date asked for.
class KIVCORE_EXPORT ConversionError : public Error {
public:
    using Error::Error;
};

} // namespace kiv
