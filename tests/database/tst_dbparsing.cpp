// The texts the database layer reads and writes: targets, named parameters, schema scripts, the
// engine texts of dates and moments.
#include "framework/core/dbtarget.h"
#include "framework/core/kiverror.h"
#include "framework/database/orderbynames.h"
#include "framework/database/schemainstaller.h"
#include "framework/database/sqlparams.h"
#include "framework/database/sqlvalues.h"

#include <QtTest>

using namespace kiv;

Q_DECLARE_METATYPE(kiv::Dialect)

class TestDbParsing : public QObject {
    Q_OBJECT
private slots:
    // Dates and moments go to SQLite and PostgreSQL as texts, to the second; read back, they
    // are the same date and moment. Years Qt writes with more or fewer digits keep Qt's text.
    void engineTexts_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("moment") << QVariant(QDateTime(QDate(2004, 3, 5), QTime(6, 45, 7))) << "2004-03-05 06:45:07";
        QTest::newRow("milliseconds dropped")
            << QVariant(QDateTime(QDate(2030, 12, 31), QTime(23, 59, 59, 999))) << "2030-12-31 23:59:59";
        QTest::newRow("midnight") << QVariant(QDate(1999, 1, 1).startOfDay()) << "1999-01-01 00:00:00";
        QTest::newRow("short year moment")
            << QVariant(QDateTime(QDate(7, 2, 3), QTime(1, 2, 3))) << "0007-02-03 01:02:03";
        QTest::newRow("date") << QVariant(QDate(2004, 2, 29)) << "2004-02-29";
        QTest::newRow("short year date") << QVariant(QDate(45, 10, 9)) << "0045-10-09";
        QTest::newRow("long year date") << QVariant(QDate(12000, 1, 2)) << QDate(12000, 1, 2).toString("yyyy-MM-dd");
        QTest::newRow("negative year date") << QVariant(QDate(-44, 3, 15)) << QDate(-44, 3, 15).toString("yyyy-MM-dd");
        QTest::newRow("invalid date") << QVariant(QDate(2004, 2, 30)) << QString();
    }
    void engineTexts()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        for (Dialect d : {Dialect::SQLite, Dialect::PostgreSQL}) {
            const QVariant engine = toEngine(d, value);
            QCOMPARE(engine.typeId(), int(QMetaType::QString));
            QCOMPARE(engine.toString(), text);
        }
        QCOMPARE(toEngine(Dialect::Firebird, value), value); // its driver takes Qt's types
        if (value.typeId() == QMetaType::QDateTime && value.toDateTime().date().year() >= 1000) {
            const QDateTime moment = value.toDateTime();
            QCOMPARE(
                dateTimeOfEngineText(text),
                QDateTime(moment.date(), QTime(moment.time().hour(), moment.time().minute(), moment.time().second())));
        }
    }

    void targets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Dialect>("dialect");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("sqlite relative path") << "var/kiv.db" << Dialect::SQLite << "" << -1 << "var/kiv.db"
                                              << ""
                                              << "";
        QTest::newRow("sqlite absolute path") << "/srv/kiv/kiv.db" << Dialect::SQLite << "" << -1 << "/srv/kiv/kiv.db"
                                              << ""
                                              << "";
        QTest::newRow("sqlite with prefix") << "sqlite:data.db" << Dialect::SQLite << "" << -1 << "data.db"
                                            << ""
                                            << "";
        QTest::newRow("firebird server") << "firebird://db.local:3051/data/kiv.fdb" << Dialect::Firebird << "db.local"
                                         << 3051 << "/data/kiv.fdb"
                                         << "SYSDBA"
                                         << "";
        QTest::newRow("firebird server with user") << "firebird://OPER:se%40cret@127.0.0.1:3050/d/k.fdb"
                                                   << Dialect::Firebird << "127.0.0.1" << 3050 << "/d/k.fdb"
                                                   << "OPER"
                                                   << "se@cret";
        QTest::newRow("firebird embedded")
            << "firebird:///var/lib/kiv.fdb" << Dialect::Firebird << "" << -1 << "/var/lib/kiv.fdb"
            << "SYSDBA"
            << "";
        QTest::newRow("postgresql") << "postgresql://kiv:pw@localhost:5433/kivdb" << Dialect::PostgreSQL << "localhost"
                                    << 5433 << "kivdb"
                                    << "kiv"
                                    << "pw";
        QTest::newRow("postgresql default port")
            << "postgres://kiv@10.0.0.5/kivdb" << Dialect::PostgreSQL << "10.0.0.5" << -1 << "kivdb"
            << "kiv"
            << "";
    }
    void targets()
    {
        QFETCH(QString, text);
        QFETCH(Dialect, dialect);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, database);
        QFETCH(QString, user);
        QFETCH(QString, password);
        qunsetenv("PGPASSWORD");
        qunsetenv("ISC_USER");
        qunsetenv("ISC_PASSWORD");
        const DbTarget t = DbTarget::parse(text);
        QCOMPARE(t.dialect, dialect);
        QCOMPARE(t.host, host);
        QCOMPARE(t.port, port);
        QCOMPARE(t.database, database);
        QCOMPARE(t.user, user);
        QCOMPARE(t.password, password);
        QVERIFY(!t.display().contains(QLatin1String("pw")) || password.isEmpty());
    }

    void passwordFromEnvironment()
    {
        qputenv("PGPASSWORD", "from-env");
        QCOMPARE(DbTarget::parse(QStringLiteral("postgresql://kiv@h:1/db")).password, QStringLiteral("from-env"));
        QCOMPARE(DbTarget::parse(QStringLiteral("postgresql://kiv:given@h:1/db")).password, QStringLiteral("given"));
        qunsetenv("PGPASSWORD");
    }

    void badTargets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("blank") << "   ";
        QTest::newRow("unknown kind") << "mysql://h/db";
        QTest::newRow("firebird without path") << "firebird://host:3050";
        QTest::newRow("firebird port without host") << "firebird://:3050/x.fdb";
        QTest::newRow("firebird bad port") << "firebird://host:port/x.fdb";
        QTest::newRow("postgresql without user") << "postgresql://host:5432/db";
        QTest::newRow("postgresql without database") << "postgresql://kiv@host:5432";
        QTest::newRow("postgresql with a path") << "postgresql://kiv@host:5432/db/extra";
        QTest::newRow("postgresql without host") << "postgresql://kiv@/db";
        QTest::newRow("options") << "postgresql://kiv@host/db?sslmode=require";
    }
    void badTargets()
    {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(kiv::Error, DbTarget::parse(text));
    }

    void namedParams_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("plain") << "WHERE A = :P_A AND B=:p_b"
                               << "WHERE A = ? AND B=?" << QStringList{"P_A", "P_B"};
        QTest::newRow("repeated") << "(:P_T = 'T')OR(:P_C = X) OR :P_T IS NULL"
                                  << "(? = 'T')OR(? = X) OR ? IS NULL" << QStringList{"P_T", "P_C", "P_T"};
        QTest::newRow("inside quotes") << "WHERE A = ':NOT' AND B = 'it''s :NOT' AND C = :YES"
                                       << "WHERE A = ':NOT' AND B = 'it''s :NOT' AND C = ?" << QStringList{"YES"};
        QTest::newRow("quoted name") << "SELECT \":NOT\" FROM T WHERE X = :YES"
                                     << "SELECT \":NOT\" FROM T WHERE X = ?" << QStringList{"YES"};
        QTest::newRow("comments") << "SELECT 1 -- :NOT\nFROM T /* :NOT */ WHERE X = :YES"
                                  << "SELECT 1 -- :NOT\nFROM T /* :NOT */ WHERE X = ?" << QStringList{"YES"};
        QTest::newRow("postgresql cast") << "SELECT :A::text"
                                         << "SELECT ?::text" << QStringList{"A"};
        QTest::newRow("time literal") << "WHERE HR = '12:30'"
                                      << "WHERE HR = '12:30'" << QStringList{};
        QTest::newRow("name with digits and dollar") << "X = :P_1$A,"
                                                     << "X = ?," << QStringList{"P_1$A"};
    }
    void namedParams()
    {
        QFETCH(QString, text);
        QFETCH(QString, sql);
        QFETCH(QStringList, names);
        const ParsedSql p = parseNamedParams(text);
        QCOMPARE(p.sql, sql);
        QCOMPARE(p.names, names);
    }

    void orderByNames_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::newRow("qualified output column")
            << "SELECT O.CDOPERADOR, O.NMOPERADOR FROM OPERADOR O, OPERGRUPOP OG ORDER BY CDOPERADOR"
            << "SELECT O.CDOPERADOR, O.NMOPERADOR FROM OPERADOR O, OPERGRUPOP OG ORDER BY 1";
        QTest::newRow("alias and direction") << "SELECT A, B AS X FROM T ORDER BY x DESC, A"
                                             << "SELECT A, B AS X FROM T ORDER BY 2 DESC, 1";
        QTest::newRow("not an output column") << "SELECT A FROM T ORDER BY B"
                                              << "SELECT A FROM T ORDER BY B";
        QTest::newRow("expression kept") << "SELECT A FROM T ORDER BY upper(A)"
                                         << "SELECT A FROM T ORDER BY upper(A)";
        QTest::newRow("subquery order left alone")
            << "SELECT A FROM (SELECT A, B FROM T ORDER BY B) S WHERE A = 'ORDER BY A' ORDER BY A"
            << "SELECT A FROM (SELECT A, B FROM T ORDER BY B) S WHERE A = 'ORDER BY A' ORDER BY 1";
        QTest::newRow("no order") << "SELECT A FROM T WHERE A = ?"
                                  << "SELECT A FROM T WHERE A = ?";
        QTest::newRow("trailing blank and limit") << "SELECT A FROM T ORDER BY A LIMIT 3"
                                                  << "SELECT A FROM T ORDER BY 1 LIMIT 3";
    }
    void orderByNames()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QCOMPARE(resolveOrderByNames(sql), expected);
    }

    void scriptStatements_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("statements");
        QTest::newRow("plain with comments") << "-- head\nCREATE TABLE A (X INT); /* c; */ CREATE TABLE B (Y INT);\n"
                                             << QStringList{"CREATE TABLE A (X INT)", "CREATE TABLE B (Y INT)"};
        QTest::newRow("semicolon in a text")
            << "INSERT INTO A VALUES ('a;b');" << QStringList{"INSERT INTO A VALUES ('a;b')"};
        QTest::newRow("set term")
            << "SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN X = 1; SUSPEND; END^\nSET TERM ; ^\nCOMMIT;"
            << QStringList{"CREATE PROCEDURE P AS BEGIN X = 1; SUSPEND; END"};
        QTest::newRow("dollar body") << "DO $$ BEGIN PERFORM 1; END $$;\nSELECT $tag$ a; b $tag$;"
                                     << QStringList{"DO $$ BEGIN PERFORM 1; END $$", "SELECT $tag$ a; b $tag$"};
        QTest::newRow("dollar inside a name") << "SELECT RDB$A$ FROM RDB$DATABASE; SELECT 2;"
                                              << QStringList{"SELECT RDB$A$ FROM RDB$DATABASE", "SELECT 2"};
    }
    void scriptStatements()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, statements);
        QCOMPARE(SchemaInstaller::statements(script), statements);
    }

    // The three scripts hold the same tables, in an order their foreign keys allow.
    void scriptsAgree()
    {
        const QStringList sqlite = SchemaInstaller::tables(Dialect::SQLite);
        QCOMPARE(sqlite.size(), 25);
        QCOMPARE(SchemaInstaller::tables(Dialect::Firebird), sqlite);
        QCOMPARE(SchemaInstaller::tables(Dialect::PostgreSQL), sqlite);
        QVERIFY(sqlite.indexOf("FILIAL") < sqlite.indexOf("EQUIPCIA"));
        QVERIFY(sqlite.indexOf("PLANOVOO") < sqlite.indexOf("PLANOVOOCLASSE"));
        QVERIFY(sqlite.indexOf("PLANOVOO") < sqlite.indexOf("DELIVERY"));
        const QStringList fb = SchemaInstaller::statements(SchemaInstaller::script(Dialect::Firebird));
        QVERIFY(fb.last().startsWith(QLatin1String("CREATE FUNCTION NVLSTR")));
    }
};

QTEST_GUILESS_MAIN(TestDbParsing)
#include "tst_dbparsing.moc"
