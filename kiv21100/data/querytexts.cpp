/*
 * Gives the screen's queries their SQL and declares the fields that other code reads by name. The
 * routines neither set parameters nor open anything, so a query returns rows only after its user
 * has done both. SQL_IB and SQL_ORACLE are filled just where a routine needs them, as a plain
 * copy, a spliced copy or a text of their own, and a change to the main text must be checked
 * against each of these. The three capacity queries return their sum under one alias, which lets
 * the capacity check read them alike.
 */
#include "kiv21100/data/querytexts.h"

using kiv::FieldDef;

namespace kiv21100 {

void setupQryFilial(kiv::TADOIBQuery &q)
{
    // The parameter enters as a source in the FROM clause and is compared through NVLSTR. When
    // that falls back to CDFILIAL, the column is compared with itself and every branch passes; a
    // given code keeps only its own row.
    q.SQL = QStringList{
        QStringLiteral("SELECT CDFILIAL,NMFILIAL"),
        QStringLiteral("FROM FILIAL, PARAM(:P_CDFILIAL) P_CDFILIAL"),
        QStringLiteral("WHERE CDFILIAL = NVLSTR(P_CDFILIAL.PARAM, CDFILIAL)"),
        QStringLiteral("ORDER BY CDFILIAL"),
    };
    // The copy is taken once SQL is complete; lines added to SQL after this point would not reach
    // it.
    q.SQL_IB = q.SQL;
    // NVL falls back when the parameter is null, so this text needs no PARAM source. It is written
    // out separately, and a new column must be added here as well as in SQL.
    q.SQL_ORACLE = QStringList{
        QStringLiteral("SELECT CDFILIAL,NMFILIAL"),
        QStringLiteral("FROM FILIAL"),
        QStringLiteral("WHERE CDFILIAL = NVL(:P_CDFILIAL, CDFILIAL)"),
        QStringLiteral("ORDER BY CDFILIAL "),
    };
    q.AddField(FieldDef::string(QStringLiteral("CDFILIAL"), 4).withLabel(QStringLiteral("Código")).asRequired());
    q.AddField(FieldDef::string(QStringLiteral("NMFILIAL"), 30).withLabel(QStringLiteral("Nome")));
}

void setupQryEquipCia(kiv::TADOIBQuery &q)
{
    // An inner join: an equipment linked to the airline but absent from EQUIPAMENTO is not listed.
    // CDEQUIP exists in both tables, so the select has to name the table it comes from.
    q.SQL = QStringList{
        QStringLiteral("SELECT CDCIA, SGEQUIP, EQUIPCIA.CDEQUIP,DSEQUIP"),
        QStringLiteral("FROM EQUIPCIA,EQUIPAMENTO"),
        QStringLiteral("WHERE (EQUIPCIA.CDFILIAL   = :P_CDFILIAL) AND"),
        QStringLiteral("      (EQUIPCIA.CDCIA      = :P_CDCIAPPT) AND"),
        QStringLiteral("      (EQUIPAMENTO.CDEQUIP = EQUIPCIA.CDEQUIP)"),
        QStringLiteral(" "),
    };
    q.AddField(FieldDef::string(QStringLiteral("SGEQUIP"), 10).withLabel(QStringLiteral("Sigla")));
    q.AddField(FieldDef::string(QStringLiteral("DSEQUIP"), 30).withLabel(QStringLiteral("Equipamento")));
    // Hidden fields still come with the row: after a pick, btpEquipAfterPesq reads CDEQUIP to
    // write it into the forecast.
    q.AddField(FieldDef::string(QStringLiteral("CDCIA"), 4).asHidden().asRequired());
    q.AddField(FieldDef::string(QStringLiteral("CDEQUIP"), 4).asHidden().asRequired());
}

// All three conditions must hold, so the list is limited to one equipment. btpPrefixoBeforePesq
// sets the equipment and airline, and qryPrefixoBeforeOpen sets the branch as the query opens.
void setupQryPrefixo(kiv::TADOIBQuery &q)
{
    q.SQL = QStringList{
        QStringLiteral("SELECT SGPREFIXO"),
        QStringLiteral("FROM PREFIXOCIA"),
        QStringLiteral("WHERE (PREFIXOCIA.CDEQUIP  = :P_CDEQUIP)  AND"),
        QStringLiteral("      (PREFIXOCIA.CDFILIAL = :P_CDFILIAL) AND"),
        QStringLiteral("      (PREFIXOCIA.CDCIA    = :P_CDCIA)"),
    };
    q.AddField(FieldDef::string(QStringLiteral("SGPREFIXO"), 10).withLabel(QStringLiteral("Sigla")).asRequired());
}

void setupQryCiafili(kiv::TADOIBQuery &q)
{
    q.SQL = QStringList{
        QStringLiteral("SELECT IDBREAKCIA"),
        QStringLiteral("FROM CIAFILI"),
        QStringLiteral("WHERE (CDFILIAL = :P_CDFILIAL) AND"),
        QStringLiteral("      (CDCIA    = :P_CDCIA)"),
    };
    q.SQL_IB = q.SQL;
    q.SQL_ORACLE = q.SQL;
    q.AddField(FieldDef::string(QStringLiteral("IDBREAKCIA"), 1));
}

void setupQryConfigVoo(kiv::TADOIBQuery &q)
{
    // If either quantity is null, the SQL sum is null too, and CapacityCheck moves on to the
    // prefix. With 150 and 10 the total is 160 and the search ends here.
    q.SQL = QStringList{
        QStringLiteral("SELECT CAST((QTPAXVOO + QTPAXSBYVOO) AS FLOAT) AS VRQTTOTAL"),
        QStringLiteral("FROM CONFIGVOO"),
        QStringLiteral("WHERE (CDFILIAL = :P_CDFILIAL) AND"),
        QStringLiteral("      (CDCIA    = :P_CDCIA   ) AND"),
        QStringLiteral("      (NRVOO    = :P_NRVOO   ) AND"),
        QStringLiteral("      (CDTRECHO = :P_CDTRECHO) AND"),
        QStringLiteral("      (CDCLASSE = :P_CDCLASSE)"),
        QStringLiteral(" "),
        QStringLiteral(" "),
        QStringLiteral(" "),
        QStringLiteral(" "),
    };
    q.SQL_ORACLE = QStringList{QStringLiteral("SELECT (QTPAXVOO + QTPAXSBYVOO) AS VRQTTOTAL")} + q.SQL.mid(1, 6)
                   + QStringList{QStringLiteral(" ")};
    q.AddField(FieldDef::floating(QStringLiteral("VRQTTOTAL")));
}

void setupQryVerifVoo(kiv::TADOIBQuery &q)
{
    // The leg is not among the conditions, so every leg of a flight number gets the same
    // registered aircraft.
    q.SQL = QStringList{
        QStringLiteral("SELECT CDEQUIP, SGPREFIXO"),          QStringLiteral("FROM VOO"),
        QStringLiteral("WHERE (CDFILIAL = :P_CDFILIAL) AND"), QStringLiteral("      (CDCIA    = :P_CDCIA)    AND"),
        QStringLiteral("      (NRVOO    = :P_NRVOO)"),
    };
    q.AddField(FieldDef::string(QStringLiteral("CDEQUIP"), 4));
    q.AddField(FieldDef::string(QStringLiteral("SGPREFIXO"), 10));
}

void setupQryConfigPref(kiv::TADOIBQuery &q)
{
    // The equipment takes no part: the prefix alone identifies the aircraft within branch, airline
    // and class.
    q.SQL = QStringList{
        QStringLiteral("SELECT CAST((QTPAXPREFIXO + QTPAXSBYPREF) AS FLOAT) AS VRQTTOTAL"),
        QStringLiteral("FROM CONFIGPREF"),
        QStringLiteral("WHERE (CDFILIAL  = :P_CDFILIAL ) AND"),
        QStringLiteral("      (CDCIA     = :P_CDCIA    ) AND"),
        QStringLiteral("      (CDCLASSE  = :P_CDCLASSE ) AND"),
        QStringLiteral("      (SGPREFIXO = :P_SGPREFIXO)"),
        QStringLiteral(" "),
        QStringLiteral(" "),
        QStringLiteral(" "),
        QStringLiteral(" "),
    };
    q.AddField(FieldDef::floating(QStringLiteral("VRQTTOTAL")));
}

void setupQryConfigEqui(kiv::TADOIBQuery &q)
{
    q.SQL = QStringList{
        QStringLiteral("SELECT CAST((QTPAXEQUI + QTPAXSBYEQUI) AS FLOAT) AS VRQTTOTAL"),
        QStringLiteral("FROM CONFIGEQUI"),
        QStringLiteral("WHERE (CDFILIAL = :P_CDFILIAL) AND"),
        QStringLiteral("      (CDCIA    = :P_CDCIA   ) AND"),
        QStringLiteral("      (CDCLASSE = :P_CDCLASSE) AND"),
        QStringLiteral("      (CDEQUIP  = :P_CDEQUIP )"),
        QStringLiteral(" "),
        QStringLiteral(" "),
        QStringLiteral(" "),
    };
    q.AddField(FieldDef::floating(QStringLiteral("VRQTTOTAL")));
}

void setupQryOperador(kiv::TADOIBQuery &q)
{
    // With P_TCDOPERADOR equal to 'T' the last condition holds for every operator and P_CDOPERADOR
    // has no effect; with another value only the operator with that code remains. In both cases
    // the operator must be linked to the group through OPERGRUPOP.
    q.SQL = QStringList{
        QStringLiteral("SELECT O.CDOPERADOR, O.NMOPERADOR,O.CDSENHOPER "),
        QStringLiteral("FROM "),
        QStringLiteral("  OPERADOR O, GRUPOPER G, OPERGRUPOP OG"),
        QStringLiteral("WHERE"),
        QStringLiteral("(O.CDOPERADOR = OG.CDOPERADOR) AND"),
        QStringLiteral("(OG.CDGRUPOPER = G.CDGRUPOPER) AND"),
        QStringLiteral("(G.CDGRUPOPER = :P_CDGRUPOPER) AND"),
        QStringLiteral("((:P_TCDOPERADOR = 'T')OR(:P_CDOPERADOR = O.CDOPERADOR))"),
        QStringLiteral("ORDER BY CDOPERADOR"),
    };
    q.AddField(
        FieldDef::string(QStringLiteral("CDOPERADOR"), 12).withLabel(QStringLiteral("Código")).withDisplayWidth(16));
    q.AddField(FieldDef::string(QStringLiteral("NMOPERADOR"), 40).withLabel(QStringLiteral("Nome")));
    q.AddField(FieldDef::string(QStringLiteral("CDSENHOPER"), 0).asHidden());
}

} // namespace kiv21100
