#include "hmm/HMMBarcodeDecoder.h"
#include "symbology/DecodeResult.h"

#include "TinyModels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Observations set by hand: at each position, candidate r scores scores[r]
// at every shift, so that after calibration the candidate probabilities are
// the softmax of the scores.
struct Candidate {
    int code;
    float score;
};

class HMMExtractionTest : public ::testing::Test {
protected:
    HMMBarcodeParameters params{1};
    SymbolTemplateSet<float> symbols = tiny::makeSymbolSet();
    SymbolTemplateSet<float> guards = tiny::makeGuardSet();

    // EAN-13 4006381333931: the codes of its twelve encoded digits.
    std::vector<int> codes = {0, 11, 6, 3, 19, 12, 25, 25, 25, 31, 25, 23};

    void SetUp() override {
        symbols.build_symbol_index();
        guards.build_symbol_index();
    }

    // Digit d (0-11) gets the given candidates, padded with unlikely others.
    DecodeResult extract(const std::vector<std::vector<Candidate>>& digits) {
        HMMBarcodeDecoder d(1, params, EAN13, symbols, guards);
        auto& pds = d.get_partial_decodes();
        const auto& format = d.get_format();
        size_t digit = 0;
        for (size_t i = 0; i < format.size(); ++i) {
            PartialDigitDecode& pd = pds[i];
            std::vector<Candidate> list;
            if (!format.is_digit[i]) {
                list.push_back({format.allowed_symbols[i][0], 0.0f});
            } else {
                list = digits[digit++];
                for (uint8_t code : format.allowed_symbols[i]) {
                    if (list.size() == pd.symbols.size()) break;
                    bool used = false;
                    for (const Candidate& c : list) used = used || c.code == code;
                    if (!used) list.push_back({code, -10.0f});
                }
            }
            auto& data = pd.position_potential->get_data();
            const size_t shifts = data.size() / pd.symbols.size();
            for (size_t r = 0; r < pd.symbols.size(); ++r) {
                pd.symbols[r] = list[r].code;
                for (size_t j = 0; j < shifts; ++j) data[r * shifts + j] = list[r].score;
            }
        }
        d.get_graph().initialize();
        d.get_graph().calibrate(BeliefPropagation::BP_MAX_PRODUCT);
        DecodeResult result;
        result.barcode.clear();
        result.score = -1e9f;
        d.extract_bp_belief_all(pds, result);
        return result;
    }

    std::vector<std::vector<Candidate>> confident() {
        std::vector<std::vector<Candidate>> digits;
        for (int code : codes) digits.push_back({{code, 0.0f}});
        return digits;
    }
};

TEST_F(HMMExtractionTest, SingleCandidatesGiveOneReading) {
    const DecodeResult r = extract(confident());
    EXPECT_EQ(r.barcode, "4006381333931");
    EXPECT_NEAR(r.score, 0.0f, 0.01f);
    EXPECT_LT(r.score, 0.0f);
    EXPECT_FALSE(r.valid);
    EXPECT_EQ(r.leftPos, 0.0f);
    EXPECT_EQ(r.rightPos, 0.0f);

    params.max_combinations = 1;
    EXPECT_EQ(extract(confident()).barcode, "4006381333931");
}

TEST_F(HMMExtractionTest, TheBestValidReadingMustLeadByLog10) {
    // Digits 7 and 9 (weight 3 each) changed by +1 and -1 keep the check
    // digit: 4006381 4 3 2 9 3 1 is valid too.
    struct Case {
        float alternative;
        int maxCombinations;
        const char* barcode;
    } cases[] = {
        {-1.0f, 1024, ""},              // lead 2.0 < log 10: no reading
        {-1.5f, 1024, "4006381333931"}, // lead 3.0
        {-1.0f, 1, "4006381333931"},    // only the first choices tried
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alternative);
        params.max_combinations = c.maxCombinations;
        auto digits = confident();
        digits[6].push_back({26, c.alternative});
        digits[8].push_back({24, c.alternative});
        const DecodeResult r = extract(digits);
        EXPECT_EQ(r.barcode, c.barcode);
        if (r.barcode.empty()) {
            EXPECT_EQ(r.score, -1e9f); // untouched
        }
    }
}

TEST_F(HMMExtractionTest, ParityAlternativeRejectedByTheFirstDigitTable) {
    // Digit 2 as L instead of G gives the parity LLLLGG, which no first digit
    // has.
    auto digits = confident();
    digits[1].push_back({0, -1.0f});
    EXPECT_EQ(extract(digits).barcode, "4006381333931");
    // As the better candidate it still loses to the only valid parity.
    digits[1] = {{0, 0.0f}, {11, -1.0f}};
    EXPECT_EQ(extract(digits).barcode, "4006381333931");
}

TEST_F(HMMExtractionTest, LeastCertainDigitVariesFastest) {
    // First choices 4006381 4 3 3 9 3 1 (invalid). Digit 7 is the least
    // certain (alternative 3 at -1), digit 9 next (alternative 2 at -2):
    // the second combination tried changes digit 7 and is valid; changing
    // digit 9 instead is valid too but comes later.
    auto digits = confident();
    digits[6] = {{26, 0.0f}, {25, -1.0f}};
    digits[8] = {{25, 0.0f}, {24, -2.0f}};
    params.max_combinations = 2;
    EXPECT_EQ(extract(digits).barcode, "4006381333931");
    // With both found their lead is 1.0, too small.
    params.max_combinations = 1024;
    EXPECT_EQ(extract(digits).barcode, "");
}

TEST_F(HMMExtractionTest, FillerEntriesAreNotEnumerated) {
    // More result slots than kept candidates: the filler entries (score -1)
    // look close to the best but are no candidates. Counting them would make
    // digit 7 cycle through eight choices and use up the three combinations
    // before digit 9's alternative is reached.
    auto digits = confident();
    digits[6] = {{26, 0.0f}, {25, -1.0f}};
    digits[8] = {{25, 0.0f}, {24, -2.0f}};
    params.max_combinations = 3;
    for (int slots : {5, 8}) {
        SCOPED_TRACE(slots);
        params.max_digit_results = slots;
        EXPECT_EQ(extract(digits).barcode, ""); // both valid readings found, lead 1.0
    }
    params.max_digit_results = 8;
    EXPECT_EQ(extract(confident()).barcode, "4006381333931");
}

} // namespace
