#pragma once
// Lookup button: lists the rows of its source in the host's pick list and leaves the source
// standing on the picked row. BeforePesq runs first and refuses the lookup by raising; an
// empty source shows EmptyError instead of the list and AfterPesq does not run.
#include "framework/host/kivframeworkexport.h"
#include "framework/widgets/buttonflat.h"

#include <QPointer>
#include <functional>

class QLineEdit;

namespace kiv {

// What the button reads from its data source (a query's rows).
class KIVFRAMEWORK_EXPORT ILookupSource {
public:
    virtual ~ILookupSource() = default;
    virtual int lookupRowCount() const = 0;
    virtual QStringList lookupHeaders() const = 0;    // visible fields' labels
    virtual QStringList lookupRow(int row) const = 0; // visible fields' texts
    virtual void lookupMoveTo(int row) = 0;           // stand on the picked row
};

class KIVFRAMEWORK_EXPORT TBtnPesquisa : public TButtonFlat {
    Q_OBJECT
public:
    explicit TBtnPesquisa(const QString &name, QWidget *parent = nullptr);

    QString Title;
    QString EmptyError;
    ILookupSource *DataSource = nullptr; // not owned
    QPointer<QLineEdit> Edit;            // the edit the button belongs to
    std::function<void()> BeforePesq;
    std::function<void()> AfterPesq;

    // The lookup itself; failures reach the caller.
    void Pesquisa();
};

} // namespace kiv
