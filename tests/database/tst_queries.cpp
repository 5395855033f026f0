// The screen's nine queries with their texts as the form holds them, and the query component
// itself, on every engine available.
#include "engines.h"
#include "framework/core/kiverror.h"
#include "framework/database/adoibquery.h"
#include "framework/database/sqlexec.h"
#include "kiv21100/data/querytexts.h"

#include <QtTest>
#include <algorithm>

using namespace kiv;

namespace {

using Setup = void (*)(TADOIBQuery &);

const std::map<QString, Setup> &setups()
{
    static const std::map<QString, Setup> m = {
        {QStringLiteral("qryFilial"), kiv21100::setupQryFilial},
        {QStringLiteral("qryEquipCia"), kiv21100::setupQryEquipCia},
        {QStringLiteral("qryPrefixo"), kiv21100::setupQryPrefixo},
        {QStringLiteral("qryCiafili"), kiv21100::setupQryCiafili},
        {QStringLiteral("qryConfigVoo"), kiv21100::setupQryConfigVoo},
        {QStringLiteral("qryVerifVoo"), kiv21100::setupQryVerifVoo},
        {QStringLiteral("qryConfigPref"), kiv21100::setupQryConfigPref},
        {QStringLiteral("qryConfigEqui"), kiv21100::setupQryConfigEqui},
        {QStringLiteral("qryOperador"), kiv21100::setupQryOperador},
    };
    return m;
}

// The smallest data that tells the cases apart. Rows go in out of order, so that only an
// ORDER BY gives them sorted.
void fill(TDMDBGeral &db)
{
    SqlExec sql(&db);
    const QVariant null = QVariant(QMetaType(QMetaType::Int));
    const QString nullText;
    auto rows = [&](const QString &insert, const QList<QVariantList> &values) {
        for (const QVariantList &v : values)
            sql.exec(insert, v);
    };
    SqlTransaction tx(sql);
    rows(QStringLiteral("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES (?, ?)"),
         {{"0010", "Confins"}, {"0001", QStringLiteral("Geração do Plano de Vôo")}, {"0002", "Guarulhos"}});
    rows(QStringLiteral("INSERT INTO CIA (CDCIA, SGCIA, NMCIA) VALUES (?, ?, ?)"),
         {{"0001", "ASL", "Aerovia Sul"}, {"0002", "TBR", "Transbrasilis"}});
    rows(QStringLiteral("INSERT INTO EQUIPAMENTO (CDEQUIP, SGEQUIP, DSEQUIP) VALUES (?, ?, ?)"),
         {{"0001", "JM-180", QStringLiteral("Jato médio")},
          {"0002", "JR-110", "Jato regional"},
          {"0003", "WB-300", "Fuselagem larga"}});
    rows(QStringLiteral("INSERT INTO EQUIPCIA (CDFILIAL, CDCIA, CDEQUIP) VALUES (?, ?, ?)"),
         {{"0001", "0001", "0002"}, {"0001", "0001", "0001"}, {"0002", "0001", "0003"}, {"0001", "0002", "0003"}});
    rows(QStringLiteral("INSERT INTO PREFIXOCIA (CDFILIAL, CDCIA, CDEQUIP, SGPREFIXO) VALUES (?, ?, ?, ?)"),
         {{"0001", "0001", "0001", "PR-AAB"},
          {"0001", "0001", "0001", "PR-AAA"},
          {"0001", "0001", "0002", "PR-AAC"},
          {"0002", "0001", "0001", "PR-ZZZ"}});
    rows(QStringLiteral("INSERT INTO CIAFILI (CDFILIAL, CDCIA, IDBREAKCIA) VALUES (?, ?, ?)"),
         {{"0001", "0001", "S"}, {"0001", "0002", "N"}});
    rows(QStringLiteral("INSERT INTO VOO (CDFILIAL, CDCIA, NRVOO, CDEQUIP, SGPREFIXO) VALUES (?, ?, ?, ?, ?)"),
         {{"0001", "0001", "01234", "0001", "PR-AAA"}, {"0001", "0001", "05678", nullText, nullText}});
    rows(QStringLiteral("INSERT INTO CONFIGVOO (CDFILIAL, CDCIA, NRVOO, CDTRECHO, CDCLASSE, QTPAXVOO, QTPAXSBYVOO) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?)"),
         {{"0001", "0001", "01234", "0001", "0003", 168, 2}, {"0001", "0001", "01234", "0001", "0002", 12, null}});
    rows(QStringLiteral("INSERT INTO CONFIGPREF (CDFILIAL, CDCIA, CDCLASSE, SGPREFIXO, QTPAXPREFIXO, QTPAXSBYPREF) "
                        "VALUES (?, ?, ?, ?, ?, ?)"),
         {{"0001", "0001", "0003", "PR-AAA", 160, 4}});
    rows(QStringLiteral("INSERT INTO CONFIGEQUI (CDFILIAL, CDCIA, CDCLASSE, CDEQUIP, QTPAXEQUI, QTPAXSBYEQUI) "
                        "VALUES (?, ?, ?, ?, ?, ?)"),
         {{"0001", "0001", "0003", "0001", 150, 0}});
    rows(QStringLiteral("INSERT INTO OPERADOR (CDOPERADOR, NMOPERADOR, CDSENHOPER) VALUES (?, ?, ?)"),
         {{"SUPERV", "Supervisora", "h-superv"},
          {"DEMO", QStringLiteral("Operador de Demonstração"), "h-demo"},
          {"MARIA", "Maria", "h-maria"},
          {"000000000123", QStringLiteral("Numérico"), "h-123"},
          {QStringLiteral("JOÃO"), QStringLiteral("João Sebastião"), "h-joao"}});
    rows(QStringLiteral("INSERT INTO GRUPOPER (CDGRUPOPER, NMGRUPOPER) VALUES (?, ?)"),
         {{"02", "Faturamento"}, {"03", QStringLiteral("Operação")}});
    rows(QStringLiteral("INSERT INTO OPERGRUPOP (CDOPERADOR, CDGRUPOPER) VALUES (?, ?)"),
         {{"SUPERV", "02"}, {"DEMO", "02"}, {"000000000123", "02"}, {"MARIA", "03"}, {QStringLiteral("JOÃO"), "03"}});
    tx.commit();
}

// Each row: the declared fields' texts joined by "|".
QStringList rowsOf(TADOIBQuery &q)
{
    QStringList out;
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList fields;
        for (const FieldDef &def : q.FieldDefs())
            fields << q.FieldByName(def.name).AsString();
        out << fields.join(QLatin1Char('|'));
    }
    return out;
}

void setParams(TADOIBQuery &q, const QStringList &assignments)
{
    for (const QString &a : assignments) {
        const int eq = a.indexOf(QLatin1Char('='));
        q.ParamByName(a.left(eq)).SetAsString(a.mid(eq + 1));
    }
}

} // namespace

class TestQueries : public QObject {
    Q_OBJECT

    kivtest::Engines m_engines;

    TDMDBGeral *filled(const QString &engine)
    {
        TDMDBGeral *db = m_engines.db(engine);
        if (db && !m_filled.contains(engine)) {
            m_engines.clear(engine);
            fill(*db);
            m_filled << engine;
        }
        return db;
    }
    QStringList m_filled;

private slots:
    void queries_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<bool>("ordered"); // false: compared as a set (the text has no ORDER BY)
        QTest::addColumn<QStringList>("expected");

        struct Case {
            const char *name;
            QString query;
            QStringList params;
            bool ordered;
            QStringList expected;
        };
        const QString demo = QStringLiteral("DEMO|Operador de Demonstração|h-demo");
        const QString num = QStringLiteral("000000000123|Numérico|h-123");
        const QString sup = QStringLiteral("SUPERV|Supervisora|h-superv");
        const QList<Case> cases = {
            {"qryFilial empty code lists every branch in code order",
             "qryFilial",
             {"P_CDFILIAL="},
             true,
             {QStringLiteral("0001|Geração do Plano de Vôo"), "0002|Guarulhos", "0010|Confins"}},
            {"qryFilial one branch", "qryFilial", {"P_CDFILIAL=0002"}, true, {"0002|Guarulhos"}},
            {"qryFilial unknown branch", "qryFilial", {"P_CDFILIAL=9999"}, true, {}},
            {"qryFilial code longer than the column is not cut", "qryFilial", {"P_CDFILIAL=00011"}, true, {}},
            {"qryEquipCia equipment of an airline at a branch",
             "qryEquipCia",
             {"P_CDFILIAL=0001", "P_CDCIAPPT=0001"},
             false,
             {QStringLiteral("JM-180|Jato médio|0001|0001"), "JR-110|Jato regional|0001|0002"}},
            {"qryEquipCia other branch",
             "qryEquipCia",
             {"P_CDFILIAL=0002", "P_CDCIAPPT=0001"},
             false,
             {"WB-300|Fuselagem larga|0001|0003"}},
            {"qryPrefixo prefixes of one equipment",
             "qryPrefixo",
             {"P_CDEQUIP=0001", "P_CDFILIAL=0001", "P_CDCIA=0001"},
             false,
             {"PR-AAA", "PR-AAB"}},
            {"qryPrefixo no equipment lists none",
             "qryPrefixo",
             {"P_CDEQUIP=", "P_CDFILIAL=0001", "P_CDCIA=0001"},
             false,
             {}},
            {"qryCiafili flag", "qryCiafili", {"P_CDFILIAL=0001", "P_CDCIA=0001"}, true, {"S"}},
            {"qryCiafili no row", "qryCiafili", {"P_CDFILIAL=0001", "P_CDCIA=0009"}, true, {}},
            {"qryConfigVoo capacity as a float",
             "qryConfigVoo",
             {"P_CDFILIAL=0001", "P_CDCIA=0001", "P_NRVOO=01234", "P_CDTRECHO=0001", "P_CDCLASSE=0003"},
             true,
             {"170"}},
            {"qryConfigVoo null stand-by gives a null total",
             "qryConfigVoo",
             {"P_CDFILIAL=0001", "P_CDCIA=0001", "P_NRVOO=01234", "P_CDTRECHO=0001", "P_CDCLASSE=0002"},
             true,
             {""}},
            {"qryVerifVoo registered aircraft",
             "qryVerifVoo",
             {"P_CDFILIAL=0001", "P_CDCIA=0001", "P_NRVOO=01234"},
             true,
             {"0001|PR-AAA"}},
            {"qryVerifVoo flight without aircraft",
             "qryVerifVoo",
             {"P_CDFILIAL=0001", "P_CDCIA=0001", "P_NRVOO=05678"},
             true,
             {"|"}},
            {"qryConfigPref capacity",
             "qryConfigPref",
             {"P_CDFILIAL=0001", "P_CDCIA=0001", "P_CDCLASSE=0003", "P_SGPREFIXO=PR-AAA"},
             true,
             {"164"}},
            {"qryConfigEqui capacity",
             "qryConfigEqui",
             {"P_CDFILIAL=0001", "P_CDCIA=0001", "P_CDCLASSE=0003", "P_CDEQUIP=0001"},
             true,
             {"150"}},
            {"qryOperador T lists the group by code",
             "qryOperador",
             {"P_CDGRUPOPER=02", "P_TCDOPERADOR=T", "P_CDOPERADOR="},
             true,
             {num, demo, sup}},
            {"qryOperador T ignores the operator code",
             "qryOperador",
             {"P_CDGRUPOPER=02", "P_TCDOPERADOR=T", "P_CDOPERADOR=MARIA"},
             true,
             {num, demo, sup}},
            {"qryOperador one operator of the group",
             "qryOperador",
             {"P_CDGRUPOPER=02", "P_TCDOPERADOR=", "P_CDOPERADOR=DEMO"},
             true,
             {demo}},
            {"qryOperador operator of another group",
             "qryOperador",
             {"P_CDGRUPOPER=02", "P_TCDOPERADOR=", "P_CDOPERADOR=MARIA"},
             true,
             {}},
            {"qryOperador accented code",
             "qryOperador",
             {"P_CDGRUPOPER=03", "P_TCDOPERADOR=", QStringLiteral("P_CDOPERADOR=JOÃO")},
             true,
             {QStringLiteral("JOÃO|João Sebastião|h-joao")}},
            {"qryOperador flag longer than the literal is not cut to T",
             "qryOperador",
             {"P_CDGRUPOPER=02", "P_TCDOPERADOR=TX", "P_CDOPERADOR="},
             true,
             {}},
            // values that look like SQL stay values
            {"quote in a code", "qryFilial", {"P_CDFILIAL=' OR '1'='1"}, true, {}},
            {"comment in a code", "qryFilial", {"P_CDFILIAL=0001' --"}, true, {}},
            {"statement in a code",
             "qryCiafili",
             {"P_CDFILIAL=0001'; DELETE FROM CIAFILI; --", "P_CDCIA=0001"},
             true,
             {}},
            {"always-true operator",
             "qryOperador",
             {"P_CDGRUPOPER=02", "P_TCDOPERADOR=", "P_CDOPERADOR=DEMO' OR 'T'='T"},
             true,
             {}},
            {"parameter marker in a value", "qryFilial", {"P_CDFILIAL=:P_CDFILIAL"}, true, {}},
        };
        for (const kivtest::Engine &e : m_engines.all()) {
            for (const Case &c : cases)
                QTest::addRow("%s: %s", qPrintable(e.name), c.name)
                    << e.name << c.query << c.params << c.ordered << c.expected;
        }
    }

    void queries()
    {
        QFETCH(QString, engine);
        QFETCH(QString, query);
        QFETCH(QStringList, params);
        QFETCH(bool, ordered);
        QFETCH(QStringList, expected);
        TDMDBGeral *db = nullptr;
        KIV_NO_THROW(db = filled(engine));
        if (!db)
            QSKIP(qPrintable(m_engines.why(engine)));

        TADOIBQuery q(query);
        setups().at(query)(q);
        q.SetConnection(db);
        setParams(q, params);
        KIV_NO_THROW(q.Open());
        QVERIFY(q.Active());
        QCOMPARE(q.IsEmpty(), expected.isEmpty());
        QCOMPARE(q.RecordCount(), expected.size());
        QStringList got = rowsOf(q);
        if (!ordered) {
            got.sort();
            expected.sort();
        }
        QCOMPARE(got, expected);

        // declared floats are floats whatever the engine answers; a null stays null
        for (q.First(); !q.Eof(); q.Next()) {
            for (const FieldDef &def : q.FieldDefs()) {
                const QueryField f = q.FieldByName(def.name);
                if (def.type == FieldType::Float && !f.IsNull())
                    QCOMPARE(f.Value().typeId(), int(QMetaType::Double));
            }
        }
        // the statement values changed nothing
        QCOMPARE(SqlExec(db).scalar(QStringLiteral("SELECT COUNT(*) AS N FROM CIAFILI")).toInt(), 2);
    }

    void queryReopensWithNewValues_data() { m_engines.addEngineRows(); }
    void queryReopensWithNewValues()
    {
        QFETCH(QString, engine);
        TDMDBGeral *db = nullptr;
        KIV_NO_THROW(db = filled(engine));
        if (!db)
            QSKIP(qPrintable(m_engines.why(engine)));
        TADOIBQuery q(QStringLiteral("qryCiafili"));
        kiv21100::setupQryCiafili(q);
        q.SetConnection(db);
        q.ParamByName(QStringLiteral("P_CDFILIAL")).SetAsString(QStringLiteral("0001"));
        q.ParamByName(QStringLiteral("P_CDCIA")).SetAsString(QStringLiteral("0001"));
        q.Open();
        QCOMPARE(q.FieldByName(QStringLiteral("IDBREAKCIA")).AsString(), QStringLiteral("S"));
        q.Open(); // already open: nothing happens
        QCOMPARE(q.RecordCount(), 1);

        // another connection (the server) changes the row; the reopened query sees it
        auto other = m_engines.openAnother(engine);
        SqlExec(other.get())
            .exec(QStringLiteral("UPDATE CIAFILI SET IDBREAKCIA = ? WHERE CDFILIAL = ? AND CDCIA = ?"),
                  {QStringLiteral("N"), QStringLiteral("0001"), QStringLiteral("0001")});
        q.Close();
        QVERIFY(!q.Active());
        q.Open();
        QCOMPARE(q.FieldByName(QStringLiteral("IDBREAKCIA")).AsString(), QStringLiteral("N"));
        SqlExec(other.get())
            .exec(QStringLiteral("UPDATE CIAFILI SET IDBREAKCIA = ? WHERE CDFILIAL = ? AND CDCIA = ?"),
                  {QStringLiteral("S"), QStringLiteral("0001"), QStringLiteral("0001")});

        // new parameter values take effect at the next opening
        q.Close();
        q.ParamByName(QStringLiteral("P_CDCIA")).SetAsString(QStringLiteral("0002"));
        q.Open();
        QCOMPARE(q.FieldByName(QStringLiteral("IDBREAKCIA")).AsString(), QStringLiteral("N"));
    }

    void textChoice_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("withIb");
        QTest::addColumn<bool>("withOracle");
        QTest::addColumn<QString>("expected");
        const struct {
            const char *engine, *sqlite, *none, *ibOnly, *oracleOnly;
        } rules[] = {
            {"sqlite", "generic", "generic", "generic", "generic"},
            {"firebird-embedded", "ib", "generic", "ib", "generic"},
            {"firebird", "ib", "generic", "ib", "generic"},
            {"postgresql", "oracle", "generic", "generic", "oracle"},
        };
        for (const auto &r : rules) {
            QTest::addRow("%s: all three texts", r.engine) << r.engine << true << true << r.sqlite;
            QTest::addRow("%s: SQL only", r.engine) << r.engine << false << false << r.none;
            QTest::addRow("%s: SQL and SQL_IB", r.engine) << r.engine << true << false << r.ibOnly;
            QTest::addRow("%s: SQL and SQL_ORACLE", r.engine) << r.engine << false << true << r.oracleOnly;
        }
    }
    void textChoice()
    {
        QFETCH(QString, engine);
        QFETCH(bool, withIb);
        QFETCH(bool, withOracle);
        QFETCH(QString, expected);
        TDMDBGeral *db = nullptr;
        KIV_NO_THROW(db = filled(engine));
        if (!db)
            QSKIP(qPrintable(m_engines.why(engine)));
        TADOIBQuery q(QStringLiteral("qryTexts"));
        q.SetConnection(db);
        q.SQL = QStringList{QStringLiteral("SELECT 'generic' AS WHICH FROM FILIAL WHERE CDFILIAL = :P_CDFILIAL")};
        if (withIb)
            q.SQL_IB = QStringList{QStringLiteral("SELECT 'ib' AS WHICH FROM FILIAL WHERE CDFILIAL = :P_CDFILIAL")};
        if (withOracle)
            q.SQL_ORACLE =
                QStringList{QStringLiteral("SELECT 'oracle' AS WHICH FROM FILIAL WHERE CDFILIAL = :P_CDFILIAL")};
        q.ParamByName(QStringLiteral("P_CDFILIAL")).SetAsString(QStringLiteral("0001"));
        q.Open();
        QCOMPARE(q.FieldByName(QStringLiteral("WHICH")).AsString(), expected);
    }

    // Names and values as the lookups and the screen read them, whatever the engine's habits.
    void fieldsAndParameters_data() { m_engines.addEngineRows(); }
    void fieldsAndParameters()
    {
        QFETCH(QString, engine);
        TDMDBGeral *db = nullptr;
        KIV_NO_THROW(db = filled(engine));
        if (!db)
            QSKIP(qPrintable(m_engines.why(engine)));
        TADOIBQuery q(QStringLiteral("qryLower"));
        q.SetConnection(db);
        // lower-case text, a repeated parameter, no declared fields
        q.SQL = QStringList{QStringLiteral("select cdfilial, nmfilial as nome from filial"),
                            QStringLiteral("where cdfilial = :p_code or nmfilial = :P_CODE"),
                            QStringLiteral("order by cdfilial")};
        int beforeOpenRuns = 0;
        q.BeforeOpen = [&](TADOIBQuery &self) {
            ++beforeOpenRuns;
            self.ParamByName(QStringLiteral("P_CODE")).SetAsString(QStringLiteral("Guarulhos"));
        };
        q.ParamByName(QStringLiteral("P_CODE")).SetAsString(QStringLiteral("0001"));
        q.Open();
        QCOMPARE(beforeOpenRuns, 1);
        QCOMPARE(rowsOf(q), QStringList{QStringLiteral("0002|Guarulhos")});
        QStringList names;
        for (const FieldDef &def : q.FieldDefs())
            names << def.name;
        QCOMPARE(names, (QStringList{QStringLiteral("CDFILIAL"), QStringLiteral("NOME")}));
        QCOMPARE(q.FieldByName(QStringLiteral("nome")).AsString(), QStringLiteral("Guarulhos"));
        QVERIFY_THROWS_EXCEPTION(kiv::Error, q.FieldByName(QStringLiteral("NMFILIAL")));
        QVERIFY_THROWS_EXCEPTION(kiv::Error, q.ParamByName(QStringLiteral("P_OTHER")));

        // cursor over an empty result: at the end at once, every field null
        q.Close();
        q.BeforeOpen = nullptr;
        q.ParamByName(QStringLiteral("P_CODE")).SetAsString(QStringLiteral("none"));
        q.Open();
        QVERIFY(q.IsEmpty());
        QVERIFY(q.Eof());
        QCOMPARE(q.RecNo(), 0);
        QVERIFY(q.FieldByName(QStringLiteral("CDFILIAL")).IsNull());
        QCOMPARE(q.FieldByName(QStringLiteral("CDFILIAL")).AsString(), QString());

        // a declared field the text does not answer
        TADOIBQuery bad(QStringLiteral("qryBad"));
        bad.SetConnection(db);
        bad.SQL = QStringList{QStringLiteral("SELECT CDFILIAL FROM FILIAL")};
        bad.AddField(FieldDef::string(QStringLiteral("NMFILIAL"), 30));
        QVERIFY_THROWS_EXCEPTION(kiv::Error, bad.Open());
        QVERIFY(!bad.Active());
    }

    void cursor_data() { m_engines.addEngineRows(); }
    void cursor()
    {
        QFETCH(QString, engine);
        TDMDBGeral *db = nullptr;
        KIV_NO_THROW(db = filled(engine));
        if (!db)
            QSKIP(qPrintable(m_engines.why(engine)));
        TADOIBQuery q(QStringLiteral("qryFilial"));
        kiv21100::setupQryFilial(q);
        q.SetConnection(db);
        q.ParamByName(QStringLiteral("P_CDFILIAL")).SetAsString(QString());
        q.Open();
        QCOMPARE(q.RecordCount(), 3);
        QCOMPARE(q.RecNo(), 1);
        q.SetRecNo(3);
        QCOMPARE(q.FieldByName(QStringLiteral("CDFILIAL")).AsString(), QStringLiteral("0010"));
        q.Next();
        QVERIFY(q.Eof());
        QCOMPARE(q.RecNo(), 3); // stays on the last row
        q.First();
        QVERIFY(!q.Eof());
        QCOMPARE(q.FieldByName(QStringLiteral("CDFILIAL")).AsString(), QStringLiteral("0001"));
        const QList<FieldDef> defs = q.Query().FieldDefs();
        QCOMPARE(defs.size(), 2);
        QCOMPARE(defs.at(0).label, QStringLiteral("Código"));
        QVERIFY(defs.at(0).required);
        QCOMPARE(defs.at(1).size, 30);
    }

    void engineErrorText_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("named"); // what the engine's text names
        for (const kivtest::Engine &e : m_engines.all()) {
            QTest::addRow("%s: unknown table", qPrintable(e.name))
                << e.name << "SELECT CDFILIAL FROM NO_SUCH_TABLE WHERE CDFILIAL = :P_CDFILIAL"
                << "no_such_table";
            // SQLite converts without complaint; Firebird over the network reports this only
            // when the rows are fetched
            if (e.name != QLatin1String("sqlite"))
                QTest::addRow("%s: failure while fetching", qPrintable(e.name))
                    << e.name << "SELECT CAST(NMFILIAL AS INTEGER) AS N FROM FILIAL WHERE CDFILIAL <> :P_CDFILIAL"
                    << "Confins";
        }
    }
    void engineErrorText()
    {
        QFETCH(QString, engine);
        QFETCH(QString, sql);
        QFETCH(QString, named);
        TDMDBGeral *db = nullptr;
        KIV_NO_THROW(db = filled(engine));
        if (!db)
            QSKIP(qPrintable(m_engines.why(engine)));
        TADOIBQuery q(QStringLiteral("qryFailing"));
        q.SetConnection(db);
        q.SQL = QStringList{sql};
        q.ParamByName(QStringLiteral("P_CDFILIAL")).SetAsString(QStringLiteral("9999"));
        try {
            q.Open();
            QFAIL("no error raised");
        } catch (const kiv::DatabaseError &e) {
            // the engine's own words
            QVERIFY2(e.text().contains(named, Qt::CaseInsensitive), qPrintable(e.text()));
        }
        QVERIFY(!q.Active());
        QVERIFY(q.IsEmpty());
    }

    // The host may close its connection and open another under the same name (a new branch
    // database); a query kept by a form follows it.
    void connectionReplaced()
    {
        QTemporaryDir dir;
        TADOIBQuery q(QStringLiteral("qryFilial"));
        kiv21100::setupQryFilial(q);
        q.ParamByName(QStringLiteral("P_CDFILIAL")).SetAsString(QString());
        for (const QString &name : {QStringLiteral("Primeira"), QStringLiteral("Segunda")}) {
            auto db = TDMDBGeral::open(dir.filePath(name + QStringLiteral(".db")), QStringLiteral("replaced"));
            SqlExec sql(db.get());
            sql.exec(QStringLiteral("CREATE TABLE FILIAL (CDFILIAL VARCHAR(4), NMFILIAL VARCHAR(30))"));
            sql.exec(QStringLiteral("INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES (?, ?)"), {"0001", name});
            q.SetConnection(db.get());
            q.Close();
            KIV_NO_THROW(q.Open());
            QCOMPARE(rowsOf(q), QStringList{QStringLiteral("0001|") + name});
            q.SetConnection(nullptr);
        }
    }

    void defaultConnection()
    {
        TADOIBQuery q(QStringLiteral("qryFilial"));
        kiv21100::setupQryFilial(q);
        q.ParamByName(QStringLiteral("P_CDFILIAL")).SetAsString(QStringLiteral("0010"));
        TDMDBGeral::setInstance(nullptr);
        QVERIFY_THROWS_EXCEPTION(kiv::Error, q.Open());
        TDMDBGeral::setInstance(filled(QStringLiteral("sqlite")));
        q.Open();
        QCOMPARE(rowsOf(q), QStringList{QStringLiteral("0010|Confins")});
        TDMDBGeral::setInstance(nullptr);
    }
};

QTEST_GUILESS_MAIN(TestQueries)
#include "tst_queries.moc"
