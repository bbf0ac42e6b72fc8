#pragma once

// A long list of rows held once and shared by its readers, never copied: a watched query's result (a menu
// of 20,000 products) goes to the screen, a worker thread and the search keys as the same list. Two are
// equal when they are the same list, so a holder compares them in no time; the query that makes them hands
// out the kept list again when its new result equals it (watchShared in watched_query.h).
//     const SharedList<ProductRow> products(std::move(rows));
//     for (const ProductRow& row : products) { ... }
//     letGoOffTheLoop(std::move(replaced));   // the last holder frees it on a pool thread
#include <QThreadPool>

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace velbay {

template <class Row>
class SharedList {
public:
    SharedList() = default;
    explicit SharedList(std::vector<Row> rows) : m_rows(std::make_shared<const std::vector<Row>>(std::move(rows))) {}

    // The rows; an empty list for a list made empty.
    const std::vector<Row>& rows() const
    {
        static const std::vector<Row> none;
        return m_rows ? *m_rows : none;
    }
    std::size_t size() const { return rows().size(); }
    bool empty() const { return rows().empty(); }
    const Row& at(std::size_t index) const { return rows().at(index); }
    const Row& operator[](std::size_t index) const { return rows()[index]; }
    auto begin() const { return rows().begin(); }
    auto end() const { return rows().end(); }

    // The same list, not merely equal rows.
    bool operator==(const SharedList& other) const { return m_rows == other.m_rows; }

private:
    std::shared_ptr<const std::vector<Row>> m_rows;
};

// Drops this share of the list on a pool thread: when it is the last, freeing a quarter of a million
// strings there rather than on the event loop, which would hold up a frame.
template <class Row>
void letGoOffTheLoop(SharedList<Row> list)
{
    if (list.empty()) {
        return;
    }
    auto held = std::make_shared<SharedList<Row>>(std::move(list));
    QThreadPool::globalInstance()->start([held = std::move(held)]() mutable { *held = SharedList<Row>(); });
}

}  // namespace velbay
