#pragma once
// The delivery note of an issued plan: the plan's header and its classes with their
// quantities, the branch and the operator. Painted on a PDF file (kept for the operator to
// save) or on a printer.
#include <QDateTime>
#include <QList>
#include <QString>

class QPagedPaintDevice;

namespace kiv {
class TClientDataSet;
}

namespace kiv02200 {

struct DeliveryNote {
    int number = 0;
    QString filial, nomeFilial, operador;
    QDateTime issuedAt;
    QString flight, bases, equipamento, prefixo, producao;
    QDateTime takeOff;
    struct Class {
        QString classe;
        int pax = 0;
        int standBy = 0;
    };
    QList<Class> classes;
};

// The note of the plan as the issue left it (one row of GetPlanoVoo's layout) and its classes.
DeliveryNote noteOf(const kiv::TClientDataSet &plan, const kiv::TClientDataSet &classes, const QString &nomeFilial);

// Where the note of a delivery is written: the operator's documents folder.
QString notePath(const DeliveryNote &note);

// Paints the note on a PDF file or a printer; raises kiv::Error when the file cannot be written.
void writePdf(const DeliveryNote &note, const QString &path);
void paintNote(const DeliveryNote &note, QPagedPaintDevice &device);

} // namespace kiv02200
