/*
 * Answers repeated reads within one request from memory, keyed by text built from the arguments. A
 * first use goes through the store and is kept; later uses get a reference to the same entry.
 * Plans and legs also need the airlines' signs, which are fetched on demand, and in a batch the
 * plans pull in the forecast keys first. Dropping the day's data ends the references given out for
 * plans, keys and legs, so callers must not hold them across it.
 */
#include "appserver/requestreads.h"

namespace kiv::appserver {

namespace {
// The codes of a key joined by a separator no argument can hold (the endpoint refuses texts
// with control characters).
QString keyOf(std::initializer_list<QString> parts)
{
    QString key;
    // The separator follows each part, the last included, so ("1", "23") and ("12", "3") give
    // different keys.
    for (const QString &part : parts)
        key += part + QChar(0x1F);
    return key;
}

QString windowKey(const QString &cdFilial, const QDateTime &from, const QDateTime &to)
{
    return keyOf({cdFilial, from.toString(Qt::ISODate), to.toString(Qt::ISODate)});
}

QString daysKey(const QString &cdFilial, const QDate &first, const QDate &last)
{
    return keyOf({cdFilial, first.toString(Qt::ISODate), last.toString(Qt::ISODate)});
}

template <typename Value, typename Read>
const Value &remembered(std::map<QString, Value> &memo, const QString &key, Read read)
{
    auto it = memo.find(key);
    // read() runs only on a miss. If it throws, nothing is stored and the next call tries again;
    // an empty list or a false is stored like any other answer.
    if (it == memo.end())
        it = memo.emplace(key, read()).first;
    return it->second;
}
} // namespace

bool RequestReads::moduleAccess(const QString &cdOperador, const QString &cdModulo)
{
    return remembered(m_access, keyOf({cdOperador, cdModulo}),
                      [&] { return m_store.moduleAccess(cdOperador, cdModulo); });
}

bool RequestReads::branchExists(const QString &cdFilial)
{
    return remembered(m_branches, cdFilial, [&] { return m_store.branchExists(cdFilial); });
}

const AirlineSigns &RequestReads::airlineSigns()
{
    if (!m_signs)
        m_signs = m_store.airlineSigns();
    return *m_signs;
}

const QVector<PlanRow> &RequestReads::plansBetween(const QString &cdFilial, const QDateTime &from, const QDateTime &to)
{
    const QString key = windowKey(cdFilial, from, to);
    // Called only to fill m_forecastKeys ahead of the plans query below. Once the plans are held
    // the order is settled, so the step is skipped until dropDayData() empties both maps.
    if (m_batch && m_plans.count(key) == 0)
        forecastKeysBetween(cdFilial, from, to);
    return remembered(m_plans, key, [&] { return m_store.plansBetween(cdFilial, from, to, airlineSigns()); });
}

const QVector<PlanStore::ForecastKeyRow> &RequestReads::forecastKeysBetween(const QString &cdFilial,
                                                                            const QDateTime &from, const QDateTime &to)
{
    return remembered(m_forecastKeys, windowKey(cdFilial, from, to),
                      [&] { return m_store.forecastKeysBetween(cdFilial, from, to); });
}

const QVector<Leg> &RequestReads::legsOfBranch(const QString &cdFilial, const QDate &first, const QDate &last)
{
    return remembered(m_legs, daysKey(cdFilial, first, last),
                      [&] { return m_store.legsOfBranch(cdFilial, first, last, airlineSigns()); });
}

const QVector<Leg> *RequestReads::legsOfBranchIfRead(const QString &cdFilial, const QDate &first,
                                                     const QDate &last) const
{
    // A lookup that never queries: null means not read yet, whereas a pointer to an empty list
    // means it was read and had no legs.
    const auto it = m_legs.find(daysKey(cdFilial, first, last));
    return it == m_legs.end() ? nullptr : &it->second;
}

void RequestReads::dropDayData()
{
    m_plans.clear();
    m_forecastKeys.clear();
    m_legs.clear();
}

} // namespace kiv::appserver
