/*
 * Looks message texts up by key in one constant table, which also supplies the key list, so a new
 * message needs only a new row.
 */
#include "shell/msgg.h"

#include <utility>

namespace kiv::shell {

namespace {
// Keys are plain ASCII and matched exactly, including case. Callers fill the placeholders by
// position, so their numbering must agree with the arguments: "Serv_N_Resp" takes the address as
// %1 and the error as %2.
const std::pair<const char *, const char *> kTable[] = {
    {"Ope_N_Aces", "Operador não possui acesso a esta opção."},
    {"Ope_Sen_Inv", "Operador ou senha inválidos."},
    {"Ope_N_Inf", "Informe o código do operador."},
    {"Fil_N_Inf", "Informe a filial."},
    {"Fil_N_Cad", "Filial não cadastrada."},
    {"Mod_N_Enc", "Módulo %1 não encontrado."},
    {"Mod_Falha", "O módulo %1 não pôde ser aberto: %2"},
    {"Serv_N_Resp", "O servidor de aplicação %1 não responde (%2). O sistema abre sem sessão; as "
                    "operações que dependem do servidor falharão."},
    {"Serv_Recus", "O servidor de aplicação recusou a sessão: %1"},
    {"Sem_Sessao", "Não há sessão aberta no servidor de aplicação."},
    {"BD_N_Abre", "O banco de dados %1 não pôde ser aberto: %2"},
    {"BD_N_Conf", "Nenhum banco de dados configurado (opção --db ou Configurações)."},
    {"Conf_Reini", "As alterações de banco de dados e pasta de módulos valem a partir da próxima "
                   "abertura do sistema."},
};
} // namespace

// A linear search in which the first matching row wins. Texts are decoded as UTF-8 because they
// contain accented letters.
QString msgG(const QString &key)
{
    for (const auto &[k, text] : kTable) {
        if (key == QLatin1String(k))
            return QString::fromUtf8(text);
    }
    return {};
}

QStringList msgGKeys()
{
    QStringList keys;
    for (const auto &entry : kTable)
        keys << QString::fromLatin1(entry.first);
    return keys;
}

} // namespace kiv::shell
