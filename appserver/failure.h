#pragma once
// Failures of the remote methods. Every text reaches the operator exactly as written here.
// Business failures travel as markers that the screen turns into a message of its own table:
//   "#" + 10-character key + argument right-aligned in 5 characters + "*"
//   "¿" + 10-character key + argument right-aligned in 20 characters + "*"
// Other failures are sentences that name what went wrong.
#include "framework/core/kiverror.h"

#include <QDateTime>
#include <QString>

namespace kiv::appserver {

// A failure of a method that the caller must see (JSON-RPC code -32000).
class MethodFailure : public kiv::Error {
public:
    using Error::Error;
};

// A call whose arguments do not match the method (JSON-RPC code -32602).
class InvalidParams : public kiv::Error {
public:
    using Error::Error;
};

QString shortMarker(const QString &key, const QString &argument);
QString longMarker(const QString &key, const QString &argument);
// A sentence followed by a short key that ends the text ("... #Dt_Inv"): the screen shows the
// key's message, a log or a plain client reads the sentence.
QString sentenceWithKey(const QString &sentence, const QString &key);

// A value quoted in a sentence, with the characters that mark a key taken out.
QString quoted(const QString &value);

// "AB 1234/01": airline sign, flight number, leg.
QString flightText(const QString &sgCia, const QString &nrVoo, const QString &cdTrecho);
// "05/03/2004 06:45"
QString dateTimeText(const QDateTime &dt);

} // namespace kiv::appserver
