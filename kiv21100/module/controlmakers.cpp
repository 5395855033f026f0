/*
 * Makers for the screen's controls, record sets and queries: each allocates its object, sets it up
 * and returns the bare pointer. The widget makers pass their parent to the constructor, so Qt
 * deletes the widget with that parent and callers keep no ownership. The exceptions are
 * makeColumn, whose layout starts without a parent, and listFont, which returns a value.
 */
#include "kiv21100/module/controlmakers.h"

#include "framework/database/adoibquery.h"
#include "framework/recordset/recordset.h"
#include "framework/widgets/buttonflat.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kiv21100 {

QLabel *makeLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QLineEdit *makeEdit(const QString &name, QWidget *parent, int width)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    if (width > 0)
        e->setFixedWidth(width);
    return e;
}

kiv::TButtonFlat *makeFlat(const QString &name, const QString &hint, const QIcon &icon, QWidget *parent)
{
    auto *b = new kiv::TButtonFlat(name, parent);
    b->SetHint(hint);
    b->setIcon(icon);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return b;
}

kiv::TButtonFlat *makeFlat(const QString &name, const QString &hint, QStyle::StandardPixmap pixmap, QWidget *parent)
{
    // The icon comes from the parent's own style, so parent must not be null here.
    return makeFlat(name, hint, parent->style()->standardIcon(pixmap), parent);
}

QComboBox *makeCombo(const QString &name, const QStringList &items, QWidget *parent, int width)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    // Text typed by the user is not added to the list on Enter.
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(items);
    // Filling an empty selector makes its first item current, so the reset has to follow addItems.
    c->setCurrentIndex(-1);
    c->setFixedWidth(width);
    return c;
}

QVBoxLayout *makeColumn(QWidget *title, QWidget *body, int width)
{
    // Unowned until the caller installs it on a widget or adds it to another layout.
    auto *v = new QVBoxLayout;
    v->setSpacing(0);
    v->addWidget(title);
    v->addWidget(body, 1);
    if (width > 0) {
        title->setFixedWidth(width);
        body->setFixedWidth(width);
    }
    return v;
}

QFont listFont()
{
    QFont mono(QStringLiteral("Courier New"));
    // Where Courier New is missing, the hint makes Qt look for another typewriter face.
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPointSize(8);
    return mono;
}

kiv::TClientDataSet *makeDataSet(const char *name, void (*define)(kiv::TClientDataSet &), QObject *parent)
{
    auto *ds = new kiv::TClientDataSet(QString::fromLatin1(name), parent);
    define(*ds);
    return ds;
}

kiv::TADOIBQuery *makeQuery(const char *name, void (*setup)(kiv::TADOIBQuery &), QObject *parent)
{
    auto *q = new kiv::TADOIBQuery(QString::fromLatin1(name), parent);
    setup(*q);
    return q;
}

} // namespace kiv21100
