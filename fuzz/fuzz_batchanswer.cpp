// The answer to a batch of three calls (ids 1 to 3) as the screen reads it: any bytes. The
// reader splits the array by its brackets and strings alone; whatever it hands to a call must
// be what Qt's parser reads in the same text: a result or failure only from an array of answers
// that Qt reads whole, taken from the first answer with the call's id; an array holding anything
// but answer objects fails every call alike. A difference is a fault.
#include "framework/protocol/jsonrpc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>

namespace {

const QList<kiv::rpc::Call> kCalls{{"a", {}}, {"b", {}}, {"c", {}}};

// The first answer of the array for the call of this id, or none.
QJsonObject answerFor(const QJsonArray &answers, int id)
{
    for (const QJsonValue a : answers)
        if (a.isObject() && a.toObject().value(QLatin1String("id")).isDouble()
            && a.toObject().value(QLatin1String("id")).toInteger(-1) == id)
            return a.toObject();
    return {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const kiv::rpc::BatchAnswer batch = kiv::rpc::parseBatchAnswer(bytes, 1, kCalls);
    if (batch.refused) {
        if (!batch.results.isEmpty())
            std::abort();
        return 0;
    }
    if (batch.results.size() != kCalls.size())
        std::abort();
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    // An array with an element that is no answer object is no batch answer at all: every call
    // fails with the same text, whatever answers stand beside it.
    bool onlyObjects = doc.isArray();
    for (const QJsonValue a : doc.array())
        onlyObjects = onlyObjects && a.isObject();
    if (doc.isArray() && !onlyObjects) {
        for (const kiv::RemoteResult &r : batch.results)
            if (r.ok || r.errorText != batch.results.first().errorText)
                std::abort();
        return 0;
    }
    for (int i = 0; i < 3; ++i) {
        const kiv::RemoteResult &r = batch.results.at(i);
        const QJsonObject answer = doc.isArray() ? answerFor(doc.array(), i + 1) : QJsonObject();
        if (r.ok) {
            // only from an array Qt reads, with an answer for this call that is no error (an
            // answer without an error is a result, as for a single call)
            if (!doc.isArray() || answer.isEmpty() || answer.contains(QLatin1String("error")))
                std::abort();
            const QJsonObject result = answer.value(QLatin1String("result")).toObject();
            if (r.params != result.value(QLatin1String("params")).toArray())
                std::abort();
            const QJsonValue qtData = result.value(QLatin1String("data"));
            if (r.dataRows.isEmpty() ? r.data != qtData : !qtData.isObject())
                std::abort();
        } else if (doc.isArray() && answer.contains(QLatin1String("error"))) {
            const QString message =
                answer.value(QLatin1String("error")).toObject().value(QLatin1String("message")).toString();
            if (r.errorText != message)
                std::abort();
        }
    }
    return 0;
}
