#pragma once
// A small forecast-like record set shared by the record-set tests: three classes of one flight,
// a calculated total, a hidden field, and a recorder of the set's events.
#include "framework/recordset/recordset.h"

#include <QStringList>

namespace fixture {

inline kiv::FieldDef field(const char *name, kiv::FieldType type, int size = 0, const char *label = nullptr)
{
    return kiv::FieldDef::of(QString::fromLatin1(name), type, size).withLabel(QString::fromUtf8(label));
}

// ORDEM text 1, CDCLASSE text 4, SGCLASSE text 5 "Classe", QTPAX float "Qtde.Pax.", QTSBY float,
// DTHRPLA date-time (hidden), TOTAL calculated float = QTPAX + QTSBY.
inline void declare(kiv::TClientDataSet &ds, kiv::FieldType sbyType = kiv::FieldType::Float)
{
    using kiv::FieldType;
    ds.AddField(field("ORDEM", FieldType::String, 1));
    ds.AddField(field("CDCLASSE", FieldType::String, 4));
    ds.AddField(field("SGCLASSE", FieldType::String, 5, "Classe"));
    ds.AddField(field("QTPAX", FieldType::Float, 0, "Qtde.Pax."));
    ds.AddField(field("QTSBY", sbyType));
    ds.AddField(field("DTHRPLA", FieldType::DateTime).asHidden());
    ds.AddField(field("TOTAL", FieldType::Float).asCalculated());
    ds.OnCalcFields = [](kiv::TClientDataSet &set) {
        set.FieldByName(QStringLiteral("TOTAL"))
            ->SetValue(set.FieldByName(QStringLiteral("QTPAX"))->AsFloat()
                       + set.FieldByName(QStringLiteral("QTSBY"))->AsFloat());
    };
}

inline QDateTime planDate() { return QDateTime(QDate(2004, 3, 5), QTime(6, 45)); }

// Rows: 1/F/First 10+1, 2/C/Exec 20+2, 3/Y/Econ 30+3 (the packet has an extra column the set ignores).
inline kiv::DataPacket packet(int rows = 3)
{
    using kiv::FieldType;
    kiv::DataPacket p;
    p.fields = {{QStringLiteral("ORDEM"), FieldType::String, 1},    {QStringLiteral("cdclasse"), FieldType::String, 4},
                {QStringLiteral("SGCLASSE"), FieldType::String, 5}, {QStringLiteral("QTPAX"), FieldType::Float, 0},
                {QStringLiteral("QTSBY"), FieldType::Integer, 0},   {QStringLiteral("DTHRPLA"), FieldType::DateTime, 0},
                {QStringLiteral("EXTRA"), FieldType::String, 3}};
    const char *codes[] = {"F", "C", "Y"};
    const char *signs[] = {"First", "Exec", "Econ"};
    for (int i = 0; i < rows; ++i)
        p.rows.append({QString::number(i + 1), QString::fromLatin1(codes[i % 3]), QString::fromLatin1(signs[i % 3]),
                       double(10 * (i + 1)), i + 1, planDate(), QStringLiteral("x")});
    return p;
}

// The column of one field over the set's rows, as texts, in display order.
inline QStringList column(const kiv::TClientDataSet &ds, const char *name)
{
    const kiv::TField *f = ds.FieldByName(QString::fromLatin1(name));
    QStringList out;
    for (int r = 0; r < ds.DisplayRowCount(); ++r)
        out << f->TextOf(ds.DisplayValue(r, f->Index()));
    return out;
}

// Records every event of the set by name, in order.
struct EventLog {
    QStringList names;
    void attach(kiv::TClientDataSet &ds)
    {
        auto rec = [this](const char *n) {
            return [this, n](kiv::TClientDataSet &) { names << QString::fromLatin1(n); };
        };
        ds.BeforeOpen = rec("BeforeOpen");
        ds.AfterOpen = rec("AfterOpen");
        ds.BeforeClose = rec("BeforeClose");
        ds.AfterClose = rec("AfterClose");
        ds.BeforeInsert = rec("BeforeInsert");
        ds.AfterInsert = rec("AfterInsert");
        ds.BeforeEdit = rec("BeforeEdit");
        ds.AfterEdit = rec("AfterEdit");
        ds.BeforePost = rec("BeforePost");
        ds.AfterPost = rec("AfterPost");
        ds.BeforeCancel = rec("BeforeCancel");
        ds.AfterCancel = rec("AfterCancel");
        ds.BeforeDelete = rec("BeforeDelete");
        ds.AfterDelete = rec("AfterDelete");
        ds.BeforeScroll = rec("BeforeScroll");
        ds.AfterScroll = rec("AfterScroll");
        ds.OnNewRecord = rec("OnNewRecord");
    }
    QString take()
    {
        QString s = names.join(QLatin1Char(' '));
        names.clear();
        return s;
    }
};

} // namespace fixture
