#pragma once
// The data link between one record set and the controls bound to it. Switching it off makes
// every bound control show and edit nothing, without touching the set.
#include "framework/core/kivcoreexport.h"
#include "framework/recordset/clientdataset.h"

#include <QObject>
#include <QPointer>
#include <functional>

namespace kiv {

class KIVCORE_EXPORT TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(const QString &name, TClientDataSet *ds = nullptr, QObject *parent = nullptr);
    TClientDataSet *DataSet() const { return m_set; }
    void SetDataSet(TClientDataSet *ds);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    // dsInactive when switched off or without an open set.
    TClientDataSet::TDataSetState State() const;

    // OnStateChange runs when State() changes; OnDataChange on every data change or move of the
    // set while the link is on.
    std::function<void(TDataSource &)> OnStateChange, OnDataChange;

signals:
    void stateChanged();
    void dataChanged(); // the set's content, its current record or its position changed
    void rowsChanged(); // rows came or went (also when the link is switched on or off)

private:
    void updateState();
    void setChanged();
    void forwardData();

    QPointer<TClientDataSet> m_set;
    bool m_enabled = true;
    TClientDataSet::TDataSetState m_state = TClientDataSet::dsInactive;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace kiv
