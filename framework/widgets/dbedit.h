#pragma once
// A line edit bound to one field of a data source: it shows the current record's text of the
// field, and empty while the link is off. Typing puts the set into edit; the text is written
// through the field's SetText when the edit is left, or when the set posts.
#include "framework/host/kivframeworkexport.h"
#include "framework/recordset/recordset.h"

#include <QLineEdit>
#include <QPointer>

namespace kiv {

class KIVFRAMEWORK_EXPORT TDBEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDBEdit(const QString &name, TDataSource *source = nullptr, const QString &fieldName = QString(),
                     QWidget *parent = nullptr);

    void SetDataSource(TDataSource *source);
    TDataSource *DataSource() const { return m_source; }
    void SetDataField(const QString &fieldName);
    QString DataField() const { return m_fieldName; }
    TField *Field() const; // nullptr while the link is off or the set lacks the field

private:
    void showField();
    void typed();
    void write();

    QPointer<TDataSource> m_source;
    QPointer<TClientDataSet> m_flushSet;
    QString m_fieldName;
    bool m_dirty = false;
};

} // namespace kiv
