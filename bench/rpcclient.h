#pragma once
// A client of the application server for the measurements: one keep-alive connection, one
// session, JSON-RPC calls that answer whether they succeeded.
#include <httplib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace kivbench {

class RpcClient {
public:
    RpcClient(const QString &host, int port) : m_http(host.toStdString(), port)
    {
        m_http.set_keep_alive(true);
        m_http.set_tcp_nodelay(true);
        m_http.set_read_timeout(600, 0);
    }

    bool login()
    {
        auto res = m_http.Post("/session", R"({"operator":"DEMO","password":"demo"})", "application/json");
        if (!res || res->status != 200)
            return false;
        m_token = QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object().value("token").toString();
        return !m_token.isEmpty();
    }

    QJsonObject callObject(const QString &method, const QJsonArray &params)
    {
        return QJsonObject{{"jsonrpc", "2.0"}, {"id", ++m_id}, {"method", method}, {"params", params}};
    }

    // True when the call answered a result.
    bool call(const QString &method, const QJsonArray &params)
    {
        const QJsonObject body = callObject(method, params);
        const httplib::Headers headers{{"Authorization", "Bearer " + m_token.toStdString()}};
        for (int attempt = 0; attempt < 2; ++attempt) {
            auto res =
                m_http.Post("/Kiv21100.rdmGeraPlanVoo", headers,
                            QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
            if (!res)
                continue; // a keep-alive connection the server let go of: once more on a new one
            m_lastBody = QByteArray::fromStdString(res->body);
            return res->status == 200 && answersResult(m_lastBody);
        }
        return false;
    }

    QByteArray lastBody() const { return m_lastBody; }
    // The data packet of the last call's result.
    QJsonObject lastPacket() const
    {
        return QJsonDocument::fromJson(m_lastBody).object().value("result").toObject().value("data").toObject();
    }

    // The five calls of one refresh of the screen, for a branch and a day.
    bool refresh(const QString &branch, const QDate &day)
    {
        const QJsonArray dayArgs{0, 0, branch, day.startOfDay().toString("yyyy-MM-ddTHH:mm:ss")};
        return call("GetParamComis", {branch}) && call("GetVooProd", dayArgs) && call("GetVooAtendidos", dayArgs)
               && call("GetVooDisp", dayArgs) && call("GetVooSelec", dayArgs);
    }

    // The same five calls in one request, a batch, as the screen sends them: true when every
    // call answered a result.
    bool refreshInOneBatch(const QString &branch, const QDate &day)
    {
        const QJsonArray dayArgs{0, 0, branch, day.startOfDay().toString("yyyy-MM-ddTHH:mm:ss")};
        QJsonArray calls{callObject("GetParamComis", {branch})};
        for (const char *method : {"GetVooProd", "GetVooAtendidos", "GetVooDisp", "GetVooSelec"})
            calls.append(callObject(QString::fromLatin1(method), dayArgs));
        const std::string body = QJsonDocument(calls).toJson(QJsonDocument::Compact).toStdString();
        const httplib::Headers headers{{"Authorization", "Bearer " + m_token.toStdString()}};
        for (int attempt = 0; attempt < 2; ++attempt) {
            auto res = m_http.Post("/Kiv21100.rdmGeraPlanVoo", headers, body, "application/json");
            if (!res)
                continue;
            m_lastBody = QByteArray::fromStdString(res->body);
            return res->status == 200 && answersResults(m_lastBody, int(calls.size()));
        }
        return false;
    }

    // Whether a batch's answer holds `count` results, from the heads of its answers only (a
    // failure's head, {"error":, cannot occur inside a text of the data, whose quotes are escaped).
    static bool answersResults(const QByteArray &body, int count)
    {
        return body.startsWith("[{\"id\":") && body.count(",\"jsonrpc\":\"2.0\",\"result\":") == count
               && !body.contains("{\"error\":");
    }

    // Whether an answer of the server is a result, read from its head only: the server writes
    // the keys in order ("id", "jsonrpc", then "result" or, first of all, "error"). Decoding
    // the whole answer would have the clients' threads compete with the server for the
    // processors the measurement is about.
    static bool answersResult(const QByteArray &body)
    {
        if (!body.startsWith("{\"id\":"))
            return false;
        const qsizetype head = body.indexOf(",\"jsonrpc\":\"2.0\",");
        return head > 0 && head < 80 && body.mid(head + 17, 9) == "\"result\":";
    }

private:
    httplib::Client m_http;
    QString m_token;
    qint64 m_id = 0;
    QByteArray m_lastBody;
};

} // namespace kivbench
