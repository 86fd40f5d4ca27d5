#include "image/MeanAndVarianceAndExtrema.h"
#include "scanline/ReadingJudge.h"
#include "symbology/SymbologyTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

DigitResult candidate(int digit, int set, float score, short shift = 0, short secondShift = 0) {
    DigitResult c;
    c.digit = uint16_t(digit);
    c.encoding = uint16_t(encodingIndex(digit, set));
    c.score = score;
    c.shift = shift;
    c.secondShift = secondShift;
    c.encodingType = uint16_t(set);
    return c;
}

// The enumeration and judging stage with the default options, and the
// candidate lists it is given.
struct Judge {
    BarcodeDecodeOptions options{0, 0.0f};
    ReadingJudge judge{options};
    std::vector<DigitResults> lists;
    DecodeResult current, best;

    bool enumerate(BCDTypes type) { return judge.generateAllValidEncodings(type, lists); }
    bool finish(BCDTypes type, bool decodable, float angle) {
        return judge.finishDecode(type, decodable, angle, lists, current, best);
    }
};

// One candidate per position: the encoded digits with their parity sets.
void setReading(Judge& d, const std::string& digits, const std::string& sets, float score) {
    d.lists.assign(digits.size(), DigitResults());
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const int set = sets[i] == 'L' ? ENC_L : sets[i] == 'G' ? ENC_G : ENC_R;
        d.lists[i].results.push_back(candidate(digits[i] - '0', set, score));
    }
}

const std::string ean13Sets = "LGLLGGRRRRRR"; // first digit 4
const std::string upcaSets = "LLLLLLRRRRRR";  // first digit 0

TEST(EncodingEnumeration, SingleCandidatesGiveOneReadingAtLimitZero) {
    Judge d;
    setReading(d, "006381333931", ean13Sets, 0.9f);
    EXPECT_TRUE(d.enumerate(EAN13));
    EXPECT_EQ(d.judge.combinationCount, 1u);
    ASSERT_EQ(d.judge.candidateCount, 1u);
    EXPECT_EQ(d.judge.bestReading.firstDigit, 4);
    EXPECT_EQ(d.judge.bestReading.digits, (std::vector<short>{0, 0, 6, 3, 8, 1, 3, 3, 3, 9, 3, 1}));
    EXPECT_EQ(d.judge.bestReading.encodingTypes[1], ENC_G);
    EXPECT_EQ(d.judge.bestReading.shiftSpread, 0.0f);
}

TEST(EncodingEnumeration, ScoreGroupsSumsBeforeSubtractingSpreads) {
    Judge d;
    const float scores[8] = {0.865239382f, 0.721217453f, 0.912444353f, 0.951984763f,
                             0.78727138f,  0.736398578f, 0.853248239f, 0.870793402f};
    const short shifts[8] = {-1, 2, -2, -1, -2, -2, -1, -1};
    const short seconds[8] = {2, -1, 2, 2, 2, 2, 2, -1};
    const std::string digits = "96385074";
    d.lists.assign(8, DigitResults());
    for (int i = 0; i < 8; ++i)
        d.lists[i].results.push_back(
            candidate(digits[i] - '0', i < 4 ? ENC_L : ENC_R, scores[i], shifts[i], seconds[i]));
    ASSERT_TRUE(d.enumerate(EAN8));

    float sum = 0, least = 3.40282347e+38f;
    for (float s : scores) {
        sum += s;
        least = std::min(least, s);
    }
    const auto a = std::for_each(shifts, shifts + 8, mean_and_variance_and_extrema<float>());
    const auto b = std::for_each(seconds, seconds + 8, mean_and_variance_and_extrema<float>());
    const float spread = std::sqrt(a.variance());
    const float secondSpread = std::sqrt(b.variance());
    const float expected = (sum + least) - (secondSpread + spread);
    ASSERT_NE(expected, sum + least - spread - secondSpread); // the grouping matters for these values
    EXPECT_EQ(d.judge.bestReading.score, expected);
    EXPECT_EQ(d.judge.bestReading.scoreSum, sum);
    EXPECT_EQ(d.judge.bestReading.minDigitScore, least);
    EXPECT_EQ(d.judge.bestReading.shiftSpread, spread);
}

TEST(EncodingEnumeration, CollectsAtMostLimitPlusOneReadings) {
    Judge d;
    for (int perPosition : {3, 4}) {
        SCOPED_TRACE(perPosition);
        d.lists.assign(12, DigitResults());
        for (int p = 0; p < 12; ++p)
            for (int k = 0; k < perPosition; ++k)
                d.lists[p].results.push_back(
                    candidate((p + k) % 10, upcaSets[p] == 'L' ? ENC_L : ENC_R, 0.9f - 0.01f * k));
        EXPECT_TRUE(d.enumerate(EAN13));
        // 531441 or 16777216 combinations; 0.02 of them, limited to 15.
        EXPECT_EQ(d.judge.combinationCount, perPosition == 3 ? 531441u : 16777216u);
        EXPECT_EQ(d.judge.candidateCount, 16u);
    }
}

TEST(EncodingEnumeration, FirstOfEqualScoresWins) {
    Judge d;
    d.options.minEncodingCount = 5; // collect more than one reading
    // 0 123456 789012 and 0 123456 789067 are both valid; with 6 listed
    // first at position 11 the second is found first.
    setReading(d, "123456789012", upcaSets, 0.9f);
    d.lists[10].results = {candidate(6, ENC_R, 0.9f), candidate(1, ENC_R, 0.9f)};
    d.lists[11].results = {candidate(2, ENC_R, 0.9f), candidate(7, ENC_R, 0.9f)};
    d.enumerate(EAN13);
    ASSERT_EQ(d.judge.candidateCount, 2u);
    EXPECT_EQ(d.judge.candidateReadings[0].score, d.judge.candidateReadings[1].score);
    EXPECT_EQ(d.judge.bestReading.digits[10], 6);
    EXPECT_EQ(d.judge.bestReading.digits[11], 7);
}

TEST(EncodingEnumeration, NoValidCombinationClearsReady) {
    Judge d;
    d.judge.bestReading.score = 42.0f;
    setReading(d, "006381333932", ean13Sets, 0.9f); // wrong check digit
    EXPECT_FALSE(d.enumerate(EAN13));
    EXPECT_EQ(d.judge.candidateCount, 0u);
    EXPECT_EQ(d.judge.bestReading.score, 42.0f);

    // An empty list at one position ends every branch.
    setReading(d, "006381333931", ean13Sets, 0.9f);
    d.lists[4].results.clear();
    EXPECT_FALSE(d.enumerate(EAN13));
}

TEST(EncodingEnumeration, WrongCheckDigitIsNeverValid) {
    // 9 999999 999990: the weighted sum exceeds 215, the check digit (4) is
    // wrong; the reading is rejected.
    Judge d;
    setReading(d, "999999999990", "LGGLGLRRRRRR", 0.9f);
    EXPECT_FALSE(d.enumerate(EAN13));
    setReading(d, "999999999994", "LGGLGLRRRRRR", 0.9f);
    EXPECT_TRUE(d.enumerate(EAN13));
}

// finishDecode on prepared candidates: the reading's score is 13 x s for
// EAN-13 (twelve digits plus the weakest once more), 7 x s for UPC-E.
struct FinishCase {
    const char* name;
    BCDTypes type;
    std::string digits, sets;
    float digitScore;
    float angle;
    bool valid, promising;
    int bcType;
    const char* barcode;
    float probability;
};

TEST(FinishDecode, ThresholdsTypesAndProbabilities) {
    const FinishCase cases[] = {
        {"upca 11", EAN13, "123456789012", upcaSets, 11.0f / 13, 0, true, true, BCT_UPCA, "123456789012",
         1.0f},
        {"upca 10", EAN13, "123456789012", upcaSets, 10.0f / 13, 0, false, true, BCT_UPCA, "123456789012",
         4.825f / 5.796f},
        {"ean13 10.3 flat", EAN13, "006381333931", ean13Sets, 10.3f / 13, 0, false, true, BCT_EAN13,
         "4006381333931", -1},
        {"ean13 10.3 curved", EAN13, "006381333931", ean13Sets, 10.3f / 13, 55, true, true, BCT_EAN13,
         "4006381333931", -1},
        {"ean13 5", EAN13, "006381333931", ean13Sets, 5.0f / 13, 0, false, false, BCT_EAN13, "4006381333931",
         0.0f},
        {"upce", UPCE, "123456", "GLLGGL", 0.9f, 0, true, true, BCT_UPCE, "01234565", 1.0f},
        {"ean8", EAN8, "96385074", "LLLLRRRR", 0.7f, 0, false, true, BCT_EAN8, "96385074", -1},
    };
    for (const FinishCase& c : cases) {
        SCOPED_TRACE(c.name);
        Judge d;
        d.current.leftPos = 40;
        d.current.rightPos = 229;
        d.current.hasBounds = true;
        setReading(d, c.digits, c.sets, c.digitScore);
        EXPECT_TRUE(d.finish(c.type, true, c.angle));
        const DecodeResult& r = d.best;
        EXPECT_EQ(r.valid, c.valid);
        EXPECT_EQ(r.promising, c.promising);
        EXPECT_EQ(r.bcType, c.bcType);
        EXPECT_EQ(r.barcode, c.barcode);
        if (c.probability >= 0) {
            EXPECT_NEAR(r.probability, c.probability, 1e-4);
        }
        EXPECT_FLOAT_EQ(r.leftPos, 40.0f / 230);
        EXPECT_FLOAT_EQ(r.rightPos, 229.0f / 230);
        EXPECT_EQ(r.curvatureAngle, c.angle);
    }
}

TEST(FinishDecode, NotReadyReportsNoBounds) {
    Judge d;
    d.current.leftPos = 40;
    d.current.rightPos = 229;
    d.current.hasBounds = true;
    setReading(d, "006381333931", ean13Sets, 0.9f); // a valid reading, not to be looked at
    EXPECT_FALSE(d.finish(EAN13, false, 0));
    const DecodeResult& r = d.current;
    EXPECT_FALSE(r.valid);
    EXPECT_FALSE(r.hasBounds);
    EXPECT_EQ(r.leftPos, 1.0f);
    EXPECT_EQ(r.rightPos, 0.0f);
    EXPECT_EQ(r.curvatureAngle, -1.0f);
    EXPECT_EQ(r.barcode, "-------------");
}

// One candidate of an EAN-13 position's list, as met in a decode.
struct ListEntry {
    int position, digit, set;
    float score;
    short shift;
};

// finishDecode at `angle` on EAN-13 candidate lists made of `entries`, each
// list best first, as the decoder keeps them.
DecodeResult finishLists(std::vector<ListEntry> entries, float angle) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ListEntry& a, const ListEntry& b) { return a.score > b.score; });
    Judge d;
    d.lists.assign(12, DigitResults());
    for (const ListEntry& e : entries)
        d.lists[std::size_t(e.position - 1)].results.push_back(
            candidate(e.digit, e.set, e.score, e.shift, e.shift));
    d.finish(EAN13, true, angle);
    return d.current;
}

// Candidate lists met on a curved UPC-A symbol whose straightening left the
// match shifts drifting from 0 to -2: the rendered number 0 174267 121942
// and, one pixel over, 8 for 2 and 7 for 1 at positions 8, 9 and 12, which
// keep the check digit and make the shifts more uniform.
TEST(FinishDecode, AReadingThatWinsOnlyByItsShiftsIsNotValid) {
    const std::vector<ListEntry> entries = {
        {1, 1, ENC_L, 0.964f, 0},   {1, 7, ENC_L, 0.891f, 1},  {2, 7, ENC_L, 0.985f, 0},
        {2, 1, ENC_L, 0.911f, -1},  {3, 4, ENC_L, 0.992f, 0},  {4, 2, ENC_L, 0.993f, 0},
        {4, 8, ENC_L, 0.910f, 1},   {5, 6, ENC_L, 0.961f, 0},  {6, 7, ENC_L, 0.933f, 0},
        {7, 1, ENC_R, 0.950f, -1},  {8, 2, ENC_R, 0.980f, -1}, {8, 8, ENC_R, 0.907f, 0},
        {9, 1, ENC_R, 0.994f, -1},  {9, 7, ENC_R, 0.922f, 0},  {10, 9, ENC_R, 0.980f, -1},
        {11, 4, ENC_R, 0.958f, -1}, {11, 0, ENC_R, 0.888f, 3}, {12, 2, ENC_R, 0.960f, -2},
        {12, 8, ENC_R, 0.894f, -1},
    };
    // The shifts carry 174267187948 past the rendered number.
    const DecodeResult all = finishLists(entries, 90);
    EXPECT_EQ(all.barcode, "174267187948");
    EXPECT_FALSE(all.valid);
    EXPECT_TRUE(all.promising);

    std::vector<ListEntry> strong;
    for (const ListEntry& e : entries)
        if (e.score > 0.93f || e.position == 6) strong.push_back(e);
    const DecodeResult r = finishLists(strong, 90);
    EXPECT_EQ(r.barcode, "174267121942");
    EXPECT_TRUE(r.valid);
}

// Candidate lists met on a photo of UPC-A 0 75720 00325 9 whose bars print
// thinner than they are: 1 and 7, 2 and 8 match within 0.03 of each other
// at three positions, and the best-scoring reading takes 1 for 7 and 8 for
// 2, a pair that keeps the check digit. Without the near partners that
// would undo the swap, the same reading stands.
TEST(FinishDecode, AReadingWithNearTiesThatKeepTheCheckDigitIsNotValid) {
    const std::vector<ListEntry> entries = {
        {1, 0, ENC_L, 0.898f, 0},  {2, 1, ENC_L, 0.910f, -1}, {3, 5, ENC_L, 0.900f, 0},
        {3, 3, ENC_G, 0.854f, 1},  {3, 7, ENC_G, 0.824f, -1}, {4, 1, ENC_L, 0.924f, -1},
        {4, 7, ENC_L, 0.918f, 0},  {5, 2, ENC_L, 0.872f, 0},  {5, 8, ENC_G, 0.869f, -1},
        {6, 0, ENC_L, 0.884f, 0},  {6, 8, ENC_G, 0.879f, 1},  {7, 0, ENC_R, 0.872f, 1},
        {8, 0, ENC_R, 0.900f, 0},  {9, 3, ENC_R, 0.897f, 0},  {10, 8, ENC_R, 0.883f, 1},
        {11, 5, ENC_R, 0.947f, 0}, {12, 9, ENC_R, 0.926f, 0},
    };
    // The near partners that turn the reading into the printed number.
    const std::vector<ListEntry> partners = {{2, 7, ENC_L, 0.888f, 0}, {10, 2, ENC_R, 0.893f, 0}};
    std::vector<ListEntry> all = entries;
    all.insert(all.end(), partners.begin(), partners.end());
    for (bool withPartners : {true, false}) {
        SCOPED_TRACE(withPartners);
        const DecodeResult r = finishLists(withPartners ? all : entries, 0);
        EXPECT_EQ(r.barcode, "015720003859");
        EXPECT_GT(r.score, 10.35f);
        EXPECT_EQ(r.valid, !withPartners);
        EXPECT_TRUE(r.promising);
    }
}

// The same symbol in another photo: the partner 7 at position 2 is 0.033
// below the chosen 1, just outside the near ties, but the enumeration's
// second reading, 0 75120 00385 9, scores within 0.02 of the winner.
TEST(FinishDecode, AReadingWithARunnerUpAsGoodIsNotValid) {
    const DecodeResult r = finishLists(
        {
            {1, 0, ENC_L, 0.892f, 0},   {1, 1, ENC_L, 0.814f, 2},   {2, 1, ENC_L, 0.953f, -1},
            {2, 7, ENC_L, 0.920f, 0},   {2, 4, ENC_G, 0.877f, -2},  {3, 5, ENC_L, 0.911f, 0},
            {3, 3, ENC_G, 0.852f, 1},   {3, 7, ENC_G, 0.831f, -1},  {4, 1, ENC_L, 0.962f, -1},
            {4, 7, ENC_L, 0.944f, 0},   {4, 4, ENC_G, 0.880f, -2},  {5, 2, ENC_L, 0.901f, 0},
            {5, 8, ENC_G, 0.834f, -1},  {6, 0, ENC_L, 0.928f, 0},   {6, 6, ENC_G, 0.843f, -1},
            {7, 0, ENC_R, 0.952f, 0},   {8, 0, ENC_R, 0.947f, 0},   {9, 3, ENC_R, 0.890f, 0},
            {10, 8, ENC_R, 0.898f, 0},  {10, 2, ENC_R, 0.890f, -1}, {11, 5, ENC_R, 0.945f, -1},
            {12, 9, ENC_R, 0.921f, -1},
        },
        0);
    EXPECT_EQ(r.barcode, "015720003859");
    EXPECT_GT(r.score, 11.0f);
    EXPECT_FALSE(r.valid);
    EXPECT_TRUE(r.promising);
}

} // namespace
