/*
 * Runs one lookup from start to end: the source's rows are copied into text lists, the host
 * returns the index picked, and that same index moves the source.
 */
#include "framework/widgets/btnpesquisa.h"
#include "framework/host/host.h"

#include <QStyle>

namespace kiv {

TBtnPesquisa::TBtnPesquisa(const QString &name, QWidget *parent) : TButtonFlat(name, parent)
{
    setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setFixedSize(22, 22);
}

void TBtnPesquisa::Pesquisa()
{
    if (BeforePesq)
        BeforePesq();
    if (!DataSource || DataSource->lookupRowCount() == 0) {
        host().errorBox(EmptyError);
        return;
    }
    QList<QStringList> rows;
    const int count = DataSource->lookupRowCount();
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows.append(DataSource->lookupRow(i));
    const int picked = host().pickRow(Title, DataSource->lookupHeaders(), rows);
    // A negative or out-of-range pick leaves the source on its row and skips AfterPesq.
    if (picked < 0 || picked >= count)
        return;
    DataSource->lookupMoveTo(picked);
    if (AfterPesq)
        AfterPesq();
}

} // namespace kiv
