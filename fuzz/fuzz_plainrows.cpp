// The rows of an answer as the screen reads them past Qt's parser: any bytes, as the body of a
// JSON-RPC answer and as a bare array of rows. What the row reader accepts must read exactly as
// Qt's parser reads the same text: the same rows, values and kinds; a difference is a fault.
#include "framework/protocol/plainrows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cstdlib>
#include <vector>

namespace {

using kiv::rpc::PlainValue;

bool same(const PlainValue &plain, const QJsonValue &qt)
{
    switch (plain.kind) {
    case PlainValue::Null: return qt.isNull();
    case PlainValue::String: return qt.isString() && qt.toString() == plain.text;
    case PlainValue::Number: return qt.isDouble() && qt.toDouble() == plain.number;
    case PlainValue::Bool: return qt.isBool() && qt.toBool() == plain.flag;
    }
    return false;
}

// The rows read from text must be Qt's rows, one for one.
void compare(QByteArrayView text, int count, const QJsonArray &rows)
{
    if (count != rows.size())
        std::abort();
    kiv::rpc::PlainRowsReader reader(text);
    std::vector<PlainValue> values;
    for (const QJsonValue row : rows) {
        if (!reader.nextRow(values) || !row.isArray())
            std::abort();
        const QJsonArray cells = row.toArray();
        if (size_t(cells.size()) != values.size())
            std::abort();
        for (qsizetype i = 0; i < cells.size(); ++i)
            if (!same(values[size_t(i)], cells.at(i)))
                std::abort();
    }
    if (reader.nextRow(values))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));

    qsizetype end = 0;
    int count = 0;
    if (kiv::rpc::scanPlainRows(bytes, &end, &count)) {
        if (end <= 0 || end > bytes.size())
            std::abort();
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(bytes.left(end), &error);
        if (error.error != QJsonParseError::NoError || !doc.isArray())
            std::abort(); // accepted what is not an array of rows
        compare(QByteArrayView(bytes).first(end), count, doc.array());
    }

    qsizetype begin = 0;
    if (kiv::rpc::findAnswerRows(bytes, &begin, &end, &count)) {
        if (begin < 0 || begin >= end || end > bytes.size())
            std::abort();
        // The rest of the answer is Qt's to check: compare only where Qt reads it whole.
        const QJsonDocument doc = QJsonDocument::fromJson(bytes);
        if (doc.isObject()) {
            const QJsonValue rows =
                doc.object().value(QLatin1String("result"))[QLatin1String("data")][QLatin1String("rows")];
            if (!rows.isArray())
                std::abort();
            compare(QByteArrayView(bytes).sliced(begin, end - begin), count, rows.toArray());
        }
    }
    return 0;
}
