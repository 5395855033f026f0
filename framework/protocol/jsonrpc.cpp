#include "framework/protocol/jsonrpc.h"
#include "framework/protocol/plainrows.h"
#include "framework/protocol/wiredatetime.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace kiv::rpc {

QString toWire(const QDateTime &dt) { return wire::dateTimeText(dt); }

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

QByteArray successWritten(const QJsonValue &id, const QByteArray &dataJson, const QJsonArray &params)
{
    // {"id":<id>,"jsonrpc":"2.0","result":{"data":<data>,"params":<params>}}, the id written
    // as Qt writes it inside an array
    const QByteArray idText = QJsonDocument(QJsonArray{id}).toJson(QJsonDocument::Compact);
    const QByteArray paramsText = QJsonDocument(params).toJson(QJsonDocument::Compact);
    QByteArray out;
    out.reserve(dataJson.size() + paramsText.size() + idText.size() + 64);
    out += "{\"id\":";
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

RemoteResult parseAnswer(const QByteArray &body)
{
    RemoteResult r;
    // A packet's plain rows stay text for the record set to read; Qt's parser reads the rest
    // of the answer with an empty array in their place (valid exactly when the whole is).
    qsizetype rowsBegin = 0, rowsEnd = 0;
    int rowCount = 0;
    const bool rowsCut = findAnswerRows(body, &rowsBegin, &rowsEnd, &rowCount);
    QByteArray envelope;
    if (rowsCut) {
        envelope.reserve(body.size() - (rowsEnd - rowsBegin) + 2);
        envelope.append(body.constData(), rowsBegin);
        envelope.append("[]");
        envelope.append(body.constData() + rowsEnd, body.size() - rowsEnd);
    }
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(rowsCut ? envelope : body, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        r.errorText = QStringLiteral("O servidor de aplicação enviou uma resposta que não é JSON-RPC.");
        return r;
    }
    const QJsonObject o = doc.object();
    if (o.contains(QLatin1String("error"))) {
        r.errorText = o.value(QLatin1String("error")).toObject().value(QLatin1String("message")).toString();
        return r;
    }
    const QJsonObject result = o.value(QLatin1String("result")).toObject();
    r.ok = true;
    r.data = result.value(QLatin1String("data"));
    if (rowsCut) {
        r.dataRows.json = body.mid(rowsBegin, rowsEnd - rowsBegin);
        r.dataRows.count = rowCount;
    }
    r.params = result.value(QLatin1String("params")).toArray();
    return r;
}

} // namespace kiv::rpc
