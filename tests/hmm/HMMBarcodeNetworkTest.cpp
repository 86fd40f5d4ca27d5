/*
 * Checks the chain network that HMMBarcodeDecoder builds for a barcode type and the tables it
 * fills from a signal, using tiny template sets. The constructor alone fixes the variables,
 * factors and shift transitions, so the first two tests need no signal. The later ones draw a
 * sharp EAN8 row, pass it with its left and right limits to partial_decode_all, and read
 * candidates, fit values and observation tables from the partial decodes.
 */
#include "hmm/HMMBarcodeDecoder.h"
#include "symbology/DecodeResult.h"

#include "TinyModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using BeliefPropagation::BPVariable;

// googletest makes a new fixture for each test, so changed params or fit sigmas don't leak into
// the next one. Both symbol indexes are built before a decoder gets the sets.
class HMMNetworkTest : public ::testing::Test {
protected:
    HMMBarcodeParameters params{1};
    SymbolTemplateSet<float> symbols = tiny::makeSymbolSet();
    SymbolTemplateSet<float> guards = tiny::makeGuardSet();
    void SetUp() override {
        symbols.build_symbol_index();
        guards.build_symbol_index();
    }
};

float probability(const HMMBarcodeDecoder::Potential& p, size_t i) {
    return std::exp(p.get_data()[i].value);
}

TEST_F(HMMNetworkTest, SizesOfTheChains) {
    HMMBarcodeDecoder ean13(1, params, EAN13, symbols, guards);
    ASSERT_TRUE(ean13.is_initialised());
    EXPECT_EQ(ean13.get_variables().size(), 30u);
    EXPECT_EQ(ean13.get_factors().size(), 15u);
    EXPECT_EQ(ean13.get_observation_index().size(), 15u);
    EXPECT_EQ(ean13.get_symbol_transition_index().size(), 14u);
    EXPECT_EQ(ean13.get_shift_transition_index().size(), 14u);
    EXPECT_TRUE(ean13.get_fit_a_index().empty());
    // One observation table per position, plus a symbol and a shift table per step between
    // neighbours: 15 + 14 + 14 = 43.
    EXPECT_EQ(ean13.get_potentials().size(), 43u);
    EXPECT_GE(ean13.get_potentials().capacity(), 73u);
    // One shift variable per position and a closing -1, so looking up the position after the last
    // gives -1 instead of running off the end.
    EXPECT_EQ(ean13.get_shift_var_index().size(), 16u);
    EXPECT_EQ(ean13.get_shift_var_index().back(), -1);
    size_t connections = 0;
    for (const auto& f : ean13.get_factors()) connections += f.get_neighbors().size();
    EXPECT_EQ(connections, 2u * 14u);
    const auto& vars = ean13.get_variables();
    EXPECT_EQ(vars[0].name, "Start_Guard");
    EXPECT_EQ(vars[0].id, 0);
    EXPECT_EQ(vars[1].name, "x0");
    // Position i owns variable 2i for its symbol and 2i + 1 for its shift, which makes x14 number
    // 29. Shifts are in modules: 2 * 3 + 1 = 7 values, a quarter module apart around 0.
    EXPECT_EQ(vars[1].values, (std::vector<float>{-0.75f, -0.5f, -0.25f, 0.0f, 0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(vars[2].name, "Digit_1");
    EXPECT_EQ(vars[2].values, (std::vector<float>{0, 1, 2, 3, 4}));
    EXPECT_EQ(vars[0].values, (std::vector<float>{0}));
    EXPECT_EQ(vars[29].name, "x14");
    EXPECT_EQ(ean13.get_factors()[3].get_name(), "factor3");
    EXPECT_EQ(ean13.get_factors()[3].get_variables().size(), 4u);

    HMMBarcodeDecoder upce(1, params, UPCE, symbols, guards);
    EXPECT_EQ(upce.get_variables().size(), 16u);
    EXPECT_EQ(upce.get_factors().size(), 8u);
    // A factor joins the symbol and shift of its position with those of the next. The last
    // position has no next one, which leaves two variables.
    EXPECT_EQ(upce.get_factors().back().get_variables().size(), 2u);

    params.use_symbol_transitions = false;
    params.use_fit_potentials = true;
    HMMBarcodeDecoder loose(1, params, EAN8, symbols, guards);
    EXPECT_TRUE(loose.get_symbol_transition_index().empty());
    EXPECT_EQ(loose.get_fit_a_index().size(), 11u);
    for (const auto& f : loose.get_factors()) EXPECT_LE(f.get_variables().size(), 3u);
    for (auto& pd : loose.get_partial_decodes()) {
        EXPECT_EQ(pd.transition_potential, nullptr);
        EXPECT_NE(pd.fit_potential_a, nullptr);
    }

    // A type without positions builds nothing and decodes nothing.
    HMMBarcodeDecoder none(1, params, static_cast<BCDTypes>(7), symbols, guards);
    EXPECT_FALSE(none.is_initialised());
}

// Tables are row-major logs: entry s1 * 7 + s2 is for shift s2 following shift s1. Each row is
// normalised by itself, so the outer shifts, whose bell is cut off on one side, still sum to 1.
TEST_F(HMMNetworkTest, ShiftTransitionRows) {
    HMMBarcodeDecoder d(1, params, EAN13, symbols, guards);
    // Positions 2 and 3 are digits (sigma 0.15 module); 0 and 1 a guard and a
    // digit (0.25).
    for (size_t position : {size_t(0), size_t(2)}) {
        const auto& P = d.get_potentials()[size_t(d.get_shift_transition_index()[position])];
        for (int s1 = 0; s1 < 7; ++s1) {
            float sum = 0.0f;
            for (int s2 = 0; s2 < 7; ++s2) sum += probability(P, size_t(s1 * 7 + s2));
            EXPECT_NEAR(sum, 1.0f, 1e-5f);
        }
        // Row 3 is the unshifted placement. Only this middle row has three neighbours on both
        // sides of its peak, so the full symmetry can be tested here alone.
        const size_t row = 3 * 7;
        for (int k = 1; k <= 3; ++k) {
            EXPECT_NEAR(probability(P, row + 3 - k), probability(P, row + 3 + k), 1e-6f);
            EXPECT_GT(probability(P, row + 3 - k + 1), probability(P, row + 3 - k));
        }
    }
    const auto& digit = d.get_potentials()[size_t(d.get_shift_transition_index()[2])];
    const auto& guard = d.get_potentials()[size_t(d.get_shift_transition_index()[0])];
    EXPECT_GT(probability(digit, 3 * 7 + 3), probability(guard, 3 * 7 + 3));
    // Ratio of neighbouring entries of the digit row: exp(-0.5 (0.25 / 0.15)^2).
    EXPECT_NEAR(probability(digit, 3 * 7 + 4) / probability(digit, 3 * 7 + 3),
                std::exp(-0.5f * (0.25f / 0.15f) * (0.25f / 0.15f)), 1e-4f);

    params.max_shift_steps = 0;
    HMMBarcodeDecoder fixed(1, params, EAN13, symbols, guards);
    EXPECT_EQ(fixed.get_variables()[1].values, std::vector<float>{0.0f});
    const auto& single = fixed.get_potentials()[size_t(fixed.get_shift_transition_index()[4])];
    ASSERT_EQ(single.get_data().size(), 1u);
    EXPECT_NEAR(single.get_data()[0].value, 0.0f, 1e-6f);
}

// A resampled signal of a clean symbol in template units, 12 samples a
// module, with 20 light modules on each side.
std::vector<float> cleanSignal(const std::vector<uint8_t>& modules, float& left, float& right) {
    // The 67 modules of an EAN8 symbol give (67 + 40) * 12 = 1284 samples, with left = 240 and
    // right = 1044, one past the last symbol sample.
    const int quiet = 20, per = 12;
    std::vector<float> s(size_t((modules.size() + 2 * quiet) * per), 255.0f);
    for (size_t m = 0; m < modules.size(); ++m)
        for (int k = 0; k < per; ++k)
            if (modules[m]) s[(quiet + m) * per + size_t(k)] = 0.0f;
    left = float(quiet * per);
    right = float((quiet + modules.size()) * per);
    return s;
}

// Lays out 3 + 28 + 5 + 28 + 3 = 67 modules, 1 for a bar. The first four digits use codes 0 to 9,
// the others 22 to 31, so a 5 in fifth place becomes code 27.
std::vector<uint8_t> ean8Modules(const std::string& digits) {
    std::vector<uint8_t> m = {1, 0, 1};
    for (int i = 0; i < 8; ++i) {
        if (i == 4)
            for (uint8_t x : {0, 1, 0, 1, 0}) m.push_back(x);
        const auto c = tiny::codeModules(i < 4 ? digits[size_t(i)] - '0' : 22 + digits[size_t(i)] - '0');
        m.insert(m.end(), c.begin(), c.end());
    }
    for (uint8_t x : {1, 0, 1}) m.push_back(x);
    return m;
}

TEST_F(HMMNetworkTest, PartialDecodeCandidatesAndTransitions) {
    symbols.set_fit_sigmas(params.template_gain_sigma, params.template_offset_sigma);
    float left, right;
    std::vector<float> s = cleanSignal(ean8Modules("96385074"), left, right);
    const KiroImageView<float> view(uint32_t(s.size()), 1, uint32_t(s.size()), s.data());
    HMMBarcodeDecoder d(1, params, EAN8, symbols, guards);
    auto& pds = d.get_partial_decodes();
    d.partial_decode_all(view, left, right, pds);

    // Guards keep their one code with margin 0; digits keep five, the true
    // one first.
    EXPECT_EQ(pds[0].symbols, std::vector<int32_t>{10});
    EXPECT_EQ(pds[0].margin, 0.0f);
    EXPECT_EQ(pds[5].symbols, std::vector<int32_t>{21});
    const char* digits = "96385074";
    for (int i = 0; i < 8; ++i) {
        // Positions 0 and 5 are guards, so digits 0 to 3 sit at positions 1 to 4 and digits 4 to 7
        // at 6 to 9.
        const size_t position = size_t(i < 4 ? i + 1 : i + 2);
        ASSERT_EQ(pds[position].symbols.size(), 5u);
        const int code = i < 4 ? digits[i] - '0' : 22 + digits[i] - '0';
        EXPECT_EQ(pds[position].symbols[0], code) << i;
        EXPECT_GT(pds[position].margin, params.min_digit_margin);
        // The templates are blurred, the signal sharp: a gain below 1.
        EXPECT_GT(pds[position].gains[0], 0.3f);
        EXPECT_LT(pds[position].gains[0], 1.1f);
    }
    // From a digit into the middle guard every row is certain.
    const auto& intoGuard = *pds[4].transition_potential;
    for (size_t c1 = 0; c1 < 5; ++c1) EXPECT_NEAR(probability(intoGuard, c1), 1.0f, 1e-5f);
    // Between two digits each row is a distribution over the next symbol.
    const auto& between = *pds[2].transition_potential;
    for (size_t c1 = 0; c1 < 5; ++c1) {
        float sum = 0.0f;
        for (size_t c2 = 0; c2 < 5; ++c2) sum += probability(between, c1 * 5 + c2);
        EXPECT_NEAR(sum, 1.0f, 1e-5f);
    }

    // A flat digit-boundary model makes the digit rows uniform.
    params.digit_boundary_model = 2;
    // The decoder picks up the changed params without being rebuilt. The second run refills the
    // same tables, so the reference taken above stays valid and now shows 1 / 5 in each entry.
    d.partial_decode_all(view, left, right, pds);
    for (size_t i = 0; i < 25; ++i) EXPECT_NEAR(probability(between, i), 0.2f, 1e-5f);
}

TEST_F(HMMNetworkTest, PartialDecodeVariants) {
    symbols.set_fit_sigmas(params.template_gain_sigma, params.template_offset_sigma);
    float left, right;
    std::vector<float> s = cleanSignal(ean8Modules("96385074"), left, right);
    const KiroImageView<float> view(uint32_t(s.size()), 1, uint32_t(s.size()), s.data());

    // One placement only: the observation has a single shift column.
    params.max_shift_steps = 0;
    {
        HMMBarcodeDecoder d(1, params, EAN8, symbols, guards);
        auto& pds = d.get_partial_decodes();
        d.partial_decode_all(view, left, right, pds);
        EXPECT_EQ(pds[1].position_potential->get_data().size(), 5u);
        EXPECT_EQ(pds[1].symbols[0], 9);
    }
    params.max_shift_steps = 3;

    // Statistics at the best shift alone: a clean signal fits best unshifted.
    params.average_fit_over_shifts = false;
    {
        HMMBarcodeDecoder d(1, params, EAN8, symbols, guards);
        auto& pds = d.get_partial_decodes();
        d.partial_decode_all(view, left, right, pds);
        EXPECT_EQ(pds[1].left_levels[0], 255.0f); // space first
        EXPECT_EQ(pds[1].right_levels[0], 0.0f);  // bar last
        EXPECT_FLOAT_EQ(pds[1].left_mapped[0], pds[1].gains[0] * 255.0f + pds[1].offsets[0]);
    }

    // A symbol cut by the signal's ends: placements outside are impossible.
    HMMBarcodeDecoder d(1, params, EAN8, symbols, guards);
    auto& pds = d.get_partial_decodes();
    // Dropping 240 samples removes the 20 light modules on the left, so the symbol starts at
    // sample 0. The width must shrink with the moved pointer, or the view would run past the end
    // of s.
    const KiroImageView<float> cut(uint32_t(s.size()) - 240, 1, uint32_t(s.size()), s.data() + 240);
    d.partial_decode_all(cut, left - 240.0f, right - 240.0f, pds);
    // The start guard has one candidate, so the index is the shift itself. Entries 0 to 2 are
    // -0.75 to -0.25 module and would begin before the signal; entry 3 is unshifted and just fits.
    // As a log, -1000 leaves practically no probability.
    const auto& start = *pds[0].position_potential;
    EXPECT_EQ(start.get_data()[0].value, -1000.0f);
    EXPECT_EQ(start.get_data()[2].value, -1000.0f);
    EXPECT_GT(start.get_data()[3].value, -1000.0f);
}

TEST_F(HMMNetworkTest, NotANumberInTheSignalNeverReachesTheNetwork) {
    symbols.set_fit_sigmas(params.template_gain_sigma, params.template_offset_sigma);
    float left, right;
    std::vector<float> s = cleanSignal(ean8Modules("96385074"), left, right);
    // These samples lie in modules (300 - 240) / 12 = 5 to 14 of the symbol, so they touch the
    // first two digits. A NaN spreads through every sum it enters, so a single one in a table
    // could spoil the beliefs computed from it.
    for (size_t i = 300; i < 420; i += 7) s[i] = std::numeric_limits<float>::quiet_NaN();
    const KiroImageView<float> view(uint32_t(s.size()), 1, uint32_t(s.size()), s.data());
    HMMBarcodeDecoder d(1, params, EAN8, symbols, guards);
    auto& pds = d.get_partial_decodes();
    d.partial_decode_all(view, left, right, pds);
    for (const auto& pd : pds) {
        for (const auto& v : pd.position_potential->get_data()) ASSERT_FALSE(std::isnan(v.value));
        for (int32_t code : pd.symbols) EXPECT_GE(code, 0);
    }
}

} // namespace
