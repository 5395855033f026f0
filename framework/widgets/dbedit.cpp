#include "framework/widgets/dbedit.h"
#include "framework/host/dispatcher.h"

namespace kiv {

TDBEdit::TDBEdit(const QString &name, TDataSource *source, const QString &fieldName, QWidget *parent)
    : QLineEdit(parent), m_fieldName(fieldName)
{
    setObjectName(name);
    connect(this, &QLineEdit::textEdited, this, &TDBEdit::typed);
    connect(this, &QLineEdit::editingFinished, this, [this] { runReporting([this] { write(); }); });
    SetDataSource(source);
}

void TDBEdit::SetDataSource(TDataSource *source)
{
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    if (m_flushSet)
        m_flushSet->removePendingTextFlush(this);
    m_source = source;
    m_dirty = false;
    if (source) {
        connect(source, &TDataSource::dataChanged, this, &TDBEdit::showField);
        connect(source, &TDataSource::stateChanged, this, &TDBEdit::showField);
        if (TClientDataSet *ds = source->DataSet()) {
            m_flushSet = ds;
            ds->addPendingTextFlush(this, [this] { write(); });
        }
    }
    showField();
}

void TDBEdit::SetDataField(const QString &fieldName)
{
    m_fieldName = fieldName;
    m_dirty = false;
    showField();
}

TField *TDBEdit::Field() const
{
    if (!m_source || m_source->State() == TClientDataSet::dsInactive)
        return nullptr;
    return m_source->DataSet()->FindField(m_fieldName);
}

void TDBEdit::showField()
{
    TField *f = Field();
    if (!f) {
        m_dirty = false;
        clear();
        return;
    }
    // Back in browse state the flag no longer protects the text, and the field's own is shown.
    if (m_dirty && f->DataSet().State() != TClientDataSet::dsBrowse)
        return; // keep what is being typed
    m_dirty = false;
    const QString text = f->Text();
    if (text != this->text())
        setText(text);
}

void TDBEdit::typed()
{
    TField *f = Field();
    if (!f || isReadOnly())
        return;
    bool ok = false;
    m_dirty = true; // the set's state change must not put the field's text back over the typing
    runReporting([&] {
        f->DataSet().Edit();
        ok = true;
    });
    // The flag drops first, or showField could keep the text that was refused.
    if (!ok) {
        m_dirty = false;
        showField();
    }
}

void TDBEdit::write()
{
    TField *f = Field();
    if (!m_dirty || !f)
        return;
    const TClientDataSet::TDataSetState state = f->DataSet().State();
    if (state != TClientDataSet::dsEdit && state != TClientDataSet::dsInsert)
        return;
    const QString text = this->text();
    // An unchanged text is not written, so it does not run OnSetText.
    if (f->Text() != text)
        f->SetText(text);
    // Not reached when SetText throws: the text stays dirty and the next write tries it again.
    m_dirty = false;
}

} // namespace kiv
