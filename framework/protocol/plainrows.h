#pragma once
// The rows of a data packet kept as the JSON text they came in, read value by value without a
// document in between. Only rows in the plain form are kept so: an array of rows, each an
// array of plain values - strings of characters of the basic plane short of surrogates and
// noncharacters (short escapes and \u escapes included, \u0000 excepted), numbers without an
// exponent with up to 15 digits on each side of the point, true, false and null. Every value
// read is the one Qt's JSON parser gives for the same text; any other form goes through
// Qt's parser.
#include "framework/core/kivcoreexport.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <vector>

namespace kiv::rpc {

struct PlainRows {
    QByteArray json; // the array of rows, checked
    int count = 0;
    bool isEmpty() const { return json.isEmpty(); }
};

// Whether text, from its first byte, is an array of rows in the plain form; on success end
// gets the length of the array's text and count the number of rows.
KIVCORE_EXPORT bool scanPlainRows(QByteArrayView text, qsizetype *end, int *count);

struct PlainValue {
    enum Kind { Null, String, Number, Bool };
    Kind kind = Null;
    QString text; // String
    double number = 0;
    bool flag = false;
};

// Reads rows that scanPlainRows accepted.
class KIVCORE_EXPORT PlainRowsReader {
public:
    explicit PlainRowsReader(QByteArrayView json);
    // The next row's values (the vector takes the row's length; its strings keep their
    // buffers from row to row); false after the last row.
    bool nextRow(std::vector<PlainValue> &values);

private:
    const char *m_at;
    const char *m_end;
};

// The place of result.data.rows in a JSON-RPC answer, [begin, end), when each key on that path
// is there once and the rows are in the plain form; false otherwise (the answer may still be
// valid, or not JSON at all). Only the path is looked at: the rest is Qt's to check.
KIVCORE_EXPORT bool findAnswerRows(QByteArrayView body, qsizetype *begin, qsizetype *end, int *count);

} // namespace kiv::rpc
