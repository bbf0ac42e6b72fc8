// Opening the selling screen copies the tenant's menu into the till: one query of the active products,
// whose answer is staged a page at a time on the database's thread as it arrives, then one transaction
// that replaces the branch's products. The copy must cost little beyond one query of every product and
// one transaction of upserts: 5,000 product documents go from the Firestore emulator into a branch
// through ProductsRepository::syncFromFirestore, and in the same run the bare store query of the same
// documents plus the same rows upserted in one transaction through the sqlite3 C API. Target: the copy
// within 1.3x of the bare pair.
//
// The copy's memory and its stall of the event loop, with the selling screen shown, are measured by
// menu_change_screen_bench.
//
// Needs a running emulator: eval "$(scripts/cloud-start)" first (it exports VELBAY_TEST_FIRESTORE).
#include "core/cloud/tenant_paths.h"
#include "core/db/app_database.h"
#include "core/platform/clock.h"
#include "core/repositories/menu_documents.h"
#include "core/repositories/products_repository.h"
#include "support/bench_cloud.h"
#include "support/bench_menu.h"
#include "support/verdict.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

using namespace velbay;
using bench::BenchCloud;

constexpr int kProducts = 5'000;
const QString kTenant = QStringLiteral("bench");
const QString kBranch = QStringLiteral("b1");

cloud::CollectionPath productsOf(const QString& tenant)
{
    return cloud::tenantDocument(tenant).collection(QStringLiteral("products"));
}

void seedMenu(cloud::DocumentStore& store)
{
    bench::seedMenuProducts(store, kTenant, kBranch, kProducts);
}

cloud::Query activeProducts()
{
    return cloud::Query{productsOf(kTenant), {}, std::nullopt}.where(QStringLiteral("active"), true);
}

// A database file with the till's schema, opened and closed so that neither run pays for creating it.
void createSchema(const QString& folder)
{
    AppDatabase db(folder);
    QCoro::waitFor(db.run([](Sql& sql) { return sql.scalar<std::int64_t>("SELECT 1", 0); }));
}

// The rows upserted with the C API: one statement prepared once, bound by hand.
class RawUpsert {
public:
    explicit RawUpsert(const QString& folder)
    {
        const QByteArray path = QDir(folder).filePath(QString::fromLatin1(AppDatabase::fileName)).toUtf8();
        check(sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr));
        std::string columns;
        std::string places;
        std::string updates;
        for (const ColumnInfo& column : ProductRow::table().columns()) {
            columns += (columns.empty() ? "" : ", ") + column.quotedName();
            places += places.empty() ? "?" : ", ?";
            if (column.name != "id") {
                updates += (updates.empty() ? "" : ", ") + column.quotedName() + " = excluded." + column.quotedName();
            }
        }
        const std::string sql = "INSERT INTO \"products\" (" + columns + ") VALUES (" + places +
                                ") ON CONFLICT(\"id\") DO UPDATE SET " + updates;
        check(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &m_upsert, nullptr));
    }
    ~RawUpsert()
    {
        sqlite3_finalize(m_upsert);
        sqlite3_close(m_db);
    }
    RawUpsert(const RawUpsert&) = delete;
    RawUpsert& operator=(const RawUpsert&) = delete;

    void write(const std::vector<ProductRow>& rows)
    {
        check(sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr));
        for (const ProductRow& row : rows) {
            int i = 0;
            text(++i, row.id);
            text(++i, row.tenantId);
            text(++i, row.branchId);
            text(++i, row.nameAr);
            text(++i, row.nameEn);
            sqlite3_bind_int64(m_upsert, ++i, row.pricePiastres);
            text(++i, row.categoryId);
            optionalText(++i, row.barcode);
            sqlite3_bind_double(m_upsert, ++i, row.stockQty);
            sqlite3_bind_null(m_upsert, ++i);
            sqlite3_bind_int64(m_upsert, ++i, row.isAvailable ? 1 : 0);
            text(++i, row.variantsJson);
            text(++i, row.modifierGroupsJson);
            text(++i, row.kitchenPrinterIdsJson);
            text(++i, row.channelPricesJson);
            text(++i, row.branchPricesJson);
            optionalText(++i, row.imageUrl);
            sqlite3_bind_int64(m_upsert, ++i, row.updatedAtUtcMs);
            check(sqlite3_step(m_upsert));
            sqlite3_reset(m_upsert);
        }
        check(sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr));
    }

private:
    void text(int index, const QString& value)
    {
        const QByteArray utf8 = value.toUtf8();
        sqlite3_bind_text(m_upsert, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    }
    void optionalText(int index, const std::optional<QString>& value)
    {
        if (value) {
            text(index, *value);
        } else {
            sqlite3_bind_null(m_upsert, index);
        }
    }
    void check(int rc)
    {
        if (rc != SQLITE_OK && rc != SQLITE_DONE) {
            throw std::runtime_error(sqlite3_errmsg(m_db));
        }
    }

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_upsert = nullptr;
};

// The copy through the repository into a fresh database. Answers milliseconds.
double copyRun(BenchCloud& cloud)
{
    QTemporaryDir folder;
    createSchema(folder.path());
    AppDatabase db(folder.path());
    SystemClock clock;
    ProductsRepository products(db, cloud.store, clock);
    QElapsedTimer timer;
    timer.start();
    QCoro::waitFor(products.syncFromFirestore(kTenant, kBranch));
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The bare pair: the same query, and the rows of the same documents (built beforehand) upserted into a
// fresh database. Answers milliseconds.
double bareRun(BenchCloud& cloud, const std::vector<ProductRow>& rows)
{
    QTemporaryDir folder;
    createSchema(folder.path());
    RawUpsert raw(folder.path());
    QElapsedTimer timer;
    timer.start();
    const QList<cloud::DocumentSnapshot> documents = QCoro::waitFor(cloud.store.query(activeProducts()));
    if (documents.size() != kProducts) {
        throw std::runtime_error("the emulator answered " + std::to_string(documents.size()) + " products");
    }
    raw.write(rows);
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The emulator and the machine are shared, so one pass can differ by tens of per cent for reasons of
// their own: the two runs alternate, each first in every other round, and the median of the per-round
// ratios counts.
constexpr int kRounds = 8;
constexpr double kBound = 1.3;

void BM_MenuCopyAgainstBarePair(benchmark::State& state)
{
    const QString firestore = qEnvironmentVariable("VELBAY_TEST_FIRESTORE");
    if (firestore.isEmpty()) {
        state.SkipWithError("no emulator: run eval \"$(scripts/cloud-start)\" first");
        return;
    }
    BenchCloud cloud(firestore, QStringLiteral("bench-menu-"));
    seedMenu(cloud.store);
    std::vector<ProductRow> rows;
    for (const cloud::DocumentSnapshot& document : QCoro::waitFor(cloud.store.query(activeProducts()))) {
        if (auto row = productRowFrom(document, kTenant, kBranch, 0)) {
            rows.push_back(*std::move(row));
        }
    }
    for (auto _ : state) {
        std::vector<double> copies;
        std::vector<double> bares;
        for (int round = 0; round < kRounds; ++round) {
            if (round % 2 == 0) {
                bares.push_back(bareRun(cloud, rows));
            }
            copies.push_back(copyRun(cloud));
            if (round % 2 == 1) {
                bares.push_back(bareRun(cloud, rows));
            }
            std::printf("round %d: copy %.0f ms, bare pair %.0f ms, ratio %.3f\n", round + 1, copies.back(),
                        bares.back(), copies.back() / bares.back());
        }
        const bench::Spread copyMs = bench::spreadOf(copies);
        const bench::Spread bareMs = bench::spreadOf(bares);
        const bench::Spread ratio = bench::spreadOf(bench::ratiosOf(copies, bares));
        state.SetIterationTime(copyMs.median / 1000.0);
        state.counters["copy_ms"] = copyMs.median;
        state.counters["bare_ms"] = bareMs.median;
        state.counters["ratio"] = ratio.median;
        std::printf("\n%zu products, %d interleaved rounds: copy %.0f ms (%.0f-%.0f), bare pair %.0f ms (%.0f-%.0f)\n",
                    rows.size(), kRounds, copyMs.median, copyMs.min, copyMs.max, bareMs.median, bareMs.min, bareMs.max);
        bench::printVerdict("copy / bare pair, median of the per-round ratios", ratio, kBound);
    }
}
BENCHMARK(BM_MenuCopyAgainstBarePair)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
