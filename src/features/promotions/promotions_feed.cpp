#include "features/promotions/promotions_feed.h"

#include "core/cloud/tenant_paths.h"

namespace velbay {
namespace {

PromotionList readPromotions(const QList<cloud::DocumentSnapshot>& documents)
{
    PromotionList promotions;
    for (const cloud::DocumentSnapshot& document : documents) {
        nlohmann::json data = cloud::valueToJson(cloud::Value(document.data));
        data["id"] = document.id().toStdString();
        if (auto promotion = Promotion::fromJson(data)) {
            promotions.append(*std::move(promotion));
        }
    }
    return promotions;
}

}  // namespace

PromotionsFeed::PromotionsFeed(PosSessionNotifier& session, cloud::DocumentStore& store,
                               std::chrono::milliseconds pollInterval)
    : m_session(session),
      m_store(store),
      m_pollInterval(pollInterval),
      m_builds(this, [this](BuildScope& scope) { build(scope); })
{
    m_builds.dependOn(session);
    m_builds.rebuild();
}

void PromotionsFeed::build(BuildScope& scope)
{
    const QString tenantId = m_session.value().tenantId;
    const bool sameTenant = tenantId == m_tenantId && !value().isLoading();
    m_tenantId = tenantId;
    if (tenantId.isEmpty()) {
        setValue(AsyncValue<PromotionList>::ready({}));
        return;
    }
    if (!sameTenant) {
        setValue(AsyncValue<PromotionList>::loading());
    }
    const Guard alive(&scope);
    try {
        const auto promotions = cloud::tenantDocument(tenantId).collection(QStringLiteral("promotions"));
        const auto query = cloud::Query{promotions, {}, std::nullopt}.where(QStringLiteral("active"), true);
        scope.keep(std::make_unique<cloud::ListenerHandle>(m_store.listenQuery(
            query, m_pollInterval,
            [this, alive](const cloud::QuerySnapshot& snapshot) {
                if (alive) {
                    setValue(AsyncValue<PromotionList>::ready(readPromotions(snapshot.documents)));
                }
            },
            [this, alive](const cloud::CloudError& error) {
                if (alive) {
                    setValue(AsyncValue<PromotionList>::failed(error.message()));
                }
            })));
    } catch (const std::exception& error) {
        // A tenant id that cannot name a document.
        setValue(AsyncValue<PromotionList>::failed(QString::fromUtf8(error.what())));
    }
}

ActivePromotions::ActivePromotions(PromotionsFeed& feed) : m_feed(feed)
{
    connect(&feed, &StateHolderBase::changed, this, &ActivePromotions::follow);
    follow();
}

void ActivePromotions::follow()
{
    const auto& feed = m_feed.value();
    if (feed.isReady()) {
        setValue(*feed.data);
    } else if (feed.isLoading()) {
        setValue({});
    }
}

}  // namespace velbay
