#pragma once
// The rows of a record set held by column, each column in storage of its type: numbers,
// flags, days and moments in plain arrays, texts as UTF-16 in one buffer per column with the place
// and length of each value (a repeated text is kept once while a packet loads), and a null
// mark per value. Values go in and come out as QVariant of the column's type.
#include "framework/recordset/datapacket.h"

#include <QDateTime>
#include <QHash>
#include <QVariant>
#include <QVector>
#include <vector>

namespace kiv {

class ColumnStore {
public:
    // An empty store with columns of these types.
    void reset(const QVector<FieldType> &types);
    void clear();

    int rowCount() const { return m_rows; }
    int columnCount() const { return int(m_columns.size()); }

    void reserve(int rows);
    int appendRow(); // every value null; answers its index
    int appendRow(const QVector<QVariant> &values);
    QVariant value(int row, int column) const;
    bool isNull(int row, int column) const { return m_columns[size_t(column)].nulls[size_t(row)]; }
    // A value of the column's type (others are converted as QVariant converts them); null
    // stays null.
    void set(int row, int column, const QVariant &value);
    // The same for a value already of the column's type (a loading packet's).
    void setText(int row, int column, const QString &value);
    void setNumber(int row, int column, double value);
    void setInteger(int row, int column, int value); // Int16, Integer and Boolean columns
    void setDate(int row, int column, const QDate &value);
    void setDateTime(int row, int column, const QDateTime &value);
    QVector<QVariant> row(int row) const;
    void setRow(int row, const QVector<QVariant> &values);

    // A store of the given rows, in that order.
    ColumnStore pick(const QVector<int> &rows) const;

    // While loading: texts already seen in a column are kept once (up to a few hundred
    // distinct values per column).
    void beginLoad();
    void endLoad();

private:
    struct Text {
        quint32 at = 0;
        quint32 length = 0;
    };
    struct Column {
        FieldType type = FieldType::String;
        std::vector<bool> nulls;
        std::vector<double> floats;
        std::vector<qint32> ints;
        std::vector<QDate> days;
        std::vector<QDateTime> moments;
        std::vector<Text> texts;
        std::vector<char16_t> chars;
        QHash<QString, Text> seen; // while loading
        bool seenFull = false;
    };
    void grow(Column &c);
    void storeText(Column &c, size_t row, const QString &text);
    Column &present(int row, int column);

    std::vector<Column> m_columns;
    int m_rows = 0;
    bool m_loading = false;
};

} // namespace kiv
