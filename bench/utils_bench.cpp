// Identifiers and money formatting sit on every write and every screen: they must stay cheap. Bounds: an
// identifier within 1 us, an amount within 5 us (a screen of 100 amounts within half a millisecond).
#include "core/utils/ids.h"
#include "core/utils/money.h"
#include "support/verdict.h"

#include <benchmark/benchmark.h>

static void BM_NewId(benchmark::State& state)
{
    const velbay::bench::PerIteration timer;
    for (auto _ : state) {
        benchmark::DoNotOptimize(velbay::newId());
    }
    velbay::bench::labelVerdict(state, "an identifier in", timer.ms(state) * 1000.0, 1, " us");
}
BENCHMARK(BM_NewId);

static void BM_FormatMoney(benchmark::State& state)
{
    const QString language = QStringLiteral("ar");
    velbay::Piastres amount = 0;
    const velbay::bench::PerIteration timer;
    for (auto _ : state) {
        benchmark::DoNotOptimize(velbay::formatMoney(amount += 37, language));
    }
    velbay::bench::labelVerdict(state, "an amount in", timer.ms(state) * 1000.0, 5, " us");
}
BENCHMARK(BM_FormatMoney);
