// The flight lists as the screen sends them and as a careless client might: each line read as
// the leg it names, numbered as the operator counts them, or the list refused at the first line
// that is wrong.
#include "appserver/failure.h"
#include "appserver/flightlist.h"

#include <QtTest>

using kiv::appserver::ListedLeg;
using kiv::appserver::MethodFailure;
using kiv::appserver::parseBranchList;
using kiv::appserver::parseForecastList;

namespace {
const QString kSep(QChar(0x00F8));

QString branchLine(const QString &filial, const QString &voo, const QString &takeOff)
{
    return QStringList{filial, "0001", voo, "01", takeOff}.join(kSep);
}

// "line:filial/cia/voo/trecho@yyyy-MM-ddTHH:mm:ss" per leg, or the failure's text.
QStringList outcome(const QString &list, bool branch)
{
    try {
        QStringList out;
        for (const ListedLeg &l : branch ? parseBranchList(list) : parseForecastList(list, "09"))
            out << QStringLiteral("%1:%2/%3/%4/%5@%6")
                       .arg(l.line)
                       .arg(l.cdFilial, l.cdCia, l.nrVoo, l.cdTrecho, l.takeOff.toString(Qt::ISODate));
        return out;
    } catch (const MethodFailure &e) {
        return {QString::fromUtf8(e.what())};
    }
}
} // namespace

class TstFlightList : public QObject {
    Q_OBJECT

private slots:
    void lists_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("branch");
        QTest::addColumn<QStringList>("expected");
        const QString a = branchLine("01", "1234", "05/03/2004 06:45:00");
        const QString b = branchLine("01", "777", "05/03/2004 05:10:00");
        const QString c = branchLine("02", "1234", "06/03/2004 06:45:00");
        const QStringList ab{"1:01/0001/1234/01@2004-03-05T06:45:00", "2:01/0001/777/01@2004-03-05T05:10:00"};
        QTest::newRow("every line ended") << a + "\r\n" + b + "\r\n" << true << ab;
        QTest::newRow("the last line not ended") << a + "\r\n" + b << true << ab;
        QTest::newRow("a line listed twice is kept once, and counted")
            << a + "\r\n" + a + "\r\n" + c + "\r\n"
            << true << QStringList{"1:01/0001/1234/01@2004-03-05T06:45:00", "3:02/0001/1234/01@2004-03-06T06:45:00"};
        QTest::newRow("the same leg at another take-off is another leg")
            << a + "\r\n" + branchLine("01", "1234", "05/03/2004 06:46:00") + "\r\n"
            << true << QStringList{"1:01/0001/1234/01@2004-03-05T06:45:00", "2:01/0001/1234/01@2004-03-05T06:46:00"};
        QTest::newRow("a forecast list takes the call's branch")
            << QStringList{"0002", "99", "03", "07/03/2004 23:59:59"}.join(kSep) + "\r\n"
            << false << QStringList{"1:09/0002/99/03@2004-03-07T23:59:59"};
        QTest::newRow("an empty list") << QString() << true << QStringList{"A lista de vôos está vazia. #No_Selec"};
        QTest::newRow("an empty line between two")
            << a + "\r\n\r\n" + b + "\r\n"
            << true
            << QStringList{"Linha 2 da lista de vôos mal formada: esperados 5 campos separados por 'ø', há 1 ('')."};
        QTest::newRow("a line ended twice")
            << a + "\r\n\r\n"
            << true
            << QStringList{"Linha 2 da lista de vôos mal formada: esperados 5 campos separados por 'ø', há 1 ('')."};
        QTest::newRow("a line ended by LF alone runs into the next")
            << a + "\n" + b + "\r\n"
            << true
            << QStringList{"Linha 1 da lista de vôos mal formada: esperados 5 campos separados por 'ø', há 9 ("
                           + kiv::appserver::quoted(a + "\n" + b) + ")."};
        QTest::newRow("a CR alone inside a field")
            << a + "\r\n" + branchLine("01", "12\r4", "05/03/2004 06:45:00") + "\r\n"
            << true << QStringList{"Linha 2 da lista de vôos: o campo vôo '12\r4' deve ter de 1 a 5 caracteres."};
        QTest::newRow("a field too long on the third line")
            << a + "\r\n" + b + "\r\n" + branchLine("01", "123456", "05/03/2004 06:45:00") << true
            << QStringList{"Linha 3 da lista de vôos: o campo vôo '123456' deve ter de 1 a 5 caracteres."};
        QTest::newRow("a field left empty")
            << branchLine("", "1234", "05/03/2004 06:45:00") << true
            << QStringList{"Linha 1 da lista de vôos: o campo filial '' deve ter de 1 a 4 caracteres."};
        QTest::newRow("one separator too many")
            << a + kSep + "\r\n"
            << true
            << QStringList{"Linha 1 da lista de vôos mal formada: esperados 5 campos separados por 'ø', há 6 ('" + a
                           + kSep + "')."};
        QTest::newRow("a branch line in a forecast list")
            << a + "\r\n"
            << false
            << QStringList{"Linha 1 da lista de vôos mal formada: esperados 4 campos separados por 'ø', há 5 ('" + a
                           + "')."};
        QTest::newRow("a take-off that does not exist")
            << branchLine("01", "1234", "30/02/2004 06:45:00") << true
            << QStringList{"Linha 1 da lista de vôos: a decolagem '30/02/2004 06:45:00' não é uma data e hora "
                           "\"dd/mm/aaaa hh:nn:ss\" válida. #Dt_Inv"};
    }

    void lists()
    {
        QFETCH(QString, list);
        QFETCH(bool, branch);
        QFETCH(QStringList, expected);
        QCOMPARE(outcome(list, branch), expected);
    }
};

QTEST_GUILESS_MAIN(TstFlightList)
#include "tst_flightlist.moc"
