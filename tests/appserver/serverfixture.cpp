#include "tests/appserver/serverfixture.h"
#include "framework/core/password.h"
#include "framework/database/schemainstaller.h"

#include <QJsonDocument>
#include <QMutexLocker>

#include <httplib.h>

namespace kivtest {

using kiv::SqlExec;

QDate fixtureDay() { return QDate(2004, 3, 5); }

// hhmm has two digits for each part, as in "06:45". Text that does not fit the pattern gives an
// invalid time, which QDateTime replaces with midnight.
QDateTime at(const QDate &day, const QString &hhmm)
{
    return QDateTime(day, QTime::fromString(hhmm, QStringLiteral("HH:mm")));
}

QString wire(const QDateTime &dt) { return dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }

QString listDate(const QDateTime &dt) { return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")); }

QString forecastLine(const QString &cia, const QString &voo, const QString &trecho, const QDateTime &takeOff)
{
    // U+00F8 separates the fields, and the CR LF ends the line, so lines can simply be joined into
    // a list. AB 1234 on the fixture's day gives 0001ø1234ø01ø05/03/2004 06:45:00 and the line
    // end.
    const QChar s(0x00F8);
    return cia + s + voo + s + trecho + s + listDate(takeOff) + QStringLiteral("\r\n");
}

QString branchLine(const QString &filial, const QString &cia, const QString &voo, const QString &trecho,
                   const QDateTime &takeOff)
{
    // The branch goes in front as one more field, so the rest of the line stays identical to a
    // forecast line.
    return filial + QChar(0x00F8) + forecastLine(cia, voo, trecho, takeOff);
}

QString engineTarget(const QString &engine, QTemporaryDir &dir)
{
    // A server engine's target is the variable's text, empty when it is unset. Any other engine
    // name gets a SQLite file inside dir, so dir must outlive the database opened on it.
    if (engine == QLatin1String("firebird"))
        return qEnvironmentVariable("KIV_TEST_FIREBIRD");
    if (engine == QLatin1String("postgresql"))
        return qEnvironmentVariable("KIV_TEST_POSTGRES");
    return dir.filePath(QStringLiteral("appserver.db"));
}

namespace {
// Hashing is slow on purpose; the fixture hashes each password once per run.
const QString &hashOf(const QString &password)
{
    // The returned reference points into this map, and a later insertion may move the entries.
    // reset() copies each hash into a row's QVariant before asking for the next one.
    static QHash<QString, QString> hashes;
    auto it = hashes.find(password);
    if (it == hashes.end())
        it = hashes.insert(password, kiv::hashPassword(password));
    return *it;
}

// These four give null values that still carry a type, so a null bound to a column is a null date,
// text or number and not an untyped one.
QVariant noDate() { return QVariant(QMetaType::fromType<QDate>()); }
QVariant noDateTime() { return QVariant(QMetaType::fromType<QDateTime>()); }
QVariant noText() { return QVariant(QMetaType::fromType<QString>()); }
QVariant noNumber() { return QVariant(QMetaType::fromType<double>()); }

// Each row needs one value per column, in the column order, because values are bound by position.
// The table and column names become part of the SQL text, so they must come from the test's own
// code.
void insert(SqlExec &sql, const char *table, const QStringList &columns, const QList<QVariantList> &rows)
{
    QStringList marks;
    // One mark per column: two columns give "VALUES (?, ?)", and the same statement then serves
    // every row.
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    const QString text =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(QLatin1String(table), columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    for (const QVariantList &r : rows)
        sql.exec(text, r);
}

// Writes a plan for branch 01, leg 01, generated by DEMO one day before take-off. Each entry of
// classes holds class, passengers and standby passengers in that order, so {"Y", 120, 3} is class
// Y with 120 and 3.
void plan(SqlExec &sql, const QString &cia, const QString &voo, const QDateTime &when, const QString &situation,
          const QString &equip, const QList<QVariantList> &classes)
{
    insert(sql, "PLANOVOO",
           {"CDFILIAL", "CDCIA", "NRVOO", "CDTRECHO", "DTHRPLAVOOPV", "IDSITABASPV", "CDEQUIP", "SGPREFIXO",
            "CDOPERADOR", "DTHRGERACAO"},
           {{"01", cia, voo, "01", when, situation, equip, noText(), "DEMO", when.addDays(-1)}});
    // The class rows repeat the plan's five key values, including the exact take-off, and follow
    // the plan row they belong to.
    for (const QVariantList &c : classes)
        insert(sql, "PLANOVOOCLASSE",
               {"CDFILIAL", "CDCIA", "NRVOO", "CDTRECHO", "DTHRPLAVOOPV", "CDCLASSE", "QTTOTPAX", "QTPAXSBY"},
               {{"01", cia, voo, "01", when, c.at(0), c.at(1), c.at(2)}});
}
} // namespace

ServerFixture::ServerFixture(const QString &target, int workers, qint64 maxBody)
{
    m_target = target.isEmpty() ? m_dir.filePath(QStringLiteral("appserver.db")) : target;
    m_db = kiv::TDMDBGeral::open(m_target);
    m_sql = std::make_unique<SqlExec>(m_db.get());
    kiv::SchemaInstaller::ensure(*m_db);
    reset();

    kiv::appserver::ServerConfig config;
    config.dbTarget = m_target;
    config.host = QStringLiteral("127.0.0.1");
    config.port = 0;
    config.workers = workers;
    config.maxBodyBytes = maxBody;
    m_server =
        std::make_unique<kiv::appserver::AppServer>(config, [&log = m_log, &mutex = m_logMutex](const QString &line) {
            QMutexLocker lock(&mutex);
            log << line;
        });
    m_server->bind();
    m_server->start();
}

// Members are destroyed in reverse order of declaration, which would remove m_log and its mutex
// before the server whose callback writes to them. Destroying the server first keeps that callback
// valid to its last line.
ServerFixture::~ServerFixture() { m_server.reset(); }

QStringList ServerFixture::log() const
{
    QMutexLocker lock(&m_logMutex);
    return m_log;
}

int ServerFixture::count(const QString &table)
{
    // The table name comes from the test's own code, never from a value.
    return m_sql->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

void ServerFixture::reset()
{
    SqlExec &sql = *m_sql;
    QStringList tables = kiv::SchemaInstaller::tables(m_db->dialect());
    // The sessions are the clients', not fixture data: a client logged in stays logged in.
    tables.removeAll(QStringLiteral("SESSAO"));
    // Goes from the installer's last table to its first, so rows of later tables are gone before
    // the rows of earlier tables that they may refer to.
    for (auto it = tables.crbegin(); it != tables.crend(); ++it)
        sql.exec(QStringLiteral("DELETE FROM ") + *it);

    const QDate d = fixtureDay();
    const QDate start(2004, 1, 1);
    insert(sql, "FILIAL", {"CDFILIAL", "NMFILIAL"},
           {{"01", "Filial Um"}, {"02", "Filial Dois"}, {"03", "Filial Sem Parâmetros"}});
    // Branch 01 starts with a null DTHRULTGERA, which lets a test see that a generation filled it
    // in. Branch 03 gets no row here.
    insert(
        sql, "PARAMCOMIS",
        {"CDFILIAL", "DTHRULTGERA", "IDTPGERBREAK", "IDINTKIVPCP", "QTMINBREAK", "QTMININTBD", "CDGRUPOPALTDEL",
         "DTBLOQDEL"},
        {{"01", noDateTime(), "1", "1", 30.0, 60000.0, "01", QDateTime(QDate(2004, 2, 29), QTime(23, 59, 59))},
         {"02", QDateTime(QDate(2004, 3, 1), QTime(8, 0)), "2", "2", noNumber(), noNumber(), noText(), noDateTime()}});
    insert(sql, "CIA", {"CDCIA", "SGCIA", "NMCIA"},
           {{"0001", "AB", "Alfa Brava"}, {"0002", "CD", "Charlie Delta"}, {"0003", "EF", "Echo Fox"}});
    insert(sql, "EQUIPAMENTO", {"CDEQUIP", "SGEQUIP", "DSEQUIP"},
           {{"E1", "A320", "Airbus A320"},
            {"E2", "B737", "Boeing 737-800"},
            {"E3", "E190", "Embraer 190"},
            {"E4", "AT72", "ATR 72-600"}});
    insert(
        sql, "EQUIPCIA", {"CDFILIAL", "CDCIA", "CDEQUIP"},
        {{"01", "0001", "E1"}, {"01", "0001", "E2"}, {"01", "0001", "E4"}, {"01", "0002", "E1"}, {"01", "0003", "E1"}});
    insert(sql, "PREFIXOCIA", {"CDFILIAL", "CDCIA", "CDEQUIP", "SGPREFIXO"},
           {{"01", "0001", "E1", "PR-AAA"}, {"01", "0001", "E2", "PR-BBB"}, {"01", "0002", "E1", "PR-CCC"}});
    insert(sql, "CLASSE", {"CDCLASSE", "SGCLASSE", "ORDEM"}, {{"F", "F", "0"}, {"C", "C", "1"}, {"Y", "Y", "2"}});
    insert(sql, "VOO", {"CDFILIAL", "CDCIA", "NRVOO", "CDEQUIP", "SGPREFIXO"},
           {{"01", "0001", "1234", "E1", "PR-AAA"},
            {"01", "0001", "100", "E2", noText()},
            {"01", "0002", "99", "E1", noText()},
            {"01", "0003", "500", "E1", noText()},
            {"01", "0001", "777", noText(), noText()},
            {"01", "0001", "888", "E1", noText()}});
    insert(sql, "CONFIGVOO", {"CDFILIAL", "CDCIA", "NRVOO", "CDTRECHO", "CDCLASSE", "QTPAXVOO", "QTPAXSBYVOO"},
           {{"01", "0001", "1234", "01", "Y", 150, 10}, {"01", "0001", "1234", "01", "C", 20, 2}});
    insert(sql, "CONFIGPREF", {"CDFILIAL", "CDCIA", "CDCLASSE", "SGPREFIXO", "QTPAXPREFIXO", "QTPAXSBYPREF"},
           {{"01", "0001", "Y", "PR-BBB", 160, 5}});
    // E2 is the equipment with all three classes. The legs added by the concurrency tests fly it,
    // and their expected three rows per leg and Y 170 come from here.
    insert(sql, "CONFIGEQUI", {"CDFILIAL", "CDCIA", "CDCLASSE", "CDEQUIP", "QTPAXEQUI", "QTPAXSBYEQUI"},
           {{"01", "0001", "Y", "E2", 170, 8},
            {"01", "0001", "C", "E2", 16, 0},
            {"01", "0001", "F", "E2", 8, 0},
            {"01", "0001", "Y", "E1", 140, 0},
            {"01", "0002", "Y", "E1", 180, 0},
            {"01", "0003", "Y", "E1", 100, 0}});
    const QStringList legColumns = {"CDFILIAL",  "CDCIA",      "NRVOO",     "CDTRECHO",     "IDTIPVOO", "SGBASEORI",
                                    "SGBASEDES", "HRDECOLVOO", "HRPRODVOO", "DSDIASSEMANA", "DTINIVIG", "DTFIMVIG"};
    // DSDIASSEMANA has one position per weekday, starting on Sunday: ".X.X.X." marks positions 2,
    // 4 and 6, which are Monday, Wednesday and Friday. A null DTFIMVIG leaves the schedule open,
    // while AB 888 ends the day before the fixture's day.
    insert(sql, "TRECHOVOO", legColumns,
           {{"01", "0001", "1234", "01", "N", "POA", "GRU", "06:45", "05:00", "XXXXXXX", start, noDate()},
            {"01", "0001", "100", "01", "N", "GRU", "POA", "14:05", "12:00", "XXXXXXX", start, noDate()},
            {"01", "0002", "99", "01", "I", "POA", "EZE", "01:30", "22:00", "XXXXXXX", start, noDate()},
            {"01", "0003", "500", "01", "N", "POA", "CWB", "23:59", "21:00", "XXXXXXX", start, noDate()},
            {"01", "0001", "777", "01", "N", "POA", "FLN", "05:10", "04:00", ".X.X.X.", start, noDate()},
            {"01", "0001", "888", "01", "N", "POA", "REC", "11:00", "09:00", "XXXXXXX", start, QDate(2004, 3, 4)},
            {"02", "0001", "1234", "01", "N", "GRU", "POA", "09:00", "07:00", "XXXXXXX", start, noDate()}});

    // History of AB 1234/01: a Friday a week back, a cancelled plan, yesterday.
    plan(sql, "0001", "1234", at(d.addDays(-7), "06:45"), "1", "E1", {{"Y", 120, 3}, {"C", 10, 1}});
    // No other plan has 999 passengers, so a result that took in this cancelled plan is easy to
    // recognise.
    plan(sql, "0001", "1234", at(d.addDays(-2), "06:45"), "3", "E1", {{"Y", 999, 9}});
    plan(sql, "0001", "1234", at(d.addDays(-1), "06:45"), "1", "E1", {{"Y", 100, 2}, {"C", 8, 0}});
    // Plans of the day: AB 100 served, CD 99 (taking off at 01:30, produced the evening before).
    plan(sql, "0001", "100", at(d, "14:05"), "1", "E2", {{"Y", 130, 4}});
    insert(sql, "DELIVERY", {"CDFILIAL", "CDCIA", "NRVOO", "CDTRECHO", "DTHRPLAVOOPV", "IDSITDEL"},
           {{"01", "0001", "100", "01", at(d, "14:05"), "4"}});
    plan(sql, "0002", "99", at(d, "01:30"), "1", "E1", {{"Y", 90, 0}});

    // Every airline but EF has a cycle frequency for the year.
    insert(sql, "CICLOFREQ", {"CDFILIAL", "CDCIA", "DTINICIO", "DTFIM"},
           {{"01", "0001", start, QDate(2004, 12, 31)}, {"01", "0002", start, QDate(2004, 12, 31)}});
    insert(sql, "OPERADOR", {"CDOPERADOR", "NMOPERADOR", "CDSENHOPER"},
           {{"DEMO", "Operador de Demonstração", hashOf(QStringLiteral("demo"))},
            {"SUPERV", "Supervisor", hashOf(QStringLiteral("superv"))},
            {"SEMACESSO", "Operador de Outro Setor", hashOf(QStringLiteral("semacesso"))}});
    insert(sql, "MODULO", {"CDMODULO", "NMMODULO"}, {{"KIV21100", "Geração do Plano de Vôo"}});
    insert(sql, "ACESSOMODULO", {"CDOPERADOR", "CDMODULO"}, {{"DEMO", "KIV21100"}, {"SUPERV", "KIV21100"}});
}

struct RpcClient::Http {
    explicit Http(int port) : client("127.0.0.1", port)
    {
        client.set_keep_alive(true);
        // A call blocked on a database lock may take long to answer; after 60 seconds without data
        // the client gives up and the answer has status 0.
        client.set_read_timeout(60, 0);
    }
    httplib::Client client;
};

RpcClient::RpcClient(int port) : m_http(std::make_unique<Http>(port)) {}
// The destructor is defined here because unique_ptr needs the complete Http type to delete it, and
// the header only declares that type.
RpcClient::~RpcClient() = default;

namespace {
RpcAnswer answerOf(const httplib::Result &res)
{
    RpcAnswer a;
    if (!res)
        return a;
    a.status = res->status;
    a.raw = QByteArray::fromStdString(res->body);
    // A body that is not a JSON object leaves body empty, so ok() is false; raw keeps the text for
    // the failure message.
    a.body = QJsonDocument::fromJson(a.raw).object();
    return a;
}
} // namespace

bool RpcClient::login(const QString &op, const QString &password)
{
    const QByteArray body = QJsonDocument(QJsonObject{{"operator", op}, {"password", password}}).toJson();
    const RpcAnswer a = post(QStringLiteral("/session"), body, false);
    // A refused login also clears the token of an earlier one, so later calls go out without a
    // session.
    m_token = a.status == 200 ? a.body.value(QLatin1String("token")).toString() : QString();
    return !m_token.isEmpty();
}

RpcAnswer RpcClient::call(const QString &method, const QJsonArray &params)
{
    return post(QStringLiteral("/Kiv21100.rdmGeraPlanVoo"),
                QJsonDocument(callObject(method, params)).toJson(QJsonDocument::Compact));
}

QJsonObject RpcClient::callObject(const QString &method, const QJsonArray &params)
{
    return QJsonObject{{"jsonrpc", "2.0"}, {"id", ++m_nextId}, {"method", method}, {"params", params}};
}

BatchAnswer RpcClient::batch(const QJsonArray &calls)
{
    const RpcAnswer a =
        post(QStringLiteral("/Kiv21100.rdmGeraPlanVoo"), QJsonDocument(calls).toJson(QJsonDocument::Compact));
    BatchAnswer out;
    out.status = a.status;
    out.raw = a.raw;
    const QJsonDocument doc = QJsonDocument::fromJson(a.raw);
    if (doc.isArray())
        out.answers = doc.array();
    else
        out.whole = a;
    return out;
}

RpcAnswer BatchAnswer::at(int index) const
{
    RpcAnswer a;
    a.status = status;
    a.body = answers.at(index).toObject();
    a.raw = QJsonDocument(a.body).toJson(QJsonDocument::Compact);
    return a;
}

RpcAnswer RpcClient::post(const QString &path, const QByteArray &body, bool withToken)
{
    httplib::Headers headers;
    // Without a token the header is left out altogether, not sent empty.
    if (withToken && !m_token.isEmpty())
        headers.emplace("Authorization", "Bearer " + m_token.toStdString());
    return answerOf(m_http->client.Post(path.toStdString().c_str(), headers, body.constData(),
                                        static_cast<size_t>(body.size()), "application/json"));
}

RpcAnswer RpcClient::get(const QString &path) { return answerOf(m_http->client.Get(path.toStdString().c_str())); }

QStringList packetFieldNames(const QJsonObject &packet)
{
    QStringList names;
    for (const QJsonValue f : packet.value(QLatin1String("fields")).toArray())
        names << f.toObject().value(QLatin1String("name")).toString();
    return names;
}

QList<QVariantMap> packetRows(const QJsonObject &packet)
{
    const QStringList names = packetFieldNames(packet);
    QList<QVariantMap> rows;
    for (const QJsonValue r : packet.value(QLatin1String("rows")).toArray()) {
        QVariantMap m;
        const QJsonArray values = r.toArray();
        for (int i = 0; i < names.size() && i < values.size(); ++i)
            m.insert(names.at(i), values.at(i).toVariant());
        rows << m;
    }
    return rows;
}

} // namespace kivtest
