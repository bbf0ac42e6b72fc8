#include "features/captain/captain_calls_repository.h"

#include "core/cloud/tenant_paths.h"
#include "core/utils/ids.h"

namespace velbay {
namespace {

cloud::Value textOrNull(const std::optional<QString>& text)
{
    return text ? cloud::Value(*text) : cloud::Value(cloud::Null{});
}

}  // namespace

QCoro::Task<QString> CaptainCallsRepository::call(QString branchId, std::optional<QString> orderId,
                                                  std::optional<QString> tableLabel, QString tenantId)
{
    const QString id = newId();
    const cloud::DocumentPath path =
        cloud::tenantDocument(tenantId).collection(QStringLiteral("captain_calls")).document(id);
    cloud::Map data{{QStringLiteral("branchId"), cloud::Value(branchId)},
                    {QStringLiteral("tableLabel"), textOrNull(tableLabel)},
                    {QStringLiteral("orderId"), textOrNull(orderId)},
                    {QStringLiteral("status"), cloud::Value(QStringLiteral("open"))},
                    {QStringLiteral("createdAt"), cloud::Value(m_clock.nowMs())}};
    // The id is chosen here once, so a copy of the request resent on a reset connection writes the same
    // call again rather than a second one.
    co_await m_store.set(path, std::move(data));
    co_return id;
}

}  // namespace velbay
