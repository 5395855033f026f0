/*
 * Turns a server failure text into one of the screen's own messages, or lets the original
 * exception go on. TrataErroServidor takes the text out of the caught exception and gives it to
 * readServerError, which cuts a key and an argument out of it at fixed widths. The key is looked
 * up in the message table, and formatMessage puts the argument into what was found. Database
 * errors, empty texts and unknown keys leave by rethrowing the same exception pointer.
 */
#include "kiv21100/module/trataerroservidor.h"

#include "framework/core/kiverror.h"
#include "framework/forms/messages.h"
#include "framework/host/services.h"

namespace kiv21100 {

namespace {
const QChar kInvertedQuestion(0x00BF);

// N characters that end right before the first "*"; from the start of the text when fewer
// than N precede it or there is no "*".
QString argumentBeforeStar(const QString &text, int width)
{
    const int star = text.indexOf(QLatin1Char('*')) + 1; // 1-based, 0 for none
    // With width 5, "AB1234*" gives star = 7 and start = 2, so the result is "B1234".
    int start = star - width;
    if (start < 1)
        start = 1;
    return text.mid(start - 1, width);
}

// Covers everything up to the space plus the control characters from U+007F to U+009F; a no-break
// space is kept.
bool isBlankOrControl(QChar c) { return c.unicode() <= 0x20 || c.category() == QChar::Other_Control; }

QString trimBlanksAndControls(const QString &s)
{
    int b = 0, e = s.size();
    while (b < e && isBlankOrControl(s.at(b)))
        ++b;
    while (e > b && isBlankOrControl(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}
} // namespace

ServerErrorReading readServerError(const QString &text)
{
    ServerErrorReading r;
    if (text.contains(QLatin1String("ORA"), Qt::CaseSensitive)) {
        r.passOn = true;
        return r;
    }
    const int inverted = text.indexOf(kInvertedQuestion);
    if (inverted >= 0) {
        r.key = text.mid(inverted + 1, 10);
        r.argument = argumentBeforeStar(text, 20);
    } else {
        const int hash = text.indexOf(QLatin1Char('#'));
        r.key = hash >= 0 ? text.mid(hash + 1, 10) : text.left(10);
        r.argument = argumentBeforeStar(text, 5);
    }
    r.argument = trimBlanksAndControls(r.argument);
    return r;
}

QString formatMessage(const QString &message, const QString &argument)
{
    int at = message.indexOf(QLatin1String("%s"));
    const int upper = message.indexOf(QLatin1String("%S"));
    // The placeholder that comes first wins: in "Voo %S de %s" the positions are 4 and 10, so "%S"
    // is filled and "%s" stays.
    if (at < 0 || (upper >= 0 && upper < at))
        at = upper;
    if (at < 0)
        return message;
    QString formatted = message;
    formatted.replace(at, 2, argument);
    return formatted;
}

void TrataErroServidor(const std::exception_ptr &error, const kiv::TMessages &table)
{
    kiv::ProcessMessages(); // the screen repaints before any box is shown
    QString text;
    try {
        // Rethrowing is how the type behind the pointer is found out. The pointer must hold an
        // exception, since rethrowing a null one is undefined.
        std::rethrow_exception(error);
    } catch (const kiv::Abort &) {
        throw;
    } catch (const kiv::Error &e) {
        text = e.text();
    } catch (const std::exception &e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        throw;
    }
    if (text.isEmpty())
        std::rethrow_exception(error);
    const ServerErrorReading reading = readServerError(text);
    if (reading.passOn)
        std::rethrow_exception(error);
    const QString message = table.Msg(reading.key);
    if (message.isEmpty())
        std::rethrow_exception(error);
    kiv::MensErro(formatMessage(message, reading.argument), true);
    throw kiv::Abort(); // MensErro with its abort flag never returns normally
}

} // namespace kiv21100
