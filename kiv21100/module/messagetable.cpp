/*
 * Supplies the texts the screen shows to its operators: errors, confirmations, progress notes and
 * a few labels, all held in one constant list. The code does no lookup and no formatting. A reader
 * of the list has to split an entry at its bar, compare the key and put a value in place of the
 * marker where the text has one. The list is built on the first call and stays unchanged
 * afterwards, so callers share the same object and no order of calls is needed. Many entries begin
 * with "Geração interrompida" and give the reason why a plan could not be generated.
 */
#include "kiv21100/module/messagetable.h"

namespace kiv21100 {

// Keys are unique, and no text contains a bar, so splitting at the first one is enough: in the
// falta_ciclo entry the bar is at index 11, with the key before it and the text after it. Compare
// whole keys, since a prefix search for No would stop at No_Selec. A text has at most one marker;
// it is %s except in Eser_PreDa and Eser_Prpax, which use %S, so replacement has to cover both.
// Long texts are adjacent literals joined by the compiler, so the space at the end of a piece is
// part of the message. Save the file in the encoding the compiler expects, or the accents change.
const QStringList &messageTableLines()
{
    // key|text, in the order of the table; texts exactly as the operators know them.
    static const QStringList lines = {
        QStringLiteral("Data_Menor|A data para os próximos vôo tem de ser menor ou igual à última data gerada!"),
        QStringLiteral("No_Selec|Não existe registro selecionado!"),
        QStringLiteral("Plano_Voo_Gerado|O plano de vôo foi gerado com sucesso!"),
        QStringLiteral("No_Voo_Selec|Não existem vôos selecionados!"),
        QStringLiteral("Dt_Inv|Não é uma data válida!"),
        QStringLiteral("Qtde_Maior_Suportada|A quantidade de passageiros informada é superior à capacidade da "
                       "configuração da classe. Confirma a alteração?"),
        QStringLiteral("No_Dados|Não existe classe a ser excluída!"),
        QStringLiteral("Excl|Confirma exclusão da classe %s !"),
        QStringLiteral("Qtde_Zerad|Existe(m) vôo(s) com capacidade de pax zerada!"),
        QStringLiteral("Planos_Voos_Gerados|Os planos de vôos foram gerados com sucesso!"),
        QStringLiteral("gera_plano|Gerando Plano de Vôo. Aguarde..."),
        QStringLiteral("gera_break|Gerando Breakdown. Aguarde..."),
        QStringLiteral("falta_ciclo|O vôo/trecho (%s) não possui frequência de ciclo cadastrada."),
        QStringLiteral("Qtde_Pax|Qtde Pax"),
        QStringLiteral("Conf_Esq|Confirma operação?"),
        QStringLiteral("CDFILIAL_IsNull|Filial deve ser informada."),
        QStringLiteral("CDFILIAL_NotFound|Filial não cadastrada."),
        QStringLiteral("Dt_ni|Data do plano de vôo deve ser informada."),
        QStringLiteral("conf_GerCancel|Este vôo será gerado já cancelado. Confirma operação."),
        QStringLiteral("NRDIAS_INF|Número de dias deve ser informado."),
        QStringLiteral("Conf_AtuaCla_Eq|Deseja atualizar as classes para o novo equipamento?"),
        QStringLiteral("Conf_AtuaCla_Pr|Deseja atualizar as classes para o novo prefixo?"),
        QStringLiteral(
            "Conf_Tempo|Existe(m) vôo(s) dentro do período de minutos parametrizado, deseja selecioná-lo(s)?"),
        QStringLiteral("yes|Sim"),
        QStringLiteral("No|Não"),
        QStringLiteral("Evoo_Ciclo|Geração interrompida. Falta ciclo para esta data para a companhia '%s'. Verifique a "
                       "opção Frequência de Ciclo para esta companhia."),
        QStringLiteral(
            "Evoo_AgDel|Geração interrompida. O vôo '%s' possui serviço(s) para a classe e esta não possui agrupamento "
            "de delivery cadastrado na opção \"Configuração de Passageiros\".  Verifique se este vôo, seu prefixo ou "
            "equipamento possuem configuração de passageiros cadastradas corretamente."),
        QStringLiteral("Eser_N_inf|Geração interrompida. O serviço '%s' do vôo pertence a classe mas a quantidade de "
                       "passageiros desta classe não foi informada. Verifique a previsão de passageiros informada para "
                       "esta classe e tente novamente."),
        QStringLiteral("Eser_N_Cad|Geração interrompida. O serviço '%s' do vôo possui proporção fixa, mas o valor da "
                       "proporção não se encontra cadastrado. Verifique a função Ambiente - Cadastros - Configuração "
                       "de Serviços e tente novamente."),
        QStringLiteral("Eser_SerPa|Geração interrompida. O serviço '%s' do vôo possui Proporção Variável, mas não  se "
                       "encontra configurado na Proporção de Serviço por Passageiro. 'Altere seu tipo de proporção na "
                       "função Ambiente - Cadastros - Configuração de Serviços ou configure este serviço.'"),
        QStringLiteral("Eser_Loadn|Geração interrompida. O serviço '%s' do vôo possui proporção do tipo Loading, mas o "
                       "valor percentual do Loading não se encontra cadastrado. 'Verifique a função Ambiente - "
                       "Cadastros - Configuração de Serviços e tente novamente.',"),
        QStringLiteral("Eser_V_zer|Geração interrompida. O serviço '%s' do vôo possui Quantidade Fixa, mas o valor "
                       "desta não se encontra cadastrado ou possui valor zero. 'Verifique a função Ambiente - "
                       "Cadastros - Configuração de Serviços e tente novamente'."),
        QStringLiteral("EVoo_valta|Geração interrompida. Existe mais de uma tabela 'ativa no momento para a companhia "
                       "'%s''. Verifique a validade das tabelas de preço existentes e tente novamente."),
        QStringLiteral("Eser_Preco|Geração interrompida. O serviço '%s' possui dois preços vigentes para o dia. "
                       "Verifique a vigência do serviço na tabela de preço e tente novamente."),
        QStringLiteral(
            "Evoo_Inter|Geração interrompida. Existe mais de um intervalo cadastrado para a quantidade de passageiros "
            "para a companhia '%s'. Verifique a tabela de preço proporcional e tente novamente."),
        QStringLiteral(
            "Eser_Prepr|Geração interrompida. O serviço '%s' possui preço proporcional, mas não possui preço "
            "cadastrado para quantidade de passageiros. Verifique a tabela de preço proporcional e tente novamente."),
        QStringLiteral("Eser_IndFi|Geração interrompida. O serviço nacional '%s' possui preço cadastrado apenas em "
                       "dólar e näo há índce financeiro cadastrado para a data para fazer a conversão para Moeda "
                       "Corrente. Verifique o cadastro de índice financeiro ou a tabela de preços e tente novamente."),
        QStringLiteral("Eser_CAdRe|Geração interrompida. O serviço internacional '%s' possui preço cadastrado apenas "
                       "na Moeda Corrente e näo há índce financeiro cadastrado para a data para fazer a conversão para "
                       "dólar. Verifique o cadastro de índice financeiro ou a tabela de preços e tente novamente."),
        QStringLiteral("Voo_Ja_Can|Manuteção não permitida. O vôo já está cancelado."),
        QStringLiteral("Hist_N_Exi|Não existe histórico para a companhia/vôo/trecho informados!"),
        QStringLiteral("Evoo_N_Exi|Não existe configuração máxima de passageiros para o vôo '%s', nem para seu prefixo "
                       "e equipamento! Favor verificar na opção 'Menu Ambiente - Cadastros - Configuração de "
                       "Passageiros\" e tentar novamente."),
        QStringLiteral("Eser_PreDa|Geração interrompida. O serviço '%S' não possui preço  cadastrado para esta data ou "
                       "possui preço zero. Verifique se existe tabela de preço cadastrada para este serviço e se esta "
                       "tabela se encontra vigente nesta data."),
        QStringLiteral("Periodo_bloq|Período bloqueado. Operação não permitida."),
        QStringLiteral("Eser_Prpax|Operação Bloqueada! O serviço '%S' possui preço proporcional e não está configurado "
                       "como 1 por Pax."),
    };
    // Returning a reference is sound because the static list outlives the call, and C++ guarantees
    // that it is initialized once even if two threads arrive together. A caller that needs a
    // different list must take its own copy; Qt shares the data until the copy is modified, so
    // copying is cheap. The characters of a QStringLiteral lie in the read-only data of this
    // library, and copied strings still point there. A text that must survive the unloading of the
    // module therefore needs a deep copy. When adding an entry, keep the key new and the text free
    // of bars, and update the entry count stated in the header.
    return lines;
}

} // namespace kiv21100
