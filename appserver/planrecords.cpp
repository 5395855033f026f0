/*
 * Reads and changes the stored rows of one generated plan, its classes and its delivery, all
 * addressed by the same five-part key. Changes to the plan and to the delivery's state carry the
 * value the caller read in their WHERE clause, so a row altered meanwhile is not matched and the
 * method answers false. Words and decisions stay with the callers, which turn a false, an empty
 * result or a count of zero into a refusal. No transaction is opened here: steps that belong
 * together, such as advancing the version and then setting quantities, need the caller's.
 */
#include "appserver/planrecords.h"

namespace kiv::appserver {

namespace {
// The five placeholders are bound by position from keyValues, so the column order here and the
// value order there must change together.
const QString kPlanKey =
    QStringLiteral("CDFILIAL = ? AND CDCIA = ? AND NRVOO = ? AND CDTRECHO = ? AND DTHRPLAVOOPV = ?");

QVariantList keyValues(const LegKey &key, const QDateTime &dthrPlaVooPv)
{
    return {key.cdFilial, key.cdCia, key.nrVoo, key.cdTrecho, dthrPlaVooPv};
}
} // namespace

// Asks module by module and stops at the first one granted; an empty list grants nothing.
bool PlanRecords::mayUseAny(const QString &cdOperador, const QStringList &modules)
{
    for (const QString &module : modules)
        if (!m_sql
                 .select(QStringLiteral("SELECT CDMODULO FROM ACESSOMODULO WHERE CDOPERADOR = ? AND CDMODULO = ?"),
                         {cdOperador, module}, 1)
                 .isEmpty())
            return true;
    return false;
}

// Left joins keep the plan when its airline, equipment, leg or delivery row is missing; only a
// missing plan gives an empty result. The delivery is joined on the moment too, since the same leg
// has a plan for each departure.
std::optional<PlanHeader> PlanRecords::header(const LegKey &key, const QDateTime &dthrPlaVooPv)
{
    const SqlRows rows = m_sql.select(
        QStringLiteral(
            "SELECT P.IDSITABASPV, P.CDEQUIP, E.SGEQUIP, P.SGPREFIXO, P.CDOPERADOR, P.DTHRGERACAO, P.NRVERSAOPV, "
            "C.SGCIA, T.SGBASEORI, T.SGBASEDES, T.HRDECOLVOO, T.HRPRODVOO, "
            "D.CDFILIAL AS DELIVERYBRANCH, D.IDSITDEL, D.NRDELIVERY, D.CDOPERDEL, D.DTHREMISDEL "
            "FROM PLANOVOO P "
            "LEFT JOIN CIA C ON C.CDCIA = P.CDCIA "
            "LEFT JOIN EQUIPAMENTO E ON E.CDEQUIP = P.CDEQUIP "
            "LEFT JOIN TRECHOVOO T ON T.CDFILIAL = P.CDFILIAL AND T.CDCIA = P.CDCIA AND T.NRVOO = P.NRVOO "
            "AND T.CDTRECHO = P.CDTRECHO "
            "LEFT JOIN DELIVERY D ON D.CDFILIAL = P.CDFILIAL AND D.CDCIA = P.CDCIA AND D.NRVOO = P.NRVOO "
            "AND D.CDTRECHO = P.CDTRECHO AND D.DTHRPLAVOOPV = P.DTHRPLAVOOPV "
            "WHERE P.CDFILIAL = ? AND P.CDCIA = ? AND P.NRVOO = ? AND P.CDTRECHO = ? AND P.DTHRPLAVOOPV = ?"),
        keyValues(key, dthrPlaVooPv), 1);
    if (rows.isEmpty())
        return std::nullopt;
    const QVariantList &r = rows.rows.first();
    PlanHeader h;
    // Values are taken by position in the SELECT list. A column inserted there shifts every index
    // after it.
    h.idSitAbasPv = textOf(r.at(0));
    h.cdEquip = textOf(r.at(1));
    h.sgEquip = textOf(r.at(2));
    h.sgPrefixo = textOf(r.at(3));
    h.cdOperador = textOf(r.at(4));
    h.dthrGeracao = dateTimeOf(r.at(5));
    h.versao = intOf(r.at(6));
    h.sgCia = textOf(r.at(7));
    h.sgBaseOri = textOf(r.at(8));
    h.sgBaseDes = textOf(r.at(9));
    h.hrDecolVoo = textOf(r.at(10));
    h.hrProdVoo = textOf(r.at(11));
    // The delivery's branch is part of its join condition, so it is non-null exactly when a
    // delivery row was found. The state column could not tell a missing row from a row with a null
    // state.
    h.hasDelivery = !r.at(12).isNull();
    h.idSitDel = textOf(r.at(13));
    // A missing number stays null instead of turning into delivery number 0.
    h.nrDelivery = r.at(14).isNull() ? QVariant() : QVariant(intOf(r.at(14)));
    h.cdOperDel = textOf(r.at(15));
    h.dthrEmisDel = dateTimeOf(r.at(16));
    return h;
}

// Ordered by the class table's display order, then by code where that is equal. A class missing
// from that table still appears, with its short form and order empty.
QVector<PlanClass> PlanRecords::classes(const LegKey &key, const QDateTime &dthrPlaVooPv)
{
    const SqlRows rows = m_sql.select(
        QStringLiteral("SELECT P.CDCLASSE, C.SGCLASSE, C.ORDEM, P.QTTOTPAX, P.QTPAXSBY FROM PLANOVOOCLASSE P "
                       "LEFT JOIN CLASSE C ON C.CDCLASSE = P.CDCLASSE "
                       "WHERE P.CDFILIAL = ? AND P.CDCIA = ? AND P.NRVOO = ? AND P.CDTRECHO = ? "
                       "AND P.DTHRPLAVOOPV = ? ORDER BY C.ORDEM, P.CDCLASSE"),
        keyValues(key, dthrPlaVooPv));
    QVector<PlanClass> out;
    for (const QVariantList &r : rows.rows)
        out.append({textOf(r.at(0)), textOf(r.at(1)), textOf(r.at(2)), intOf(r.at(3)), intOf(r.at(4))});
    return out;
}

// Comparison and increment are one statement. If two workstations both read version 4, the first
// update makes it 5 and the second then matches no row and gets false.
bool PlanRecords::advanceVersion(const LegKey &key, const QDateTime &dthrPlaVooPv, int versionRead)
{
    return m_sql.exec(QStringLiteral("UPDATE PLANOVOO SET NRVERSAOPV = NRVERSAOPV + 1 WHERE ") + kPlanKey
                          + QStringLiteral(" AND NRVERSAOPV = ?"),
                      keyValues(key, dthrPlaVooPv) << versionRead)
           == 1;
}

bool PlanRecords::changeSituation(const LegKey &key, const QDateTime &dthrPlaVooPv, int versionRead,
                                  const QString &situation)
{
    // Values are bound in the order of the question marks: the new situation, the five of the key,
    // the version read. Situation and version change in one statement, so neither is ever stored
    // without the other.
    return m_sql.exec(QStringLiteral("UPDATE PLANOVOO SET IDSITABASPV = ?, NRVERSAOPV = NRVERSAOPV + 1 WHERE ")
                          + kPlanKey + QStringLiteral(" AND NRVERSAOPV = ?"),
                      QVariantList{situation} << keyValues(key, dthrPlaVooPv) << versionRead)
           == 1;
}

// Returns the number of rows matched by plan and class. It neither checks nor moves the plan's
// version; the caller advances that first in the same transaction.
int PlanRecords::setClassQuantities(const LegKey &key, const QDateTime &dthrPlaVooPv, const QString &cdClasse,
                                    int qtPax, int qtSby)
{
    return m_sql.exec(QStringLiteral("UPDATE PLANOVOOCLASSE SET QTTOTPAX = ?, QTPAXSBY = ? WHERE ") + kPlanKey
                          + QStringLiteral(" AND CDCLASSE = ?"),
                      QVariantList{qtPax, qtSby} << keyValues(key, dthrPlaVooPv) << cdClasse);
}

// A branch without a parameter row gives an empty result. A null last number counts as 0, so the
// first delivery gets 1.
std::optional<int> PlanRecords::nextDeliveryNumber(const QString &cdFilial)
{
    // The update takes the branch's row first, so two issues never read the same number.
    if (m_sql.exec(QStringLiteral("UPDATE PARAMCOMIS SET NRULTDELIVERY = COALESCE(NRULTDELIVERY, 0) + 1 "
                                  "WHERE CDFILIAL = ?"),
                   {cdFilial})
        != 1)
        return std::nullopt;
    // Reads back the value just written, which holds as this caller's own number only while the
    // transaction of the update is still open.
    return intOf(m_sql.scalar(QStringLiteral("SELECT NRULTDELIVERY FROM PARAMCOMIS WHERE CDFILIAL = ?"), {cdFilial}));
}

// Both paths leave the delivery in state '2' with number, operator and moment filled. The caller
// says whether the row exists, as the header's delivery flag tells it.
void PlanRecords::recordIssue(const LegKey &key, const QDateTime &dthrPlaVooPv, bool rowExists, int number,
                              const QString &cdOperador, const QDateTime &when)
{
    // The key comes last in the values of the update and first in those of the insert, following
    // the placeholders of each statement.
    if (rowExists)
        m_sql.exec(QStringLiteral("UPDATE DELIVERY SET IDSITDEL = '2', NRDELIVERY = ?, CDOPERDEL = ?, DTHREMISDEL = ? "
                                  "WHERE ")
                       + kPlanKey,
                   QVariantList{number, cdOperador, when} << keyValues(key, dthrPlaVooPv));
    else
        m_sql.exec(QStringLiteral("INSERT INTO DELIVERY (CDFILIAL, CDCIA, NRVOO, CDTRECHO, DTHRPLAVOOPV, IDSITDEL, "
                                  "NRDELIVERY, CDOPERDEL, DTHREMISDEL) VALUES (?, ?, ?, ?, ?, '2', ?, ?, ?)"),
                   keyValues(key, dthrPlaVooPv) << number << cdOperador << when);
}

// The state read takes the place of a version here: if the delivery has left that state, or has no
// row, nothing is matched and the result is false.
bool PlanRecords::changeDeliveryState(const LegKey &key, const QDateTime &dthrPlaVooPv, const QString &stateRead,
                                      const QString &state)
{
    return m_sql.exec(QStringLiteral("UPDATE DELIVERY SET IDSITDEL = ? WHERE ") + kPlanKey
                          + QStringLiteral(" AND IDSITDEL = ?"),
                      QVariantList{state} << keyValues(key, dthrPlaVooPv) << stateRead)
           == 1;
}

} // namespace kiv::appserver
