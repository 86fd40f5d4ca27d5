// One calibration of the belief network that the HMM decoder builds for an
// EAN-13 symbol: a chain of 15 factors, position i covering its symbol
// variable (id 2i: 5 candidates for a digit, 1 for a guard) and its shift
// variable (id 2i + 1: 7 shifts) plus both variables of position i + 1, with
// an observation, a symbol transition and a shift transition potential, all
// log-stored and sharing one index cache.
//
// A counting operator new shows what each step allocates: the cached product
// allocates only its result's table.

#include "bp/BPFactorGraph.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

size_t g_allocations = 0;

// Out of line, so that the compiler does not see free() applied to what an
// inlined operator new returned and warn about a mismatch.
[[gnu::noinline]] void release(void* p) noexcept {
    std::free(p);
}

} // namespace

void* operator new(size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete(void* p, size_t) noexcept {
    release(p);
}

namespace {

using namespace BeliefPropagation;
using Value = ProbabilityLogStored32;
using Potential = BPPotential<Value>;

constexpr int positions = 15;
constexpr int candidates = 5;
constexpr int shiftCount = 7;

bool is_guard(int i) {
    return i == 0 || i == positions / 2 || i == positions - 1;
}

struct Chain {
    std::vector<BPVariable> variables;
    Potential::IndexCache cache;
    std::vector<Potential> potentials;
    std::vector<BPFactor<Value>> factors;
    BPFactorGraph<Value> graph;

    Chain() {
        for (int i = 0; i < positions; ++i) {
            std::vector<float> symbols(is_guard(i) ? 1 : candidates), shifts(shiftCount);
            for (size_t s = 0; s < symbols.size(); ++s) symbols[s] = static_cast<float>(s);
            for (int s = 0; s < shiftCount; ++s) shifts[s] = (s - shiftCount / 2) * 0.25f;
            variables.emplace_back(2 * i, "p" + std::to_string(i), symbols);
            variables.emplace_back(2 * i + 1, "x" + std::to_string(i), shifts);
        }
        potentials.reserve(3 * positions);
        factors.reserve(positions);
        for (int i = 0; i < positions; ++i) {
            BPVariable* symbol = &variables[2 * i];
            BPVariable* shift = &variables[2 * i + 1];
            BPVariableSet scope{symbol, shift};
            if (i + 1 < positions) scope.insert({&variables[2 * i + 2], &variables[2 * i + 3]});
            factors.emplace_back(i, "factor" + std::to_string(i), scope);
            add(factors.back(), symbol, shift);
            if (i + 1 < positions) {
                add(factors.back(), symbol, &variables[2 * i + 2]);
                add(factors.back(), shift, &variables[2 * i + 3]);
            }
            graph.add_factor(&factors.back());
        }
        for (int i = 0; i + 1 < positions; ++i) graph.connect_factors(i, i + 1);

        std::mt19937 rng(7);
        std::normal_distribution<float> score(-20.0f, 5.0f);
        for (Potential& p : potentials) {
            for (Value& v : p.get_data()) v = score(rng);
        }
    }

    void add(BPFactor<Value>& f, BPVariable* a, BPVariable* b) {
        potentials.emplace_back();
        Potential& p = potentials.back();
        p.add_variable(a);
        p.add_variable(b);
        p.set_index_cache(&cache);
        p.initialize(true);
        f.add_potential(&p);
    }

    void calibrate() {
        graph.initialize();
        graph.calibrate(BP_MAX_PRODUCT);
    }
};

void BM_Calibrate(benchmark::State& state) {
    Chain chain;
    chain.calibrate(); // fills the index cache
    const size_t before = g_allocations;
    for (auto _ : state) {
        chain.calibrate();
        benchmark::DoNotOptimize(chain.factors[0].get_neighbors().data());
    }
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(g_allocations - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Calibrate)->Unit(benchmark::kMicrosecond);

// Calibration followed by every factor's belief, as belief extraction reads
// them.
void BM_CalibrateAndBeliefs(benchmark::State& state) {
    Chain chain;
    chain.calibrate();
    for (auto& f : chain.factors) f.get_belief();
    const size_t before = g_allocations;
    for (auto _ : state) {
        chain.calibrate();
        for (auto& f : chain.factors) benchmark::DoNotOptimize(f.get_belief());
    }
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(g_allocations - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CalibrateAndBeliefs)->Unit(benchmark::kMicrosecond);

// The largest product of a calibration: a digit factor's clique potential
// (5 x 7 x 7 x 5 entries) times the message over its own two variables.
void BM_CachedProduct(benchmark::State& state) {
    Chain chain;
    chain.calibrate();
    const Potential clique = *chain.factors[3].get_potentials()[0] * *chain.factors[3].get_potentials()[1] *
                             *chain.factors[3].get_potentials()[2];
    const Potential message = *chain.factors[3].get_potentials()[0];
    {
        const Potential warm = clique * message;
        benchmark::DoNotOptimize(warm.get_data().data());
    }
    const size_t before = g_allocations;
    for (auto _ : state) {
        const Potential product = clique * message;
        benchmark::DoNotOptimize(product.get_data().data());
    }
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(g_allocations - before), benchmark::Counter::kAvgIterations);
    state.counters["entries"] = clique.get_size();
}
BENCHMARK(BM_CachedProduct);

} // namespace

BENCHMARK_MAIN();
