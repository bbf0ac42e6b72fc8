#pragma once

// What one count tab of the stocktake holds while it lives: the count typed against each item (kept when
// a search hides the item's row), the search text and whether the count is being applied; and the service
// that applies a finished count. Window-free, so the finish rules are tested without a screen:
//     counts.setText("p_tea", "12");
//     counts.entered();                               // 1: texts that read as a number, hidden rows too
//     StocktakeFinishService& finish = container.read(stocktakeFinishProvider);
//     const StocktakeOutcome outcome = co_await finish.products(approval.userId, counts.counts(), listed);
#include "core/session/pos_session_notifier.h"
#include "features/inventory/stocktake_repository.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <vector>

namespace velbay {

class StocktakeCountState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Gives the item its (empty) count the first time its row is listed; the order of first listing is
    // the order of the product finish.
    void ensure(const QString& id);
    QString text(const QString& id) const;
    void setText(const QString& id, const QString& text);

    // How many items hold a text that reads as a number.
    int entered() const { return m_entered; }
    // The counts of 0 or more, in the order the items were first listed.
    StocktakeCounts counts() const;
    // The counts of 0 or more of `ids`, in that order (an item never listed counts as empty).
    StocktakeCounts countsOf(const std::vector<QString>& ids) const;

    const QString& search() const { return m_search; }
    // Keeps the trimmed text.
    void setSearch(const QString& text);

    bool busy() const { return m_busy; }
    void setBusy(bool busy);

signals:
    // A count's text or the busy flag changed.
    void countsChanged();
    void searchChanged();

private:
    std::vector<QString> m_order;
    QHash<QString, QString> m_texts;
    int m_entered = 0;
    QString m_search;
    bool m_busy = false;
};

struct StocktakeOutcome {
    enum class Kind { done, failed };
    Kind kind = Kind::failed;
    QList<StocktakeLine> lines;  // when done
};

class StocktakeFinishService {
public:
    StocktakeFinishService(StocktakeRepository& stocktake, PosSessionNotifier& session);

    // The approving manager is the user of every adjustment.
    QCoro::Task<StocktakeOutcome> products(QString approvingUserId, StocktakeCounts counts,
                                           std::vector<ProductRow> listed);
    // Counted by the signed-in cashier, approved by `approval`; `names`: item id → the names the result
    // shows.
    QCoro::Task<StocktakeOutcome> ingredients(StocktakeApproval approval, StocktakeCounts counts,
                                              QHash<QString, StocktakeItemName> names);

private:
    StocktakeRepository& m_stocktake;
    PosSessionNotifier& m_session;
};

// One finish for every count: it keeps nothing between calls, and a count it is applying finishes when the
// screen that asked for it goes.
inline const Provider<StocktakeFinishService> stocktakeFinishProvider{
    "stocktakeFinishProvider", [](Container& c) {
        return std::make_unique<StocktakeFinishService>(c.read(stocktakeRepositoryProvider),
                                                        c.read(posSessionProvider));
    }};

}  // namespace velbay
