/*
 * Turns the plan and class record sets into a plain value and paints that value as text. noteOf
 * copies the fields out, notePath derives the file name from the copy, and writePdf prepares a PDF
 * device and hands it to paintNote, which accepts a printer just as well. Painting works from the
 * copy alone, so the record sets may be reloaded once noteOf has returned. No state is kept
 * between calls.
 */
#include "kiv02200/report/deliverynote.h"

#include "framework/core/kiverror.h"
#include "framework/recordset/recordset.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>

namespace kiv02200 {

namespace {
QString text(const kiv::TClientDataSet &set, const char *name)
{
    return set.FieldByName(QString::fromLatin1(name))->AsString();
}

QString dateTime(const QDateTime &dt) { return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm")); }
} // namespace

// Header values come from the plan's current row, while the classes are read by row number. The
// branch name is the caller's because it is not taken from the plan row; an empty one is allowed.
DeliveryNote noteOf(const kiv::TClientDataSet &plan, const kiv::TClientDataSet &classes, const QString &nomeFilial)
{
    DeliveryNote n;
    n.number = plan.FieldByName(QStringLiteral("NRDELIVERY"))->AsInteger();
    n.filial = text(plan, "CDFILIAL");
    n.nomeFilial = nomeFilial;
    n.operador = text(plan, "CDOPERDEL");
    n.issuedAt = plan.FieldByName(QStringLiteral("DTHREMISDEL"))->AsDateTime();
    // The arguments are passed in one arg call, so a percent sign inside a field is not taken for
    // a place marker. "XX", "1234" and "01" give "XX 1234/01".
    n.flight = QStringLiteral("%1 %2/%3").arg(text(plan, "SGCIA"), text(plan, "NRVOO"), text(plan, "CDTRECHO"));
    n.bases = QStringLiteral("%1 - %2").arg(text(plan, "SGBASEORI"), text(plan, "SGBASEDES"));
    // Trimming removes the separating blank at the edge when the code or the abbreviation is
    // empty.
    n.equipamento = QStringLiteral("%1 %2").arg(text(plan, "CDEQUIP"), text(plan, "SGEQUIP")).trimmed();
    n.prefixo = text(plan, "SGPREFIXO");
    n.producao = text(plan, "HRPRODVOO");
    n.takeOff = plan.FieldByName(QStringLiteral("DTHRPLAVOOPV"))->AsDateTime();
    // The rows as the set holds them, without moving its cursor.
    const int pax = classes.FieldByName(QStringLiteral("QTTOTPAX"))->Index();
    // DisplayValue addresses a column by number, so the positions are looked up once by name
    // before the loop. Reordering the fields of the set therefore does no harm.
    const int sby = classes.FieldByName(QStringLiteral("QTPAXSBY"))->Index();
    const int cls = classes.FieldByName(QStringLiteral("CDCLASSE"))->Index();
    const int sg = classes.FieldByName(QStringLiteral("SGCLASSE"))->Index();
    for (int row = 0; row < classes.DisplayRowCount(); ++row) {
        // The class code stands in when the abbreviation is empty, so the row still names its
        // class.
        const QString sigla = classes.DisplayValue(row, sg).toString();
        n.classes.append({sigla.isEmpty() ? classes.DisplayValue(row, cls).toString() : sigla,
                          classes.DisplayValue(row, pax).toInt(), classes.DisplayValue(row, sby).toInt()});
    }
    return n;
}

QString notePath(const DeliveryNote &note)
{
    QDir dir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // Creates the documents folder if it does not exist yet, since writing the PDF would not
    // create it.
    dir.mkpath(QStringLiteral("."));
    // The number is filled with zeros to six digits: branch "01" and number 42 give "Delivery
    // 01-000042.pdf". A longer number is kept whole.
    return dir.filePath(
        QStringLiteral("Delivery %1-%2.pdf").arg(note.filial).arg(note.number, 6, 10, QLatin1Char('0')));
}

void paintNote(const DeliveryNote &n, QPagedPaintDevice &device)
{
    QPainter p;
    if (!p.begin(&device))
        throw kiv::Error(QStringLiteral("Não foi possível iniciar a impressão da nota de delivery."));
    const QRect page = p.viewport();
    // All sizes derive from the page, so the layout fits a PDF and a printer of another resolution
    // alike. A viewport 1700 high gives a line of 37, a font of 24 and a title of 37 pixels.
    const int line = page.height() / 45;
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(line * 2 / 3);
    QFont title = font;
    title.setBold(true);
    title.setPixelSize(line);
    int y = line * 2;
    const int left = page.width() / 12;
    // y is captured by reference, so moving it moves every later write. A negative x stands for
    // the left margin, which is why the first column passes none.
    const auto write = [&](const QString &s, int x = -1) { p.drawText(x < 0 ? left : x, y, s); };

    p.setFont(title);
    write(QStringLiteral("Delivery nº %1").arg(n.number));
    y += line * 2;
    p.setFont(font);
    write(QStringLiteral("Filial: %1 %2").arg(n.filial, n.nomeFilial).trimmed());
    y += line;
    write(QStringLiteral("Vôo: %1   %2").arg(n.flight, n.bases));
    y += line;
    write(QStringLiteral("Decolagem: %1   Produção: %2").arg(dateTime(n.takeOff), n.producao));
    y += line;
    write(QStringLiteral("Equipamento: %1   Prefixo: %2").arg(n.equipamento, n.prefixo));
    y += line;
    write(QStringLiteral("Operador: %1   Emitido em: %2").arg(n.operador, dateTime(n.issuedAt)));
    y += line * 2;

    // The columns start a quarter and a half of the page width right of the margin. With a width
    // of 1200 they lie at 100, 400 and 700.
    const int col2 = left + page.width() / 4;
    const int col3 = left + page.width() / 2;
    p.setFont(title);
    write(QStringLiteral("Classe"));
    write(QStringLiteral("Pax"), col2);
    write(QStringLiteral("Stand-by"), col3);
    p.setFont(font);
    // The totals are summed from the painted rows, so they match the table; without classes both
    // print 0.
    int pax = 0, sby = 0;
    for (const DeliveryNote::Class &c : n.classes) {
        y += line;
        write(c.classe);
        write(QString::number(c.pax), col2);
        write(QString::number(c.standBy), col3);
        pax += c.pax;
        sby += c.standBy;
    }
    y += line * 3 / 2;
    write(QStringLiteral("Total"));
    write(QString::number(pax), col2);
    write(QString::number(sby), col3);
    p.end();
}

void writePdf(const DeliveryNote &note, const QString &path)
{
    QPdfWriter pdf(path);
    pdf.setTitle(QStringLiteral("Delivery nº %1").arg(note.number));
    pdf.setCreator(QStringLiteral("KIV02200"));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    // Page size and resolution must be set before paintNote begins painting, because it derives
    // its measures from the viewport.
    pdf.setResolution(150);
    paintNote(note, pdf);
    if (!QFile::exists(path))
        throw kiv::Error(QStringLiteral("A nota de delivery não pôde ser gravada em %1.").arg(path));
}

} // namespace kiv02200
