// Opening the selling screen copies the tenant's menu into the till: one query of the active products,
// whose answer is staged a page at a time on the database's thread as it arrives, then one transaction
// that replaces the branch's products. The copy must cost little beyond one query of every product and
// one transaction of upserts: 5,000 product documents go from the Firestore emulator into a branch
// through ProductsRepository::syncFromFirestore, and in the same run the bare store query of the same
// documents plus the same rows upserted in one transaction through the sqlite3 C API. Target: the copy
// within 1.3x of the bare pair.
//
// BM_MenuCopyMemoryAndStall copies a menu of 20,000 products the same way and prints the process's peak
// resident memory during the copy (bound 150 MB) and the longest time the event loop went without
// running (bound 16 ms: one frame of the interface).
//
// Needs a running emulator: eval "$(scripts/cloud-start)" first (it exports VELBAY_TEST_FIRESTORE).
#include "core/cloud/tenant_paths.h"
#include "core/db/app_database.h"
#include "core/platform/clock.h"
#include "core/repositories/menu_documents.h"
#include "core/repositories/products_repository.h"
#include "support/bench_cloud.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

using namespace velbay;
using bench::BenchCloud;
using cloud::Array;
using cloud::Map;
using cloud::Value;

constexpr int kProducts = 5'000;
const QString kTenant = QStringLiteral("bench");
const QString kBranch = QStringLiteral("b1");

Map option(const QString& id, const char* nameEn, std::int64_t delta)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name_ar"), "خيار"},
            {QStringLiteral("name_en"), nameEn},
            {QStringLiteral("priceDelta_piastres"), delta}};
}

// A menu of the mix a large restaurant has: every product with its names, price and stock, most with a
// barcode or a picture, a third with variants, a quarter with a modifier group, half with channel prices.
Map productDocument(int i)
{
    const QString n = QString::number(i);
    Map data{{QStringLiteral("name_ar"), QStringLiteral("منتج ") + n},
             {QStringLiteral("name_en"), QStringLiteral("Product ") + n},
             {QStringLiteral("price_piastres"), 1'000 + (i % 90) * 50},
             {QStringLiteral("categoryId"), QStringLiteral("cat_%1").arg(i % 12)},
             {QStringLiteral("active"), true},
             {QStringLiteral("stockQty"), static_cast<double>(i % 40)},
             {QStringLiteral("updatedAt"), std::int64_t{1'700'000'000'000} + i}};
    if (i % 2 == 0) {
        data.emplace(QStringLiteral("barcode"), QStringLiteral("6220%1").arg(i, 9, 10, QLatin1Char('0')));
        data.emplace(QStringLiteral("channelPrices"), Map{{QStringLiteral("ch_app"), 1'200 + i % 90 * 60}});
    }
    if (i % 3 == 0) {
        data.emplace(QStringLiteral("imageUrl"), QStringLiteral("http://127.0.0.1/img/%1.png").arg(i));
        data.emplace(QStringLiteral("variants"), Array{option(QStringLiteral("v_small"), "Small", 0),
                                                       option(QStringLiteral("v_large"), "Large", 700)});
    }
    if (i % 4 == 0) {
        Map group{{QStringLiteral("id"), QStringLiteral("mg_extras")},
                  {QStringLiteral("name_ar"), "إضافات"},
                  {QStringLiteral("name_en"), "Extras"},
                  {QStringLiteral("max"), 3},
                  {QStringLiteral("options"),
                   Array{option(QStringLiteral("mo_a"), "Cheese", 500), option(QStringLiteral("mo_b"), "Egg", 800),
                         option(QStringLiteral("mo_c"), "Sauce", 300)}}};
        data.emplace(QStringLiteral("modifierGroups"), Array{Value(std::move(group))});
        data.emplace(QStringLiteral("kitchenPrinterIds"), Array{"kitchen-1"});
    }
    if (i % 5 == 0) {
        data.emplace(QStringLiteral("branchPrices"), Map{{kBranch, 900 + i % 90 * 50}});
    }
    return data;
}

cloud::CollectionPath productsOf(const QString& tenant)
{
    return cloud::tenantDocument(tenant).collection(QStringLiteral("products"));
}

void seedMenu(cloud::DocumentStore& store, int count = kProducts)
{
    for (int first = 0; first < count; first += 500) {
        QList<cloud::Write> writes;
        for (int i = first; i < std::min(first + 500, count); ++i) {
            writes.append(cloud::Write::replace(
                productsOf(kTenant).document(QStringLiteral("p%1").arg(i, 5, 10, QLatin1Char('0'))),
                productDocument(i)));
        }
        QCoro::waitFor(store.commit(writes));
    }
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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The emulator and the machine are shared, so one pass can differ by tens of per cent for reasons of
// their own: the two runs alternate, and the median of each counts.
constexpr int kRounds = 7;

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
            bares.push_back(bareRun(cloud, rows));
            copies.push_back(copyRun(cloud));
            std::printf("round %d: copy %.0f ms, bare pair %.0f ms\n", round + 1, copies.back(), bares.back());
        }
        const double copyMs = median(copies);
        const double bareMs = median(bares);
        state.SetIterationTime(copyMs / 1000.0);
        state.counters["copy_ms"] = copyMs;
        state.counters["bare_ms"] = bareMs;
        state.counters["ratio"] = copyMs / bareMs;
        std::printf("\n%zu products, median of %d: copy %.0f ms, bare pair %.0f ms, ratio %.3f (bound 1.3)\n",
                    rows.size(), kRounds, copyMs, bareMs, copyMs / bareMs);
    }
}
BENCHMARK(BM_MenuCopyAgainstBarePair)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr int kLargeMenu = 20'000;
constexpr double kPeakBoundMb = 150;
constexpr double kStallBoundMs = 16;

// A line of /proc/self/status in MB ("VmHWM" the peak, "VmRSS" the present); -1 where there is none.
double statusMb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return -1;
}

// Starts the peak over from the present resident memory, so seeding the emulator does not count.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) {
        clear.write("5");
    }
}

void BM_MenuCopyMemoryAndStall(benchmark::State& state)
{
    const QString firestore = qEnvironmentVariable("VELBAY_TEST_FIRESTORE");
    if (firestore.isEmpty()) {
        state.SkipWithError("no emulator: run eval \"$(scripts/cloud-start)\" first");
        return;
    }
    BenchCloud cloud(firestore, QStringLiteral("bench-menu-"));
    seedMenu(cloud.store, kLargeMenu);
    QTemporaryDir folder;
    createSchema(folder.path());
    AppDatabase db(folder.path());
    SystemClock clock;
    ProductsRepository products(db, cloud.store, clock);
    for (auto _ : state) {
        // The event loop runs this every millisecond it is free; the longest gap is the longest stall.
        QElapsedTimer sinceTick;
        double longestStallMs = 0;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestStallMs = std::max(longestStallMs, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
            sinceTick.restart();
        });
        const double beforeMb = statusMb("VmRSS");
        resetPeak();
        QElapsedTimer copy;
        copy.start();
        sinceTick.start();
        ticker.start();
        QCoro::waitFor(products.syncFromFirestore(kTenant, kBranch));
        ticker.stop();
        const double copyMs = static_cast<double>(copy.nsecsElapsed()) / 1e6;
        const double peakMb = statusMb("VmHWM");
        state.SetIterationTime(copyMs / 1000.0);
        state.counters["peak_mb"] = peakMb;
        state.counters["stall_ms"] = longestStallMs;
        std::printf(
            "\n%d products copied in %.0f ms: peak resident memory %.0f MB (%.0f MB before the copy; "
            "bound %.0f MB), longest stall of the event loop %.1f ms (bound %.0f ms)\n",
            kLargeMenu, copyMs, peakMb, beforeMb, kPeakBoundMb, longestStallMs, kStallBoundMs);
    }
}
BENCHMARK(BM_MenuCopyMemoryAndStall)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
