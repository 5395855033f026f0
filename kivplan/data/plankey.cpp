/*
 * Builds a plan key from the current row of a record set, and reads a calling screen through its
 * named child objects to get its branch, its day and such a key.
 */
#include "kivplan/data/plankey.h"

#include "framework/recordset/recordset.h"
#include "framework/widgets/dateeditplus.h"

#include <QLineEdit>
#include <QWidget>

namespace kivplan {

// Reads the row under the cursor without moving it; the branch is supplied by the caller and not
// read from the row.
std::optional<PlanKey> planAtCursor(const kiv::TClientDataSet &set, const QString &filial)
{
    if (!set.Active() || set.IsEmpty())
        return std::nullopt;
    const auto text = [&](const char *name) { return set.FieldByName(QString::fromLatin1(name))->AsString(); };
    return PlanKey{filial, text("CDCIA"), text("NRVOO"), text("CDTRECHO"),
                   set.FieldByName(QStringLiteral("DTHRPLAVOOPV"))->AsDateTime()};
}

std::optional<CallerRow> readCaller(QWidget *caller, const QString &recordSet)
{
    if (!caller)
        return std::nullopt;
    const auto *branch = caller->findChild<QLineEdit *>(QStringLiteral("medFilial"));
    const auto *date = caller->findChild<kiv::TDateEditPlus *>(QStringLiteral("depProxData"));
    const auto *set = caller->findChild<kiv::TClientDataSet *>(recordSet);
    // One missing object voids the whole reading. A set that is present but closed or empty still
    // gives the branch and the day, with no plan.
    if (!branch || !date || !set)
        return std::nullopt;
    const QString filial = branch->text().trimmed();
    return CallerRow{filial, date->Date(), planAtCursor(*set, filial)};
}

} // namespace kivplan
