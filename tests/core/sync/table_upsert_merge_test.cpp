// How one table body meets the table's cloud document, for every kind of body and document.
#include "core/sync/table_upsert_merge.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace velbay {
namespace {

using MergeJson = nlohmann::json;

cloud::Map mergeMapOf(const char* json)
{
    return cloud::mapFromJson(MergeJson::parse(json));
}

// A table seated at 100 and placed at 50 by two tills, as the cloud holds it.
constexpr const char* kSeatedTable = R"({"id": "tb1", "label": "T1", "status": "occupied", "currentOrderId": "o1",
    "seatedAt": 100, "posX": 0.1, "posY": 0.2, "width": 0.12, "height": 0.12,
    "layoutUpdatedAt": 50, "stateUpdatedAt": 100, "updatedAt": 100})";

// A drag of the table on a till.
constexpr const char* kDraggedAt80 = R"({"id": "tb1", "posX": 0.5, "posY": 0.6, "width": 0.2, "height": 0.1,
    "layoutUpdatedAt": 80, "updatedAt": 80})";
constexpr const char* kDraggedAt40 = R"({"id": "tb1", "posX": 0.5, "posY": 0.6, "width": 0.2, "height": 0.1,
    "layoutUpdatedAt": 40, "updatedAt": 40})";

// The whole row of a till that freed the table, with that till's stale placement.
MergeJson freedBodyAt(std::int64_t time)
{
    return MergeJson{{"id", "tb1"},         {"label", "T1"},    {"status", "free"}, {"currentOrderId", nullptr},
                     {"seatedAt", nullptr}, {"posX", 0.9},      {"posY", 0.9},      {"width", 0.3},
                     {"height", 0.3},       {"updatedAt", time}};
}

struct UpsertMergeCase {
    const char* name;
    std::optional<MergeJson> document;
    MergeJson body;
    // What is merged into the document, or none for a body that changes nothing.
    std::optional<MergeJson> expected;
};

TEST(TableUpsertMerge, WeighsEachBodyAgainstTheVersionOfTheGroupItChanges)
{
    const MergeJson seated = MergeJson::parse(kSeatedTable);
    const MergeJson freedBody = freedBodyAt(100);
    // The placement's version is written down beside the state's.
    MergeJson freedAt100Write = {
        {"id", "tb1"},         {"label", "T1"},         {"status", "free"},      {"currentOrderId", nullptr},
        {"seatedAt", nullptr}, {"stateUpdatedAt", 100}, {"layoutUpdatedAt", 50}, {"updatedAt", 100}};
    MergeJson freedAt150Write = freedAt100Write;
    freedAt150Write["stateUpdatedAt"] = 150;
    freedAt150Write["updatedAt"] = 150;

    const std::vector<UpsertMergeCase> cases = {
        {"no document: the body with both versions at its time", std::nullopt, freedBodyAt(30),
         [] {
             MergeJson created = freedBodyAt(30);
             created["layoutUpdatedAt"] = 30;
             created["stateUpdatedAt"] = 30;
             return created;
         }()},
        {"no document, a layout body: kept as it is", std::nullopt, MergeJson::parse(kDraggedAt80),
         [] {
             MergeJson created = MergeJson::parse(kDraggedAt80);
             created["stateUpdatedAt"] = 80;
             return created;
         }()},
        // Newer than the placement (50) though older than the seating (100): the drag lands, the seating stays.
        {"layout newer than the placement", seated, MergeJson::parse(kDraggedAt80),
         MergeJson{{"posX", 0.5},
                   {"posY", 0.6},
                   {"width", 0.2},
                   {"height", 0.1},
                   {"layoutUpdatedAt", 80},
                   {"stateUpdatedAt", 100},
                   {"updatedAt", 100}}},
        {"layout older than the placement", seated, MergeJson::parse(kDraggedAt40), std::nullopt},
        {"whole row newer than the state: no placement moves", seated, freedBodyAt(150), freedAt150Write},
        {"whole row as new as the state is taken", seated, freedBody, freedAt100Write},
        {"whole row older than the state", seated, freedBodyAt(99), std::nullopt},
        // A status change from a till that never saw the drag at 80 does not move the table back.
        {"whole row newer than the state, older than the placement",
         [] {
             MergeJson dragged = MergeJson::parse(kSeatedTable);
             dragged["layoutUpdatedAt"] = 200;
             dragged["updatedAt"] = 200;
             return dragged;
         }(),
         freedBodyAt(150),
         [&] {
             MergeJson write = freedAt150Write;
             write["layoutUpdatedAt"] = 200;
             write["updatedAt"] = 200;
             return write;
         }()},
        // Written outside without versions: its "updatedAt" (120) versions both groups.
        {"outside document, older layout", MergeJson{{"label", "T1"}, {"posX", 0.0}, {"updatedAt", 120}},
         MergeJson::parse(kDraggedAt80), std::nullopt},
        {"outside document, older whole row", MergeJson{{"label", "T1"}, {"status", "occupied"}, {"updatedAt", 120}},
         freedBodyAt(100), std::nullopt},
        // Its placement keeps the version it had through "updatedAt", so an older drag still loses.
        {"outside document, newer whole row", MergeJson{{"label", "T1"}, {"status", "occupied"}, {"updatedAt", 120}},
         freedBodyAt(150),
         [&] {
             MergeJson write = freedAt150Write;
             write["layoutUpdatedAt"] = 120;
             return write;
         }()},
        // Versions kept, but a later outside write bumped only "updatedAt": it counts for both groups.
        {"outside write newer than both versions",
         [] {
             MergeJson bumped = MergeJson::parse(kSeatedTable);
             bumped["updatedAt"] = 300;
             return bumped;
         }(),
         MergeJson::parse(kDraggedAt80), std::nullopt},
    };
    for (const UpsertMergeCase& c : cases) {
        const std::optional<cloud::Map> document =
            c.document ? std::optional<cloud::Map>(cloud::mapFromJson(*c.document)) : std::nullopt;
        const std::optional<cloud::Map> written = mergeTableUpsert(document, cloud::mapFromJson(c.body));
        if (!c.expected) {
            EXPECT_FALSE(written) << c.name;
            continue;
        }
        ASSERT_TRUE(written) << c.name;
        EXPECT_EQ(*written, cloud::mapFromJson(*c.expected)) << c.name;
    }
}

// Applies what the merge answers as a merge write does: each member replaces the one of its name.
cloud::Map mergedInto(cloud::Map document, const cloud::Map& body)
{
    if (const auto written = mergeTableUpsert(document, body)) {
        for (const auto& [key, value] : *written) {
            document[key] = value;
        }
    }
    return document;
}

TEST(TableUpsertMerge, ABodyDeliveredTwiceLeavesTheSameDocumentAndWritesNothingTheSecondTime)
{
    for (const MergeJson& body : {MergeJson::parse(kDraggedAt80), freedBodyAt(150), freedBodyAt(100)}) {
        const cloud::Map once = mergedInto(mergeMapOf(kSeatedTable), cloud::mapFromJson(body));
        EXPECT_FALSE(mergeTableUpsert(once, cloud::mapFromJson(body))) << body.dump();
        EXPECT_EQ(mergedInto(once, cloud::mapFromJson(body)), once) << body.dump();
    }
}

// A seat on one till and a drag on another, in either order, end in the same document.
TEST(TableUpsertMerge, ASeatAndADragEndTheSameInEitherOrder)
{
    const cloud::Map before = mergeMapOf(R"({"id": "tb1", "label": "T1", "status": "free", "posX": 0.1, "posY": 0.2,
        "width": 0.12, "height": 0.12, "layoutUpdatedAt": 10, "stateUpdatedAt": 10, "updatedAt": 10})");
    const cloud::Map seat = mergeMapOf(R"({"id": "tb1", "label": "T1", "status": "occupied", "currentOrderId": "o1",
        "seatedAt": 100, "posX": 0.1, "posY": 0.2, "width": 0.12, "height": 0.12, "updatedAt": 100})");
    const cloud::Map drag = mergeMapOf(kDraggedAt80);
    const cloud::Map seatThenDrag = mergedInto(mergedInto(before, seat), drag);
    EXPECT_EQ(seatThenDrag, mergedInto(mergedInto(before, drag), seat));
    EXPECT_EQ(seatThenDrag.at(QStringLiteral("status")).stringValue(), QStringLiteral("occupied"));
    EXPECT_EQ(seatThenDrag.at(QStringLiteral("currentOrderId")).stringValue(), QStringLiteral("o1"));
    EXPECT_EQ(seatThenDrag.at(QStringLiteral("posX")).doubleValue(), 0.5);
    EXPECT_EQ(seatThenDrag.at(QStringLiteral("updatedAt")).intValue(), 100);
}

// A till decides on its own copy of the table, which may not show an order another till has just seated: an
// order leaves its table only by a change decided knowing it, whatever the clocks say.
TEST(TableUpsertMerge, AnOrderLeavesItsTableOnlyByAChangeThatKnewIt)
{
    const auto freed = [](std::int64_t time, std::optional<const char*> prior) {
        MergeJson body = freedBodyAt(time);
        if (prior) {
            body["priorOrderId"] = *prior ? MergeJson(*prior) : MergeJson(nullptr);
        }
        return cloud::mapFromJson(body);
    };
    const auto seating = [](const char* orderId, std::int64_t time) {
        return cloud::mapFromJson(MergeJson{{"id", "tb1"},
                                            {"label", "T1"},
                                            {"status", "occupied"},
                                            {"currentOrderId", orderId},
                                            {"priorOrderId", nullptr},
                                            {"seatedAt", time},
                                            {"updatedAt", time}});
    };
    const cloud::Map seated = mergeMapOf(kSeatedTable);
    // Closed at 150 by a till that held no order; or freed after "o2" was paid there.
    const auto released = [](const char* prior) {
        MergeJson cleaned = MergeJson::parse(kSeatedTable);
        cleaned["status"] = "cleaning";
        cleaned["currentOrderId"] = nullptr;
        cleaned["priorOrderId"] = prior ? MergeJson(prior) : MergeJson(nullptr);
        cleaned["stateUpdatedAt"] = 150;
        cleaned["updatedAt"] = 150;
        return cloud::mapFromJson(cleaned);
    };
    const struct {
        const char* name;
        cloud::Map document;
        cloud::Map body;
        const char* status;
        std::optional<const char*> orderId;
        std::int64_t stateVersion;
    } cases[] = {
        // Refused, its time taken as the state's, so that its own till takes the order back.
        {"a newer free decided on a copy without the order", seated, freed(150, nullptr), "occupied", "o1", 150},
        {"a newer free decided on a copy with another order", seated, freed(150, "o9"), "occupied", "o1", 150},
        {"a newer free of the order", seated, freed(150, "o1"), "free", std::nullopt, 150},
        {"an older free of the order: nothing later knew it", seated, freed(90, "o1"), "free", std::nullopt, 100},
        {"a free queued by an earlier release: its time decides", seated, freed(150, std::nullopt), "free",
         std::nullopt, 150},
        {"an older seating of an order the newer close never knew", released(nullptr), seating("o2", 120), "occupied",
         "o2", 150},
        {"an older seating of an order released since, delivered again", released("o2"), seating("o2", 120), "cleaning",
         std::nullopt, 150},
    };
    for (const auto& c : cases) {
        const cloud::Map after = mergedInto(c.document, c.body);
        EXPECT_EQ(after.at(QStringLiteral("status")).stringValue(), QString::fromLatin1(c.status)) << c.name;
        const auto order = after.find(QStringLiteral("currentOrderId"));
        EXPECT_EQ(order != after.end() ? order->second.stringValue() : std::nullopt,
                  c.orderId ? std::optional<QString>(QString::fromLatin1(*c.orderId)) : std::nullopt)
            << c.name;
        EXPECT_EQ(after.at(QStringLiteral("stateUpdatedAt")).intValue(), c.stateVersion) << c.name;
    }

    // A seating and a close of two tills that did not know of each other end with the order, in either order.
    const cloud::Map walkIn = mergeMapOf(R"({"id": "tb1", "label": "T1", "status": "occupied", "priorOrderId": null,
        "layoutUpdatedAt": 10, "stateUpdatedAt": 10, "updatedAt": 10})");
    const cloud::Map seat = seating("o2", 100);
    MergeJson closeBody = freedBodyAt(150);
    closeBody["status"] = "cleaning";
    closeBody["priorOrderId"] = nullptr;
    const cloud::Map close = cloud::mapFromJson(closeBody);
    const cloud::Map seatFirst = mergedInto(mergedInto(walkIn, seat), close);
    const cloud::Map closeFirst = mergedInto(mergedInto(walkIn, close), seat);
    for (const cloud::Map& end : {seatFirst, closeFirst}) {
        EXPECT_EQ(end.at(QStringLiteral("status")).stringValue(), QStringLiteral("occupied"));
        EXPECT_EQ(end.at(QStringLiteral("currentOrderId")).stringValue(), QStringLiteral("o2"));
    }
}

// A run of one table's bodies weighed together writes what weighing each against the document the ones
// before it left would, and leaves out those that change nothing.
TEST(TableUpsertMerge, BodiesWeighedTogetherEndAsEachWeighedInTurn)
{
    const cloud::Map drag80 = mergeMapOf(kDraggedAt80);
    const cloud::Map drag40 = mergeMapOf(kDraggedAt40);
    const struct {
        const char* name;
        std::vector<cloud::Map> bodies;
        std::size_t writes;
    } cases[] = {
        {"a drag, a newer state, then both older again",
         {drag80, cloud::mapFromJson(freedBodyAt(150)), drag40, cloud::mapFromJson(freedBodyAt(120))},
         2},
        {"the same body twice", {drag80, drag80}, 1},
        {"nothing newer", {drag40, cloud::mapFromJson(freedBodyAt(99))}, 0},
    };
    for (const auto& c : cases) {
        cloud::Map inTurn = mergeMapOf(kSeatedTable);
        for (const cloud::Map& body : c.bodies) {
            inTurn = mergedInto(inTurn, body);
        }
        const std::vector<cloud::Map> writes = mergeTableUpserts(mergeMapOf(kSeatedTable), c.bodies);
        EXPECT_EQ(writes.size(), c.writes) << c.name;
        cloud::Map together = mergeMapOf(kSeatedTable);
        for (const cloud::Map& write : writes) {
            for (const auto& [key, value] : write) {
                together[key] = value;
            }
        }
        EXPECT_EQ(together, inTurn) << c.name;
    }

    // A table without a document: the first body creates it, and the next is weighed against that.
    const std::vector<cloud::Map> created =
        mergeTableUpserts(std::nullopt, {cloud::mapFromJson(freedBodyAt(100)), drag40});
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created.front().at(QStringLiteral("posX")).doubleValue(), 0.9);
}

}  // namespace
}  // namespace velbay
