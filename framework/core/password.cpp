#include "framework/core/password.h"
#include "framework/core/kiverror.h"

#include <sodium.h>

namespace kiv {

static void ensureSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw Error(QStringLiteral("A biblioteca de senhas não pôde ser iniciada."));
}

QString hashPassword(const QString &password)
{
    ensureSodium();
    const QByteArray clear = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, clear.constData(), static_cast<unsigned long long>(clear.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw Error(QStringLiteral("Memória insuficiente para verificar a senha."));
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString &typed, const QString &stored)
{
    ensureSodium();
    const QByteArray hash = stored.trimmed().toLatin1();
    if (!hash.startsWith("$argon2"))
        return false;
    const QByteArray clear = typed.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), clear.constData(), static_cast<unsigned long long>(clear.size()))
           == 0;
}

} // namespace kiv
