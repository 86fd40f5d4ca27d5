/*
 * Pins the defaults of HMMBarcodeParameters and the chain of positions that BarcodeFormatPositions
 * lays out for a barcode type. A chain is a set of parallel vectors indexed by position, so their
 * sizes are compared before they are indexed together. Guard codes are numbered in one sequence
 * with the digit codes, which is why the allowed codes have gaps.
 */
#include "hmm/HMMBarcodeParameters.h"
#include "hmm/BarcodeFormatPositions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

namespace {

TEST(HMMBarcodeParameters, ProfileSelectsOnlyTheExpectedEdgeFractions) {
    const HMMBarcodeParameters p0(0);
    EXPECT_FLOAT_EQ(p0.expected_left_fraction, 0.05f);
    EXPECT_FLOAT_EQ(p0.expected_right_fraction, 0.95f);
    // Profile 0 is the special case: 2 and 255, the top of unsigned char, get the same fractions
    // as 1.
    for (unsigned char profile : {1, 2, 255}) {
        const HMMBarcodeParameters p(profile);
        EXPECT_EQ(p.device_profile, profile);
        EXPECT_FLOAT_EQ(p.expected_left_fraction, 0.25f);
        EXPECT_FLOAT_EQ(p.expected_right_fraction, 0.75f);
        // A sample of the other defaults, equal for every profile.
        EXPECT_EQ(p.min_barcode_width, p0.min_barcode_width);
        EXPECT_EQ(p.guard_search_fraction, p0.guard_search_fraction);
        EXPECT_EQ(p.valid_log_score, p0.valid_log_score);
        EXPECT_EQ(p.upce_score_factor, p0.upce_score_factor);
    }
}

TEST(HMMBarcodeParameters, SignedCountsAndDefaults) {
    const HMMBarcodeParameters p(1);
    // Shifts run from minus to plus max_shift_steps, and negating a 32-bit unsigned 3 would wrap
    // to a huge number.
    static_assert(std::is_signed<decltype(p.num_signal_rows)>::value, "signed");
    static_assert(std::is_signed<decltype(p.max_shift_steps)>::value, "signed");
    static_assert(std::is_signed<decltype(p.max_symbol_candidates)>::value, "signed");
    EXPECT_EQ(p.num_signal_rows, 3);
    EXPECT_EQ(p.max_shift_steps, 3);
    EXPECT_EQ(p.max_symbol_candidates, 5);
    EXPECT_EQ(2 * p.max_shift_steps + 1, 7);
    EXPECT_EQ(p.bp_mode, 1);
    EXPECT_EQ(p.resize_method, 1);
    // Natural logs, about 3.0, 2.3 and 0.69, so ratios of 20, 10 and 2 become differences between
    // logs.
    EXPECT_FLOAT_EQ(p.alternative_log_ratio, std::log(20.0f));
    EXPECT_FLOAT_EQ(p.min_reading_log_gap, std::log(10.0f));
    EXPECT_FLOAT_EQ(p.min_digit_margin, std::log(2.0f));
    EXPECT_TRUE(p.debug_dir_prefix.empty());
    EXPECT_FALSE(p.debug_print_limits || p.debug_print_positions || p.debug_dump_templates ||
                 p.debug_print_beliefs || p.debug_print_loading);
}

// Positions are digits plus guards: 12 + 3, 8 + 3 and, without a middle guard, 6 + 2. With 7
// modules a digit, EAN13 has 3 + 42 + 5 + 42 + 3 = 95.
struct FormatCase {
    BCDTypes type;
    size_t positions;
    uint32_t modules;
    uint32_t digits;
};

TEST(BarcodeFormatPositions, ChainsOfTheThreeTypes) {
    const FormatCase cases[] = {{EAN13, 15, 95, 12}, {EAN8, 11, 67, 8}, {UPCE, 8, 51, 6}};
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.type);
        const BarcodeFormatPositions f(c.type);
        ASSERT_EQ(f.names.size(), c.positions);
        ASSERT_EQ(f.widths.size(), c.positions);
        ASSERT_EQ(f.module_ranges.size(), c.positions);
        ASSERT_EQ(f.allowed_symbols.size(), c.positions);
        ASSERT_EQ(f.is_digit.size(), c.positions);
        EXPECT_EQ(f.num_digits, c.digits);
        EXPECT_EQ(f.module_ranges.back().second, c.modules);
        EXPECT_EQ(f.total_modules(), c.modules);
        // Ranges are half-open and must join without a gap: EAN13 starts with 0 to 3, 3 to 10, 10
        // to 17.
        uint32_t start = 0;
        for (size_t i = 0; i < c.positions; ++i) {
            EXPECT_EQ(f.module_ranges[i].first, start);
            EXPECT_EQ(f.module_ranges[i].second, start + f.widths[i]);
            start = f.module_ranges[i].second;
        }
        EXPECT_EQ(f.names.front(), "Start_Guard");
        EXPECT_EQ(f.names.back(), "End_Guard");
        EXPECT_EQ(f.allowed_symbols.front(), std::vector<uint8_t>{10});
    }
}

TEST(BarcodeFormatPositions, Ean13Details) {
    const BarcodeFormatPositions f(EAN13);
    EXPECT_EQ(f.module_ranges[1], std::make_pair(3u, 10u));
    EXPECT_EQ(f.names[7], "Middle_Guard");
    EXPECT_EQ(f.module_ranges[7], std::make_pair(45u, 50u));
    EXPECT_EQ(f.allowed_symbols[7], std::vector<uint8_t>{21});
    EXPECT_EQ(f.module_ranges[14], std::make_pair(92u, 95u));
    EXPECT_EQ(f.allowed_symbols[14], std::vector<uint8_t>{32});
    EXPECT_EQ(f.names[1], "Digit_1");
    EXPECT_EQ(f.names[8], "Digit_7");
    EXPECT_EQ(f.names[13], "Digit_12");
    EXPECT_EQ(f.allowed_symbols[1].size(), 10u);
    EXPECT_EQ(f.allowed_symbols[1].back(), 9);
    // These positions accept two digit sets, codes 0 to 9 and 11 to 20. Code 10 between them is
    // the start guard and must be left out, so entry 10 holds 11. The first digit accepts only the
    // lower set.
    for (int i = 2; i <= 6; ++i) {
        ASSERT_EQ(f.allowed_symbols[i].size(), 20u);
        EXPECT_EQ(f.allowed_symbols[i][9], 9);
        EXPECT_EQ(f.allowed_symbols[i][10], 11);
        EXPECT_EQ(f.allowed_symbols[i][19], 20);
    }
    for (int i = 8; i <= 13; ++i) {
        ASSERT_EQ(f.allowed_symbols[i].size(), 10u);
        EXPECT_EQ(f.allowed_symbols[i].front(), 22);
        EXPECT_EQ(f.allowed_symbols[i].back(), 31);
    }
}

TEST(BarcodeFormatPositions, Ean8UpceAndUnknownType) {
    const BarcodeFormatPositions ean8(EAN8);
    EXPECT_EQ(ean8.names[5], "Middle_Guard");
    EXPECT_EQ(ean8.module_ranges[5], std::make_pair(31u, 36u));

    const BarcodeFormatPositions upce(UPCE);
    // The end guard follows 3 + 6 * 7 = 45 modules and is 6 wide, so it has its own code, 33,
    // where EAN13 uses 32.
    EXPECT_EQ(upce.module_ranges.back(), std::make_pair(45u, 51u));
    EXPECT_EQ(upce.allowed_symbols.back(), std::vector<uint8_t>{33});
    for (const std::string& name : upce.names) EXPECT_NE(name, "Middle_Guard");
    EXPECT_EQ(upce.allowed_symbols[1].size(), 20u);

    // An unknown type gives empty vectors, on which front() and back() are undefined, so check for
    // empty first.
    const BarcodeFormatPositions none(static_cast<BCDTypes>(3));
    EXPECT_TRUE(none.names.empty());
    EXPECT_TRUE(none.module_ranges.empty());
    EXPECT_EQ(none.num_digits, 0u);
    EXPECT_EQ(none.total_modules(), 0u);
}

} // namespace
