/*
 * Drives small factor graphs with hand-written tables through registration, connection,
 * initialization and calibration, and compares beliefs with values worked out from the table
 * entries. Factors and potentials live in the test or its fixture and are handed over by pointer,
 * so they must outlive their use by the graph. Messages are either scheduled by calibrate or
 * passed by hand through compute_message_to and recieve_message_from. The remaining cases cover
 * graphs where calibration has nothing to do or cannot finish: a lone factor, unregistered factors
 * and a cycle.
 */
#include "bp/BPFactorGraph.h"

#include "BPTestSupport.h"

#include <gtest/gtest.h>

using namespace BeliefPropagation;
using bptest::make_potential;

namespace {

using Factor = BPFactor<float>;
using Graph = BPFactorGraph<float>;

// The belief expected of a factor that still lacks messages: no variables and the single value 1,
// never a null pointer.
void expect_scalar_unit(const BPPotential<float>* belief) {
    ASSERT_NE(belief, nullptr);
    EXPECT_TRUE(belief->get_variables().empty());
    EXPECT_EQ(belief->get_data(), std::vector<float>{1.0f});
}

// Variables a (id 1), b (2), c (3), d (4) with 2, 3, 2 and 2 states and a
// potential over each pair that the factors below use.
class BPFactorGraphTest : public ::testing::Test {
protected:
    BPVariable a{1, "a", {0, 1}};
    BPVariable b{2, "b", {0, 1, 2}};
    BPVariable c{3, "c", {0, 1}};
    BPVariable d{4, "d", {0, 1}};
    // Values are listed with the highest id running fastest, so pab(a, b) is entry 3 * a + b and
    // pab(1, 0) is 0.4. The tables need not be normalised, as pa with 2.0 and 0.5 shows.
    BPPotential<float> pab = make_potential<float>({&a, &b}, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6});
    BPPotential<float> pbc = make_potential<float>({&b, &c}, {0.9, 0.1, 0.2, 0.8, 0.5, 0.5});
    BPPotential<float> pcd = make_potential<float>({&c, &d}, {0.3, 0.7, 0.6, 0.4});
    BPPotential<float> pa = make_potential<float>({&a}, {2.0, 0.5});
};

TEST_F(BPFactorGraphTest, FactorWithoutNeighboursIsCalibratedAtOnce) {
    Factor f(7, "f", {&a, &b});
    f.add_potential(&pab);
    f.add_potential(&pa);
    EXPECT_FALSE(f.is_initialized());
    Graph g;
    g.add_factor(&f);
    g.initialize();
    EXPECT_TRUE(f.is_initialized());
    g.calibrate(BP_SUM_PRODUCT);
    EXPECT_TRUE(f.is_calibrated());
    const BPPotential<float>* belief = f.get_belief();
    EXPECT_EQ(belief->get_data(), (pab * pa).get_data());
    // Asking again must return the same table, not a newly built one at another address.
    EXPECT_EQ(f.get_belief(), belief);
}

TEST_F(BPFactorGraphTest, TwoFactorsExchangeOneMessageEachWay) {
    Factor f1(1, "f1", {&a, &b});
    Factor f2(2, "f2", {&b, &c});
    f1.add_potential(&pab);
    f2.add_potential(&pbc);
    Graph g;
    g.add_factor(&f2);
    g.add_factor(&f1);
    g.connect_factors(f1, f2);
    EXPECT_EQ(f1.get_neighbors(), std::vector<int>{2});
    EXPECT_EQ(f2.get_neighbors(), std::vector<int>{1});

    // Calibrating before the first initialize does nothing.
    g.calibrate(BP_SUM_PRODUCT);
    EXPECT_FALSE(g.is_initialized());
    EXPECT_FALSE(f1.is_calibrated());
    expect_scalar_unit(f2.get_belief());

    g.initialize();
    EXPECT_TRUE(g.is_initialized());
    EXPECT_TRUE(f1.is_message_ready(f2));
    EXPECT_TRUE(f2.is_message_ready(f1));
    for (BPMode mode : {BP_SUM_PRODUCT, BP_MAX_PRODUCT}) {
        SCOPED_TRACE(mode);
        // Each mode begins with a fresh initialize, because calibration leaves both messages sent
        // and neither factor ready to send again.
        g.initialize();
        g.calibrate(mode);
        ASSERT_TRUE(f1.is_calibrated());
        ASSERT_TRUE(f2.is_calibrated());
        EXPECT_FALSE(f1.is_message_ready(f2));
        EXPECT_FALSE(f2.is_message_ready(f1));

        // belief1(a, b) = pab(a, b) * (sum or max over c of pbc(b, c)).
        const std::vector<float>& ab = pab.get_data();
        const std::vector<float>& bc = pbc.get_data();
        const BPPotential<float>* belief1 = f1.get_belief();
        ASSERT_EQ(belief1->get_variables_string(), "1 2 ");
        for (int i = 0; i < 2; ++i) {
            for (int j = 0; j < 3; ++j) {
                // With pbc the sums over c are 1 for every b, while the maxima are 0.9, 0.8 and
                // 0.5. In max mode belief1(1, 2) is therefore 0.6 * 0.5 = 0.3.
                const float m =
                    mode == BP_SUM_PRODUCT ? bc[2 * j] + bc[2 * j + 1] : std::max(bc[2 * j], bc[2 * j + 1]);
                EXPECT_EQ((*belief1)({i, j}), ab[3 * i + j] * m);
            }
        }
        const BPPotential<float>* belief2 = f2.get_belief();
        ASSERT_EQ(belief2->get_variables_string(), "2 3 ");
        for (int j = 0; j < 3; ++j) {
            // The opposite message eliminates a, whose two entries for one b lie three apart: for
            // b = 0 they are 0.1 and 0.4, giving 0.5 as sum and 0.4 as maximum.
            const float m = mode == BP_SUM_PRODUCT ? ab[j] + ab[3 + j] : std::max(ab[j], ab[3 + j]);
            for (int k = 0; k < 2; ++k) EXPECT_EQ((*belief2)({j, k}), bc[2 * j + k] * m);
        }
    }
}

// The schedule of a chain, stepped by hand: a factor is ready for a neighbour
// once every other neighbour's message has arrived and until it has sent.
TEST_F(BPFactorGraphTest, ChainReadinessFollowsTheArrivingMessages) {
    Factor fa(1, "A", {&a, &b});
    Factor fb(2, "B", {&b, &c});
    Factor fc(3, "C", {&c, &d});
    fa.add_potential(&pab);
    fb.add_potential(&pbc);
    fc.add_potential(&pcd);
    Graph g;
    for (Factor* f : {&fa, &fb, &fc}) g.add_factor(f);
    g.connect_factors(1, 2);
    g.connect_factors(2, 3);
    g.initialize();
    // Computes one message and delivers it. The null check guards the delivery, since a factor
    // that is not ready yields no message; a failed check leaves only this lambda, not the test.
    const auto send = [](Factor& from, Factor& to) {
        const BPPotential<float>* m = from.compute_message_to(to, BP_SUM_PRODUCT);
        ASSERT_NE(m, nullptr);
        to.recieve_message_from(from, m);
    };

    EXPECT_TRUE(fa.is_message_ready(fb));
    EXPECT_FALSE(fb.is_message_ready(fa));
    EXPECT_FALSE(fb.is_message_ready(fc));
    EXPECT_TRUE(fc.is_message_ready(fb));
    EXPECT_EQ(fb.compute_message_to(fc, BP_SUM_PRODUCT), nullptr);
    EXPECT_FALSE(fa.is_message_ready(fc)) << "not a neighbour";

    send(fa, fb);
    EXPECT_FALSE(fa.is_message_ready(fb));
    // B now holds A's message, which is all it needs towards C. Towards A it still waits for C,
    // because a message never depends on what its own receiver sent.
    EXPECT_TRUE(fb.is_message_ready(fc));
    EXPECT_FALSE(fb.is_message_ready(fa));
    send(fb, fc);
    // C has a single neighbour, so one arrival calibrates it, while B needs messages from both
    // sides.
    EXPECT_TRUE(fc.is_calibrated());
    EXPECT_FALSE(fb.is_calibrated());
    send(fc, fb);
    EXPECT_TRUE(fb.is_calibrated());
    EXPECT_TRUE(fb.is_message_ready(fa));
    EXPECT_FALSE(fa.is_calibrated());
    expect_scalar_unit(fa.get_belief());
    send(fb, fa);
    EXPECT_TRUE(fa.is_calibrated());
    for (Factor* f : {&fa, &fb, &fc}) {
        for (int n : f->get_neighbors()) EXPECT_FALSE(f->is_message_ready(*g.get_factor(n)));
    }

    // The graph's own schedule gives the same beliefs.
    const std::vector<float> byHand = fb.get_belief()->get_data();
    g.initialize();
    g.calibrate(BP_SUM_PRODUCT);
    EXPECT_EQ(fb.get_belief()->get_data(), byHand);
}

TEST_F(BPFactorGraphTest, ConnectingUnregisteredFactorsChangesNothing) {
    Factor f1(1, "f1", {&a, &b});
    Factor f2(2, "f2", {&b, &c});
    Graph g;
    g.add_factor(&f1);
    g.add_factor(nullptr);
    EXPECT_EQ(g.get_factor(1), &f1);
    EXPECT_EQ(g.get_factor(2), nullptr);
    // Neither way of connecting, by id or by reference, may link f1 on its own: a one-sided link
    // would leave it waiting for a message that never comes.
    g.connect_factors(1, 2);
    g.connect_factors(f2, f1);
    EXPECT_TRUE(f1.get_neighbors().empty());
    EXPECT_TRUE(f2.get_neighbors().empty());
    f2.recieve_message_from(f1, &pab);
    // A factor without neighbours has nothing to wait for and counts as calibrated, even though it
    // was never initialized.
    EXPECT_TRUE(f2.is_calibrated());
}

// A triangle with a pendant factor: only the pendant can send; calibration
// stops and the cycle stays uncalibrated.
TEST_F(BPFactorGraphTest, CycleNeverCalibrates) {
    Factor f1(1, "f1", {&a, &b});
    Factor f2(2, "f2", {&b, &c});
    Factor f3(3, "f3", {&c, &a});
    Factor f4(4, "f4", {&a, &d});
    Graph g;
    for (Factor* f : {&f1, &f2, &f3, &f4}) {
        f->add_potential(&pa);
        g.add_factor(f);
    }
    // Factors 1, 2 and 3 each wait for the next one round the triangle before they can send. The
    // message from f4 does not help, since f1 still lacks those of f2 and f3.
    g.connect_factors(1, 2);
    g.connect_factors(2, 3);
    g.connect_factors(3, 1);
    g.connect_factors(4, 1);
    g.initialize();
    g.calibrate(BP_MAX_PRODUCT);
    for (Factor* f : {&f1, &f2, &f3, &f4}) {
        EXPECT_FALSE(f->is_calibrated()) << f->get_name();
        expect_scalar_unit(f->get_belief());
    }
    EXPECT_FALSE(f4.is_message_ready(f1)) << "the pendant sent its message";
}

} // namespace
