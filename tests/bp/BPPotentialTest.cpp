/*
 * Checks the table operations that belief propagation is built on, for plain floats and for
 * probabilities stored as logarithms. Most tests fill tables with a ramp of distinct values, apply
 * a product, elimination, reduction, normalisation or inversion, and compare the result with one
 * found by another route: enumeration of states, a separately built layout, an uncached product or
 * numbers worked out by hand. Shape is checked along with values, because dimensions, strides,
 * size and the scope string must all change together. Where both routes perform the same
 * arithmetic the stored values must match exactly; elsewhere a small tolerance applies.
 */
#include "bp/BPPotential.h"

#include "BPTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace BeliefPropagation;
using bptest::entry_at;
using bptest::for_each_state;
using bptest::make_potential;
using bptest::stored;

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();

template <typename T>
using Val = bptest::Values<T>;

// State values 0 to n - 1. The layout tests depend on how many there are, not on the values
// themselves.
std::vector<float> states(int n) {
    std::vector<float> values;
    for (int i = 0; i < n; ++i) values.push_back(static_cast<float>(i));
    return values;
}

template <typename T>
class BPPotentialTest : public ::testing::Test {
protected:
    using V = bptest::Values<T>;
    // Ids 3, 7 and 12 with 2, 3 and 4 states; maxId bounds the state vectors.
    BPVariable a{3, "a", states(2)};
    // With all three variables the strides are 12, 4 and 1 over 24 entries, so state (a, b, c)
    // lies at 12a + 4b + c. The expected positions in the tests below follow from this.
    BPVariable b{7, "b", states(3)};
    BPVariable c{12, "c", states(4)};
    static constexpr int maxId = 12;

    // A table whose entry i is the probability (i + 1) / 10.
    BPPotential<T> ramp(const std::vector<BPVariable*>& vars,
                        typename BPPotential<T>::IndexCache* cache = nullptr) {
        BPPotential<T> p = make_potential<T>(vars, {}, cache);
        // Distinct entries make a wrong index visible as a wrong value. The ramp goes above one,
        // up to 2.4 at entry 23, so the tables are weights rather than distributions. An empty
        // scope gives one entry of 0.1.
        for (size_t i = 0; i < p.get_data().size(); ++i) p.get_data()[i] = V::from((i + 1) / 10.0);
        return p;
    }

    // Every entry of r equals left times right at the same states of the
    // shared variables, and r's scope is the union of both.
    void expect_product(const BPPotential<T>& left, const BPPotential<T>& right, const BPPotential<T>& r) {
        BPVariableSet scope = left.get_variables();
        scope.insert(right.get_variables().begin(), right.get_variables().end());
        ASSERT_EQ(r.get_variables(), scope);
        std::vector<BPVariable*> vars(scope.begin(), scope.end());
        ASSERT_EQ(r.get_size(), r.get_data().size());
        for_each_state(vars, maxId, [&](const std::vector<int>& s) {
            // The reference uses the same product operation with the operands in the same order,
            // which is why exact equality can be demanded.
            const double expected = stored(BPValueOps<T>::product(entry_at(left, s), entry_at(right, s)));
            EXPECT_EQ(stored(entry_at(r, s)), expected);
        });
    }
};

using ValueTypes = ::testing::Types<float, ProbabilityLogStored32>;
TYPED_TEST_SUITE(BPPotentialTest, ValueTypes);

// An empty scope still has one entry, the neutral element of the product, so a default table can
// stand as an operand. Asking initialize to allocate must neither enlarge nor overwrite it.
TYPED_TEST(BPPotentialTest, DefaultIsAScalarUnitThatInitializeLeavesAlone) {
    BPPotential<TypeParam> p;
    EXPECT_TRUE(p.get_variables().empty());
    EXPECT_EQ(p.get_size(), 1u);
    ASSERT_EQ(p.get_data().size(), 1u);
    EXPECT_EQ(stored(p.get_data()[0]), stored(BPValueOps<TypeParam>::unit()));
    EXPECT_FALSE(p.is_initialized());
    EXPECT_FALSE(p.is_allocated());
    EXPECT_EQ(p.get_variables_string(), "");
    EXPECT_EQ(p.get_index_cache(), nullptr);

    p.initialize(true);
    EXPECT_TRUE(p.is_initialized());
    EXPECT_FALSE(p.is_allocated());
    EXPECT_EQ(p.get_size(), 1u);
    ASSERT_EQ(p.get_data().size(), 1u);
    EXPECT_EQ(stored(p.get_data()[0]), stored(BPValueOps<TypeParam>::unit()));
    EXPECT_EQ(p.compute_linear_index({}), 0u);
}

TYPED_TEST(BPPotentialTest, LayoutIsRowMajorInAscendingId) {
    // Variables are told apart by id, not by address. This one counts as a duplicate of a, and the
    // pointer added first stays in the scope with its two states.
    BPVariable sameIdAsA{3, "other", states(5)};
    BPPotential<TypeParam> p;
    p.add_variable(&this->b);
    p.add_variable(&this->a);
    p.add_variable(&this->a);
    p.add_variable(&sameIdAsA);
    p.add_variable(nullptr);
    EXPECT_EQ(p.get_variables().size(), 2u);
    EXPECT_FALSE(p.is_initialized());
    p.initialize(true);

    EXPECT_EQ(p.get_dimensions(), (std::vector<int>{2, 3}));
    EXPECT_EQ(p.get_strides(), (std::vector<int>{3, 1}));
    EXPECT_EQ(p.get_size(), 6u);
    EXPECT_EQ(p.get_variables_string(), "3 7 ");
    // State 1 of a and state 2 of b give 1 * 3 + 2 = 5, the last entry, although b was added
    // before a.
    EXPECT_EQ(p.compute_linear_index({1, 2}), 5u);
    EXPECT_TRUE(p.is_allocated());
    ASSERT_EQ(p.get_data().size(), 6u);
    for (const auto& x : p.get_data()) EXPECT_EQ(stored(x), stored(BPValueOps<TypeParam>::unit()));
    EXPECT_EQ(*p.get_variables().begin(), &this->a);

    // A third variable: the last stays fastest, the others scale up. Entries
    // present before keep their values.
    p.get_data()[4] = Val<TypeParam>::from(0.5);
    p.add_variable(&this->c);
    // Without allocation only the layout changes and the old six entries remain, so the data is
    // shorter than get_size until allocate is called.
    p.initialize(false);
    EXPECT_EQ(p.get_data().size(), 6u);
    p.allocate();
    EXPECT_EQ(p.get_dimensions(), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(p.get_strides(), (std::vector<int>{12, 4, 1}));
    EXPECT_EQ(p.get_size(), 24u);
    EXPECT_EQ(p.get_variables_string(), "3 7 12 ");
    EXPECT_EQ(p.compute_linear_index({1, 2, 3}), 23u);
    EXPECT_EQ(p.get_data().size(), 24u);
    // Values survive by position, not by state: entry 4 stood for (1, 1) in the old layout and
    // stands for (0, 1, 0) in the new one.
    EXPECT_EQ(stored(p.get_data()[4]), stored(Val<TypeParam>::from(0.5)));
    // The offset is 1 * 12 + 0 * 4 + 2 = 14.
    p({1, 0, 2}) = Val<TypeParam>::from(0.25);
    EXPECT_EQ(stored(p.get_data()[14]), stored(Val<TypeParam>::from(0.25)));
}

TYPED_TEST(BPPotentialTest, ProductCoversDisjointEqualOverlappingAndScalarScopes) {
    const struct {
        const char* name;
        std::vector<BPVariable*> left, right;
    } cases[] = {
        {"disjoint", {&this->a}, {&this->b}},
        {"disjoint, right lower", {&this->c}, {&this->a, &this->b}},
        {"equal", {&this->a, &this->b}, {&this->a, &this->b}},
        {"overlapping", {&this->a, &this->b}, {&this->b, &this->c}},
        {"nested", {&this->a, &this->b, &this->c}, {&this->b}},
        {"scalar right", {&this->a, &this->c}, {}},
        {"scalar left", {}, {&this->b, &this->c}},
        {"both scalar", {}, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        BPPotential<TypeParam> left = this->ramp(k.left);
        BPPotential<TypeParam> right = this->ramp(k.right);
        // Changes the right table so that the two operands differ even when their scopes are
        // equal; otherwise swapped operands could go unnoticed there.
        right.get_data()[0] = Val<TypeParam>::from(3.0);
        const BPPotential<TypeParam> r = left * right;
        EXPECT_TRUE(r.is_initialized());
        EXPECT_TRUE(r.is_allocated());
        this->expect_product(left, right, r);
    }

    // The outer product of a over b, entry by entry.
    const BPPotential<TypeParam> x = make_potential<TypeParam>({&this->a}, {0.5, 0.25});
    const BPPotential<TypeParam> y = make_potential<TypeParam>({&this->b}, {0.5, 0.25, 1.0});
    // The operand with the higher id comes first on purpose: the result is still laid out with a
    // before b. Entry 4 is a = 1, b = 1, hence 0.25 * 0.25 = 0.0625.
    const BPPotential<TypeParam> xy = y * x;
    EXPECT_EQ(xy.get_variables_string(), "3 7 ");
    const double outer[] = {0.25, 0.125, 0.5, 0.125, 0.0625, 0.25};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(Val<TypeParam>::to(xy.get_data()[i]), outer[i], 1e-7);
}

TYPED_TEST(BPPotentialTest, CachedProductGivesTheTableOfTheComputedOne) {
    typename BPPotential<TypeParam>::IndexCache cache;
    // Only the left table carries the cache, which is enough for the product to use it and pass it
    // on to its result.
    BPPotential<TypeParam> left = this->ramp({&this->a, &this->c}, &cache);
    BPPotential<TypeParam> right = this->ramp({&this->b, &this->c});
    const BPPotential<TypeParam> first = left * right;
    ASSERT_EQ(cache.size(), 1u);
    const auto& entry = cache.begin()->second;
    EXPECT_EQ(cache.begin()->first, (std::pair<std::string, std::string>("3 12 ", "7 12 ")));
    // The mapping stores one left index for every entry of the result, here 2 * 3 * 4 = 24.
    EXPECT_EQ(entry.left_indices.size(), first.get_size());
    EXPECT_EQ(first.get_index_cache(), &cache);

    // New values through the cached mapping; the uncached product is the
    // reference. The result carries the cache on.
    for (auto& x : left.get_data()) x = BPValueOps<TypeParam>::product(x, Val<TypeParam>::from(0.5));
    // Entry 5 of the right table is b = 1, c = 1, so both results with those states become zero.
    // In log form that puts minus infinity through the cached path.
    right.get_data()[5] = Val<TypeParam>::from(0.0);
    const BPPotential<TypeParam> cached = left * right;
    BPPotential<TypeParam> uncachedLeft = left;
    // A copy keeps the cache pointer, so it has to be cleared for this product to be computed
    // without the stored mapping.
    uncachedLeft.set_index_cache(nullptr);
    const BPPotential<TypeParam> computed = uncachedLeft * right;
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cached.get_variables(), computed.get_variables());
    EXPECT_EQ(cached.get_dimensions(), computed.get_dimensions());
    EXPECT_EQ(cached.get_strides(), computed.get_strides());
    EXPECT_EQ(cached.get_variables_string(), computed.get_variables_string());
    ASSERT_EQ(cached.get_data().size(), computed.get_data().size());
    for (size_t i = 0; i < computed.get_data().size(); ++i)
        EXPECT_EQ(stored(cached.get_data()[i]), stored(computed.get_data()[i])) << i;
    EXPECT_EQ(cached.get_index_cache(), &cache);
    this->expect_product(left, right, cached);

    // Same ids with other cardinalities break the cache's contract; the
    // mapping is rebuilt rather than read out of range.
    BPVariable wideA{3, "a", states(3)};
    BPVariable wideC{12, "c", states(5)};
    // The key holds ids only, so these tables hit the entry of the smaller product, whose 24
    // indices do not fit the 3 * 3 * 5 = 45 entries needed now. The entry is replaced under the
    // same key, and the count stays at one.
    BPPotential<TypeParam> wideLeft = this->ramp({&wideA, &wideC}, &cache);
    BPPotential<TypeParam> wideRight = this->ramp({&this->b, &wideC});
    const BPPotential<TypeParam> wide = wideLeft * wideRight;
    EXPECT_EQ(wide.get_size(), 45u);
    EXPECT_EQ(cache.size(), 1u);
}

TYPED_TEST(BPPotentialTest, ProductIntoATableReusesItsStorageAndMayBeAnOperand) {
    typename BPPotential<TypeParam>::IndexCache cache;
    BPPotential<TypeParam> left = this->ramp({&this->a, &this->c}, &cache);
    const BPPotential<TypeParam> right = this->ramp({&this->b, &this->c});
    const BPPotential<TypeParam> expected = left * right;

    BPPotential<TypeParam> out;
    left.multiply_into(right, out);
    // The first call sizes the output and the second must write into the same memory, so repeated
    // products of one shape need no new allocation.
    const TypeParam* storage = out.get_data().data();
    left.multiply_into(right, out);
    EXPECT_EQ(out.get_data().data(), storage);
    EXPECT_EQ(out.get_variables_string(), expected.get_variables_string());
    for (size_t i = 0; i < expected.get_data().size(); ++i)
        EXPECT_EQ(stored(out.get_data()[i]), stored(expected.get_data()[i])) << i;

    // Here the output is also an operand and grows from 8 to 24 entries. Writing straight into it
    // would destroy values still to be read, so the expected table was taken beforehand.
    left.multiply_into(right, left);
    EXPECT_EQ(left.get_variables_string(), "3 7 12 ");
    ASSERT_EQ(left.get_data().size(), expected.get_data().size());
    for (size_t i = 0; i < expected.get_data().size(); ++i)
        EXPECT_EQ(stored(left.get_data()[i]), stored(expected.get_data()[i])) << i;
}

// A table refilled from the same source and reduced another way each time
// must get the layout of that way, not the one it built before.
TYPED_TEST(BPPotentialTest, RepeatedEliminationsOfOneTableKeepTheirLayoutsApart) {
    const BPPotential<TypeParam> full = this->ramp({&this->a, &this->b, &this->c});
    const struct {
        BPVariableSet summed;
        const char* scope;
    } cases[] = {
        {{&this->a}, "7 12 "}, {{&this->b}, "3 12 "}, {{&this->a}, "7 12 "}, {{&this->a, &this->c}, "7 "}};
    BPPotential<TypeParam> p;
    for (const auto& k : cases) {
        // Assigning to the same object is the point: p keeps whatever it remembers between rounds,
        // while fresh is a new copy each time and has no earlier eliminations behind it.
        p = full;
        p.sum_out(k.summed);
        BPPotential<TypeParam> fresh = full;
        fresh.sum_out(k.summed);
        EXPECT_EQ(p.get_variables_string(), k.scope);
        EXPECT_EQ(p.get_dimensions(), fresh.get_dimensions());
        EXPECT_EQ(p.get_strides(), fresh.get_strides());
        EXPECT_EQ(p.get_n_variables(), fresh.get_n_variables());
        ASSERT_EQ(p.get_data().size(), fresh.get_data().size());
        for (size_t i = 0; i < fresh.get_data().size(); ++i)
            EXPECT_EQ(stored(p.get_data()[i]), stored(fresh.get_data()[i])) << k.scope << " " << i;
    }
    p = full;
    p.reduce({{&this->b, 1}});
    EXPECT_EQ(p.get_variables_string(), "3 12 ");
    // The slice b = 1 starts at state (0, 1, 0), which is entry 4 of the full table.
    EXPECT_EQ(stored(p.get_data()[0]), stored(full.get_data()[4]));
}

TYPED_TEST(BPPotentialTest, EliminationSumsOrMaximisesTheListedVariables) {
    const struct {
        const char* name;
        BPVariableSet eliminated;
    } cases[] = {
        {"first", {&this->a}},
        {"middle", {&this->b}},
        {"last", {&this->c}},
        {"first and last", {&this->a, &this->c}},
        {"all", {&this->a, &this->b, &this->c}},
    };
    std::vector<BPVariable*> all{&this->a, &this->b, &this->c};
    for (const auto& k : cases) {
        for (bool maximise : {false, true}) {
            SCOPED_TRACE(std::string(k.name) + (maximise ? ", max" : ", sum"));
            const BPPotential<TypeParam> full = this->ramp(all);
            BPPotential<TypeParam> p = full;
            maximise ? p.max_out(k.eliminated) : p.sum_out(k.eliminated);
            // The last entry is 24 / 10 = 2.4. If the copy shared its storage with the source, the
            // elimination would have altered it.
            EXPECT_EQ(stored(full.get_data()[23]), stored(Val<TypeParam>::from(2.4)))
                << "the copy is left alone";

            std::vector<BPVariable*> kept;
            for (BPVariable* v : all)
                if (!k.eliminated.count(v)) kept.push_back(v);
            // A table built directly over the remaining variables supplies the expected layout.
            // When all are eliminated the list is empty and the layout is the scalar one with a
            // single entry.
            const BPPotential<TypeParam> layout = make_potential<TypeParam>(kept);
            EXPECT_EQ(p.get_variables(), layout.get_variables());
            EXPECT_EQ(p.get_dimensions(), layout.get_dimensions());
            EXPECT_EQ(p.get_strides(), layout.get_strides());
            EXPECT_EQ(p.get_variables_string(), layout.get_variables_string());
            EXPECT_EQ(p.get_size(), layout.get_size());
            EXPECT_EQ(p.get_data().size(), layout.get_size());
            EXPECT_EQ(p.get_n_variables(), kept.size());

            // Reference in double over the probabilities.
            std::vector<double> expected(layout.get_size(), 0.0);
            for_each_state(all, this->maxId, [&](const std::vector<int>& s) {
                const double x = Val<TypeParam>::to(entry_at(full, s));
                double& e = expected[layout.compute_linear_index([&] {
                    std::vector<int> index;
                    for (BPVariable* v : kept) index.push_back(s[v->id]);
                    return index;
                }())];
                // With b eliminated, a = 0 and c = 0 collect the entries 0, 4 and 8: 0.1 + 0.5 +
                // 0.9 = 1.5 as a sum, 0.9 as a maximum.
                e = maximise ? std::max(e, x) : e + x;
            });
            for (size_t i = 0; i < expected.size(); ++i)
                EXPECT_NEAR(Val<TypeParam>::to(p.get_data()[i]), expected[i], 2e-6 * expected[i]) << i;
        }
    }

    // A variable that is not in the scope changes nothing.
    BPPotential<TypeParam> p = this->ramp({&this->a, &this->c});
    BPVariable absent{5, "absent", states(2)};
    // Two kinds of stranger: an id used by no other variable here, and b, which belongs to other
    // tables but not to this one.
    p.sum_out({&absent, &this->b});
    EXPECT_EQ(p.get_variables_string(), "3 12 ");
    EXPECT_EQ(p.get_size(), 8u);
    EXPECT_EQ(stored(p.get_data()[7]), stored(Val<TypeParam>::from(0.8)));
}

TEST(BPPotentialLog, SumOfImpossibleSliceIsMinusInfinityAndTotalsAreLogs) {
    BPVariable a{1, "a", states(2)};
    BPVariable b{2, "b", states(3)};
    BPPotential<ProbabilityLogStored32> p = make_potential<ProbabilityLogStored32>({&a, &b});
    // Row a = 0 is impossible throughout, and row a = 1 holds 0.1, 0.2 and 0.
    const float logs[] = {-inf, -inf, -inf, std::log(0.1f), std::log(0.2f), -inf};
    for (int i = 0; i < 6; ++i) p.get_data()[i] = logs[i];

    BPPotential<ProbabilityLogStored32> rows = p;
    rows.sum_out({&b});
    ASSERT_EQ(rows.get_size(), 2u);
    // A log sum that subtracts the largest term would compute infinity minus infinity here and
    // yield NaN, so an impossible slice needs its own handling.
    EXPECT_EQ(rows.get_data()[0].value, -inf);
    EXPECT_NEAR(rows.get_data()[1].value, std::log(0.3f), 1e-6);

    BPPotential<ProbabilityLogStored32> total = p;
    total.sum_out({&a, &b});
    EXPECT_TRUE(total.get_variables().empty());
    EXPECT_EQ(total.get_variables_string(), "");
    ASSERT_EQ(total.get_data().size(), 1u);
    EXPECT_NEAR(total.get_data()[0].value, std::log(0.3f), 1e-6);

    BPPotential<ProbabilityLogStored32> best = p;
    best.max_out({&a, &b});
    // A maximum only selects one of the stored values, so no tolerance is needed, unlike for the
    // sums above.
    EXPECT_EQ(best.get_data()[0].value, std::log(0.2f));
}

TYPED_TEST(BPPotentialTest, ReduceKeepsTheObservedSliceInOrder) {
    BPPotential<TypeParam> p = this->ramp({&this->a, &this->b, &this->c});
    BPPotential<TypeParam> q = p;
    BPVariable absent{5, "absent", states(2)};
    q.reduce({{&this->a, 1}, {&absent, 1}});
    EXPECT_EQ(q.get_variables_string(), "7 12 ");
    ASSERT_EQ(q.get_size(), 12u);
    // State 1 of a, the slowest variable, is the second half of the table: entries 12 to 23 in
    // unchanged order. The evidence on a variable outside the scope is ignored.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(stored(q.get_data()[i]), stored(p.get_data()[12 + i]));

    // Two at once: b = 2, c = 1 leaves the entries 9 and 21.
    BPPotential<TypeParam> r = p;
    r.reduce({{&this->b, 2}, {&this->c, 1}});
    EXPECT_EQ(r.get_variables_string(), "3 ");
    EXPECT_EQ(r.get_strides(), std::vector<int>{1});
    ASSERT_EQ(r.get_size(), 2u);
    // The kept variable a moves in steps of 12, so the two entries are 0 + 2 * 4 + 1 = 9 and 12 +
    // 9 = 21.
    EXPECT_EQ(stored(r.get_data()[0]), stored(p.get_data()[9]));
    EXPECT_EQ(stored(r.get_data()[1]), stored(p.get_data()[21]));

    // A state the variable does not have selects nothing.
    BPPotential<TypeParam> s = p;
    // The states of b run from 0 to 2, so 3 is one past the end and -1 lies before the start of c.
    // Both variables still leave the scope, and the two entries for a become zero.
    s.reduce({{&this->b, 3}, {&this->c, -1}});
    ASSERT_EQ(s.get_size(), 2u);
    for (const auto& x : s.get_data()) EXPECT_EQ(stored(x), stored(BPValueOps<TypeParam>::zero()));
}

TYPED_TEST(BPPotentialTest, NormalizeMakesEverySliceSumToOne) {
    const BPPotential<TypeParam> p =
        make_potential<TypeParam>({&this->a, &this->b}, {1, 1, 2, 0.5, 0.25, 0.25});
    BPPotential<TypeParam> whole = p;
    whole.normalize({&this->a, &this->b});
    // The six values add up to 5, so the first becomes 1 / 5 = 0.2.
    const double wholeExpected[] = {0.2, 0.2, 0.4, 0.1, 0.05, 0.05};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(Val<TypeParam>::to(whole.get_data()[i]), wholeExpected[i], 1e-6);

    BPPotential<TypeParam> rows = p;
    rows.normalize({&this->b});
    EXPECT_EQ(rows.get_variables_string(), "3 7 ");
    // Normalising over b alone divides each row by its own sum, 4 for a = 0 and 1 for a = 1. The
    // second row is therefore unchanged, and b stays in the scope.
    const double rowsExpected[] = {0.25, 0.25, 0.5, 0.5, 0.25, 0.25};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(Val<TypeParam>::to(rows.get_data()[i]), rowsExpected[i], 1e-6);
}

// Over one variable the slices are normalised in place; the values must be
// those of the copy that is summed, inverted and multiplied in.
TYPED_TEST(BPPotentialTest, NormalizeOverOneVariableGivesTheProductWithTheInvertedSum) {
    typename BPPotential<TypeParam>::IndexCache cache;
    const BPPotential<TypeParam> p = this->ramp({&this->a, &this->b, &this->c}, &cache);
    for (BPVariable* v : {&this->a, &this->b, &this->c}) {
        BPPotential<TypeParam> z = p;
        z.sum_out({v});
        z.invert();
        // The inverted sum is the left operand and lacks v, so each of its entries scales a whole
        // slice of p. Results must match to the bit, which ties the in-place path to the same
        // rounding as this product.
        const BPPotential<TypeParam> expected = z * p;
        BPPotential<TypeParam> q = p;
        q.normalize({v});
        EXPECT_EQ(q.get_variables_string(), "3 7 12 ");
        for (size_t i = 0; i < expected.get_data().size(); ++i)
            EXPECT_EQ(stored(q.get_data()[i]), stored(expected.get_data()[i])) << v->name << " " << i;
    }
}

TEST(BPPotentialFloat, NormalizeExactOnSmallTableAndNaNOnZeroSlice) {
    BPVariable a{3, "a", states(3)};
    BPVariable b{7, "b", states(2)};
    BPPotential<float> p = make_potential<float>({&a}, {1, 1, 2});
    p.normalize({&a});
    EXPECT_EQ(p.get_data(), (std::vector<float>{0.25f, 0.25f, 0.5f}));

    BPPotential<float> q = make_potential<float>({&a, &b}, {0, 0, 1, 3, 2, 2});
    // Over b the rows are (0, 0), (1, 3) and (2, 2). The first has sum zero and turns into NaN
    // without affecting the others, where 3 / 4 = 0.75 and 2 / 4 = 0.5.
    q.normalize({&b});
    EXPECT_TRUE(std::isnan(q.get_data()[0]));
    EXPECT_TRUE(std::isnan(q.get_data()[1]));
    EXPECT_EQ(q.get_data()[3], 0.75f);
    EXPECT_EQ(q.get_data()[5], 0.5f);
}

TYPED_TEST(BPPotentialTest, InvertTwiceRestoresTheTable) {
    const BPPotential<TypeParam> p = this->ramp({&this->a, &this->b});
    BPPotential<TypeParam> q = p;
    q.invert();
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(Val<TypeParam>::to(q.get_data()[i]), 10.0 / (i + 1), 1e-5 * 10.0 / (i + 1));
    q.invert();
    // Inverting a logarithm flips its sign, so doing it twice restores the stored value exactly. A
    // float reciprocal rounds each time and is compared within a few units in the last place.
    if (std::is_same<TypeParam, ProbabilityLogStored32>::value) {
        for (size_t i = 0; i < 6; ++i) EXPECT_EQ(stored(q.get_data()[i]), stored(p.get_data()[i]));
    } else {
        for (size_t i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(stored(q.get_data()[i]), stored(p.get_data()[i]));
    }
}

// A variable without states gives empty tables; eliminating it leaves the
// zero value rather than reading past the table.
TYPED_TEST(BPPotentialTest, VariableWithoutStatesIsSafe) {
    BPVariable none{5, "none", {}};
    // The stateless variable has the middle id, so the size is 2 * 0 * 3 = 0, and a product with
    // any table over the same scope has no entries either.
    BPPotential<TypeParam> p = make_potential<TypeParam>({&this->a, &none, &this->b});
    EXPECT_EQ(p.get_size(), 0u);
    EXPECT_TRUE(p.get_data().empty());
    const BPPotential<TypeParam> r = p * this->ramp({&this->b});
    EXPECT_EQ(r.get_size(), 0u);
    p.max_out({&none});
    EXPECT_EQ(p.get_strides(), (std::vector<int>{3, 1}));
    // Eliminating it removes the factor of zero from the size and leaves 2 * 3 = 6 entries.
    // Nothing contributes to them, so they hold the zero value, not the unit that a newly
    // allocated table starts with.
    ASSERT_EQ(p.get_size(), 6u);
    for (const auto& x : p.get_data()) EXPECT_EQ(stored(x), stored(BPValueOps<TypeParam>::zero()));
}

} // namespace
