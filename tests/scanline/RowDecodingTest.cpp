#include "image/KiroImageOps.h"
#include "scanline/BarcodeDecoder.h"
#include "scanline/ReadingJudge.h"
#include "scanline/RowMatcher.h"
#include "symbology/SymbologyTables.h"
#include "synth/Symbol.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>
#include <string>
#include <vector>

namespace {

// The blurred module profile of a patch (its columns 1 ... 14 before
// normalisation), recovered from the two marker columns.
std::vector<float> moduleProfile(const BarcodeEncodingsAndPatches<float>& p) {
    const float dark = p.patch(0, 0);
    const float light = p.patch(p.patch.width - 1, 0);
    std::vector<float> v;
    for (uint32_t x = 1; x + 1 < p.patch.width; ++x) v.push_back((p.patch(x, 0) - dark) / (light - dark));
    return v;
}

// A row strip of constant grey with `profile` written from column `at`.
ImagePair stripWith(const std::vector<float>& profile, int at) {
    ImagePair strip;
    strip.allocate(190, 5, 15);
    fill<float>(strip.view, 0.5f);
    for (uint32_t y = 0; y < 5; ++y)
        for (std::size_t i = 0; i < profile.size(); ++i) strip.view(uint32_t(at + int(i)), y) = profile[i];
    return strip;
}

// The row matching stage with the default options.
struct Rows {
    BarcodeDecodeOptions options{0, 0.0f};
    RowMatcher m{options};
    const BarcodeEncodingsAndPatches<float>& patch(int k) const { return m.patterns().digitPatches[k]; }
};

TEST(DecodeDigit, ExactProfileScoresOneAtItsOffset) {
    Rows d;
    const int k = encodingIndex(7, ENC_G);
    const ImagePair strip = stripWith(moduleProfile(d.patch(k)), 20 + 2);
    DigitResults results;
    d.m.decodeDigit(strip.view, EAN13, 2, 20, 33, 5, -4, 0.0f, results);
    ASSERT_FALSE(results.results.empty());
    const DigitResult& best = results.results[0];
    EXPECT_EQ(best.encoding, k);
    EXPECT_EQ(best.digit, 7);
    EXPECT_EQ(best.encodingType, ENC_G);
    EXPECT_NEAR(best.score, 1.0f, 1e-5f);
    EXPECT_EQ(best.shift, 2 + 5);
    EXPECT_EQ(best.secondShift, -4 + 2);
    EXPECT_LE(results.results.size(), 3u);
    for (const DigitResult& c : results.results) EXPECT_GE(c.score, 0.7f);
}

TEST(DecodeDigit, PositiveAngleWidensTheSearch) {
    Rows d;
    const int k = encodingIndex(4, ENC_L);
    const ImagePair strip = stripWith(moduleProfile(d.patch(k)), 20 + 3);
    DigitResults flat, curved;
    d.m.decodeDigit(strip.view, EAN13, 3, 20, 33, 0, 0, 0.0f, flat);
    d.m.decodeDigit(strip.view, EAN13, 3, 20, 33, 0, 0, 10.0f, curved);
    ASSERT_FALSE(curved.results.empty());
    EXPECT_EQ(curved.results[0].shift, 3);
    EXPECT_NEAR(curved.results[0].score, 1.0f, 1e-5f);
    for (const DigitResult& c : flat.results) EXPECT_LT(c.score, 0.999f);
}

TEST(DecodeDigit, PositionsCompareOnlyTheirSets) {
    Rows d;
    // An R pattern at position 1 (L only) and at position 7 (R only).
    const ImagePair strip = stripWith(moduleProfile(d.patch(encodingIndex(5, ENC_R))), 6);
    const KiroImageView<float>& s = strip.view;
    DigitResults first, seventh, none;
    d.m.decodeDigit(s, EAN13, 1, 6, 19, 0, 0, 0.0f, first);
    d.m.decodeDigit(s, EAN13, 7, 6, 19, 0, 0, 0.0f, seventh);
    for (const DigitResult& c : first.results) EXPECT_EQ(c.encodingType, ENC_L);
    ASSERT_FALSE(seventh.results.empty());
    EXPECT_EQ(seventh.results[0].encoding, encodingIndex(5, ENC_R));
    d.m.decodeDigit(s, UPCE, 7, 6, 19, 0, 0, 0.0f, none); // no patches allowed there
    EXPECT_TRUE(none.results.empty());
    d.m.decodeDigit(s, EAN13, 12, 185, 198, 0, 0, 0.0f, none); // every offset leaves the strip
    EXPECT_TRUE(none.results.empty());
}

// A prepared band holding an ideal symbol at 2 pixels per module from
// column `left`, so that the row set needs (almost) no stretching.
struct IdealBand {
    ImagePair gray;

    explicit IdealBand(const synth::Symbol& symbol, int left = 40) {
        gray.allocate(230, 5, 15);
        fill<float>(gray.view, 1.0f);
        for (uint32_t y = 0; y < 5; ++y)
            for (std::size_t m = 0; m < symbol.modules.size(); ++m)
                for (int i = 0; i < 2; ++i)
                    gray.view(uint32_t(left + 2 * int(m) + i), y) = symbol.modules[m] ? 0.0f : 1.0f;
    }

    PreparedBand band() const {
        PreparedBand b;
        b.gray = gray.view;
        b.grayInput = true;
        b.inputWidth = 230;
        return b;
    }
};

struct RowCase {
    BCDTypes type;
    synth::SymbolType symbolType;
    const char* number;
    const char* encoded; // the digits at the encoded positions
};

TEST(DecodeRow, DigitsAreMatchedAtTheirNominalColumns) {
    const RowCase cases[] = {
        {EAN13, synth::SymbolType::EAN13, "4006381333931", "006381333931"},
        {EAN8, synth::SymbolType::EAN8, "96385074", "96385074"},
        {UPCE, synth::SymbolType::UPCE, "01234565", "123456"},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.number);
        Rows d;
        ReadingJudge judge(d.options);
        const auto symbol = synth::makeSymbol(c.symbolType, c.number);
        ASSERT_TRUE(symbol);
        const IdealBand ideal(*symbol, 30);
        // The last bar's column; for EAN-13 one past it, as the edge search
        // reports it, which puts the centre guard where the alignment
        // expects it.
        const int right = 30 + 2 * int(symbol->modules.size()) - (c.type == EAN13 ? 0 : 1);
        d.m.clearCandidates(c.type);
        ASSERT_TRUE(d.m.prepareRow(ideal.band(), c.type, 2, 30, uint16_t(right)));
        const RowAlignment alignment = d.m.alignRow(c.type);
        d.m.matchAngle(c.type, 0.0f, 0, 0, alignment, true, judge, 30.0f, float(right));
        const std::vector<DigitResults>& lists = d.m.candidates();
        const std::string encoded = c.encoded;
        for (std::size_t p = 0; p < encoded.size(); ++p) {
            SCOPED_TRACE(p + 1);
            ASSERT_FALSE(lists[p].results.empty());
            const DigitResult& best = lists[p].results[0];
            EXPECT_EQ(best.digit, encoded[p] - '0');
            // The centre alignment may move the right half of an EAN-13 by a
            // column; the other types are matched where expected.
            if (c.type == EAN13) {
                EXPECT_LE(std::abs(best.shift), 1);
            } else {
                EXPECT_EQ(best.shift, 0);
            }
        }

        // Judged, the reading is the symbol's.
        DecodeResult current, best;
        judge.finishDecode(c.type, true, 0, lists, current, best);
        EXPECT_TRUE(best.valid);
        EXPECT_EQ(best.barcode, symbol->reading);
    }
}

TEST(DecodeRow, RowSetsOutsideTheBandAreRefused) {
    Rows d;
    const auto symbol = synth::makeSymbol(synth::SymbolType::EAN8, "96385074");
    const IdealBand ideal(*symbol);
    const PreparedBand band = ideal.band();
    EXPECT_FALSE(d.m.prepareRow(band, EAN8, 2, 40, 230)); // one past the band
    EXPECT_FALSE(d.m.prepareRow(band, EAN8, 0, 40, 173)); // rows above the band
    EXPECT_FALSE(d.m.prepareRow(band, EAN8, 4, 40, 173)); // rows below it
    EXPECT_FALSE(d.m.prepareRow(band, EAN8, 2, 173, 40));
    EXPECT_FALSE(d.m.prepareRow(PreparedBand(), EAN8, 2, 40, 173)); // no band at all
    EXPECT_TRUE(d.m.prepareRow(band, EAN8, 2, 40, 173));
}

// The band column of a strip column is ((R - L) x x) / W from L: the symbol's
// centre on a curved strip is reported so. The other grouping,
// (R - L) x (x / W), differs in the last bit now and then.
TEST(DecodeRow, CurvedCentreMultipliesBeforeDividing) {
    auto bits = [](float v) {
        uint32_t u;
        std::memcpy(&u, &v, sizeof u);
        return u;
    };
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> edge(0.0f, 230.0f);
    int differs = 0;
    for (int i = 0; i < 2000; ++i) {
        float L = edge(rng), R = edge(rng);
        if (L > R) std::swap(L, R);
        const int W = i % 2 ? 190 : 134;
        const int x = int(rng() % uint32_t(W));
        const float expected = L + ((R - L) * float(x)) / float(W);
        ASSERT_EQ(bits(RowMatcher::bandColumn(L, R, x, W)), bits(expected)) << L << " " << R << " " << x;
        if (bits(expected) != bits(L + (R - L) * (float(x) / float(W)))) ++differs;
    }
    EXPECT_GT(differs, 100); // the two groupings do part

    // A curved EAN-13 strip reports its guard's column so.
    Rows d;
    ReadingJudge judge(d.options);
    const auto symbol = synth::makeSymbol(synth::SymbolType::EAN13, "4006381333931");
    const IdealBand ideal(*symbol, 30);
    ASSERT_TRUE(d.m.prepareRow(ideal.band(), EAN13, 2, 30, 220));
    const RowAlignment a = d.m.alignRow(EAN13);
    ASSERT_GE(a.score, d.options.minAlignmentScoreCurved);
    const int W = int(d.options.symbolWidth[EAN13]);
    for (const auto& [L, R] : {std::pair{30.0f, 220.0f}, {29.3f, 221.7f}, {31.1f, 218.9f}, {0.7f, 229.9f}}) {
        SCOPED_TRACE(L);
        const float centre = d.m.matchAngle(EAN13, 55.0f, 0, 0, a, false, judge, L, R);
        // The guard placement chosen, whichever of the rivals it is.
        bool placed = false;
        for (int g = 0; g < a.guardCount; ++g)
            placed = placed || bits(centre) == bits(L + ((R - L) * float(a.guards[std::size_t(g)])) / float(W));
        EXPECT_TRUE(placed) << centre;
    }
}

TEST(DecodeRowSets, UnusualOptionsEndAndStayInside) {
    BarcodeDecoder<float> d(0);
    const auto symbol = synth::makeSymbol(synth::SymbolType::EAN8, "96385074");
    d.options.edgeJitter = 2;
    d.options.edgeJitterStep = 0;
    d.options.extraRowSets = 40; // row sets far outside the band are skipped
    d.options.continueAfterSuccess = true;
    const IdealBand ideal(*symbol);
    d.decodeType(ideal.band(), EAN8, 0.0f);
    EXPECT_TRUE(d.best().valid);
    EXPECT_EQ(d.best().barcode, "96385074");

    // An edge at the very end of the profile: the symbol runs into the band's
    // right edge.
    BarcodeDecoder<float> e(0);
    IdealBand cut(*symbol);
    fill<float>(cut.gray.view.subView(170, 0, 60, 5), 0.0f);
    e.decodeType(cut.band(), EAN8, 0.0f);
    EXPECT_FALSE(e.best().valid);
}

} // namespace
