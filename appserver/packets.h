#pragma once
// Layouts of the data packets the remote object answers, field by field as the screen's
// record sets declare them.
#include "framework/database/walltime.h"
#include "framework/recordset/datapacket.h"

#include <QByteArray>
#include <QDateTime>

namespace kiv::appserver::packets {

kiv::DataPacket paramComis();
kiv::DataPacket vooDisp();
kiv::DataPacket vooSelec();
kiv::DataPacket vooProd();
kiv::DataPacket vooAtendidos();
kiv::DataPacket prevPaxTemp();
kiv::DataPacket prevPaxTempZerada();

// A null value of a packet field.
QVariant null();

} // namespace kiv::appserver::packets

namespace kiv::appserver {

// A data packet already written as JSON text.
struct PacketJson {
    QByteArray text;
};

// Writes a data packet straight as JSON text: the layout's fields, then the rows value by
// value in the layout's order, each value written once into the text. A value of another
// type than its column's is a fault of the caller and raises kiv::Error.
class PacketWriter {
public:
    explicit PacketWriter(const kiv::DataPacket &layout);

    void text(const QString &value);
    void textOrNull(const QString &value); // the empty text as null
    void number(double value);
    void integer(int value);
    void dateTime(const QDateTime &value); // an invalid moment as null
    void dateTime(const kiv::WallTime &value);
    void null();
    int rows() const { return m_rows; }
    PacketJson finish();

private:
    void begin(kiv::FieldType type);
    void end();
    void appendJsonString(const QString &value); // quoted and escaped as JSON

    QVector<kiv::FieldType> m_types;
    QByteArray m_out;
    int m_column = 0;
    int m_rows = 0;
};

} // namespace kiv::appserver
