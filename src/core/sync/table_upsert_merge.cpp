#include "core/sync/table_upsert_merge.h"

#include "core/repositories/document_fields.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace velbay {
namespace {

const QString kUpdatedAt = QStringLiteral("updatedAt");
const QString kLayoutUpdatedAt = QStringLiteral("layoutUpdatedAt");
const QString kStateUpdatedAt = QStringLiteral("stateUpdatedAt");
const QString kCurrentOrderId = QStringLiteral("currentOrderId");
const QString kPriorOrderId = QStringLiteral("priorOrderId");

const std::array<QString, 4>& placementKeys()
{
    static const std::array<QString, 4> keys = {QStringLiteral("posX"), QStringLiteral("posY"), QStringLiteral("width"),
                                                QStringLiteral("height")};
    return keys;
}

bool isPlacement(const QString& key)
{
    const auto& keys = placementKeys();
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// A time member: an integer, or a real without its fraction (another writer may store one).
std::optional<std::int64_t> timeAt(const cloud::Map& data, const QString& key)
{
    const auto found = data.find(key);
    return found != data.end() ? document_fields::truncated(found->second) : std::nullopt;
}

// The version of one group of the document: its own member, unless the document's "updatedAt" is newer
// than both group versions, which only a writer that does not keep them leaves behind.
std::int64_t versionOf(const cloud::Map& document, const QString& groupKey)
{
    constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::min();
    const auto updated = timeAt(document, kUpdatedAt);
    const auto layout = timeAt(document, kLayoutUpdatedAt);
    const auto state = timeAt(document, kStateUpdatedAt);
    if (updated && *updated > layout.value_or(kNever) && *updated > state.value_or(kNever)) {
        return *updated;
    }
    return timeAt(document, groupKey).value_or(updated.value_or(kNever));
}

// The order a member names: none for a missing, null or empty one.
std::optional<QString> orderAt(const cloud::Map& data, const QString& key)
{
    const auto found = data.find(key);
    if (found == data.end()) {
        return std::nullopt;
    }
    std::optional<QString> text = found->second.stringValue();
    return text && !text->isEmpty() ? text : std::nullopt;
}

bool changesSomething(const cloud::Map& document, const cloud::Map& write)
{
    return std::any_of(write.begin(), write.end(), [&document](const auto& member) {
        const auto held = document.find(member.first);
        return held == document.end() || !(held->second == member.second);
    });
}

// What a merge write does to a document's data: every leaf replaces the member at its path (an empty map
// counts as a leaf); the rest stays.
void mergeLeaves(cloud::Map& data, const cloud::Map& write)
{
    for (const auto& [key, value] : write) {
        const cloud::Map* inner = value.mapValue();
        auto held = data.find(key);
        if (inner && !inner->empty() && held != data.end() && held->second.mapValue()) {
            cloud::Map merged = *held->second.mapValue();
            mergeLeaves(merged, *inner);
            held->second = cloud::Value(std::move(merged));
        } else {
            data[key] = value;
        }
    }
}

}  // namespace

std::vector<cloud::Map> mergeTableUpserts(std::optional<cloud::Map> document, const std::vector<cloud::Map>& bodies)
{
    std::vector<cloud::Map> writes;
    for (const cloud::Map& body : bodies) {
        std::optional<cloud::Map> write = mergeTableUpsert(document, body);
        if (!write) {
            continue;
        }
        if (!document) {
            document.emplace();
        }
        mergeLeaves(*document, *write);
        writes.push_back(std::move(*write));
    }
    return writes;
}

std::optional<cloud::Map> mergeTableUpsert(const std::optional<cloud::Map>& document, const cloud::Map& body)
{
    const std::int64_t bodyTime = timeAt(body, kUpdatedAt).value_or(0);
    if (!document) {
        cloud::Map created = body;
        created[kLayoutUpdatedAt] = cloud::Value(bodyTime);
        created[kStateUpdatedAt] = cloud::Value(bodyTime);
        return created;
    }

    // The other group's version is written down as it stands, so that a version the document only had
    // through its "updatedAt" (a writer that does not keep them) is not lost when "updatedAt" moves on.
    cloud::Map write;
    QString otherGroup;
    if (const auto layoutTime = timeAt(body, kLayoutUpdatedAt)) {
        if (*layoutTime <= versionOf(*document, kLayoutUpdatedAt)) {
            return std::nullopt;
        }
        for (const QString& key : placementKeys()) {
            if (const auto found = body.find(key); found != body.end()) {
                write[key] = found->second;
            }
        }
        write[kLayoutUpdatedAt] = cloud::Value(*layoutTime);
        otherGroup = kStateUpdatedAt;
    } else {
        const std::int64_t stateTime = versionOf(*document, kStateUpdatedAt);
        std::int64_t writtenStateTime = bodyTime;
        bool takenWhateverItsTime = false;
        if (body.contains(kPriorOrderId)) {
            const std::optional<QString> held = orderAt(*document, kCurrentOrderId);
            const std::optional<QString> named = orderAt(body, kCurrentOrderId);
            const std::optional<QString> prior = orderAt(body, kPriorOrderId);
            if (held && !named && prior != held) {
                // Refused, though the document's state is dated as of the refused change, so that the till
                // that made it, whose copy is as new, takes the document's state.
                write[kStateUpdatedAt] = cloud::Value(std::max(stateTime, bodyTime));
                write[kUpdatedAt] = cloud::Value(std::max(timeAt(*document, kUpdatedAt).value_or(bodyTime), bodyTime));
                if (!changesSomething(*document, write)) {
                    return std::nullopt;
                }
                write[kLayoutUpdatedAt] = cloud::Value(versionOf(*document, kLayoutUpdatedAt));
                return write;
            }
            const bool movesTheHeldOrder = held && named != held && prior == held;
            const bool seatsAnUnknownOrder = named && !held && prior != named && document->contains(kPriorOrderId) &&
                                             orderAt(*document, kPriorOrderId) != named;
            takenWhateverItsTime = movesTheHeldOrder || seatsAnUnknownOrder;
        }
        if (bodyTime < stateTime) {
            if (!takenWhateverItsTime) {
                return std::nullopt;
            }
            writtenStateTime = stateTime;
        }
        for (const auto& [key, value] : body) {
            if (!isPlacement(key) && key != kUpdatedAt) {
                write[key] = value;
            }
        }
        write[kStateUpdatedAt] = cloud::Value(writtenStateTime);
        otherGroup = kLayoutUpdatedAt;
    }
    write[kUpdatedAt] = cloud::Value(std::max(timeAt(*document, kUpdatedAt).value_or(bodyTime), bodyTime));
    if (!changesSomething(*document, write)) {
        return std::nullopt;
    }
    write[otherGroup] = cloud::Value(versionOf(*document, otherGroup));
    return write;
}

}  // namespace velbay
