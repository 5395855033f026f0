/*
 * Adapts an open query to a lookup button, turning zero-based rows into the query's one-based
 * record numbers.
 */
#pragma once
// The rows of a query as a lookup button's source: visible fields under their labels.
#include "framework/database/adoibquery.h"
#include "framework/host/kivframeworkexport.h"
#include "framework/widgets/btnpesquisa.h"

namespace kiv {

class KIVFRAMEWORK_EXPORT QueryLookup final : public ILookupSource {
public:
    explicit QueryLookup(TADOIBQuery &query) : m_query(query) {}

    int lookupRowCount() const override { return m_query.Active() ? m_query.RecordCount() : 0; }

    QStringList lookupHeaders() const override
    {
        QStringList headers;
        // Skips the same hidden fields as lookupRow, in the same order, so labels and texts line
        // up.
        for (const FieldDef &f : m_query.FieldDefs())
            if (!f.hidden)
                headers << f.label;
        return headers;
    }

    QStringList lookupRow(int row) const override
    {
        // Row 0 is record 1. Although const, this moves the shared query's current record and does
        // not restore it.
        m_query.SetRecNo(row + 1);
        QStringList texts;
        for (const FieldDef &f : m_query.FieldDefs())
            if (!f.hidden)
                texts << m_query.FieldByName(f.name).AsString();
        return texts;
    }

    void lookupMoveTo(int row) override { m_query.SetRecNo(row + 1); }

private:
    // Not owned: the query must outlive this object.
    TADOIBQuery &m_query;
};

} // namespace kiv
