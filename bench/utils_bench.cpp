// Identifiers and money formatting sit on every write and every screen: they must stay cheap.
#include "core/utils/ids.h"
#include "core/utils/money.h"

#include <benchmark/benchmark.h>

static void BM_NewId(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(velbay::newId());
    }
}
BENCHMARK(BM_NewId);

static void BM_FormatMoney(benchmark::State& state)
{
    const QString language = QStringLiteral("ar");
    velbay::Piastres amount = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(velbay::formatMoney(amount += 37, language));
    }
}
BENCHMARK(BM_FormatMoney);
