/*
 * Derives made-up product and category documents from a running number and writes them through the
 * caller's store. seedMenuProducts pairs a path with a document for each number in its range, and
 * seedMenuCategories writes the documents that the products' categoryId names. Nothing is random
 * and nothing is read back, so the same arguments give the same paths and contents, and the two
 * seeds can run in either order.
 */
#pragma once

// A tenant's menu in the cloud, of the mix a large restaurant has: every product with its names, price and
// stock, most with a barcode or a picture, a third with variants, a quarter with a modifier group, half with
// channel prices; in kMenuCategories top-level categories.
#include "core/cloud/document_store.h"
#include "core/cloud/tenant_paths.h"

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdint>

namespace velbay::bench {

// Ties the two seeds together: product 25 names cat_1 (25 % 12), and the category seed writes
// cat_0 to cat_11.
constexpr int kMenuCategories = 12;

inline cloud::Map menuOption(const QString& id, const char* nameEn, std::int64_t delta)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name_ar"), "خيار"},
            {QStringLiteral("name_en"), nameEn},
            {QStringLiteral("priceDelta_piastres"), delta}};
}

// Product `i` of the menu; `priceStep` moves every price, so a later copy finds the product changed.
inline cloud::Map menuProductDocument(int i, const QString& branchId, std::int64_t priceStep = 0)
{
    using cloud::Array;
    using cloud::Map;
    const QString n = QString::number(i);
    // Stock cycles through 0 to 39, so products 0, 40 and 80 have none. priceStep goes into
    // price_piastres and updatedAt: product 95 costs 1,000 + 5 * 50 = 1,250, or 1,260 with a step
    // of 10. The channel and branch prices below depend on i alone.
    Map data{{QStringLiteral("name_ar"), QStringLiteral("منتج ") + n},
             {QStringLiteral("name_en"), QStringLiteral("Product ") + n},
             {QStringLiteral("price_piastres"), 1'000 + (i % 90) * 50 + priceStep},
             {QStringLiteral("categoryId"), QStringLiteral("cat_%1").arg(i % kMenuCategories)},
             {QStringLiteral("active"), true},
             {QStringLiteral("stockQty"), static_cast<double>(i % 40)},
             {QStringLiteral("updatedAt"), std::int64_t{1'700'000'000'000} + i + priceStep}};
    // The optional parts hang on divisibility by 2, 3, 4 and 5, so the mix repeats every 60
    // products: product 0 has all of them, product 1 none.
    if (i % 2 == 0) {
        // Padding to nine digits gives 13 in all: product 42 gets 6220000000042.
        data.emplace(QStringLiteral("barcode"), QStringLiteral("6220%1").arg(i, 9, 10, QLatin1Char('0')));
        // % and * bind equally and group from the left, so product 94 gets 1,200 + 4 * 60 = 1,440.
        data.emplace(QStringLiteral("channelPrices"), Map{{QStringLiteral("ch_app"), 1'200 + i % 90 * 60}});
    }
    if (i % 3 == 0) {
        data.emplace(QStringLiteral("imageUrl"), QStringLiteral("http://127.0.0.1/img/%1.png").arg(i));
        data.emplace(QStringLiteral("variants"), Array{menuOption(QStringLiteral("v_small"), "Small", 0),
                                                       menuOption(QStringLiteral("v_large"), "Large", 700)});
    }
    if (i % 4 == 0) {
        Map group{{QStringLiteral("id"), QStringLiteral("mg_extras")},
                  {QStringLiteral("name_ar"), "إضافات"},
                  {QStringLiteral("name_en"), "Extras"},
                  {QStringLiteral("max"), 3},
                  {QStringLiteral("options"), Array{menuOption(QStringLiteral("mo_a"), "Cheese", 500),
                                                    menuOption(QStringLiteral("mo_b"), "Egg", 800),
                                                    menuOption(QStringLiteral("mo_c"), "Sauce", 300)}}};
        data.emplace(QStringLiteral("modifierGroups"), Array{cloud::Value(std::move(group))});
        data.emplace(QStringLiteral("kitchenPrinterIds"), Array{"kitchen-1"});
    }
    if (i % 5 == 0) {
        // With no priceStep this is 100 below the product's own price: 1,150 against 1,250 for
        // product 95.
        data.emplace(QStringLiteral("branchPrices"), Map{{branchId, 900 + i % 90 * 50}});
    }
    return data;
}

inline cloud::DocumentPath menuProductPath(const QString& tenantId, int i)
{
    // Five padded digits keep text order equal to number order up to p99999; p100000 would sort
    // before it.
    return cloud::tenantDocument(tenantId)
        .collection(QStringLiteral("products"))
        .document(QStringLiteral("p%1").arg(i, 5, 10, QLatin1Char('0')));
}

// Products [first, first + count) written to the cloud, 500 to a commit.
inline void seedMenuProducts(cloud::DocumentStore& store, const QString& tenantId, const QString& branchId, int count,
                             int first = 0, std::int64_t priceStep = 0)
{
    // 1,200 products from 0 go out as 500, 500 and 200; the inner bound cuts the last batch short.
    // A count of 0 commits nothing.
    for (int from = first; from < first + count; from += 500) {
        QList<cloud::Write> writes;
        for (int i = from; i < std::min(from + 500, first + count); ++i) {
            writes.append(
                cloud::Write::replace(menuProductPath(tenantId, i), menuProductDocument(i, branchId, priceStep)));
        }
        // Blocks in a nested event loop until this commit ends, so batches go one after another
        // and the caller needs a running application object.
        QCoro::waitFor(store.commit(writes));
    }
}

// The kMenuCategories categories the products are in.
inline void seedMenuCategories(cloud::DocumentStore& store, const QString& tenantId)
{
    QList<cloud::Write> writes;
    for (int i = 0; i < kMenuCategories; ++i) {
        writes.append(cloud::Write::replace(cloud::tenantDocument(tenantId)
                                                .collection(QStringLiteral("categories"))
                                                .document(QStringLiteral("cat_%1").arg(i)),
                                            {{QStringLiteral("name_ar"), QStringLiteral("فئة %1").arg(i)},
                                             {QStringLiteral("name_en"), QStringLiteral("Category %1").arg(i)},
                                             {QStringLiteral("sortOrder"), i},
                                             {QStringLiteral("active"), true},
                                             {QStringLiteral("updatedAt"), std::int64_t{1'700'000'000'000}}}));
    }
    QCoro::waitFor(store.commit(writes));
}

}  // namespace velbay::bench
