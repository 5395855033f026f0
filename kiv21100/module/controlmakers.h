#pragma once
// Makers of the screen's plain controls, each named and set up as the screen's bands use them,
// and of its record sets and queries, named and given their layout or texts.
#include <QFont>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <QStyle>

class QComboBox;
class QLabel;
class QVBoxLayout;
class QLineEdit;
class QObject;
class QWidget;

namespace kiv {
class TADOIBQuery;
class TButtonFlat;
class TClientDataSet;
} // namespace kiv

namespace kiv21100 {

QLabel *makeLabel(const QString &name, const QString &text, QWidget *parent);
// A width of 0 leaves the edit's width to the layout.
QLineEdit *makeEdit(const QString &name, QWidget *parent, int width);
// A flat button that shows its picture only.
kiv::TButtonFlat *makeFlat(const QString &name, const QString &hint, const QIcon &icon, QWidget *parent);
kiv::TButtonFlat *makeFlat(const QString &name, const QString &hint, QStyle::StandardPixmap pixmap, QWidget *parent);
// An editable selector of fixed items that starts on none of them.
QComboBox *makeCombo(const QString &name, const QStringList &items, QWidget *parent, int width);
// A title over its body, which takes the height left; a width above 0 fixes both.
QVBoxLayout *makeColumn(QWidget *title, QWidget *body, int width);
// The fixed-pitch face of the flight lists and panels.
QFont listFont();

kiv::TClientDataSet *makeDataSet(const char *name, void (*define)(kiv::TClientDataSet &), QObject *parent);
kiv::TADOIBQuery *makeQuery(const char *name, void (*setup)(kiv::TADOIBQuery &), QObject *parent);

} // namespace kiv21100
