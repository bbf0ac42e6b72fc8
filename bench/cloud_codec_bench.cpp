// Reading cloud values: an answer nested far deeper than the store allows must be refused at once, not
// decoded level by level (which once took seconds and gigabytes at a few thousand levels), and a
// document of ordinary depth must stay cheap. Bound: refusing 10,000 levels within 10 ms.
#include "core/cloud/cloud_error.h"
#include "core/cloud/firestore_codec.h"
#include "support/verdict.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace velbay::cloud;

nlohmann::json nestedMaps(int levels)
{
    std::string text;
    for (int i = 0; i < levels; ++i) {
        text += R"({"mapValue":{"fields":{"a":)";
    }
    text += R"({"integerValue":"1"})";
    for (int i = 0; i < levels; ++i) {
        text += "}}}";
    }
    return nlohmann::json::parse(text);
}

void BM_RefuseTenThousandLevels(benchmark::State& state)
{
    const nlohmann::json deep = nestedMaps(10'000);
    const velbay::bench::PerIteration timer;
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(firestore::decodeValue(deep));
            state.SkipWithError("a value nested 10,000 levels deep was read");
        } catch (const CloudError&) {
        }
    }
    state.counters["bound_ms"] = 10;
    velbay::bench::labelVerdict(state, "refused in", timer.ms(state), 10, " ms");
}
BENCHMARK(BM_RefuseTenThousandLevels)->Unit(benchmark::kMicrosecond);

void BM_DecodeTwentyLevels(benchmark::State& state)
{
    const nlohmann::json deepest = nestedMaps(firestore::kMaxValueDepth);
    const velbay::bench::PerIteration timer;
    for (auto _ : state) {
        benchmark::DoNotOptimize(firestore::decodeValue(deepest));
    }
    // The deepest value the store allows costs a small part of the refusal's bound.
    velbay::bench::labelVerdict(state, "decoded in", timer.ms(state), 1, " ms");
}
BENCHMARK(BM_DecodeTwentyLevels)->Unit(benchmark::kMicrosecond);

}  // namespace
