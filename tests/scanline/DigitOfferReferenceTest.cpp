// decodeDigit offers only the scores its candidate lists can keep; these
// tests hold it to the plain form that offers every score, bit for bit, and
// hold whole decodes to results that do not depend on what earlier decodes
// left in the decoder's tables.

#include "SynthFrames.h"
#include "image/KiroImageOps.h"
#include "scanline/BarcodeDecoder.h"
#include "scanline/BandPreparation.h"
#include "scanline/EdgeSearch.h"
#include "scanline/ReadingJudge.h"
#include "scanline/RowMatcher.h"
#include "symbology/SymbologyTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using namespace scanline_test;

// decodeDigit without any pruning: every patch of every offset is offered to
// the offset list, and every entry of that list to the position list.
void referenceDecodeDigit(const RowMatcher& m, const BarcodeDecodeOptions& o, const KiroImageView<float>& strip,
                          BCDTypes type, unsigned short position, unsigned short startColumn, short shiftOffset,
                          short secondShiftOffset, float curvatureAngle, DigitResults& results) {
    // The patterns come from the matcher under test, so a difference between the two results lies
    // in the search and the list handling, not in the patches.
    const DigitPatterns& d = m.patterns();
    // Positions count from 1, the table from 0.
    const std::vector<uint16_t>& allowed = d.positionEncodings[type][position - 1].allowedEncodings;
    const uint32_t dw = o.digitWidth;
    const uint32_t ph = o.patchHeight;
    // An angle above zero widens the search on both sides; a flat symbol keeps the base range.
    int r = o.digitSearchRange;
    if (curvatureAngle > 0) r += o.digitSearchRangeCurved;
    // One buffer serves every offset. It has a marker column on each side of the digit: with 14
    // columns and 5 rows that is 16 x 5 floats.
    std::vector<float> pixels(std::size_t(dw + 2) * ph);
    const KiroImageView<float> view(dw + 2, ph, dw + 2, pixels.data());
    for (int off = -r; off <= r; off += o.digitSearchStep) {
        const int from = int(startColumn) + off;
        // The whole window must lie inside the strip. For a strip of 190 and a digit of 14, column
        // 176 is the last start accepted. The sums are done in int so that a start left of the
        // strip is negative and does not wrap.
        if (from < 0 || from + int(dw) > int(strip.width)) continue;
        for (uint32_t y = 0; y < ph; ++y) {
            // The markers, 0 on the left and 1 on the right, are written again for each offset
            // because the normalisation below overwrites the buffer. They also give a window of
            // constant grey some variance.
            view.row(y)[0] = 0.0f;
            for (uint32_t x = 0; x < dw; ++x) view.row(y)[x + 1] = strip.row(y)[from + int(x)];
            view.row(y)[dw + 1] = 1.0f;
        }
        normalizeView<float>(view);
        std::vector<uint16_t> encodings;
        std::vector<const KiroImageView<float>*> patches;
        for (uint16_t k : allowed)
            if (d.digitPatches[k].patch.width == dw + 2 && d.digitPatches[k].patch.height == ph) {
                // Both vectors grow together, so index i means the same encoding in encodings,
                // patches and scores.
                encodings.push_back(k);
                patches.push_back(&d.digitPatches[k].patch);
            }
        std::vector<float> scores(patches.size());
        dotProductViews<float>(view, patches.data(), patches.size(), scores.data());
        // A new list for each offset: the position limits choose among the encodings at one
        // offset, while the digit limits choose among the survivors of all offsets.
        DigitResults offsetList;
        for (std::size_t i = 0; i < patches.size(); ++i) {
            DigitResult c;
            c.digit = d.digitPatches[encodings[i]].digit;
            c.encoding = encodings[i];
            c.score = scores[i];
            // Both shifts move with the offset and differ just in their base. With bases 1 and -2,
            // offset 3 gives 4 and 1.
            c.shift = int16_t(off + shiftOffset);
            c.secondShift = int16_t(secondShiftOffset + off);
            c.encodingType = d.digitPatches[encodings[i]].encodingType;
            // A correlation cannot fall below -1, so here the gap and the count do the trimming;
            // digitMinScore applies first in the loop below.
            offsetList.add(c, -1.0f, o.positionMaxGap, o.positionMaxCount);
        }
        for (const DigitResult& c : offsetList.results)
            results.add(c, o.digitMinScore, o.digitMaxGap, o.digitMaxCount);
    }
}

// Stricter than ==, since 0.0 and -0.0 differ here, but a NaN equals another with the same bits.
bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void expectSameLists(const DigitResults& a, const DigitResults& b) {
    // The entries are compared by index, so order counts too. A size mismatch leaves this helper
    // before the loop can read past the shorter list; the calling test goes on.
    ASSERT_EQ(a.results.size(), b.results.size());
    for (std::size_t i = 0; i < a.results.size(); ++i) {
        const DigitResult& x = a.results[i];
        const DigitResult& y = b.results[i];
        EXPECT_EQ(x.digit, y.digit);
        EXPECT_EQ(x.encoding, y.encoding);
        EXPECT_TRUE(sameBits(x.score, y.score)) << x.score << " " << y.score;
        EXPECT_EQ(x.shift, y.shift);
        EXPECT_EQ(x.secondShift, y.secondShift);
        EXPECT_EQ(x.encodingType, y.encodingType);
    }
}

// Strips of noise, of bar-like runs and of patch profiles laid side by side,
// under the default list limits and under looser ones that keep more.
TEST(DecodeDigit, MatchesUnprunedReferenceBitForBit) {
    struct Limits {
        uint16_t positionCount;
        float positionGap;
        float minScore;
    };
    // The first row keeps a single entry per offset. The third has a minimum score below any
    // correlation, so no entry is dropped for its score.
    const Limits limits[] = {{1, 0.01f, 0.7f}, {3, 0.2f, 0.7f}, {4, 1.0f, -2.0f}, {2, 0.05f, 0.2f}};
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> run(1, 9);
    // Counts the reference entries, so that the test cannot pass by comparing nothing but empty
    // lists.
    int compared = 0;
    for (const Limits& l : limits) {
        BarcodeDecodeOptions o(0, 0.0f);
        // The limits are set before the matcher is built from the options, and the reference gets
        // the same object, so both sides work under the same limits.
        o.positionMaxCount = l.positionCount;
        o.positionMaxGap = l.positionGap;
        o.digitMinScore = l.minScore;
        RowMatcher m(o);
        const DigitPatterns& d = m.patterns();
        ImagePair strip;
        for (int trial = 0; trial < 12; ++trial) {
            strip.release();
            strip.allocate(190, o.patchHeight, 15);
            const KiroImageView<float>& s = strip.view;
            std::vector<float> line(s.width);
            if (trial % 3 == 0)
                for (float& v : line) v = unit(rng);
            // Alternating light and dark runs of 1 to 9 pixels, light first; the inner bound on x
            // cuts the last run at the strip's end.
            if (trial % 3 == 1)
                for (uint32_t x = 0, dark = 0; x < s.width; dark ^= 1)
                    for (int i = run(rng); i > 0 && x < s.width; --i) line[x++] = dark ? 0.1f : 0.9f;
            if (trial % 3 == 2)
                for (uint32_t x = 0; x < s.width; ++x) {
                    // Each 14-pixel slot shows another patch: slots 0, 1 and 2 take encodings 0, 7
                    // and 14. The 1 + skips the left marker column, so just the digit's own
                    // columns are copied.
                    const auto& p = d.digitPatches[std::size_t(x / 14 * 7 % numEncodings)].patch;
                    line[x] = p(1 + x % 14, 0);
                }
            // All rows share one line, but each pixel gets its own noise of up to 0.02, so the
            // rows are not identical.
            for (uint32_t y = 0; y < s.height; ++y)
                for (uint32_t x = 0; x < s.width; ++x) s(x, y) = line[x] + 0.02f * unit(rng);
            for (BCDTypes type : {EAN13, EAN8, UPCE})
                for (unsigned short p = 1; p <= numEncodedDigits[type]; ++p) {
                    // Digits sit 14 columns apart from column 3, so position 12 starts at 157. At
                    // position 1 an offset below -3 leaves the strip and must be skipped by both
                    // versions.
                    const unsigned short start = uint16_t(3 + 14 * (p - 1));
                    // Odd trials use the wider curved range. The strip kind repeats every 3 trials
                    // and the angle every 2, so 12 trials give each kind both angles.
                    const float angle = trial % 2 ? 20.0f : 0.0f;
                    DigitResults got, want;
                    m.decodeDigit(s, type, p, start, uint16_t(start + 13), 1, -2, angle, got);
                    referenceDecodeDigit(m, o, s, type, p, start, 1, -2, angle, want);
                    expectSameLists(got, want);
                    compared += int(want.results.size());
                }
        }
    }
    EXPECT_GT(compared, 0);
}

// Floats are compared by their bits; of runInfos just the number of entries is compared.
bool sameResult(const DecodeResult& a, const DecodeResult& b) {
    if (a.barcode != b.barcode || a.valid != b.valid || a.bcType != b.bcType || a.promising != b.promising ||
        a.hasBounds != b.hasBounds || a.usedWholeImageWidth != b.usedWholeImageWidth ||
        a.runInfos.size() != b.runInfos.size())
        return false;
    for (float DecodeResult::*f :
         {&DecodeResult::score, &DecodeResult::probability, &DecodeResult::leftPos, &DecodeResult::rightPos,
          &DecodeResult::curvatureAngle, &DecodeResult::warpCentre})
        if (!sameBits(a.*f, b.*f)) return false;
    return true;
}

// The row resampler keeps tables for a few sizes; which of them a decode
// finds built never shows in its result.
TEST(DecodeRow, ResultsDoNotDependOnEarlierDecodes) {
    std::vector<synth::Frame> frames;
    std::mt19937 rng(9);
    for (auto type : {synth::SymbolType::EAN13, synth::SymbolType::UPCA, synth::SymbolType::EAN8,
                      synth::SymbolType::UPCE}) {
        const auto symbol = synth::makeSymbol(type, randomDigits(type, rng));
        ASSERT_TRUE(symbol);
        synth::RenderSettings settings;
        settings.blur = 0.3;
        settings.noise = 2.0;
        const auto frame = synth::renderFrame(*symbol, settings, 3);
        ASSERT_TRUE(frame);
        frames.push_back(*frame);
    }
    // Frames without a barcode are mixed in, so that decodes which find nothing also come before
    // and after the others.
    for (int kind = 0; kind < 3; ++kind) frames.push_back(emptyFrame(kind, false, uint32_t(40 + kind)));

    // This decoder lives through all the decodes and gathers state, while the one it is compared
    // with is built anew for each decode.
    BarcodeDecoder<float> held(0);
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < frames.size(); ++i) {
            // The second pass runs backwards, so a frame that followed its predecessor in the
            // first pass now follows its successor.
            synth::Frame& f = frames[pass == 0 ? i : frames.size() - 1 - i];
            // 0 decodes as flat, -1 tries every angle.
            for (float curvature : {0.0f, -1.0f}) {
                BarcodeDecoder<float> fresh(0);
                DecodeResult a, b;
                ASSERT_EQ(f.channels, 1);
                held.decode(greyView(f), a, BCT_NONE, 0, curvature, {});
                fresh.decode(greyView(f), b, BCT_NONE, 0, curvature, {});
                // On pass 1 the printed i counts from the end: with 7 frames, i = 0 is frame 6.
                EXPECT_TRUE(sameResult(a, b)) << "frame " << i << " pass " << pass;
            }
        }
}

} // namespace

namespace {

// A row whose digit lists are the only ones enumerated stops matching at its
// first position without a candidate. Trying the same angle twice merges the
// same lists twice, which changes no list, but makes the lists no longer the
// only ones, so every position is matched: the two must agree to the bit.
TEST(MatchPositions, StoppingAtAnEmptyPositionKeepsEveryResult) {
    std::vector<synth::Frame> frames;
    std::mt19937 rng(13);
    for (auto type : {synth::SymbolType::EAN13, synth::SymbolType::UPCA, synth::SymbolType::EAN8,
                      synth::SymbolType::UPCE}) {
        const auto symbol = synth::makeSymbol(type, randomDigits(type, rng));
        ASSERT_TRUE(symbol);
        for (double blur : {0.2, 0.9}) {
            synth::RenderSettings settings;
            settings.blur = blur;
            settings.noise = 2.0;
            const auto frame = synth::renderFrame(*symbol, settings, 5);
            ASSERT_TRUE(frame);
            frames.push_back(*frame);
        }
    }
    for (int kind = 0; kind < 3; ++kind)
        for (uint32_t seed = 0; seed < 3; ++seed) frames.push_back(emptyFrame(kind, false, 60 + seed));

    const BarcodeDecodeOptions o(0, 0.0f);
    BandPreparation bands(o);
    EdgeSearch edges(o);
    // Each matcher holds its own candidate lists, so the two ways of matching cannot mix.
    RowMatcher once(o), twice(o);
    ReadingJudge judge(o);
    int judged = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        ASSERT_EQ(frames[i].channels, 1);
        // The prepared band is read only after a setup that succeeded.
        if (!bands.setupDecode(greyView(frames[i]), 0)) continue;
        const PreparedBand band = bands.prepared();
        for (BCDTypes type : o.flatTypes) {
            // The centre row set of the 5-row band.
            const auto found =
                edges.findEdges(band.gray.subView(0, 0, band.gray.width, 5), type, band.inputWidth);
            if (!found) continue;
            const float left = float(found->left), right = float(found->right);
            DecodeResult current[2], best[2];
            int k = 0;
            for (RowMatcher* m : {&once, &twice}) {
                // The matchers are reused for every frame and type, and matching merges into the
                // lists already there, so leftovers would count as candidates of this row.
                m->clearCandidates(type);
                ASSERT_TRUE(m->prepareRow(band, type, 2, found->left, found->right));
                const RowAlignment a = m->alignRow(type);
                // The first matcher runs once and is told that its lists are the only ones; the
                // second runs twice and is told they are not. The warpCentre kept for the second
                // comes from its last pass.
                for (int pass = 0; pass < (m == &once ? 1 : 2); ++pass)
                    current[k].warpCentre = m->matchAngle(type, 0.0f, 0, 0, a, m == &once, judge, left, right);
                current[k].leftPos = left;
                current[k].rightPos = right;
                current[k].hasBounds = true;
                // Both list sets go through the same judge, each with its own current and best
                // result, which start fresh for every type.
                judge.finishDecode(type, true, 0.0f, m->candidates(), current[k], best[k]);
                ++k;
            }
            EXPECT_TRUE(sameResult(current[0], current[1])) << "frame " << i;
            EXPECT_TRUE(sameResult(best[0], best[1])) << "frame " << i;
            ++judged;
        }
    }
    // Fails if every frame was skipped for lack of a band or edges.
    EXPECT_GT(judged, 0);
}

} // namespace
