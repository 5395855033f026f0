/*
 * Builds the table through which a server finds the remote methods of the flight plan screen. Each
 * entry joins a published name to its typed argument list, the function that runs it, a read-only
 * mark and the module whose access it asks for. The table is assembled in two passes: the entries
 * are written out first, some naming their module, then a loop fills in the module of the rest. No
 * method runs here and no state is kept, so each call returns a fresh list.
 */
#include "appserver/rdmgeraplanvoo.h"

namespace kiv::appserver {

QVector<RemoteMethod> rdmGeraPlanVooMethods()
{
    using K = ArgKind;
    // Shared by the four flight list readers, so an argument added or moved here changes the
    // signature of all four at once.
    const QVector<ArgDef> flightQuery{
        {K::Int, "tipo de data"}, {K::Int, "ordenação"}, {K::Text, "filial"}, {K::Date, "data"}};
    // The five arguments that name one plan. The two plan readers take them as they are; the
    // changing methods append theirs with +, which yields a new list, so in AlteraPlanoVoo the
    // version comes sixth and the packet seventh.
    const QVector<ArgDef> plan{
        {K::Text, "filial"}, {K::Text, "companhia"}, {K::Text, "vôo"}, {K::Text, "trecho"}, {K::Date, "data do plano"}};
    // A method that writes nothing; the others write.
    const auto reader = [](const QString &name, const QVector<ArgDef> &args,
                           std::function<MethodAnswer(CallContext &)> run) {
        // Only name, arguments and function are given, so the module stays empty and the loop at
        // the end fills it in. A reader needing another module would have to set it here.
        RemoteMethod m{name, args, std::move(run)};
        m.readsOnly = true;
        return m;
    };
    // The optional fourth value of an entry is its own module. One left out raises no error: the
    // entry simply falls to the screen's module, so a method needing a different right must name
    // it.
    QVector<RemoteMethod> methods{
        reader(QStringLiteral("GetParamComis"), {{K::Text, "filial"}}, getParamComis),
        reader(QStringLiteral("GetVooProd"), flightQuery, getVooProd),
        reader(QStringLiteral("GetVooAtendidos"), flightQuery, getVooAtendidos),
        reader(QStringLiteral("GetVooDisp"), flightQuery, getVooDisp),
        reader(QStringLiteral("GetVooSelec"), flightQuery, getVooSelec),
        {QStringLiteral("GeraPrevPax"),
         {{K::Text, "filial"},
          {K::Lines, "lista de vôos"},
          {K::Text, "tipo de previsão"},
          {K::Text, "equipamento"},
          {K::Text, "prefixo"},
          {K::Date, "agora"},
          {K::Text, "reservado"},
          {K::Text, "reservado"},
          {K::Text, "tipo de geração"},
          {K::Int, "dias"}},
         geraPrevPax},
        {QStringLiteral("LimpaTodaPrevPaxTemp"), {{K::Lines, "lista de vôos"}}, limpaTodaPrevPaxTemp},
        reader(QStringLiteral("GetPrevPaxTemp"),
               {{K::Text, "filial"},
                {K::Text, "companhia"},
                {K::Text, "vôo"},
                {K::Text, "trecho"},
                {K::Date, "decolagem"}},
               getPrevPaxTemp),
        {QStringLiteral("SetPrevPaxTemp"), {{K::Packet, "delta"}}, setPrevPaxTemp},
        {QStringLiteral("AtualizaPrefEqui"),
         {{K::Text, "filial"},
          {K::Lines, "lista de vôos"},
          {K::Text, "equipamento"},
          {K::Text, "prefixo"},
          {K::Text, "reservado"},
          {K::Int, "dias"}},
         atualizaPrefEqui},
        reader(QStringLiteral("GetPrevPaxTempZerada"), {{K::Text, "filial"}}, getPrevPaxTempZerada),
        {QStringLiteral("SetPrevPaxTempZerada"), {{K::Packet, "delta"}}, setPrevPaxTempZerada},
        {QStringLiteral("GeraPlanoVoo"),
         {{K::Lines, "lista de vôos"}, {K::Text, "filial"}, {K::Text, "operador"}, {K::Bool, "cancelado"}},
         geraPlanoVoo},
        reader(QStringLiteral("GetPlanoVoo"), plan, getPlanoVoo),
        reader(QStringLiteral("GetPlanoVooClasse"), plan, getPlanoVooClasse),
        {QStringLiteral("AlteraPlanoVoo"), plan + QVector<ArgDef>{{K::Int, "versão"}, {K::Packet, "classes"}},
         alteraPlanoVoo, QStringLiteral("KIV01500")},
        {QStringLiteral("CancelaPlanoVoo"), plan + QVector<ArgDef>{{K::Int, "versão"}}, cancelaPlanoVoo,
         QStringLiteral("KIV01500")},
        {QStringLiteral("ReativaPlanoVoo"), plan + QVector<ArgDef>{{K::Int, "versão"}}, reativaPlanoVoo,
         QStringLiteral("KIV01500")},
        {QStringLiteral("EmiteDelivery"), plan + QVector<ArgDef>{{K::Int, "versão"}, {K::Text, "operador"}},
         emiteDelivery, QStringLiteral("KIV02200")},
        {QStringLiteral("FechaDelivery"), plan + QVector<ArgDef>{{K::Text, "situação lida"}}, fechaDelivery,
         QStringLiteral("KIV25200")},
        {QStringLiteral("ReabreDelivery"), plan + QVector<ArgDef>{{K::Text, "situação lida"}}, reabreDelivery,
         QStringLiteral("KIV25200")},
    };
    // The screen's module: the server asks for the access the shell asks for to open it. The
    // readers of one plan serve the three modules opened from the screen, and come with it.
    for (RemoteMethod &m : methods)
        if (m.module.isEmpty())
            m.module = QStringLiteral("KIV21100");
    // No entry leaves with an empty module: six keep the one they named, the other fifteen carry
    // the screen's.
    return methods;
}

} // namespace kiv::appserver
