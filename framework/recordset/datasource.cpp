/*
 * Relays the signals of one record set to the controls bound to it, as long as the link is
 * enabled. State() merges the switch and the set into one answer, and m_state remembers the last
 * one announced, so that updateState() speaks only on a real change. Swapping, switching or losing
 * the set goes through setChanged().
 */
#include "framework/recordset/datasource.h"

namespace kiv {

TDataSource::TDataSource(const QString &name, TClientDataSet *ds, QObject *parent) : QObject(parent)
{
    setObjectName(name);
    SetDataSet(ds);
}

TClientDataSet::TDataSetState TDataSource::State() const
{
    if (!m_enabled || !m_set)
        return TClientDataSet::dsInactive;
    return m_set->State();
}

void TDataSource::SetDataSet(TClientDataSet *ds)
{
    if (m_set == ds)
        return;
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_set = ds;
    if (ds) {
        m_connections << connect(ds, &TClientDataSet::stateChanged, this, &TDataSource::updateState)
                      << connect(ds, &TClientDataSet::dataChanged, this, &TDataSource::forwardData)
                      << connect(ds, &TClientDataSet::currentChanged, this, &TDataSource::forwardData)
                      << connect(ds, &TClientDataSet::rowsChanged, this,
                                 [this] {
                                     // The switch is tested rather than State(), so rows that
                                     // vanish because the set closes are still announced.
                                     if (m_enabled)
                                         emit rowsChanged();
                                 })
                      << connect(ds, &QObject::destroyed, this, &TDataSource::setChanged);
    }
    setChanged();
}

void TDataSource::SetEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    setChanged();
}

void TDataSource::setChanged()
{
    // Sent without looking at the state, so that bound controls also empty themselves when the
    // link goes off; only the OnDataChange handler needs an open set.
    emit rowsChanged();
    updateState();
    emit dataChanged();
    if (OnDataChange && State() != TClientDataSet::dsInactive)
        OnDataChange(*this);
}

void TDataSource::updateState()
{
    const TClientDataSet::TDataSetState state = State();
    if (state == m_state)
        return;
    // Stored before the signal, so a listener that causes another update compares against the new
    // state.
    m_state = state;
    emit stateChanged();
    if (OnStateChange)
        OnStateChange(*this);
}

void TDataSource::forwardData()
{
    if (State() == TClientDataSet::dsInactive)
        return;
    emit dataChanged();
    if (OnDataChange)
        OnDataChange(*this);
}

} // namespace kiv
