/*
 * Pairs the menu's product list with search keys made from it, and derives from that pair the
 * categories that lead to a product. A change of the products enters at refresh, which hands on at
 * once when the list is empty or already shown, and otherwise lets layOut build the keys on a pool
 * thread. The result comes back through a future watcher and leaves through handOn. Between the
 * two, m_laying names the list whose result still counts.
 */
#include "features/pos/menu_state.h"

#include "features/pos/menu_browse.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace velbay {

MenuSearchKeysNotifier::MenuSearchKeysNotifier(MenuProductsNotifier& products)
    : m_products(products), m_keys(std::make_shared<const MenuSearchKeys>())
{
    connect(&products, &StateHolderBase::changed, this, &MenuSearchKeysNotifier::refresh);
    refresh();
}

MenuSearchKeysNotifier::~MenuSearchKeysNotifier()
{
    letGoOffTheLoop(std::move(m_list));
    letGoOffTheLoop(std::move(m_laying));
}

void MenuSearchKeysNotifier::refresh()
{
    const auto& value = m_products.value();
    if (!value.isReady() || !value.data || value.data->empty()) {
        // Forgetting the list being laid out makes its running job's result fail the comparison in
        // layOut, so old products cannot reappear after the menu went empty.
        letGoOffTheLoop(std::exchange(m_laying, SharedList<ProductRow>()));
        if (m_status != value.status || !m_list.empty()) {
            handOn(value.status, SharedList<ProductRow>(), std::make_shared<const MenuSearchKeys>());
        }
        return;
    }
    // The list on show came back, for instance A, then B still being laid out, then A again: B's
    // job is disowned, and listeners hear only of a changed status.
    if (*value.data == m_list) {
        letGoOffTheLoop(std::exchange(m_laying, SharedList<ProductRow>()));
        if (m_status != value.status) {
            handOn(value.status, m_list, m_keys);
        }
        return;
    }
    // A list already being laid out keeps its running job; a second one would repeat the work.
    if (!(*value.data == m_laying)) {
        layOut(*value.data);
    }
}

void MenuSearchKeysNotifier::layOut(const SharedList<ProductRow>& list)
{
    letGoOffTheLoop(std::exchange(m_laying, list));
    using Keys = std::shared_ptr<const MenuSearchKeys>;
    auto* laying = new QFutureWatcher<Keys>(this);
    // The handler's share of the list is let go of off the loop as well: it may be the last one.
    auto held = std::make_shared<SharedList<ProductRow>>(list);
    connect(laying, &QFutureWatcherBase::finished, this, [this, laying, held] {
        laying->deleteLater();
        SharedList<ProductRow> list = std::exchange(*held, SharedList<ProductRow>());
        if (!(list == m_laying)) {  // a newer list came meanwhile; its own keys are on their way
            letGoOffTheLoop(std::move(list));
            return;
        }
        // With lists A, B and A again in quick succession, two jobs carry A: the first to finish
        // hands on and empties m_laying, so the second is dropped.
        letGoOffTheLoop(std::exchange(m_laying, SharedList<ProductRow>()));
        handOn(Status::Ready, std::move(list), laying->result());
    });
    // The future is set after the handler is connected, so a job that ends at once is still heard.
    laying->setFuture(
        QtConcurrent::run([list]() -> Keys { return std::make_shared<const MenuSearchKeys>(list.rows()); }));
}

void MenuSearchKeysNotifier::handOn(Status status, SharedList<ProductRow> list,
                                    std::shared_ptr<const MenuSearchKeys> keys)
{
    // Status, list and keys are all replaced before the signal, because listeners read them back
    // from inside it.
    m_status = status;
    SharedList<ProductRow> replaced = std::exchange(m_list, std::move(list));
    m_keys = std::move(keys);
    emit changed();
    // After the watchers moved to the new list: a grid may still point at the old one until then.
    letGoOffTheLoop(std::move(replaced));
}

MenuBranchCategoriesNotifier::MenuBranchCategoriesNotifier(MenuCategoriesNotifier& categories,
                                                           MenuSearchKeysNotifier& keyed)
    : m_categories(categories), m_keyed(keyed)
{
    connect(&categories, &StateHolderBase::changed, this, &MenuBranchCategoriesNotifier::refresh);
    connect(&keyed, &StateHolderBase::changed, this, &MenuBranchCategoriesNotifier::refresh);
    refresh();
}

void MenuBranchCategoriesNotifier::refresh()
{
    const auto& categories = m_categories.value();
    static const std::vector<CategoryRow> noCategories;
    // The static empty vector makes both arms lvalues of one type; a temporary there would copy
    // the ready list on each refresh.
    setValue(
        branchCategories(categories.isReady() && categories.data ? *categories.data : noCategories, m_keyed.keys()));
}

}  // namespace velbay
