/*
 * Turns the session's tenant into a live query for active promotions and publishes each answer as
 * the feed's value, with a copy on the device to fall back on. A session change runs build(),
 * which starts the query; its callbacks end in delivered() or failed(). While the value is still
 * loading, either the timed wait or a failure can put the device's copy in place. ActivePromotions
 * reduces the feed's three states to a plain list for pricing.
 */
#include "features/promotions/promotions_feed.h"

#include "core/cloud/tenant_paths.h"

namespace velbay {
namespace {

PromotionList readPromotions(const QList<cloud::DocumentSnapshot>& documents)
{
    PromotionList promotions;
    for (const cloud::DocumentSnapshot& document : documents) {
        nlohmann::json data = cloud::valueToJson(cloud::Value(document.data));
        // Written after the fields are converted, so the document's real id replaces an "id"
        // stored among them.
        data["id"] = document.id().toStdString();
        if (auto promotion = Promotion::fromJson(data)) {
            promotions.append(*std::move(promotion));
        }
    }
    return promotions;
}

// The ordered array keeps each promotion's keys in the order toJson() gives them.
QString encodePromotions(const PromotionList& promotions)
{
    auto array = nlohmann::ordered_json::array();
    for (const Promotion& promotion : promotions) {
        array.push_back(promotion.toJson());
    }
    return QString::fromStdString(array.dump());
}

// The whole list or nothing: a copy that cannot be read back entire is no price list to sell by.
std::optional<PromotionList> decodePromotions(const QString& text)
{
    // With exceptions switched off, broken text parses to a discarded value, which is no array and
    // so gives no copy. The text [] is a valid copy holding no promotions, while [5] is rejected
    // because its entry is not an object.
    const nlohmann::json array = nlohmann::json::parse(text.toStdString(), nullptr, false);
    if (!array.is_array()) {
        return std::nullopt;
    }
    PromotionList promotions;
    for (const auto& entry : array) {
        std::optional<Promotion> promotion = entry.is_object() ? Promotion::fromJson(entry) : std::nullopt;
        if (!promotion) {
            return std::nullopt;
        }
        promotions.append(*std::move(promotion));
    }
    return promotions;
}

}  // namespace

PromotionsFeed::PromotionsFeed(PosSessionNotifier& session, cloud::DocumentStore& store, Preferences& preferences,
                               Clock& clock, std::chrono::milliseconds pollInterval)
    : m_session(session),
      m_store(store),
      m_clock(clock),
      m_pollInterval(pollInterval),
      m_copy(preferences, {kCopyKeyPrefix, encodePromotions, decodePromotions}),
      m_builds(this, [this](BuildScope& scope) { build(scope); })
{
    // The first build runs inside the constructor, so each member build() uses must be initialised
    // before this point.
    m_builds.dependOn(session);
    m_builds.rebuild();
}

void PromotionsFeed::build(BuildScope& scope)
{
    const QString tenantId = m_session.value().tenantId;
    // Compared before m_tenantId is overwritten. A ready or failed value of the same tenant stays
    // during the new query; a value still loading does not count, so its wait for the copy starts
    // again.
    const bool sameTenant = tenantId == m_tenantId && !value().isLoading();
    m_tenantId = tenantId;
    // Drops the previous build's wait, which could otherwise publish the copy of the tenant just
    // left.
    m_copyWait.reset();
    if (tenantId.isEmpty()) {
        setValue(AsyncValue<PromotionList>::ready({}));
        return;
    }
    if (!sameTenant) {
        setValue(AsyncValue<PromotionList>::loading());
        // The copy is used only if the value is still loading when the wait ends, so it cannot
        // replace a list from the cloud.
        m_copyWait = m_copy.serveAfterCloudWait(
            m_clock, tenantId, [this] { return value().isLoading(); },
            [this](PromotionList promotions) { setValue(AsyncValue<PromotionList>::ready(std::move(promotions))); });
    }
    // Guards this build, not the whole feed: an answer that arrives late for an earlier session is
    // ignored although the feed still exists.
    const Guard alive(&scope);
    try {
        const auto promotions = cloud::tenantDocument(tenantId).collection(QStringLiteral("promotions"));
        const auto query = cloud::Query{promotions, {}, std::nullopt}.where(QStringLiteral("active"), true);
        // The scope owns the listener, which therefore lasts as long as this build.
        scope.keep(std::make_unique<cloud::ListenerHandle>(m_store.listenQuery(
            query, m_pollInterval,
            [this, alive, tenantId](const cloud::QuerySnapshot& snapshot) {
                if (alive) {
                    delivered(tenantId, readPromotions(snapshot.documents));
                }
            },
            [this, alive, tenantId](const cloud::CloudError& error) {
                if (alive) {
                    failed(tenantId, error.message());
                }
            })));
    } catch (const std::exception& error) {
        // A tenant id that cannot name a document.
        setValue(AsyncValue<PromotionList>::failed(QString::fromUtf8(error.what())));
    }
}

void PromotionsFeed::delivered(const QString& tenantId, PromotionList promotions)
{
    m_copyWait.reset();
    try {
        // Written before the list is moved into the value below, which leaves nothing to store.
        m_copy.write(tenantId, promotions);
    } catch (const std::exception&) {
        // The list is right; only the device's copy stays behind.
    }
    setValue(AsyncValue<PromotionList>::ready(std::move(promotions)));
}

void PromotionsFeed::failed(const QString& tenantId, const QString& message)
{
    m_copyWait.reset();
    // Only a first answer that fails falls back on the copy. Once the value is ready, from the
    // cloud or from the copy, a failure replaces it with the failed state.
    if (value().isLoading()) {
        try {
            if (std::optional<PromotionList> copy = m_copy.read(tenantId)) {
                setValue(AsyncValue<PromotionList>::ready(*std::move(copy)));
                return;
            }
        } catch (const std::exception&) {
            // No copy to read: the failure stands.
        }
    }
    setValue(AsyncValue<PromotionList>::failed(message));
}

ActivePromotions::ActivePromotions(PromotionsFeed& feed) : m_feed(feed)
{
    // The signal reports only later changes, so follow() is also called once for the value the
    // feed already has.
    connect(&feed, &StateHolderBase::changed, this, &ActivePromotions::follow);
    follow();
}

// Loading clears the list, so that one tenant's promotions do not price another's cart. A failed
// feed matches neither branch and leaves the last list in use.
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
