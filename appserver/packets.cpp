#include "appserver/packets.h"

namespace kiv::appserver::packets {

namespace {
using kiv::FieldType;
kiv::PacketField text(const char *name, int size)
{
    return {QString::fromLatin1(name), FieldType::String, size};
}
kiv::PacketField typed(const char *name, FieldType type)
{
    return {QString::fromLatin1(name), type, 0};
}
kiv::DataPacket layout(std::initializer_list<kiv::PacketField> fields)
{
    kiv::DataPacket p;
    for (const kiv::PacketField &f : fields)
        p.fields.append(f);
    return p;
}
} // namespace

QVariant null()
{
    return QVariant();
}

kiv::DataPacket paramComis()
{
    return layout({typed("DTHRULTGERA", FieldType::DateTime), text("IDTPGERBREAK", 1), text("IDINTKIVPCP", 1),
                   typed("QTMINBREAK", FieldType::Float), typed("QTMININTBD", FieldType::Float),
                   text("CDGRUPOPALTDEL", 2), typed("DTBLOQDEL", FieldType::DateTime)});
}

kiv::DataPacket vooDisp()
{
    return layout({text("SGCIA", 5), text("CDCIA", 4), text("NRVOO", 5), text("CDTRECHO", 4), text("IDTIPVOO", 1),
                   text("SGBASEORI", 5), text("SGBASEDES", 5), text("CDFILIAL", 4), text("HRPRODVOO", 5),
                   text("HRDECOLVOO", 5), typed("DTDECOLVOO", FieldType::DateTime)});
}

kiv::DataPacket vooSelec()
{
    return layout({text("SGCIA", 5), text("CDCIA", 4), text("NRVOO", 5), text("CDTRECHO", 4), text("IDTIPVOO", 1),
                   text("SGBASEORI", 5), text("CDFILIAL", 4), text("HRPRODVOO", 5), text("HRDECOLVOO", 5),
                   typed("DTDECOLVOO", FieldType::DateTime), text("SGBASEDES", 5)});
}

kiv::DataPacket vooProd()
{
    return layout({text("SGCIA", 5), text("NRVOO", 5), text("SGBASEORI", 5), text("SGBASEDES", 5), text("CDCIA", 4),
                   text("CDTRECHO", 4), text("IDTIPVOO", 1), typed("DTHRPLAVOOPV", FieldType::DateTime),
                   text("IDSITABASPV", 1), text("HRPRODVOO", 5), text("HRDECOLVOO", 5)});
}

kiv::DataPacket vooAtendidos()
{
    return layout({text("IDSITDEL", 1), text("SGCIA", 5), text("NRVOO", 5), text("SGBASEORI", 5),
                   text("SGBASEDES", 5), text("CDCIA", 4), text("CDTRECHO", 4), text("IDTIPVOO", 1),
                   typed("DTHRPLAVOOPV", FieldType::DateTime), text("IDSITABASPV", 1), text("HRDECOLVOO", 5)});
}

kiv::DataPacket prevPaxTemp()
{
    return layout({text("ORDEM", 1), text("CDCIAPPT", 4), text("NRVOOPPT", 5), text("CDTRECHOPPT", 4),
                   text("CDCLASSEPPT", 4), typed("QTPAXSBYPPT", FieldType::Float),
                   typed("QTTOTPAXATPPT", FieldType::Float), typed("DTHRPLAPPT", FieldType::DateTime),
                   text("SGCLASSE", 5), text("DSEQUIP", 30), text("IDTPPREVPPT", 1), text("CDEQUIPPPT", 4),
                   text("SGPREFIXOPPT", 10), text("SGEQUIP", 10), text("IDTPGERPPT", 1), text("CDFILIAL", 4)});
}

kiv::DataPacket prevPaxTempZerada()
{
    return layout({text("CDCIAPPT", 4), text("SGCIA", 5), text("NRVOOPPT", 5), text("CDTRECHOPPT", 4),
                   text("CDCLASSEPPT", 4), text("SGBASEORI", 5), text("SGBASEDES", 5), text("SGCLASSE", 5),
                   typed("QTTOTPAXATPPT", FieldType::Int16), typed("QTPAXSBYPPT", FieldType::Int16)});
}

} // namespace kiv::appserver::packets
