// Calibrated beliefs of random clique trees against the marginals and
// max-marginals of the joint distribution, enumerated state by state.

#include "bp/BPFactorGraph.h"

#include "BPTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>

using namespace BeliefPropagation;
using bptest::entry_at;
using bptest::for_each_state;

namespace {

// Upper bound of the ids, inclusive, so the shuffled list holds 41 of them while a tree uses at
// most seven. State vectors are indexed by variable id and therefore need this bound too.
constexpr int maxId = 40;

// A random clique tree. Factor j > 0 shares one or two variables with an
// earlier factor (the previous one for a chain) and usually adds a new one,
// so every variable lives in a connected part of the tree. Ids of variables
// and factors are shuffled so that neither the layouts nor the schedule
// follow the construction order.
template <typename T>
struct RandomTree {
    // Deques, because factors, scopes and the graph keep pointers to the elements, and
    // emplace_back on a deque leaves those pointers valid where a vector would move its elements.
    std::deque<BPVariable> variables;
    typename BPPotential<T>::IndexCache cache;
    std::deque<BPPotential<T>> potentials;
    std::deque<BPFactor<T>> factors;
    BPFactorGraph<T> graph;

    RandomTree(std::mt19937& rng, bool chain) {
        std::vector<int> ids(maxId + 1);
        for (int i = 0; i <= maxId; ++i) ids[i] = i;
        std::shuffle(ids.begin(), ids.end(), rng);
        auto fresh = [&] {
            const int states = std::uniform_int_distribution<int>(2, 4)(rng);
            std::vector<float> values(states);
            for (int s = 0; s < states; ++s) values[s] = static_cast<float>(s);
            variables.emplace_back(ids.back(), "v", values);
            ids.pop_back();
            return &variables.back();
        };
        auto coin = [&](double p) { return std::bernoulli_distribution(p)(rng); };

        const int n = std::uniform_int_distribution<int>(2, 5)(rng);
        std::vector<int> factor_ids(n);
        for (int j = 0; j < n; ++j) factor_ids[j] = 10 + 3 * j;
        std::shuffle(factor_ids.begin(), factor_ids.end(), rng);

        std::vector<std::vector<BPVariable*>> scopes(n);
        std::vector<std::pair<int, int>> edges;
        scopes[0] = {fresh(), fresh()};
        // Variables are reused only from the parent's scope, so the factors holding a variable
        // always form a connected part of the tree. Without that, messages would sum a variable
        // out too early and the beliefs would not be the marginals of the joint.
        for (int j = 1; j < n; ++j) {
            const int parent = chain ? j - 1 : std::uniform_int_distribution<int>(0, j - 1)(rng);
            std::vector<BPVariable*> shared = scopes[parent];
            std::shuffle(shared.begin(), shared.end(), rng);
            shared.resize(shared.size() > 1 && coin(0.5) ? 2 : 1);
            scopes[j] = shared;
            // The cap keeps enumeration cheap: seven variables of at most four states give no more
            // than 4^7 = 16384 joint states for each belief.
            if (variables.size() < 7 && coin(0.85)) scopes[j].push_back(fresh());
            edges.emplace_back(j, parent);
        }

        for (int j = 0; j < n; ++j) {
            factors.emplace_back(factor_ids[j], "f", BPVariableSet(scopes[j].begin(), scopes[j].end()));
            // The first potential spans the factor's whole scope; the optional second one covers a
            // random non-empty part of it, so some beliefs start from a product of two tables of
            // different shape.
            add_potential(factors.back(), scopes[j]);
            if (coin(0.5)) {
                std::vector<BPVariable*> part = scopes[j];
                std::shuffle(part.begin(), part.end(), rng);
                part.resize(std::uniform_int_distribution<size_t>(1, part.size())(rng));
                add_potential(factors.back(), part);
            }
            graph.add_factor(&factors.back());
        }
        std::shuffle(edges.begin(), edges.end(), rng);
        // Edges wait until every factor is registered, since connecting an id the graph does not
        // know has no effect. The pair is copied out of the list, so the swap only varies the
        // argument order.
        for (auto [child, parent] : edges) {
            if (coin(0.5)) std::swap(child, parent);
            graph.connect_factors(factor_ids[child], factor_ids[parent]);
        }
        fill(rng);
    }

    void add_potential(BPFactor<T>& f, const std::vector<BPVariable*>& scope) {
        potentials.push_back(bptest::make_potential<T>(scope, {}, &cache));
        f.add_potential(&potentials.back());
    }

    // New values, about one in ten impossible.
    void fill(std::mt19937& rng) {
        std::uniform_real_distribution<double> value(0.05, 1.0);
        std::bernoulli_distribution impossible(0.1);
        for (auto& p : potentials) {
            for (auto& x : p.get_data()) x = bptest::Values<T>::from(impossible(rng) ? 0.0 : value(rng));
        }
    }

    // Calibrates and compares every factor's belief with the sum or maximum
    // of the joint over the variables outside the factor.
    void check(BPMode mode) {
        graph.initialize();
        graph.calibrate(mode);
        std::vector<BPVariable*> all;
        for (auto& v : variables) all.push_back(&v);
        for (auto& f : factors) {
            ASSERT_TRUE(f.is_calibrated());
            const BPPotential<T>& belief = *f.get_belief();
            ASSERT_EQ(belief.get_variables(), f.get_variables());
            // Zero is a valid start for the maximum as well as the sum, because no joint value is
            // negative.
            std::vector<double> expected(belief.get_size(), 0.0);
            for_each_state(all, maxId, [&](const std::vector<int>& s) {
                double joint = 1.0;
                // The joint multiplies potentials rather than factors and is never normalised, so
                // the beliefs are compared with their scale included.
                for (const auto& p : potentials) joint *= bptest::Values<T>::to(entry_at(p, s));
                std::vector<int> index;
                for (const BPVariable* v : belief.get_variables()) index.push_back(s[v->id]);
                // Many joint states fall on one entry: those that agree on the belief's own
                // variables. The index follows the belief's variable order, which
                // compute_linear_index expects.
                double& e = expected[belief.compute_linear_index(index)];
                e = mode == BP_SUM_PRODUCT ? e + joint : std::max(e, joint);
            });
            for (size_t i = 0; i < expected.size(); ++i) expect_close(belief.get_data()[i], expected[i]);
        }
    }

    static void expect_close(float got, double expected) {
        // Relative tolerance with a tiny floor: an expected 0.5 allows an error of about 1e-6,
        // while an expected 0 admits practically nothing else.
        EXPECT_NEAR(got, expected, 2e-6 * expected + 1e-30);
    }
    static void expect_close(ProbabilityLogStored32 got, double expected) {
        // Impossible entries are compared exactly, because the difference of two infinities is NaN
        // and EXPECT_NEAR could not accept it.
        if (expected == 0.0) {
            EXPECT_EQ(got.value, -std::numeric_limits<float>::infinity());
        } else {
            const double log_expected = std::log(expected);
            // The error bound is absolute for logs within one of zero and relative beyond, so a
            // log of -20 may be off by 4e-5.
            EXPECT_NEAR(got.value, log_expected, 2e-6 * std::max(1.0, std::abs(log_expected)));
        }
    }
};

template <typename T>
class BPBruteForceTest : public ::testing::Test {};

using ValueTypes = ::testing::Types<float, ProbabilityLogStored32>;
TYPED_TEST_SUITE(BPBruteForceTest, ValueTypes);

TYPED_TEST(BPBruteForceTest, BeliefsOfChainsAndTreesAreExactMarginals) {
    std::mt19937 rng(20240607);
    for (bool chain : {true, false}) {
        for (int trial = 0; trial < 40; ++trial) {
            SCOPED_TRACE(::testing::Message() << (chain ? "chain " : "tree ") << trial);
            RandomTree<TypeParam> tree(rng, chain);
            // The second round runs on new values through the cached products.
            for (int round = 0; round < 2; ++round) {
                for (BPMode mode : {BP_SUM_PRODUCT, BP_MAX_PRODUCT}) {
                    SCOPED_TRACE(::testing::Message() << "round " << round << " mode " << mode);
                    tree.check(mode);
                    // An ASSERT inside check only leaves check itself, so the test has to stop
                    // here to avoid repeating one failure over the remaining trees.
                    if (this->HasFailure()) return;
                }
                tree.fill(rng);
            }
            // Guards the purpose of the second round: an empty cache would mean that no product
            // had gone through a stored mapping.
            EXPECT_FALSE(tree.cache.empty());
        }
    }
}

} // namespace
