#pragma once

// How every benchmark states its result: one line with its figure (the median of its rounds, with their spread
// where there are rounds) beside its bound, and "met" or "missed". A ratio of two sides is the median of the
// per-round ratios, never the ratio of the two medians: a shared machine slows one round of both sides together.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace velbay::bench {

struct Spread {
    double median = 0;
    double min = 0;
    double max = 0;
};

inline Spread spreadOf(std::vector<double> values)
{
    if (values.empty()) {
        return {};
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    const double median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return {median, values.front(), values.back()};
}

// The per-round ratios of two sides timed in the same rounds.
inline std::vector<double> ratiosOf(const std::vector<double>& measured, const std::vector<double>& reference)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < measured.size() && i < reference.size(); ++i) {
        ratios.push_back(measured[i] / reference[i]);
    }
    return ratios;
}

inline std::string figureText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, std::fabs(value) >= 10'000 ? "%.0f" : "%.4g", value);
    return text;
}

// "<median> (<min>-<max>)<unit>, bound <bound><unit>: met" (or "missed"): within the bound when the median
// is no more than it, or, for a figure that must reach its bound (`atLeast`), no less.
inline std::string verdictText(const Spread& figure, double bound, const char* unit = "", bool atLeast = false)
{
    const bool met = atLeast ? figure.median >= bound : figure.median <= bound;
    const std::string spread =
        figure.min == figure.max ? std::string() : " (" + figureText(figure.min) + "-" + figureText(figure.max) + ")";
    return figureText(figure.median) + spread + unit + ", bound " + (atLeast ? ">= " : "") + figureText(bound) + unit +
           ": " + (met ? "met" : "missed");
}

inline std::string verdictText(double figure, double bound, const char* unit = "", bool atLeast = false)
{
    return verdictText(Spread{figure, figure, figure}, bound, unit, atLeast);
}

// Prints "<what>: " and the verdict on a line of its own. A benchmark that the library runs several times to
// find its number of iterations puts verdictText in its label instead, which shows on its final line only.
inline void printVerdict(const char* what, const Spread& figure, double bound, const char* unit = "",
                         bool atLeast = false)
{
    std::printf("%s: %s\n", what, verdictText(figure, bound, unit, atLeast).c_str());
    std::fflush(stdout);
}

inline void printVerdict(const char* what, double figure, double bound, const char* unit = "", bool atLeast = false)
{
    printVerdict(what, Spread{figure, figure, figure}, bound, unit, atLeast);
}

// The wall time per iteration of a benchmark whose iterations the library chooses: made before its loop, read
// after it.
class PerIteration {
public:
    double ms(const benchmark::State& state) const
    {
        const double total =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start).count();
        return state.iterations() > 0 ? total / static_cast<double>(state.iterations()) : total;
    }

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

// Labels a benchmark run by the library with its figure and verdict: "<what> <verdictText>".
inline void labelVerdict(benchmark::State& state, const char* what, double figure, double bound, const char* unit)
{
    state.SetLabel(std::string(what) + " " + verdictText(figure, bound, unit));
}

}  // namespace velbay::bench
