#pragma once
// A generated plan by its key, and how a module reads the plan or served flight its caller
// (the generation screen) stands on: through the caller's published names only, the branch
// edit "medFilial", the date edit "depProxData" and the record sets "cdsVooProd" (plans) and
// "cdsVooAtendidos" (served flights), whose current row carries CDCIA, NRVOO, CDTRECHO and
// DTHRPLAVOOPV.
#include "kivplan/kivplanexport.h"
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

class QWidget;

namespace kiv {
class TClientDataSet;
}

namespace kivplan {

struct PlanKey {
    QString filial, cdCia, nrVoo, cdTrecho;
    QDateTime dthrPlaVooPv;
    bool operator==(const PlanKey &o) const
    {
        return filial == o.filial && cdCia == o.cdCia && nrVoo == o.nrVoo && cdTrecho == o.cdTrecho
               && dthrPlaVooPv == o.dthrPlaVooPv;
    }
};

// The current row of a record set holding CDCIA, NRVOO, CDTRECHO and DTHRPLAVOOPV, for a
// branch; nullopt when the set is closed or empty.
KIVPLAN_EXPORT std::optional<PlanKey> planAtCursor(const kiv::TClientDataSet &set, const QString &filial);

// What a caller shows: its branch, its day and the row of one of its record sets.
struct CallerRow {
    QString filial;
    QDate day;
    std::optional<PlanKey> plan;
};
// Reads the caller; nullopt when it is none or does not publish the names above.
KIVPLAN_EXPORT std::optional<CallerRow> readCaller(QWidget *caller, const QString &recordSet);

} // namespace kivplan
