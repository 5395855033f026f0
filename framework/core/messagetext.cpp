#include "framework/core/messagetext.h"
#include "framework/core/kiverror.h"

namespace kiv {

QString quoted(const QString &value) { return QLatin1Char('\'') + value + QLatin1Char('\''); }

QString failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Error &e) {
        return e.text();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Falha inesperada.");
    }
}

} // namespace kiv
