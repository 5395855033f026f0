#include "appserver/remotemethod.h"
#include "appserver/failure.h"
#include "framework/protocol/jsonrpc.h"

namespace kiv::appserver {

QString CallContext::text(int index) const
{
    return m_params.at(index).toString();
}

int CallContext::integer(int index) const
{
    return static_cast<int>(m_params.at(index).toDouble());
}

bool CallContext::boolean(int index) const
{
    return m_params.at(index).toBool();
}

QDateTime CallContext::date(int index) const
{
    const QString text = m_params.at(index).toString();
    const QDateTime dt = rpc::dateTimeFromWire(text);
    if (!dt.isValid())
        throw MethodFailure(sentenceWithKey(
            QStringLiteral("O argumento %1 (%2) de %3 não é uma data válida: %4.")
                .arg(index + 1)
                .arg(QString::fromUtf8(m_method.args.at(index).name), m_method.name, quoted(text)),
            QStringLiteral("Dt_Inv")));
    return dt;
}

QJsonObject CallContext::object(int index) const
{
    return m_params.at(index).toObject();
}

void CallContext::requireBranch(const QString &cdFilial)
{
    if (!m_store.branchExists(cdFilial))
        throw MethodFailure(QStringLiteral("Filial %1 não cadastrada.").arg(quoted(cdFilial)));
}

} // namespace kiv::appserver
