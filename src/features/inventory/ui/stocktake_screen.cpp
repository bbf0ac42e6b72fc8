/*
 * Runs the blind count in two tabs, each with its own StocktakeCountState for the search text, the
 * typed counts and the busy flag. Changes in the products, the catalogue, the search or the
 * language rebuild a tab's rows, while changed counts refresh only its finish control. Finishing
 * takes a snapshot of the counts, waits for a manager's approval, hands both to the finish service
 * and then shows either the result screen or an error. As the screen can go away during either
 * wait, a guard is tested before its members are used again.
 */
#include "features/inventory/ui/stocktake_screen.h"

#include "features/auth/ui/manager_override_dialog.h"
#include "features/inventory/inventory_items.h"
#include "features/inventory/inventory_products_state.h"
#include "features/inventory/ui/count_scaffold.h"
#include "features/inventory/ui/inventory_texts.h"
#include "features/inventory/ui/stocktake_result_screen.h"
#include "shared/l10n/locale_notifier.h"
#include "shared/widgets/navigator.h"
#include "shared/widgets/state_page.h"
#include "shared/widgets/top_bar.h"

#include <QPushButton>
#include <QTabWidget>

#include <algorithm>

namespace velbay {
namespace {

// Keeps the order of the input. The ingredients list and its finish step both filter through here,
// so an inactive item can be neither shown nor submitted.
std::vector<InventoryItemRow> activeCatalogueItems(const std::vector<InventoryItemRow>& items)
{
    std::vector<InventoryItemRow> active;
    std::copy_if(items.cbegin(), items.cend(), std::back_inserter(active),
                 [](const InventoryItemRow& item) { return item.isActive; });
    return active;
}

}  // namespace

// The products state is released from its unique_ptr and then made a child of this screen, which
// deletes it from then on. The finish service and the items notifier are references held from the
// container, so they must outlive the screen.
StocktakeScreen::StocktakeScreen(Container& container, std::unique_ptr<InventoryProductsState> products)
    : Screen(container),
      m_finish(container.read(stocktakeFinishProvider)),
      m_products(products.release()),
      m_items(container.read(inventoryItemsProvider)),
      m_productCounts(new StocktakeCountState(this)),
      m_ingredientCounts(new StocktakeCountState(this)),
      m_topBar(new TopBar(this)),
      m_tabs(new QTabWidget),
      m_productsTab(new CountScaffold(*m_productCounts)),
      m_ingredientsTab(new CountScaffold(*m_ingredientCounts))
{
    setObjectName(QStringLiteral("StocktakeScreen"));
    m_products->setParent(this);
    m_topBar->addLanguageToggle(container.read(localeProvider));
    m_productsTab->setObjectName(QStringLiteral("productsCountTab"));
    m_ingredientsTab->setObjectName(QStringLiteral("ingredientsCountTab"));
    m_tabs->setObjectName(QStringLiteral("stocktakeTabs"));
    m_tabs->addTab(m_productsTab, QString());
    m_tabs->addTab(m_ingredientsTab, QString());
    setBody(m_topBar, m_tabs);

    // The two searches take different routes: the products state filters its own list from the
    // query, whereas ingredients are filtered here in refreshIngredients().
    connect(m_productCounts, &StocktakeCountState::searchChanged, this,
            [this] { m_products->setQuery(m_productCounts->search()); });
    connect(m_productCounts, &StocktakeCountState::countsChanged, this,
            [this] { m_productsTab->refreshFinish(l10n()); });
    connect(m_ingredientCounts, &StocktakeCountState::searchChanged, this, &StocktakeScreen::refreshIngredients);
    connect(m_ingredientCounts, &StocktakeCountState::countsChanged, this,
            [this] { m_ingredientsTab->refreshFinish(l10n()); });
    connect(m_productsTab, &CountScaffold::finishRequested, this, [this] { finishProducts(); });
    connect(m_ingredientsTab, &CountScaffold::finishRequested, this, [this] { finishIngredients(); });
}

StocktakeScreen::~StocktakeScreen() = default;

void StocktakeScreen::start()
{
    // Connected before start(), so that a change emitted while starting isn't missed. The items
    // notifier may already hold a value and announce nothing new, hence the direct refresh after
    // its connection.
    connect(m_products, &InventoryProductsState::changed, this, &StocktakeScreen::refreshProducts);
    m_products->start();
    connect(&m_items, &StateHolderBase::changed, this, &StocktakeScreen::refreshIngredients);
    refreshIngredients();
}

void StocktakeScreen::retranslate()
{
    const AppLocalizations& text = l10n();
    m_topBar->setTitle(text(texts::inventoryStocktake));
    m_tabs->setTabText(0, text(texts::stocktakeProductsTab));
    m_tabs->setTabText(1, text(texts::stocktakeIngredientsTab));
    m_productsTab->setTexts(text, texts::stocktakeNoItems);
    m_ingredientsTab->setTexts(text, texts::stocktakeNoIngredients);
    // The rows hold names already picked for one language, so both lists are rebuilt.
    refreshProducts();
    refreshIngredients();
}

void StocktakeScreen::refreshProducts()
{
    const bool arabic = l10n().isArabic();
    std::vector<CountItem> items;
    items.reserve(m_products->shown().size());
    // An Arabic screen falls back to the English name when a product has no Arabic one.
    for (const ProductRow* product : m_products->shown()) {
        items.push_back({product->id, arabic && !product->nameAr.isEmpty() ? product->nameAr : product->nameEn});
    }
    m_productsTab->model().setItems(std::move(items));
    m_productsTab->page()->showValue(m_products->products(), m_products->shown().empty());
}

void StocktakeScreen::refreshIngredients()
{
    // Without data the list is simply empty, and the page is still given the whole value so that
    // it can tell loading or failure from an empty catalogue.
    const AsyncValue<std::vector<InventoryItemRow>>& value = m_items.value();
    std::vector<InventoryItemRow> listed = activeCatalogueItems(value.data.value_or(std::vector<InventoryItemRow>{}));
    // By English name, character code by character code, as every till sorts them.
    std::stable_sort(listed.begin(), listed.end(),
                     [](const InventoryItemRow& a, const InventoryItemRow& b) { return a.nameEn < b.nameEn; });
    const bool arabic = l10n().isArabic();
    const QString& search = m_ingredientCounts->search();
    std::vector<CountItem> items;
    for (const InventoryItemRow& item : listed) {
        if (matchesInventorySearch(search, item.nameEn, item.nameAr)) {
            items.push_back({item.id, (arabic ? item.nameAr : item.nameEn) + QStringLiteral("  ·  ") + item.unit});
        }
    }
    // Read before the move below, after which the vector's contents can't be relied on.
    const bool empty = items.empty();
    m_ingredientsTab->model().setItems(std::move(items));
    m_ingredientsTab->page()->showValue(value, empty);
}

QCoro::Task<std::optional<ManagerOverrideResult>> StocktakeScreen::approve()
{
    return showManagerOverrideModal(this, container(), l10n()(texts::stocktakeApprovalHint),
                                    QStringLiteral("inventory.adjust"), l10n()(texts::stocktakeApprovalTitle));
}

// Replacing takes this screen off the navigator, so both callers return straight afterwards
// without touching their members.
void StocktakeScreen::showResult(const QList<StocktakeLine>& lines)
{
    navigator()->replace(new StocktakeResultScreen(container(), lines));
}

// Counts and products are copied before the approval dialog opens, so what is applied is what
// stood there when finish was tapped, even if the list changes meanwhile. With nothing counted, no
// approval is asked for.
QCoro::Task<void> StocktakeScreen::finishProducts()
{
    const Guard alive = guard();
    StocktakeCountState& counts = *m_productCounts;
    if (counts.busy()) {
        co_return;
    }
    StocktakeCounts entered = counts.counts();
    if (entered.empty()) {
        co_return;
    }
    const std::vector<ProductRow> listed = m_products->products().data.value_or(std::vector<ProductRow>{});
    auto approving = approve();
    const std::optional<ManagerOverrideResult> approval = co_await std::move(approving);
    // The guard comes first because counts belongs to the screen. Busy is tested again since it is
    // set only after approval, so a second finish could have passed the first test while the
    // dialog was open.
    if (!alive || !approval || counts.busy()) {
        co_return;
    }
    counts.setBusy(true);
    auto applying = m_finish.products(approval->approval.userId, std::move(entered), listed);
    const StocktakeOutcome outcome = co_await std::move(applying);
    if (!alive) {
        co_return;
    }
    // Cleared on success and failure alike, otherwise the busy test at the top would refuse
    // another try.
    counts.setBusy(false);
    if (outcome.kind == StocktakeOutcome::Kind::done) {
        showResult(outcome.lines);
        co_return;
    }
    // The counts stay for another try; products set before the failure keep their count.
    showError();
}

// Follows the same steps as finishProducts(), but gathers counts by item id, sends names in both
// languages and passes the manager's PIN along with the user id.
QCoro::Task<void> StocktakeScreen::finishIngredients()
{
    const Guard alive = guard();
    StocktakeCountState& counts = *m_ingredientCounts;
    if (counts.busy()) {
        co_return;
    }
    // Every active item the catalogue last gave, whatever the search hides, in the catalogue's order.
    const std::vector<InventoryItemRow> active =
        activeCatalogueItems(m_items.value().data.value_or(std::vector<InventoryItemRow>{}));
    std::vector<QString> ids;
    QHash<QString, StocktakeItemName> names;
    for (const InventoryItemRow& item : active) {
        ids.push_back(item.id);
        names.insert(item.id, {.en = item.nameEn, .ar = item.nameAr});
    }
    // Only ids from the active catalogue are asked for, so a count typed for an item that has
    // since become inactive is left out.
    StocktakeCounts entered = counts.countsOf(ids);
    if (entered.empty()) {
        co_return;
    }
    auto approving = approve();
    const std::optional<ManagerOverrideResult> approval = co_await std::move(approving);
    if (!alive || !approval || counts.busy()) {
        co_return;
    }
    counts.setBusy(true);
    StocktakeApproval approvedBy{.userId = approval->approval.userId, .pin = approval->pin};
    auto applying = m_finish.ingredients(std::move(approvedBy), std::move(entered), std::move(names));
    const StocktakeOutcome outcome = co_await std::move(applying);
    if (!alive) {
        co_return;
    }
    counts.setBusy(false);
    if (outcome.kind == StocktakeOutcome::Kind::done) {
        showResult(outcome.lines);
        co_return;
    }
    showError(texts::stocktakeIngredientFailed);
}

}  // namespace velbay
