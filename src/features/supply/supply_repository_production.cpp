// The production members of SupplyRepository: cloud reads and writes only, under the tenant given.
#include "features/supply/supply_cloud_reads.h"
#include "features/supply/supply_repository.h"

#include "core/models/json_fields.h"
#include "core/utils/ids.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace velbay {
namespace {

using supply_reads::SettledRead;
using supply_reads::settleRead;
using supply_reads::tenantCollection;

// A commit carries at most this many writes.
constexpr qsizetype kMaxCommitWrites = 500;

// No report moves more of one item than the largest purchase the back end records: a figure beyond it, or
// one that is no finite number, would book a level no later count can bring back.
constexpr double kLargestReportedQuantity = 1.0e9;

// Turns production orders into raw-material needs, report drafts and stock bookings in the cloud.
// The two readers load an order first, then its recipes and the catalogue, and multiply recipe
// quantities by confirmed quantities. The writers prepare their changes, then run a transaction
// that applies them only if the stored status fits: lines can be replaced and approval given while
// the order is confirmed, and a report is booked while it is in progress, which completes it. The
// stored status, not any state kept here, thus enforces the order of calls.
bool reportedQuantity(double value)
{
    return std::isfinite(value) && std::fabs(value) <= kLargestReportedQuantity;
}

// Checks the expected and variance figures too, although they are only stored and move no stock.
// The bound is on the magnitude, so negative figures pass; submitProductionReport later leaves
// negative consumption and output out of its movements.
bool reportFiguresBounded(const ProductionReportModel& report)
{
    for (const ProductionReportLineModel& line : report.lines) {
        if (!reportedQuantity(line.confirmedQty) || !reportedQuantity(line.actualProducedQty)) {
            return false;
        }
        for (const ProductionReportRawModel& raw : line.rawMaterials) {
            if (!reportedQuantity(raw.expectedConsumed) || !reportedQuantity(raw.actualConsumed) ||
                !reportedQuantity(raw.variance)) {
                return false;
            }
        }
    }
    return true;
}

struct RecipeLine {
    QString itemId;
    double qtyPerUnit = 0;
};

// The lines of a recipe document that count: maps with a non-empty text "itemId", a number
// "qtyPerUnit" above 0 and no variant. A missing recipe has none.
QList<RecipeLine> countingRecipeLines(const cloud::DocumentSnapshot& recipe)
{
    QList<RecipeLine> counting;
    const cloud::Value* lines = recipe.field(QStringLiteral("lines"));
    const cloud::Array* entries = lines != nullptr ? lines->arrayValue() : nullptr;
    // Covers a missing recipe, one without "lines" and one whose "lines" is no array. The product
    // then simply asks for no raw materials; it is no error.
    if (entries == nullptr) {
        return counting;
    }
    for (const cloud::Value& entry : *entries) {
        // One malformed entry is passed over without losing the rest of the recipe.
        if (entry.mapValue() == nullptr) {
            continue;
        }
        const cloud::Value* item = entry.field(QStringLiteral("itemId"));
        const QString itemId = item != nullptr ? item->stringValue().value_or(QString()) : QString();
        const cloud::Value* quantity = entry.field(QStringLiteral("qtyPerUnit"));
        // Text or a missing value becomes 0.0, which the test below rejects together with negative
        // quantities.
        const double perUnit = quantity != nullptr ? quantity->numberValue().value_or(0.0) : 0.0;
        const cloud::Value* variant = entry.field(QStringLiteral("variantId"));
        // A null "variantId" counts like an absent one. Of three entries, flour 0.5 without
        // variant, flour 0.7 with variant "v1" and salt 0, only flour 0.5 is kept.
        if (!itemId.isEmpty() && perUnit > 0 && (variant == nullptr || variant->isNull())) {
            counting.append(RecipeLine{itemId, perUnit});
        }
    }
    return counting;
}

struct ItemLabel {
    QString name;
    QString unit;
};

// The catalogue's name ("name" when text, else the id) and unit ("unit" when text, else "pcs").
std::map<QString, ItemLabel> itemLabels(const QList<cloud::DocumentSnapshot>& catalogue)
{
    std::map<QString, ItemLabel> labels;
    for (const cloud::DocumentSnapshot& item : catalogue) {
        const cloud::Value* name = item.field(QStringLiteral("name"));
        const cloud::Value* unit = item.field(QStringLiteral("unit"));
        // Inactive items are not filtered out, so a recipe that still names one gets its proper
        // label.
        labels[item.id()] =
            ItemLabel{name != nullptr ? name->stringValue().value_or(item.id()) : item.id(),
                      unit != nullptr ? unit->stringValue().value_or(QStringLiteral("pcs")) : QStringLiteral("pcs")};
    }
    return labels;
}

// A raw material that is gone from the catalogue shows its id as the name, so its need still
// appears instead of vanishing from the list.
ItemLabel labelOf(const std::map<QString, ItemLabel>& labels, const QString& itemId)
{
    const auto found = labels.find(itemId);
    return found != labels.end() ? found->second : ItemLabel{itemId, QStringLiteral("pcs")};
}

// Totals per key in the order each key first appeared.
class OrderedTotals {
public:
    // The key's position is taken from the list's size before the append, so it points at the
    // entry about to be added. Adding flour 2, salt 1, flour 3 gives flour 5, then salt 1.
    void add(const QString& key, double amount)
    {
        const auto [at, inserted] = m_index.try_emplace(key, m_totals.size());
        if (inserted) {
            m_totals.append({key, 0.0});
        }
        m_totals[at->second].second += amount;
    }
    const QList<std::pair<QString, double>>& totals() const { return m_totals; }

private:
    // Maps a key to its position in m_totals. Entries are only appended, never removed or
    // reordered, so a position stays valid.
    std::map<QString, qsizetype> m_index;
    QList<std::pair<QString, double>> m_totals;
};

// The order and the recipe of each of its lines, and the catalogue, read together.
struct OrderInputs {
    ProductionOrderModel order;
    QList<cloud::DocumentSnapshot> recipes;  // one per order line
    QList<cloud::DocumentSnapshot> catalogue;
};

// A recipe is stored under the id of the item it produces. An item on two order lines gives two
// equal paths on purpose: callers match recipes to lines by index, so the list may not be
// shortened.
QList<cloud::DocumentPath> recipePaths(const QString& tenantId, const ProductionOrderModel& order)
{
    const cloud::CollectionPath recipes = tenantCollection(tenantId, "recipes");
    QList<cloud::DocumentPath> paths;
    for (const ProductionOrderLineModel& line : order.lines) {
        paths.append(recipes.document(line.itemId));
    }
    return paths;
}

// An order without lines skips the store call and gives an empty list, which fits the callers'
// loops over the lines. The paths are taken by value because the task goes on after the calling
// expression has ended. The snapshots must come back in path order.
QCoro::Task<QList<cloud::DocumentSnapshot>> readRecipes(cloud::DocumentStore& store, QList<cloud::DocumentPath> paths)
{
    if (paths.isEmpty()) {
        co_return QList<cloud::DocumentSnapshot>();
    }
    co_return co_await store.getAll(std::move(paths));
}

// Expects lines already filtered to those with a gap, since it puts each one given into the
// notice.
cloud::Map shortageNotice(const QString& tenantId, const QString& orderId, const QString& approvedBy,
                          const QList<BomExplosionLineModel>& shortLines, std::int64_t nowMs)
{
    cloud::Array gaps;
    for (const BomExplosionLineModel& line : shortLines) {
        gaps.emplace_back(cloud::Map{{QStringLiteral("itemId"), line.itemId},
                                     {QStringLiteral("itemName"), line.itemName},
                                     {QStringLiteral("gapQty"), line.gapQty},
                                     {QStringLiteral("unit"), line.unit}});
    }
    // Counts raw materials, not quantities: gaps of 7 kg flour and 2 kg salt read as "2 raw
    // material(s) short".
    const QString count = QString::number(shortLines.size());
    return cloud::Map{
        {QStringLiteral("tenantId"), tenantId},
        {QStringLiteral("type"), QStringLiteral("production_gap")},
        {QStringLiteral("severity"), QStringLiteral("warning")},
        {QStringLiteral("title_en"), QStringLiteral("Production raw-material gap")},
        {QStringLiteral("title_ar"), QStringLiteral("نقص مواد خام للإنتاج")},
        {QStringLiteral("body_en"), count + QStringLiteral(" raw material(s) short for a production order.")},
        {QStringLiteral("body_ar"), count + QStringLiteral(" مادة خام ناقصة لأمر إنتاج.")},
        {QStringLiteral("audience"), QStringLiteral("managers")},
        {QStringLiteral("targetUserId"), cloud::Null{}},
        {QStringLiteral("productionOrderId"), orderId},
        {QStringLiteral("approvedBy"), approvedBy},
        {QStringLiteral("gaps"), std::move(gaps)},
        {QStringLiteral("read"), false},
        {QStringLiteral("createdAt"), nowMs}};
}

// Looks at the one field instead of parsing the whole order, so the status checks in the
// transactions do not depend on the order's other fields.
ProductionOrderStatus storedStatus(const cloud::DocumentSnapshot& order)
{
    const cloud::Value* status = order.field(QStringLiteral("status"));
    return productionOrderStatusFromWire(status != nullptr ? status->stringValue() : std::nullopt);
}

// The state text brings its own leading space, as in " not found"; nothing is put between it and
// the id.
QString orderMessage(const QString& orderId, const char* state)
{
    return QStringLiteral("production order ") + orderId + QString::fromLatin1(state);
}

// Runs a transaction on the order that writes `changes` only while the order is stored with `needed`;
// throws ProductionOrderStateError otherwise.
QCoro::Task<void> writeWhileStatus(cloud::DocumentStore& store, cloud::DocumentPath path, QString orderId,
                                   ProductionOrderStatus needed, QList<cloud::Write> changes)
{
    // Set from inside the transaction body so that the two refusals can be told apart afterwards:
    // runTransaction answers false for both. The variable lives in the coroutine's frame, which
    // outlasts the awaited transaction.
    bool missing = false;
    const cloud::DocumentStore::TransactionBody whileStatus = [&missing, needed,
                                                               changes](const cloud::DocumentSnapshot& stored) {
        // Assigned on each run of the body, not just set to true, so the last snapshot seen
        // decides.
        missing = !stored.exists;
        return stored.exists && storedStatus(stored) == needed ? changes : QList<cloud::Write>{};
    };
    const bool written = co_await store.runTransaction(path, whileStatus);
    // Tested before the status case, because a missing order also writes nothing and would
    // otherwise be reported as having the wrong status.
    if (missing) {
        throw ProductionOrderStateError(orderMessage(orderId, " not found").toStdString());
    }
    if (!written) {
        throw ProductionOrderStateError(
            (orderMessage(orderId, " is not ") + productionOrderStatusWire(needed)).toStdString());
    }
}

}  // namespace

cloud::CollectionPath SupplyRepository::productionOrdersCollection(const QString& tenantId)
{
    return tenantCollection(tenantId, "production_orders");
}

// Reads in two stages: the order's lines name the recipes and its warehouse names the levels, so
// the order must be there before the other three reads can start side by side.
QCoro::Task<ProductionOrderDetailModel> SupplyRepository::getProductionOrderDetail(QString tenantId, QString orderId)
{
    cloud::DocumentStore& store = cloudStore();
    const Guard alive(&m_lifetime);
    const cloud::DocumentSnapshot stored = co_await store.get(productionOrdersCollection(tenantId).document(orderId));
    if (!stored.exists) {
        throw ProductionOrderStateError(orderMessage(orderId, " not found").toStdString());
    }
    ProductionOrderModel order = ProductionOrderModel::fromFirestore(stored.id(), stored.data);

    // Settled reads hold their errors, so none is left running when another fails; all three are
    // awaited before the first error is thrown.
    auto recipesRead = settleRead(readRecipes(store, recipePaths(tenantId, order)));
    auto catalogueRead =
        settleRead(store.query(cloud::Query{tenantCollection(tenantId, "inventory_items"), {}, std::nullopt}));
    auto levelsRead = settleRead(store.query(supply_reads::levelsAt(tenantId, order.warehouseId)));
    const SettledRead<QList<cloud::DocumentSnapshot>> recipes = co_await std::move(recipesRead);
    const SettledRead<QList<cloud::DocumentSnapshot>> catalogue = co_await std::move(catalogueRead);
    const SettledRead<QList<cloud::DocumentSnapshot>> levels = co_await std::move(levelsRead);
    // The store is not used past this point and the rest works on local values; the call is still
    // ended rather than answered for a repository that has gone.
    if (!alive) {
        throw std::runtime_error("the inventory repository ended while a production order was read");
    }
    supply_reads::rethrowFirst({recipes.error, catalogue.error, levels.error});

    OrderedTotals needed;
    for (qsizetype i = 0; i < order.lines.size(); ++i) {
        for (const RecipeLine& raw : countingRecipeLines(recipes.value->at(i))) {
            // Needs are added up over all lines before any rounding. With 0.5 kg flour per unit
            // for 10 cakes and 0.2 kg for 20 rolls, flour is 5 + 4 = 9 kg in one entry.
            needed.add(raw.itemId, raw.qtyPerUnit * order.lines[i].confirmedQty);
        }
    }
    const std::map<QString, ItemLabel> labels = itemLabels(*catalogue.value);
    const std::map<QString, double> onHand = supply_reads::onHandByItem(*levels.value);
    QList<BomExplosionLineModel> bom;
    for (const auto& [itemId, total] : needed.totals()) {
        const ItemLabel label = labelOf(labels, itemId);
        const auto held = onHand.find(itemId);
        // No stored level counts as nothing held, so the whole need becomes the gap.
        const double level = held != onHand.end() ? held->second : 0.0;
        const double need = roundQuantity(total);
        // The gap stops at 0 when stock covers the need: need 9 with 4 on hand gives 5, need 9
        // with 12 on hand gives 0. A negative level widens it: need 9 with -2 on hand gives 11.
        bom.append(BomExplosionLineModel{.itemId = itemId,
                                         .itemName = label.name,
                                         .unit = label.unit,
                                         .neededQty = need,
                                         .onHand = level,
                                         .gapQty = roundQuantity(std::max(need - level, 0.0))});
    }
    // Sorted by label, not id. Raw materials of the same name stay in the order in which the
    // recipes first asked for them.
    std::stable_sort(bom.begin(), bom.end(), [](const BomExplosionLineModel& a, const BomExplosionLineModel& b) {
        return QString::compare(a.itemName, b.itemName, Qt::CaseSensitive) < 0;
    });
    // The order is moved out last, since the loop above still needed its lines.
    co_return ProductionOrderDetailModel{.order = std::move(order), .bomLines = std::move(bom)};
}

// Proposes a report in which all went to plan, for the user to correct. It reads no stock levels,
// because the draft shows consumption and not shortages.
QCoro::Task<QList<ProductionReportLineModel>> SupplyRepository::getProductionReportDraft(QString tenantId,
                                                                                         QString orderId)
{
    cloud::DocumentStore& store = cloudStore();
    const Guard alive(&m_lifetime);
    const cloud::DocumentSnapshot stored = co_await store.get(productionOrdersCollection(tenantId).document(orderId));
    if (!stored.exists) {
        // Unlike getProductionOrderDetail, a missing order is no error here. The caller cannot
        // tell it from an order without lines.
        co_return QList<ProductionReportLineModel>();
    }
    const ProductionOrderModel order = ProductionOrderModel::fromFirestore(stored.id(), stored.data);
    auto recipesRead = settleRead(readRecipes(store, recipePaths(tenantId, order)));
    auto catalogueRead =
        settleRead(store.query(cloud::Query{tenantCollection(tenantId, "inventory_items"), {}, std::nullopt}));
    const SettledRead<QList<cloud::DocumentSnapshot>> recipes = co_await std::move(recipesRead);
    const SettledRead<QList<cloud::DocumentSnapshot>> catalogue = co_await std::move(catalogueRead);
    // Checked before the errors, so a repository that ended is reported as such even when a read
    // failed as well.
    if (!alive) {
        throw std::runtime_error("the inventory repository ended while a production report was prepared");
    }
    supply_reads::rethrowFirst({recipes.error, catalogue.error});

    const std::map<QString, ItemLabel> labels = itemLabels(*catalogue.value);
    QList<ProductionReportLineModel> draft;
    for (qsizetype i = 0; i < order.lines.size(); ++i) {
        const ProductionOrderLineModel& line = order.lines[i];
        // The produced quantity starts at the confirmed one, and the raw materials below likewise
        // start with actual equal to expected, so an untouched draft has variance 0.
        ProductionReportLineModel reportLine{.itemId = line.itemId,
                                             .itemName = line.itemName,
                                             .unit = line.unit,
                                             .confirmedQty = line.confirmedQty,
                                             .actualProducedQty = line.confirmedQty,
                                             .rawMaterials = {}};
        for (const RecipeLine& raw : countingRecipeLines(recipes.value->at(i))) {
            const ItemLabel label = labelOf(labels, raw.itemId);
            // Rounded per recipe line, while the order detail rounds the sum, so adding up these
            // entries can differ slightly from the need shown there. For 50 units at 0.2 each the
            // entry expects 10.
            const double expected = roundQuantity(raw.qtyPerUnit * line.confirmedQty);
            reportLine.rawMaterials.append(ProductionReportRawModel{.rawItemId = raw.itemId,
                                                                    .rawItemName = label.name,
                                                                    .unit = label.unit,
                                                                    .expectedConsumed = expected,
                                                                    .actualConsumed = expected,
                                                                    .variance = 0});
        }
        draft.append(std::move(reportLine));
    }
    co_return draft;
}

// The approval is the part that counts and comes first; the notice follows only once it is stored,
// so a refused approval sends none. The gaps come from the lines the caller passes and are not
// worked out again from current stock.
QCoro::Task<void> SupplyRepository::approveProductionOrder(QString tenantId, QString orderId, QString approvedBy,
                                                           QList<BomExplosionLineModel> lines)
{
    cloud::DocumentStore& store = cloudStore();
    const Guard alive(&m_lifetime);
    const cloud::DocumentPath path = productionOrdersCollection(tenantId).document(orderId);
    const cloud::Map inProgress{
        {QStringLiteral("status"), productionOrderStatusWire(ProductionOrderStatus::inProgress)},
        {QStringLiteral("updatedAt"), cloud::Timestamp::fromMs(m_clock.nowMs())}};
    const QList<cloud::Write> approval{cloud::Write::merge(path, inProgress)};
    // Throws when another till has approved the order already: its stored status is then in
    // progress, not confirmed.
    co_await writeWhileStatus(store, path, orderId, ProductionOrderStatus::confirmed, approval);
    // The approval is stored by now, so this is a quiet return and no error. Going on would read
    // m_clock of an object that is gone.
    if (!alive) {
        co_return;
    }

    QList<BomExplosionLineModel> shortLines;
    // Lines fully covered by stock have a gap of exactly 0 and drop out here.
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(shortLines),
                 [](const BomExplosionLineModel& line) { return line.gapQty > 0; });
    if (shortLines.isEmpty()) {
        co_return;
    }
    const cloud::CollectionPath notifications = tenantCollection(tenantId, "notifications");
    cloud::Map notice = shortageNotice(tenantId, orderId, approvedBy, shortLines, m_clock.nowMs());
    // Only the notice is inside the try. An exception let out of here would tell the caller that
    // the approval failed although it is stored.
    try {
        co_await store.add(notifications, std::move(notice));
    } catch (const std::exception&) {
        // The approval stands: the notice is a courtesy to the managers, who see the gaps on the order.
    }
}

// The given list takes the place of the stored one as a whole, so a line left out is removed. Once
// the order is approved the write is refused, which keeps the lines from changing under a running
// production.
QCoro::Task<void> SupplyRepository::updateProductionOrderLines(QString tenantId, QString orderId,
                                                               QList<ProductionOrderLineModel> lines)
{
    // Comes before the store is asked for, so an empty id also passes quietly on a till without
    // the cloud.
    if (orderId.isEmpty()) {
        co_return;
    }
    cloud::Array lineMaps;
    lineMaps.reserve(static_cast<std::size_t>(lines.size()));
    for (const ProductionOrderLineModel& line : lines) {
        lineMaps.emplace_back(line.toMap());
    }
    const cloud::DocumentPath path = productionOrdersCollection(tenantId).document(orderId);
    const cloud::Map changes{{QStringLiteral("lines"), std::move(lineMaps)},
                             {QStringLiteral("updatedAt"), cloud::Timestamp::fromMs(m_clock.nowMs())}};
    const QList<cloud::Write> newLines{cloud::Write::merge(path, changes)};
    co_await writeWhileStatus(cloudStore(), path, orderId, ProductionOrderStatus::confirmed, newLines);
}

// Works out each write up front and then books them all or none. The order's status guards against
// a second booking: completing the order is part of the same commit, so a repeated submit no
// longer finds it in progress.
QCoro::Task<QString> SupplyRepository::submitProductionReport(QString tenantId, ProductionReportModel report)
{
    // Must run before any figure is used: one NaN or infinite amount would spread through the
    // totals into the level increments.
    if (!reportFiguresBounded(report)) {
        throw cloud::CloudError(cloud::codes::InvalidArgument,
                                QStringLiteral("A production report's quantities must be numbers of at most %1.")
                                    .arg(kLargestReportedQuantity, 0, 'g', 10));
    }
    cloud::DocumentStore& store = cloudStore();
    // Made before the writes, because each stock movement refers to it by "refId" as well as the
    // report being stored under it.
    const QString reportId = QStringLiteral("prep_") + newId();
    const std::int64_t now = m_clock.nowMs();

    // Consumption is merged per raw material over the whole report, so flour used for two products
    // gives one movement. Output below is not merged: each produced line gets its own.
    OrderedTotals consumed;
    for (const ProductionReportLineModel& line : report.lines) {
        for (const ProductionReportRawModel& raw : line.rawMaterials) {
            if (raw.actualConsumed > 0) {
                consumed.add(raw.rawItemId, raw.actualConsumed);
            }
        }
    }
    // One change of one item at one place; a negative delta takes stock out.
    struct Movement {
        QString locationId;
        QString itemId;
        double delta;
        const char* reason;
    };
    QList<Movement> movements;
    for (const auto& [rawItemId, total] : consumed.totals()) {
        // Raw materials leave the factory's stock, while the finished goods below enter the
        // warehouse's. The two locations may be the same.
        movements.append({report.factoryLocationId, rawItemId, -total, "production_consume"});
    }
    for (const ProductionReportLineModel& line : report.lines) {
        // A line of which nothing was produced moves no output, yet its raw materials are still
        // consumed above.
        if (line.actualProducedQty > 0) {
            movements.append({report.warehouseId, line.itemId, line.actualProducedQty, "production_output"});
        }
    }
    // The report is moved from here on; whatever is needed of it later must be read from `stored`.
    ProductionReportModel stored = std::move(report);
    // These fields are set here whatever the caller put in them: the tenant is the one given to
    // the call, the time is this till's clock, and the variance flag follows from the final lines.
    stored.tenantId = tenantId;
    stored.createdBy = QString();
    stored.createdAtMs = now;
    stored.totalVarianceFlag = reportVarianceFlag(stored.lines);
    const cloud::DocumentPath orderPath = productionOrdersCollection(tenantId).document(stored.productionOrderId);
    // The report takes position 0; the level writes follow it, so their positions noted below
    // start at 1.
    QList<cloud::Write> writes{cloud::Write::replace(
        tenantCollection(tenantId, "production_reports").document(reportId), stored.toFirestore())};

    // Each level changes by the sum of this report's movements of it, as an increment: a change another
    // device makes meanwhile is added to, never overwritten.
    const cloud::CollectionPath levels = tenantCollection(tenantId, "inventory");
    const cloud::CollectionPath movementsCollection = tenantCollection(tenantId, "stock_movements");
    // Position in `writes` of the one write for each level document. It holds because `writes`
    // only grows, and movement writes are collected apart until the loop ends.
    std::map<cloud::DocumentPath, qsizetype> levelWriteAt;
    QList<cloud::Write> movementWrites;
    for (const Movement& movement : movements) {
        // A level's document id joins location and item with an underscore, so each item has one
        // level per location.
        const cloud::DocumentPath levelPath = levels.document(movement.locationId + QLatin1Char('_') + movement.itemId);
        const auto [at, inserted] = levelWriteAt.try_emplace(levelPath, writes.size());
        if (inserted) {
            writes.append(cloud::Write::merge(levelPath, {{QStringLiteral("tenantId"), tenantId},
                                                          {QStringLiteral("branchId"), movement.locationId},
                                                          {QStringLiteral("itemId"), movement.itemId},
                                                          {QStringLiteral("updatedAt"), now}}));
            // Starts as 0.0 and not as an integer, because the sum below takes the amount out with
            // doubleValue().
            writes.last().increment({QStringLiteral("onHand")}, 0.0);
        }
        cloud::FieldIncrement& onHand = writes[at->second].increments.first();
        // Adds to the amount already gathered for this level. If one location uses up 3 of an item
        // and also produces 10 of it, the level has one increment of 7, with two movements of -3
        // and 10.
        onHand.by = *onHand.by.doubleValue() + movement.delta;
        // Movements keep their own amounts even where the level write is shared, so the history
        // still shows each cause. The id is drawn per movement, so two alike do not collide.
        movementWrites.append(cloud::Write::create(movementsCollection.document(cloud::newAutoId()),
                                                   {{QStringLiteral("tenantId"), tenantId},
                                                    {QStringLiteral("branchId"), movement.locationId},
                                                    {QStringLiteral("itemId"), movement.itemId},
                                                    {QStringLiteral("delta"), movement.delta},
                                                    {QStringLiteral("reason"), QString::fromLatin1(movement.reason)},
                                                    {QStringLiteral("refType"), QStringLiteral("production_report")},
                                                    {QStringLiteral("refId"), reportId},
                                                    {QStringLiteral("userId"), stored.createdBy},
                                                    {QStringLiteral("notes"), cloud::Null{}},
                                                    {QStringLiteral("createdAt"), now}}));
    }
    writes.append(movementWrites);
    // Completing the order in the same commit is what stops a second report: without it the status
    // test below would pass again.
    writes.append(cloud::Write::merge(
        orderPath, {{QStringLiteral("status"), productionOrderStatusWire(ProductionOrderStatus::completed)},
                    {QStringLiteral("updatedAt"), cloud::Timestamp::fromMs(now)}}));
    // Counted as written: movements of one level share its one write.
    if (writes.size() > kMaxCommitWrites) {
        throw cloud::CloudError(cloud::codes::InvalidArgument,
                                QStringLiteral("A production report of %1 writes is more than one commit can hold "
                                               "(%2); report the order in smaller parts.")
                                    .arg(writes.size())
                                    .arg(kMaxCommitWrites));
    }

    // Read and booked in one transaction on the order: of two tills reporting it, one books and the
    // other finds it completed.
    const cloud::DocumentStore::TransactionBody whileInProgress = [writes](const cloud::DocumentSnapshot& order) {
        // All prepared writes or none: a missing order is refused like one with another status,
        // and the caller gets the same error for both.
        return order.exists && storedStatus(order) == ProductionOrderStatus::inProgress ? writes
                                                                                        : QList<cloud::Write>{};
    };
    // After this wait only local values are used, so no lifetime check follows.
    const bool booked = co_await store.runTransaction(orderPath, whileInProgress);
    if (!booked) {
        throw ProductionOrderStateError(orderMessage(stored.productionOrderId, " is not in progress").toStdString());
    }
    co_return reportId;
}

// The query filters on the warehouse alone and carries no ordering; the newest-first order comes
// from watchNewestFirst. The callbacks are moved into the listener. Without a cloud store the call
// throws instead of using `onError`.
cloud::ListenerHandle SupplyRepository::watchProductionOrders(const QString& tenantId, const QString& warehouseId,
                                                              std::chrono::milliseconds pollInterval,
                                                              ProductionOrdersDelivered onList,
                                                              OrderRequestsFailed onError)
{
    const cloud::Query ofWarehouse = cloud::Query{productionOrdersCollection(tenantId), {}, std::nullopt}.where(
        QStringLiteral("warehouseId"), cloud::Value(warehouseId));
    const auto read = [](const cloud::DocumentSnapshot& document) {
        return ProductionOrderModel::fromFirestore(document.id(), document.data);
    };
    return supply_reads::watchNewestFirst<ProductionOrderModel, InvalidSupplyOrder>(
        cloudStore(), ofWarehouse, pollInterval, read, std::move(onList), std::move(onError));
}

}  // namespace velbay
