/*
 * Builds JSON-RPC 2.0 requests and answers as compact text and reads answers back into
 * RemoteResult. Single answers and the members of a batch pass through the same readAnswer, which
 * takes a packet's plain rows out before Qt parses the rest. A batch is first cut into the texts
 * of its answers, then each is matched to its call by id, since the order of the answers is not
 * relied on. Failures to read an answer are returned as error text, not thrown.
 */
#include "framework/protocol/jsonrpc.h"
#include "framework/protocol/plainrows.h"
#include "framework/protocol/wiredatetime.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <optional>

namespace kiv::rpc {

QString toWire(const QDateTime &dt) { return wire::dateTimeText(dt); }

// The date and time form is tried first; a date alone becomes midnight of that day, and text in
// neither form gives an invalid QDateTime.
QDateTime dateTimeFromWire(const QString &text)
{
    QDateTime dt = wire::dateTimeFromText(text);
    if (dt.isValid())
        return dt;
    const QDate day = wire::dateFromText(text);
    return day.isValid() ? QDateTime(day, QTime(0, 0)) : QDateTime();
}

QByteArray request(qint64 id, const QString &method, const QJsonArray &params)
{
    QJsonObject o{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray success(const QJsonValue &id, const QJsonValue &data, const QJsonArray &params)
{
    QJsonObject result{{"data", data.isUndefined() ? QJsonValue() : data}, {"params", params}};
    QJsonObject o{{"jsonrpc", "2.0"}, {"id", id}, {"result", result}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Puts data that is already JSON text into the answer without parsing it. dataJson must be one
// complete JSON value, because nothing here checks it.
QByteArray successWritten(const QJsonValue &id, const QByteArray &dataJson, const QJsonArray &params)
{
    // {"id":<id>,"jsonrpc":"2.0","result":{"data":<data>,"params":<params>}}, the id written
    // as Qt writes it inside an array
    const QByteArray idText = QJsonDocument(QJsonArray{id}).toJson(QJsonDocument::Compact);
    const QByteArray paramsText = QJsonDocument(params).toJson(QJsonDocument::Compact);
    QByteArray out;
    // The fixed text takes 52 bytes, so 64 on top of the three parts is enough and the buffer does
    // not grow while it is filled.
    out.reserve(dataJson.size() + paramsText.size() + idText.size() + 64);
    out += "{\"id\":";
    // Drops the brackets of the one-element array: [7] becomes 7, and a string id keeps its
    // quotes.
    out += QByteArrayView(idText).sliced(1, idText.size() - 2);
    out += ",\"jsonrpc\":\"2.0\",\"result\":{\"data\":";
    out += dataJson;
    out += ",\"params\":";
    out += paramsText;
    out += "}}";
    return out;
}

QByteArray failure(const QJsonValue &id, int code, const QString &message, const QJsonObject &data)
{
    QJsonObject error{{"code", code}, {"message", message}};
    if (!data.isEmpty())
        error.insert(QLatin1String("data"), data);
    QJsonObject o{{"jsonrpc", "2.0"}, {"id", id}, {"error", error}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

namespace {

QString notJsonRpc() { return QStringLiteral("O servidor de aplicação enviou uma resposta que não é JSON-RPC."); }

// One answer object read from its text, with the id and error code it carries.
struct ReadAnswer {
    bool isObject = false; // JSON text of an object: the result says the rest
    QJsonValue id;
    int errorCode = 0;
    RemoteResult result;
};

// Leaves isObject false when the text is not a JSON object, so that the batch reader can tell an
// unreadable answer from an error the server sent.
ReadAnswer readAnswer(QByteArrayView body)
{
    ReadAnswer a;
    RemoteResult &r = a.result;
    // A packet's plain rows stay text for the record set to read; Qt's parser reads the rest
    // of the answer with an empty array in their place (valid exactly when the whole is).
    qsizetype rowsBegin = 0, rowsEnd = 0;
    int rowCount = 0;
    const bool rowsCut = findAnswerRows(body, &rowsBegin, &rowsEnd, &rowCount);
    QByteArray envelope;
    if (rowsCut) {
        // The 2 is for the empty array put in: a body of 1000 bytes with rows from 100 to 900
        // leaves an envelope of 202.
        envelope.reserve(body.size() - (rowsEnd - rowsBegin) + 2);
        envelope.append(body.data(), rowsBegin);
        envelope.append("[]");
        envelope.append(body.data() + rowsEnd, body.size() - rowsEnd);
    }
    QJsonParseError err{};
    // The parser copies what it keeps: the body is only read.
    const QJsonDocument doc =
        QJsonDocument::fromJson(rowsCut ? envelope : QByteArray::fromRawData(body.data(), body.size()), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        r.errorText = notJsonRpc();
        return a;
    }
    a.isObject = true;
    const QJsonObject o = doc.object();
    a.id = o.value(QLatin1String("id"));
    if (o.contains(QLatin1String("error"))) {
        const QJsonObject error = o.value(QLatin1String("error")).toObject();
        a.errorCode = error.value(QLatin1String("code")).toInt();
        r.errorText = error.value(QLatin1String("message")).toString();
        return a;
    }
    const QJsonObject result = o.value(QLatin1String("result")).toObject();
    r.ok = true;
    r.data = result.value(QLatin1String("data"));
    if (rowsCut) {
        // A copy, because body is only a view and may point into an HTTP response that is gone
        // before the rows are read.
        r.dataRows.json = body.sliced(rowsBegin, rowsEnd - rowsBegin).toByteArray();
        r.dataRows.count = rowCount;
    }
    r.params = result.value(QLatin1String("params")).toArray();
    return a;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The texts of the values of a JSON array, found by its brackets and strings alone (each value
// is checked when it is read); false when text is not an array so delimited.
bool splitArray(QByteArrayView text, QList<QByteArrayView> *values)
{
    const char *at = text.data();
    const char *const end = at + text.size();
    const auto skipSpace = [&] {
        while (at < end && isSpace(*at))
            ++at;
    };
    skipSpace();
    if (at == end || *at != '[')
        return false;
    ++at;
    skipSpace();
    if (at < end && *at == ']') {
        ++at;
        skipSpace();
        return at == end;
    }
    while (at < end) {
        // Commas count only at depth 0 and outside strings: [{"a":[1,2]},3] gives the two texts
        // {"a":[1,2]} and 3.
        const char *const begin = at;
        int depth = 0;
        bool inString = false;
        for (; at < end; ++at) {
            const char c = *at;
            if (inString) {
                // Steps over the escaped character, so that \" does not end the string.
                if (c == '\\')
                    ++at;
                else if (c == '"')
                    inString = false;
            } else if (c == '"') {
                inString = true;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (depth == 0)
                    break;
                --depth;
            } else if (c == ',' && depth == 0) {
                break;
            }
        }
        // The text ended inside a value. A backslash as the last character moves at beyond end,
        // hence the comparison with >=.
        if (at >= end || depth != 0 || inString)
            return false;
        // The views point into text, which must outlive them.
        values->append(QByteArrayView(begin, at - begin));
        if (*at++ == ']') {
            skipSpace();
            return at == end;
        }
    }
    return false;
}

} // namespace

RemoteResult parseAnswer(const QByteArray &body) { return readAnswer(body).result; }

// Numbers the calls in a row from firstId, which parseBatchAnswer must be given again to find each
// answer's call.
QByteArray batchRequest(qint64 firstId, const QList<Call> &calls)
{
    QByteArray out("[");
    for (qsizetype i = 0; i < calls.size(); ++i) {
        if (i > 0)
            out += ',';
        out += request(firstId + i, calls.at(i).method, calls.at(i).params);
    }
    out += ']';
    return out;
}

BatchAnswer parseBatchAnswer(const QByteArray &body, qint64 firstId, const QList<Call> &calls)
{
    BatchAnswer batch;
    QList<QByteArrayView> texts;
    if (!splitArray(body, &texts)) {
        // Not an array: a server that takes no batches refuses the request as a whole.
        const ReadAnswer single = readAnswer(body);
        // Only this error code means that batches are not taken; the caller may then send the
        // calls one by one. Any other single answer fails every call of the batch.
        if (single.isObject && single.errorCode == InvalidRequest) {
            batch.refused = true;
            return batch;
        }
        RemoteResult failed;
        failed.errorText =
            single.isObject && !single.result.errorText.isEmpty() ? single.result.errorText : notJsonRpc();
        return BatchAnswer::failedWhole(failed, calls.size());
    }
    // An empty entry marks a call not answered yet, which is different from one answered with an
    // error.
    QList<std::optional<RemoteResult>> byCall(calls.size());
    for (const QByteArrayView text : texts) {
        ReadAnswer a = readAnswer(text);
        if (!a.isObject) {
            RemoteResult failed;
            failed.errorText = notJsonRpc();
            return BatchAnswer::failedWhole(failed, calls.size());
        }
        if (!a.id.isDouble())
            continue; // an answer to no call of ours
        // With firstId 5 an answer with id 6 belongs to call 1. An id outside the batch is
        // dropped, and of two answers with the same id the first stays.
        const qint64 index = a.id.toInteger(-1) - firstId;
        if (index >= 0 && index < calls.size() && !byCall.at(index))
            byCall[index] = std::move(a.result);
    }
    batch.results.reserve(calls.size());
    for (qsizetype i = 0; i < calls.size(); ++i) {
        if (byCall.at(i)) {
            batch.results.append(std::move(*byCall[i]));
            continue;
        }
        // Only the call without an answer fails; the others keep their results, and the list still
        // has one entry for each call, in the calls' order.
        RemoteResult missing;
        missing.errorText =
            QStringLiteral("O servidor de aplicação não enviou a resposta de %1.").arg(calls.at(i).method);
        batch.results.append(missing);
    }
    return batch;
}

} // namespace kiv::rpc
