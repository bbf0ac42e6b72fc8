// The merge of the branch's table documents runs on every change another till or the waiter application
// makes: a snapshot of the whole branch in which one table changed. Each iteration merges such a
// snapshot of 200 tables into a branch of 200 local tables through TablesRepository::applyRemoteTables
// (co_await from the event loop, worker thread, one transaction, a guarded upsert per document), and
// the same 200 guarded upserts in one transaction straight through the sqlite3 C API on an equal file.
// The counters show both, their ratio and the target ratio (1.5).
#include "core/db/app_database.h"
#include "core/db/daos/tables_dao.h"
#include "core/platform/clock.h"
#include "core/repositories/tables_repository.h"
#include "support/verdict.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <stdexcept>
#include <vector>

namespace {

using namespace velbay;
using Steady = std::chrono::steady_clock;

// Sets the size of both the local branch and the remote snapshot, and the modulus that picks the
// changed table, so the three stay in step when it is altered.
constexpr int kTables = 200;
constexpr double kTargetRatio = 1.5;
const QString kTenant = QStringLiteral("tenant-01");
const QString kBranch = QStringLiteral("branch-cairo-01");

// The row depends on n and version alone, so the local fill and the remote snapshot agree on every
// field until the loop changes one. For n = 37 this gives id table-037, label T37, no section
// because 37 is odd, capacity 2 + 2 = 4, posX 0.7 and posY 3 / 20.0 = 0.15. Members not set here
// keep the defaults of TableRow.
TableRow table(int n, std::int64_t version)
{
    TableRow row;
    row.id = QStringLiteral("table-%1").arg(n, 3, 10, QLatin1Char('0'));
    row.tenantId = kTenant;
    row.branchId = kBranch;
    row.label = QStringLiteral("T%1").arg(n);
    row.section = n % 2 == 0 ? std::optional<QString>(QStringLiteral("Hall")) : std::nullopt;
    row.capacity = 2 + n % 5;
    row.posX = (n % 10) / 10.0;
    // The integer division comes first on purpose: it turns n into a grid row of ten tables, and n
    // = 199 gives 19 / 20.0 = 0.95.
    row.posY = (n / 10) / 20.0;
    row.sortOrder = n;
    row.updatedAtUtcMs = version;
    return row;
}

// The cloud document of a table, as another till wrote it.
cloud::DocumentSnapshot documentOf(const TableRow& row)
{
    // An empty optional becomes an explicit null, so the key stays in the document instead of
    // being left out.
    const auto orNull = [](const auto& value) { return value ? cloud::Value(*value) : cloud::Value(cloud::Null{}); };
    cloud::DocumentSnapshot document;
    document.path = cloud::DocumentPath::parse(QStringLiteral("tenants/%1/tables/%2").arg(row.tenantId, row.id));
    document.exists = true;
    document.data = {{"id", row.id},
                     {"tenantId", row.tenantId},
                     {"branchId", row.branchId},
                     {"label", row.label},
                     {"section", orNull(row.section)},
                     {"capacity", row.capacity},
                     {"status", row.status},
                     {"currentOrderId", orNull(row.currentOrderId)},
                     {"seatedAt", orNull(row.seatedAtUtcMs)},
                     {"posX", row.posX},
                     {"posY", row.posY},
                     {"width", row.width},
                     {"height", row.height},
                     {"sortOrder", row.sortOrder},
                     {"updatedAt", row.updatedAtUtcMs}};
    return document;
}

// The same guarded upsert with the C API: prepared once, bound by hand.
class RawMerger {
public:
    // The open flags do not include SQLITE_OPEN_CREATE, so the file must already exist, and
    // preparing the upsert needs its table to be there too. Either failure throws through check.
    explicit RawMerger(const QString& path)
    {
        check(sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr));
        // The fifteen placeholders follow the bind indexes in merge, so a column added here needs
        // its bind there. The WHERE guard is strict: a stored version 1000 is replaced by 1001 but
        // not by another 1000, which leaves 199 of the 200 rows untouched in a benchmark round.
        check(sqlite3_prepare_v2(
            m_db,
            R"(INSERT INTO "restaurant_tables" ("id", "tenant_id", "branch_id", "label", "section", "capacity", "status",
                "current_order_id", "seated_at_utc_ms", "pos_x", "pos_y", "width", "height", "sort_order", "updated_at_utc_ms")
               VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)
               ON CONFLICT("id") DO UPDATE SET "tenant_id" = excluded."tenant_id", "branch_id" = excluded."branch_id",
                "label" = excluded."label", "section" = excluded."section", "capacity" = excluded."capacity",
                "status" = excluded."status", "current_order_id" = excluded."current_order_id",
                "seated_at_utc_ms" = excluded."seated_at_utc_ms", "pos_x" = excluded."pos_x", "pos_y" = excluded."pos_y",
                "width" = excluded."width", "height" = excluded."height", "sort_order" = excluded."sort_order",
                "updated_at_utc_ms" = excluded."updated_at_utc_ms"
               WHERE excluded."updated_at_utc_ms" > "restaurant_tables"."updated_at_utc_ms")",
            -1, &m_upsert, nullptr));
    }
    ~RawMerger()
    {
        // The statement has to be finalized first, because sqlite3_close refuses to close a
        // connection that still has prepared statements.
        sqlite3_finalize(m_upsert);
        sqlite3_close(m_db);
    }
    // A copy would hold the same two handles, and both destructors would then finalize and close
    // them.
    RawMerger(const RawMerger&) = delete;
    RawMerger& operator=(const RawMerger&) = delete;

    void merge(const std::vector<TableRow>& rows)
    {
        check(sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr));
        for (const TableRow& row : rows) {
            bindText(1, row.id);
            bindText(2, row.tenantId);
            bindText(3, row.branchId);
            bindText(4, row.label);
            // Bindings survive sqlite3_reset, so a missing value must be bound as null explicitly.
            // Otherwise table 1, which has no section, would be written with the "Hall" bound for
            // table 0.
            row.section ? bindText(5, *row.section) : bindNull(5);
            sqlite3_bind_int64(m_upsert, 6, row.capacity);
            bindText(7, row.status);
            row.currentOrderId ? bindText(8, *row.currentOrderId) : bindNull(8);
            // The cast makes both branches void, as bindNull returns nothing while
            // sqlite3_bind_int64 returns a code.
            row.seatedAtUtcMs ? static_cast<void>(sqlite3_bind_int64(m_upsert, 9, *row.seatedAtUtcMs)) : bindNull(9);
            sqlite3_bind_double(m_upsert, 10, row.posX);
            sqlite3_bind_double(m_upsert, 11, row.posY);
            sqlite3_bind_double(m_upsert, 12, row.width);
            sqlite3_bind_double(m_upsert, 13, row.height);
            sqlite3_bind_int64(m_upsert, 14, row.sortOrder);
            sqlite3_bind_int64(m_upsert, 15, row.updatedAtUtcMs);
            // A row that the version guard skips also ends in SQLITE_DONE, so a stale document is
            // not an error here.
            check(sqlite3_step(m_upsert));
            // Without the reset, SQLite would reject the binds for the next row.
            sqlite3_reset(m_upsert);
        }
        check(sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr));
    }

private:
    void bindText(int index, const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because utf8 is
        // destroyed on return, before the statement is stepped.
        sqlite3_bind_text(m_upsert, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    }
    void bindNull(int index) { sqlite3_bind_null(m_upsert, index); }
    void check(int rc)
    {
        if (rc != SQLITE_OK && rc != SQLITE_DONE) {
            throw std::runtime_error(sqlite3_errmsg(m_db));
        }
    }

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_upsert = nullptr;
};

// Version 1000 is the baseline that the loop builds on: its first change carries 1001 and so
// passes the guard. The wait means the rows are committed when this returns.
void fillBranch(AppDatabase& db)
{
    const auto fill = [](Sql& sql) {
        for (int n = 0; n < kTables; ++n) {
            TablesDao(sql).upsert(table(n, 1'000));
        }
    };
    QCoro::waitFor(db.transaction(fill));
}

void BM_ApplyRemoteTables(benchmark::State& state)
{
    QTemporaryDir engineFolder;
    QTemporaryDir rawFolder;
    AppDatabase db(engineFolder.path());
    fillBranch(db);
    {
        // The inner scope destroys this database object before RawMerger opens the same file.
        AppDatabase equal(rawFolder.path());  // the equal file: same schema and rows
        fillBranch(equal);
    }
    RawMerger raw(QDir(rawFolder.path()).filePath(QString::fromLatin1(AppDatabase::fileName)));
    SystemClock clock;
    TablesRepository tables(db, clock, nullptr);

    std::vector<TableRow> rows;
    QList<cloud::DocumentSnapshot> snapshot;
    // Index n holds table n in both lists, which lets a round replace one entry in each by
    // position.
    for (int n = 0; n < kTables; ++n) {
        rows.push_back(table(n, 1'000));
        snapshot.push_back(documentOf(rows.back()));
    }

    Steady::duration engineTime{};
    Steady::duration rawTime{};
    std::int64_t changes = 0;
    for (auto _ : state) {
        // One table changes per snapshot, each time to a newer version.
        const int changed = static_cast<int>(changes % kTables);
        TableRow& row = rows[static_cast<std::size_t>(changed)];
        row.status = row.status == QStringLiteral("free") ? QStringLiteral("occupied") : QStringLiteral("free");
        // Versions keep rising across laps, so a change is newer than what is stored. Round 0
        // gives table 0 version 1001, and round 200 returns to table 0 with 1201. The increment
        // must follow the computation of changed, or row and version would slip apart.
        row.updatedAtUtcMs = 1'001 + changes++;
        snapshot[changed] = documentOf(row);

        // The edit and the rebuilt document above stay outside both timings. The engine is handed
        // documents while the C API gets finished rows, so reading the documents counts on the
        // engine side alone.
        auto start = Steady::now();
        QCoro::waitFor(tables.applyRemoteTables(kBranch, snapshot, kTenant));
        engineTime += Steady::now() - start;
        start = Steady::now();
        raw.merge(rows);
        rawTime += Steady::now() - start;
    }
    const auto perMergeUs = [&](Steady::duration total) {
        return std::chrono::duration<double, std::micro>(total).count() / static_cast<double>(state.iterations());
    };
    state.counters["engine_us"] = perMergeUs(engineTime);
    state.counters["raw_us"] = perMergeUs(rawTime);
    state.counters["ratio"] = perMergeUs(engineTime) / perMergeUs(rawTime);
    state.counters["target_ratio"] = kTargetRatio;
    bench::labelVerdict(state, "engine / C API", perMergeUs(engineTime) / perMergeUs(rawTime), kTargetRatio, "");
}
// The framework's own time column covers both merges and the untimed setup of a round together;
// the per-side figures are in the counters.
BENCHMARK(BM_ApplyRemoteTables)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
