#include "image/KiroImageOps.h"
#include "scanline/BarcodeDecoder.h"
#include "symbology/SymbologyTables.h"
#include "synth/Symbol.h"

#include <gtest/gtest.h>

#include <cstdlib>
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
void setStrip(BarcodeDecoder<float>& d, const std::vector<float>& profile, int at) {
    d.rowStrip.release();
    d.rowStrip.allocate(190, 5, 15);
    fill<float>(d.rowStrip.view, 0.5f);
    for (uint32_t y = 0; y < 5; ++y)
        for (std::size_t i = 0; i < profile.size(); ++i)
            d.rowStrip.view(uint32_t(at + int(i)), y) = profile[i];
}

TEST(DecodeDigit, ExactProfileScoresOneAtItsOffset) {
    BarcodeDecoder<float> d(0);
    const int k = encodingIndex(7, ENC_G);
    setStrip(d, moduleProfile(d.digitPatches[k]), 20 + 2);
    DigitResults results;
    d.decodeDigit(EAN13, 2, 20, 33, 5, -4, 0.0f, results);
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
    BarcodeDecoder<float> d(0);
    const int k = encodingIndex(4, ENC_L);
    setStrip(d, moduleProfile(d.digitPatches[k]), 20 + 3);
    DigitResults flat, curved;
    d.decodeDigit(EAN13, 3, 20, 33, 0, 0, 0.0f, flat);
    d.decodeDigit(EAN13, 3, 20, 33, 0, 0, 10.0f, curved);
    ASSERT_FALSE(curved.results.empty());
    EXPECT_EQ(curved.results[0].shift, 3);
    EXPECT_NEAR(curved.results[0].score, 1.0f, 1e-5f);
    for (const DigitResult& c : flat.results) EXPECT_LT(c.score, 0.999f);
}

TEST(DecodeDigit, PositionsCompareOnlyTheirSets) {
    BarcodeDecoder<float> d(0);
    // An R pattern at position 1 (L only) and at position 7 (R only).
    setStrip(d, moduleProfile(d.digitPatches[encodingIndex(5, ENC_R)]), 6);
    DigitResults first, seventh, none;
    d.decodeDigit(EAN13, 1, 6, 19, 0, 0, 0.0f, first);
    d.decodeDigit(EAN13, 7, 6, 19, 0, 0, 0.0f, seventh);
    for (const DigitResult& c : first.results) EXPECT_EQ(c.encodingType, ENC_L);
    ASSERT_FALSE(seventh.results.empty());
    EXPECT_EQ(seventh.results[0].encoding, encodingIndex(5, ENC_R));
    d.decodeDigit(UPCE, 7, 6, 19, 0, 0, 0.0f, none); // no patches allowed there
    EXPECT_TRUE(none.results.empty());
    d.decodeDigit(EAN13, 12, 185, 198, 0, 0, 0.0f, none); // every offset leaves the strip
    EXPECT_TRUE(none.results.empty());
}

// A prepared band holding an ideal symbol at 2 pixels per module from
// column `left`, so that the row set needs (almost) no stretching.
void setBand(BarcodeDecoder<float>& d, const synth::Symbol& symbol, int left = 40) {
    d.resampledGray.release();
    d.resampledGray.allocate(230, 5, 15);
    fill<float>(d.resampledGray.view, 1.0f);
    for (uint32_t y = 0; y < 5; ++y)
        for (std::size_t m = 0; m < symbol.modules.size(); ++m)
            for (int i = 0; i < 2; ++i)
                d.resampledGray.view(uint32_t(left + 2 * int(m) + i), y) = symbol.modules[m] ? 0.0f : 1.0f;
    d.grayInput = true;
    d.inputWidth = 230;
}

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
        BarcodeDecoder<float> d(0);
        const auto symbol = synth::makeSymbol(c.symbolType, c.number);
        ASSERT_TRUE(symbol);
        setBand(d, *symbol, 30);
        // The last bar's column; for EAN-13 one past it, as the edge search
        // reports it, which puts the centre guard where the alignment
        // expects it.
        const int right = 30 + 2 * int(symbol->modules.size()) - (c.type == EAN13 ? 0 : 1);
        d.digitCandidates.assign(numEncodedDigits[c.type], DigitResults());
        d.currentResult.reset();
        ASSERT_TRUE(d.decodeRow(c.type, 2, 30, uint16_t(right), 0, 0, false));
        const std::string encoded = c.encoded;
        for (std::size_t p = 0; p < encoded.size(); ++p) {
            SCOPED_TRACE(p + 1);
            ASSERT_FALSE(d.digitCandidates[p].results.empty());
            const DigitResult& best = d.digitCandidates[p].results[0];
            EXPECT_EQ(best.digit, encoded[p] - '0');
            // The centre alignment may move the right half of an EAN-13 by a
            // column; the other types are matched where expected.
            if (c.type == EAN13) {
                EXPECT_LE(std::abs(best.shift), 1);
            } else {
                EXPECT_EQ(best.shift, 0);
            }
        }

        // Finished, the reading is the symbol's.
        d.currentType = c.type;
        d.ready = true;
        d.finishDecode(0);
        EXPECT_TRUE(d.bestResult.valid);
        EXPECT_EQ(d.bestResult.barcode, symbol->reading);
    }
}

TEST(DecodeRow, RowSetsOutsideTheBandAreRefused) {
    BarcodeDecoder<float> d(0);
    const auto symbol = synth::makeSymbol(synth::SymbolType::EAN8, "96385074");
    setBand(d, *symbol);
    d.digitCandidates.assign(8, DigitResults());
    EXPECT_FALSE(d.decodeRow(EAN8, 2, 40, 230, 0, 0, false)); // one past the band
    EXPECT_FALSE(d.decodeRow(EAN8, 0, 40, 173, 0, 0, false)); // rows above the band
    EXPECT_FALSE(d.decodeRow(EAN8, 4, 40, 173, 0, 0, false)); // rows below it
    EXPECT_FALSE(d.decodeRow(EAN8, 2, 173, 40, 0, 0, false));
    for (const DigitResults& list : d.digitCandidates) EXPECT_TRUE(list.results.empty());
    EXPECT_FALSE(d.decodeRowSet(EAN8, 5, 230, false));
    EXPECT_FALSE(d.decodeRowSet(EAN8, 2, 231, false));
}

TEST(DecodeRowSets, UnusualOptionsEndAndStayInside) {
    BarcodeDecoder<float> d(0);
    const auto symbol = synth::makeSymbol(synth::SymbolType::EAN8, "96385074");
    d.options.edgeJitter = 2;
    d.options.edgeJitterStep = 0;
    d.options.extraRowSets = 40;
    d.options.continueAfterSuccess = true;
    setBand(d, *symbol);
    d.ready = true;
    d.decodeMultiRowSets(EAN8, false);
    EXPECT_TRUE(d.ready);
    d.finishDecode(0);
    EXPECT_EQ(d.bestResult.barcode, "96385074");

    // An edge at the very end of the profile: the symbol runs into the band's
    // right edge.
    BarcodeDecoder<float> e(0);
    setBand(e, *symbol);
    fill<float>(e.resampledGray.view.subView(170, 0, 60, 5), 0.0f);
    e.ready = true;
    e.decodeMultiRowSets(EAN8, false);
    e.finishDecode(0);
    EXPECT_FALSE(e.bestResult.valid);
}

} // namespace
