// The menu copied from the emulator into a real database file: which product documents are copied,
// skipped or fail the copy, what a row holds, and how the branch's local products follow the cloud.
#include "core/repositories/products_repository.h"

#include "core/cloud/cloud_await.h"
#include "core/cloud/firestore_store.h"
#include "core/db/daos/products_dao.h"
#include "core/repositories/document_fields.h"
#include "support/cloud_clients.h"
#include "support/document_fields.h"
#include "support/emulator_test.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace velbay {
namespace {

using cloud::Array;
using cloud::Map;
using cloud::Null;
using cloud::Value;
using test::fields;

// Puts product documents into the emulator, copies them with syncFromFirestore and compares the
// rows that end up in the local database. A copy belongs to one tenant and one branch, and these
// two constants are the defaults for the fixture's helpers. Documents fall into three groups:
// copied, skipped because a basic rule is broken, or so wrong that the whole copy throws and the
// local rows stay as they were. The usual order in a test is to put documents, sync, then read the
// rows through the DAO. The last test needs no emulator and checks a copy whose request fails.
const QString kTenant = QStringLiteral("t1");
const QString kBranch = QStringLiteral("b1");

// A product every rule accepts; cases change one member of it.
Map goodProduct()
{
    // There is no branchIds member, so the product belongs to every branch; tests that copy it for
    // b2 as well depend on this.
    return fields({{"name_ar", "شاي"},
                   {"name_en", "Tea"},
                   {"price_piastres", 2500},
                   {"categoryId", "cat_hot"},
                   {"active", true},
                   {"updatedAt", 1'700'000'000'000}});
}

// Takes the map by value, so the caller's map stays unchanged and calls can be nested to alter
// several members.
Map with(Map data, const char* key, Value value)
{
    data.insert_or_assign(QString::fromUtf8(key), std::move(value));
    return data;
}

// Removes the member altogether, which is a different case from setting it to null.
Map without(Map data, const char* key)
{
    data.erase(QString::fromUtf8(key));
    return data;
}

// The repository and the database come from the same container, so local() sees the rows that
// sync() wrote.
class ProductsRepositoryTest : public test::EmulatorTest {
protected:
    ProductsRepository& repository() { return m_cloud->container().read(productsRepositoryProvider); }
    AppDatabase& db() { return m_cloud->container().read(appDatabaseProvider); }

    void putProduct(const QString& id, const Map& data, const QString& tenant = kTenant)
    {
        m_cloud->put(QStringLiteral("tenants/%1/products/%2").arg(tenant, id), data);
    }
    // Waits for the copy to end; an error from the copy is thrown here, which the EXPECT_THROW
    // checks rely on.
    void sync(const QString& branch = kBranch) { test::await(repository().syncFromFirestore(kTenant, branch)); }

    // Reads through the DAO and not through getAll, which would start a refresh of its own and
    // could change the rows under test.
    std::vector<ProductRow> local(const QString& branch = kBranch)
    {
        const auto list = [branch](Sql& sql) { return ProductsDao(sql).listForBranch(kTenant, branch); };
        return test::await(db().run(list));
    }
    QStringList localIds(const QString& branch = kBranch)
    {
        QStringList ids;
        for (const ProductRow& row : local(branch)) {
            ids.append(row.id);
        }
        // Sorting frees the expectations from the order in which the DAO lists the rows.
        ids.sort();
        return ids;
    }
};

TEST_F(ProductsRepositoryTest, DocumentsThatBreakARuleAreSkipped)
{
    struct Case {
        const char* id;
        Map data;
        bool copied;
    };
    // A missing or null branchIds means every branch, while an empty array means none. The price
    // has to be stored as an integer: 12.0 is refused just like 12.5, although it is a whole
    // number.
    const Case cases[] = {
        {"good", goodProduct(), true},
        {"no_branch_ids", goodProduct(), true},
        {"null_branch_ids", with(goodProduct(), "branchIds", Null{}), true},
        {"listed_branch", with(goodProduct(), "branchIds", Array{"b2", "b1"}), true},
        {"empty_branch_ids", with(goodProduct(), "branchIds", Array{}), false},
        {"other_branch", with(goodProduct(), "branchIds", Array{"b2"}), false},
        {"branch_ids_text", with(goodProduct(), "branchIds", "b1"), false},
        {"deleted", with(goodProduct(), "deletedAt", 1'700'000'000'000), false},
        {"deleted_null", with(goodProduct(), "deletedAt", Null{}), true},
        {"no_arabic_name", without(goodProduct(), "name_ar"), false},
        {"numbered_english_name", with(goodProduct(), "name_en", 12), false},
        {"real_price", with(goodProduct(), "price_piastres", 12.5), false},
        {"whole_real_price", with(goodProduct(), "price_piastres", 12.0), false},
        {"text_price", with(goodProduct(), "price_piastres", "2500"), false},
        {"no_category", without(goodProduct(), "categoryId"), false},
        // Skipped before its members are read: a bad member cannot fail the copy of another branch.
        {"other_branch_bad_variants", with(with(goodProduct(), "branchIds", Array{"b2"}), "variants", "x"), false},
        {"no_name_bad_stock", with(without(goodProduct(), "name_en"), "stockQty", "many"), false},
        // Not active in the cloud: not even read.
        {"inactive", with(goodProduct(), "active", false), false},
        {"active_text", with(goodProduct(), "active", "true"), false},
    };
    // All documents are in place before the single copy, so this also shows that skipped ones do
    // not keep their good neighbours out.
    QStringList expected;
    for (const Case& c : cases) {
        putProduct(QString::fromUtf8(c.id), c.data);
        if (c.copied) {
            expected.append(QString::fromUtf8(c.id));
        }
    }
    sync();
    expected.sort();
    EXPECT_EQ(localIds(), expected);
}

TEST_F(ProductsRepositoryTest, AMemberOfTheWrongTypeFailsTheWholeCopyAndChangesNothing)
{
    putProduct(QStringLiteral("p_kept"), goodProduct());
    putProduct(QStringLiteral("p_gone"), goodProduct());
    // This copy sets the baseline. The price change and the removal that follow are not copied
    // yet, so even a partly applied copy would show as p_kept at 9999 or as p_gone missing.
    sync();
    test::await(m_cloud->store().merge(cloud::DocumentPath::parse(QStringLiteral("tenants/t1/products/p_kept")),
                                       fields({{"price_piastres", 9999}})));
    m_cloud->remove(QStringLiteral("tenants/t1/products/p_gone"));
    const std::vector<ProductRow> before = local();

    struct Case {
        const char* name;
        const char* key;
        Value value;
    };
    // Unlike a bad name or price, a wrong type in one of these members is not skipped over. The
    // update time must be an integer: the real 1.7e12 fails although it has no fraction.
    const Case cases[] = {
        {"variants as a map", "variants", Map{}},
        {"modifier groups as a text", "modifierGroups", "none"},
        {"kitchen printers as a text", "kitchenPrinterIds", "k1"},
        {"stock as a text", "stockQty", "3"},
        {"stock not a finite number", "stockQty", std::nan("")},
        {"update time as a real", "updatedAt", 1.7e12},
        {"update time as a timestamp", "updatedAt", cloud::Timestamp{1'700'000'000, 0}},
    };
    for (const Case& c : cases) {
        // Sorted after p_kept, so the good product would be written first if anything were.
        putProduct(QStringLiteral("p_wrong"), with(goodProduct(), c.key, c.value));
        EXPECT_THROW(sync(), DocumentTypeError) << c.name;
        // Equal rows mean that nothing was added, changed or removed. The same p_wrong document is
        // replaced for each case, so just one member is wrong at a time.
        EXPECT_EQ(local(), before) << c.name;
    }
}

TEST_F(ProductsRepositoryTest, ARowHoldsWhatTheMenuNeeds)
{
    Map data = goodProduct();
    // The two empty texts are treated differently: the barcode is kept as an empty text, the
    // picture address becomes nullopt.
    data.insert_or_assign(QStringLiteral("barcode"), QString());
    data.insert_or_assign(QStringLiteral("imageUrl"), QString());
    // Without an update time in the document the row takes the clock's time, which is set just
    // before the copy.
    data.erase(QStringLiteral("updatedAt"));
    data.insert_or_assign(QStringLiteral("stockQty"), 3);
    // Names are accepted as nameAr or name_ar and are written in one spelling. The delta 700.9 is
    // cut to 700, and a missing delta or sort order becomes 0. The variant without an English name
    // and the plain text are dropped, so four entries become two.
    data.insert_or_assign(QStringLiteral("variants"),
                          Array{fields({{"id", "v_small"}, {"nameAr", "صغير"}, {"nameEn", "Small"}}),
                                fields({{"id", "v_large"},
                                        {"name_ar", "كبير"},
                                        {"name_en", "Large"},
                                        {"priceDelta_piastres", 700.9},
                                        {"sortOrder", 1}}),
                                fields({{"id", "v_no_english"}, {"name_ar", "بلا"}}), "not an object"});
    // The text "true" does not make the group required. The missing limits become min 0 and max 1,
    // and the option that has only an id is dropped while its group stays.
    data.insert_or_assign(
        QStringLiteral("modifierGroups"),
        Array{fields(
            {{"id", "mg_milk"},
             {"nameAr", "حليب"},
             {"nameEn", "Milk"},
             {"required", "true"},
             {"options",
              Array{fields({{"id", "mo_oat"}, {"nameAr", "شوفان"}, {"nameEn", "Oat"}, {"priceDelta_piastres", 1200}}),
                    fields({{"id", "mo_bad"}})}}})});
    data.insert_or_assign(QStringLiteral("kitchenPrinterIds"), Array{"k1", 5, "k2"});
    // Only ch_app survives, cut from 4200.7 to 4200: a price given as text is dropped even if it
    // looks like a number, and 1e300 is out of range.
    data.insert_or_assign(QStringLiteral("channelPrices"),
                          fields({{"ch_app", 4200.7}, {"ch_web", "39.00"}, {"ch_big", 1e300}}));
    // A price member that is not a map becomes an empty object; it does not fail the copy as a
    // malformed variants member would.
    data.insert_or_assign(QStringLiteral("branchPrices"), "not a map");
    putProduct(QStringLiteral("p_tea"), data);
    m_cloud->clock().set(1'760'000'123'456);
    sync();

    ProductRow expected;
    expected.id = QStringLiteral("p_tea");
    expected.tenantId = kTenant;
    expected.branchId = kBranch;
    expected.nameAr = QStringLiteral("شاي");
    expected.nameEn = QStringLiteral("Tea");
    expected.pricePiastres = 2500;
    expected.categoryId = QStringLiteral("cat_hot");
    expected.barcode = QString();  // an empty barcode is still a barcode
    expected.stockQty = 3.0;
    expected.isAvailable = true;
    // The columns are compared as text, so the order of the members and the absence of spaces are
    // part of what is checked.
    expected.variantsJson = QStringLiteral(
        R"([{"id":"v_small","name_ar":"صغير","name_en":"Small","priceDelta_piastres":0,"sortOrder":0},)"
        R"({"id":"v_large","name_ar":"كبير","name_en":"Large","priceDelta_piastres":700,"sortOrder":1}])");
    expected.modifierGroupsJson =
        QStringLiteral(R"([{"id":"mg_milk","name_ar":"حليب","name_en":"Milk","min":0,"max":1,"required":false,)"
                       R"("options":[{"id":"mo_oat","name_ar":"شوفان","name_en":"Oat","priceDelta_piastres":1200}]}])");
    expected.kitchenPrinterIdsJson = QStringLiteral(R"(["k1","k2"])");
    expected.channelPricesJson = QStringLiteral(R"({"ch_app":4200})");
    expected.branchPricesJson = QStringLiteral("{}");
    expected.imageUrl = std::nullopt;
    expected.updatedAtUtcMs = 1'760'000'123'456;
    const std::vector<ProductRow> rows = local();
    // Stops the test here if the count is wrong, as rows[0] must exist for the next line.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], expected);
}

TEST_F(ProductsRepositoryTest, TheBranchFollowsTheCloudAtEveryCopy)
{
    putProduct(QStringLiteral("p_tea"),
               with(with(goodProduct(), "barcode", "622001"), "imageUrl", "http://127.0.0.1/tea.png"));
    putProduct(QStringLiteral("p_cola"), with(goodProduct(), "barcode", "622002"));
    putProduct(QStringLiteral("p_cake"), goodProduct());
    putProduct(QStringLiteral("p_water"), goodProduct());
    // A product of another tenant; it must not appear among the rows of t1.
    putProduct(QStringLiteral("op_tea"), goodProduct(), QStringLiteral("t2"));
    sync();
    sync(QStringLiteral("b2"));  // takes every shared product over: rows are keyed by id alone
    // Brings the shared products back to b1; without this copy the list for b1 would be empty
    // after the one for b2.
    sync();
    ASSERT_EQ(localIds(), (QStringList{"p_cake", "p_cola", "p_tea", "p_water"}));
    // Stock counted at the till is replaced by the cloud's at the next copy.
    test::await(db().run([](Sql& sql) { return ProductsDao(sql).setStock(QStringLiteral("p_water"), 7.0, 1); }));

    putProduct(QStringLiteral("p_tea"), goodProduct());                                  // barcode and picture removed
    putProduct(QStringLiteral("p_cola"), with(goodProduct(), "barcode", "622099"));      // barcode changed
    putProduct(QStringLiteral("p_cake"), with(goodProduct(), "active", false));          // switched off
    putProduct(QStringLiteral("p_water"), with(goodProduct(), "price_piastres", 12.5));  // no longer well-formed
    putProduct(QStringLiteral("p_new"), with(goodProduct(), "stockQty", 4.5));
    sync();

    // p_cake is gone because it is inactive and p_water because its price is no longer an integer:
    // a product that stops being usable is removed, not left in its last good state.
    EXPECT_EQ(localIds(), (QStringList{"p_cola", "p_new", "p_tea"}));
    // The id must be one of b1's rows, as the result of the search is dereferenced directly. The
    // row is returned by value because the vector ends with the lambda.
    const auto row = [&](const char* id) {
        const auto rows = local();
        return *std::find_if(rows.begin(), rows.end(),
                             [&](const ProductRow& r) { return r.id == QString::fromUtf8(id); });
    };
    EXPECT_EQ(row("p_tea").barcode, std::nullopt);
    EXPECT_EQ(row("p_tea").imageUrl, std::nullopt);
    EXPECT_EQ(row("p_cola").barcode, QStringLiteral("622099"));
    EXPECT_EQ(row("p_new").stockQty, 4.5);
    EXPECT_EQ(row("p_new").stockMinThreshold, std::nullopt);

    // A query that gives no usable product empties the branch, and only that branch.
    putProduct(QStringLiteral("p_only_b2"), with(goodProduct(), "branchIds", Array{"b2"}));
    // Gives b2 a row of its own. The next copy for b1 takes the shared products back but leaves
    // p_only_b2, which b1 may not have.
    sync(QStringLiteral("b2"));
    sync();  // takes the shared products back from b2
    for (const char* id : {"p_tea", "p_cola", "p_new"}) {
        // A null name_ar breaks the name rule. With p_cake and p_water already unusable, no
        // product is left for b1.
        putProduct(QString::fromUtf8(id), with(goodProduct(), "name_ar", Null{}));
    }
    sync();
    EXPECT_TRUE(localIds().isEmpty());
    EXPECT_EQ(localIds(QStringLiteral("b2")), (QStringList{"p_only_b2"}));
}

TEST_F(ProductsRepositoryTest, AMenuOfSeveralPagesIsCopiedWholeOrNotAtAll)
{
    // Two pages of 500 and one product more.
    constexpr int kProducts = 1'001;
    // Pads the number to four digits, so that text order equals number order: 7 gives p0007 and
    // 1000 gives p1000. The index comparison after the sort needs this.
    const auto idOf = [](int i) { return QStringLiteral("p%1").arg(i, 4, 10, QLatin1Char('0')); };
    const auto productsPath = [&](int i) {
        return cloud::DocumentPath::parse(QStringLiteral("tenants/t1/products/") + idOf(i));
    };
    // Three commits cover 0 to 499, 500 to 999 and 1000 alone; std::min ends the last one at the
    // product count.
    for (int first = 0; first < kProducts; first += 500) {
        QList<cloud::Write> writes;
        for (int i = first; i < std::min(first + 500, kProducts); ++i) {
            // Each product gets its own price, 100 + i, so a row that was mixed up with another
            // would be noticed.
            writes.append(cloud::Write::replace(productsPath(i), with(goodProduct(), "price_piastres", 100 + i)));
        }
        test::await(m_cloud->store().commit(writes));
    }
    // Copies asked for together take turns; each leaves the whole menu.
    QCoro::Task<void> first = repository().syncFromFirestore(kTenant, kBranch);
    // Started before the first is awaited, so the two copies really do overlap.
    QCoro::Task<void> second = repository().syncFromFirestore(kTenant, kBranch);
    test::await(std::move(first));
    test::await(std::move(second));
    std::vector<ProductRow> rows = local();
    // The row count shows that no page was lost or stored twice; the loop below then ties each row
    // to its document.
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kProducts));
    std::sort(rows.begin(), rows.end(), [](const ProductRow& a, const ProductRow& b) { return a.id < b.id; });
    for (int i = 0; i < kProducts; ++i) {
        ASSERT_EQ(rows[static_cast<std::size_t>(i)].id, idOf(i));
        ASSERT_EQ(rows[static_cast<std::size_t>(i)].pricePiastres, 100 + i);
    }

    // A product of the wrong type on the last page fails the copy after two pages were staged: the
    // first pages' changes do not reach the menu.
    test::await(
        m_cloud->store().commit({cloud::Write::merge(productsPath(0), fields({{"price_piastres", 1}})),
                                 cloud::Write::merge(productsPath(kProducts - 1), fields({{"variants", "x"}}))}));
    // The commit above gave product 0 a new price on the first page and product 1000 a wrong type
    // on the last, so the error comes only after good pages were read.
    EXPECT_THROW(sync(), DocumentTypeError);
    EXPECT_EQ(local().size(), static_cast<std::size_t>(kProducts));
    // The product must be in the local database, as the optional from findById is dereferenced at
    // once.
    const auto priceOf = [&](const QString& id) {
        return test::await(db().run([id](Sql& sql) { return ProductsDao(sql).findById(id); }))->pricePiastres;
    };
    // Still the price from the earlier copy; 1 would mean that the staged first page had leaked
    // into the menu.
    EXPECT_EQ(priceOf(idOf(0)), 100);

    // Mended in the cloud, the next copy starts afresh.
    m_cloud->remove(QStringLiteral("tenants/t1/products/") + idOf(kProducts - 1));
    sync();
    EXPECT_EQ(local().size(), static_cast<std::size_t>(kProducts - 1));
    // The price change that was held back now arrives, and removing the faulty product leaves 1000
    // rows.
    EXPECT_EQ(priceOf(idOf(0)), 1);
}

TEST_F(ProductsRepositoryTest, GetAllAnswersTheLocalCopyAndRefreshesItBehind)
{
    putProduct(QStringLiteral("p_tea"), goodProduct());
    // True although the cloud already has a product: isEmpty answers from the local rows.
    EXPECT_TRUE(test::await(repository().isEmpty(kTenant, kBranch)));
    // The watch is set up before getAll, so it can report the rows that the refresh brings in.
    const auto watched = repository().watchAll(kTenant, kBranch);

    // The first call returns the empty local copy without waiting for the cloud; the product
    // arrives later through the watch.
    EXPECT_TRUE(test::await(repository().getAll(kTenant, kBranch)).empty());
    ASSERT_TRUE(test::waitUntil([&] { return watched->hasValue() && watched->value().size() == 1; }));
    EXPECT_FALSE(test::await(repository().isEmpty(kTenant, kBranch)));
    // The refresh filled only the branch that was asked for, although the product is open to every
    // branch.
    EXPECT_TRUE(test::await(repository().isEmpty(kTenant, QStringLiteral("b2"))));
    EXPECT_EQ(test::await(repository().getAll(kTenant, kBranch)).size(), 1u);
}

TEST(ProductsRepositoryOfflineTest, AFailedReadChangesNothing)
{
    test::TempDatabase db;
    QNetworkAccessManager network;
    // The store is pointed at a closed loopback port, so the request fails without a backend.
    const auto settings = test::withBackendDown(
        cloud::CloudSettings::local(QStringLiteral("127.0.0.1:%1").arg(test::closedLoopbackPort()),
                                    QStringLiteral("127.0.0.1:1"), QStringLiteral("p")));
    cloud::FirestoreDocumentStore store(settings, &network, nullptr);
    SystemClock clock;
    // Built by hand from the objects declared above it, which therefore outlive it.
    ProductsRepository repository(db.db, store, clock);
    ProductRow kept;
    kept.id = QStringLiteral("p_tea");
    kept.tenantId = kTenant;
    kept.branchId = kBranch;
    // Written through the DAO, as no copy can succeed here to provide a row.
    db.run([kept](Sql& sql) { ProductsDao(sql).upsertMirror(kept); });

    // A failed request ends as a CloudError, not as the DocumentTypeError that malformed documents
    // give.
    EXPECT_THROW(test::await(repository.syncFromFirestore(kTenant, kBranch)), cloud::CloudError);
    const auto list = [](Sql& sql) { return ProductsDao(sql).listForBranch(kTenant, kBranch); };
    EXPECT_EQ(db.run(list), std::vector<ProductRow>{kept});
}

}  // namespace
}  // namespace velbay
