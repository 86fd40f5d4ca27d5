/*
 * Checks how the decoder cuts a band of rows from a camera frame, resamples it and keeps its
 * buffers from one frame to the next. Hand-made frames whose grey levels encode the row number
 * show which rows were cut, while rendered symbols drive complete decodes. The tests set up or
 * decode a frame first and then read the band stage, since its state describes the latest frame.
 * Several tests keep one decoder across many frames on purpose, because the state carried over is
 * what they examine.
 */
#include "SynthFrames.h"
#include "scanline/BarcodeDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace scanline_test;

// A grey frame whose row y holds the value y mod 251 + column parity, so that
// the band's rows can be recognised.
std::vector<unsigned char> rowCodedFrame(uint32_t w, uint32_t h) {
    std::vector<unsigned char> pixels(std::size_t(w) * h);
    // The largest value is 250 + 1 = 251, so the cast to a byte never wraps. Rows 251 apart look
    // the same: rows 224 and 475 both hold 224 in even columns.
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) pixels[std::size_t(y) * w + x] = (unsigned char)(y % 251 + (x & 1));
    return pixels;
}

// The view is built on the vector's own storage, so the vector must outlive it and must not be
// resized meanwhile. The non-const reference keeps a temporary from being passed.
KiroImageView<unsigned char> view(std::vector<unsigned char>& pixels, uint32_t w, uint32_t h) {
    return KiroImageView<unsigned char>(w, h, w, pixels.data());
}

void expectInUnitRange(const KiroImageView<float>& v) {
    for (uint32_t y = 0; y < v.height; ++y)
        for (uint32_t x = 0; x < v.width; ++x) {
            // A not-a-number sample fails both comparisons, so this also catches a failed
            // normalisation.
            EXPECT_GE(v(x, y), 0.0f);
            EXPECT_LE(v(x, y), 1.0f);
        }
}

TEST(SetupDecode, GreyFrameGivesBandAroundCentreRow) {
    BarcodeDecoder<float> d(0);
    std::vector<unsigned char> pixels = rowCodedFrame(640, 480);
    d.setupDecode(view(pixels, 640, 480));
    ASSERT_TRUE(d.ready);
    const PreparedBand band = d.bandPreparation().prepared();
    EXPECT_EQ(band.inputWidth, 640);
    EXPECT_TRUE(band.grayInput);
    const KiroImageView<float>& cut = d.bandPreparation().cutGray();
    ASSERT_EQ(cut.width, 640u);
    ASSERT_EQ(cut.height, 5u);
    // The centre row of 480 is (480 - 1) / 2 = 239, and five rows around it are 237 to 241. Column
    // 0 has parity 0, so the sample equals the row number; the cut still holds raw grey levels,
    // unlike the resampled band.
    for (uint32_t y = 0; y < 5; ++y) EXPECT_EQ(cut(0, y), float(237 + y));
    EXPECT_EQ(band.gray.width, 230u);
    EXPECT_EQ(band.gray.height, 5u);
    expectInUnitRange(band.gray);
    EXPECT_TRUE(band.red.empty());
    EXPECT_EQ(d.best().barcode, "-------------");
}

TEST(SetupDecode, BandMustFitIntoTheFrame) {
    BarcodeDecoder<float> d(0);
    std::vector<unsigned char> pixels = rowCodedFrame(640, 480);
    struct Case {
        short rowOffset;
        bool fits;
        float firstRow;
    };
    // The first row is 237 + offset. Offset 238 gives rows 475 to 479, the last five of the frame,
    // and -237 gives rows 0 to 4; -238 would start at row -1. The cases go from misfit to fit and
    // back, so the shared decoder has to both set and clear its ready flag.
    for (const Case& c : {Case{240, false, 0}, Case{238, true, 475 % 251}, Case{-237, true, 0},
                          Case{-238, false, 0}, Case{30000, false, 0}, Case{-30000, false, 0}}) {
        SCOPED_TRACE(c.rowOffset);
        // The offset has to be set before the setup call, which places the band by it.
        d.rowOffset = c.rowOffset;
        d.setupDecode(view(pixels, 640, 480));
        EXPECT_EQ(d.ready, c.fits);
        if (c.fits) {
            EXPECT_EQ(d.bandPreparation().cutGray()(0, 0), c.firstRow);
        }
    }
}

TEST(SetupDecode, LowFrameIsUsedWithAllItsRows) {
    BarcodeDecoder<float> d(0);
    std::vector<unsigned char> pixels = rowCodedFrame(640, 3);
    d.setupDecode(view(pixels, 640, 3));
    ASSERT_TRUE(d.ready);
    EXPECT_EQ(d.bandPreparation().cutGray().height, 3u);
    // Only the cut shrinks to three rows; the resampled band keeps its height of 5.
    EXPECT_EQ(d.bandPreparation().prepared().gray.height, 5u);
}

TEST(SetupDecode, ResampledWidthIsComputedAsTheResamplerDoes) {
    BarcodeDecoder<float> d(0);
    // Width 100 is below the nominal 230, so that band is stretched instead of shrunk.
    for (uint32_t w : {540u, 1080u, 640u, 231u, 100u}) {
        SCOPED_TRACE(w);
        std::vector<unsigned char> pixels = rowCodedFrame(w, 20);
        d.setupDecode(view(pixels, w, 20));
        ASSERT_TRUE(d.ready);
        // The quotient is rounded to float before the multiplication. For 540 and 1080 the product
        // lands just above 230 and the ceiling makes it 231, so regrouping the expression or using
        // double could change the expected width.
        const uint32_t expected = uint32_t(std::ceil(float(w) * (230.0f / float(w))));
        EXPECT_EQ(d.bandPreparation().prepared().gray.width, expected);
        if (w == 540 || w == 1080) {
            EXPECT_EQ(expected, 231u);
        }
    }
}

TEST(SetupDecode, BadFramesClearReady) {
    BarcodeDecoder<float> d(0);
    std::vector<unsigned char> pixels(16, 0);
    // Each of the three views has a single defect: no width, no height, then no pixels.
    d.setupDecode(KiroImageView<unsigned char>(0, 4, 0, pixels.data()));
    EXPECT_FALSE(d.ready);
    d.setupDecode(KiroImageView<unsigned char>(4, 0, 4, pixels.data()));
    EXPECT_FALSE(d.ready);
    d.setupDecode(KiroImageView<unsigned char>(4, 4, 4, nullptr));
    EXPECT_FALSE(d.ready);

    DecodeResult r;
    // Decoding an empty frame still has to fill in the result, with the dashes as its text.
    d.decode(KiroImageView<unsigned char>(0, 0, 0, nullptr), r, BCT_EAN13, 0, 0.0f, {});
    EXPECT_FALSE(r.valid);
    EXPECT_EQ(r.barcode, "-------------");
}

// Every buffer of the decoder, for comparing addresses between frames.
std::vector<const float*> buffers(const BarcodeDecoder<float>& d) {
    // The visiting order is the same on each call, so two lists can be compared element by
    // element. The pointers are only compared, never read through.
    std::vector<const float*> all;
    auto add = [&](const ImagePair& p) { all.push_back(p.image.data); };
    d.bandPreparation().visitBuffers(add);
    d.rowMatcher().visitBuffers(add);
    return all;
}

TEST(SetupDecode, EqualFramesReuseEveryBuffer) {
    // The decoder outlives both colour passes, whereas the baseline list starts afresh in each:
    // grey and colour frames need not share a buffer layout.
    BarcodeDecoder<float> d(0);
    std::mt19937 rng(7);
    auto frameOf = [&](bool colour, int seed) {
        synth::RenderSettings s;
        s.colour = colour;
        s.blur = 0.3;
        s.noise = 3;
        const auto symbol =
            synth::makeSymbol(synth::SymbolType::EAN13, randomDigits(synth::SymbolType::EAN13, rng));
        return *synth::renderFrame(*symbol, s, uint64_t(seed));
    };
    for (bool colour : {false, true}) {
        SCOPED_TRACE(colour);
        std::vector<const float*> first;
        for (int i = 0; i < 4; ++i) {
            synth::Frame f = frameOf(colour, i);
            DecodeResult r;
            if (colour)
                d.decode(colourView(f), r, BCT_NONE, 0, -1.0f, {});
            else
                d.decode(greyView(f), r, BCT_NONE, 0, -1.0f, {});
            // The first frame of a pass may allocate; the three after it, each with another random
            // number and noise seed, must leave all addresses unchanged.
            if (i == 0) {
                first = buffers(d);
            } else {
                EXPECT_EQ(buffers(d), first);
            }
        }
    }

    // A narrower frame keeps the band images; the resampled ones follow W.
    std::vector<unsigned char> pixels = rowCodedFrame(640, 100);
    // The narrower views below reuse these 640 x 100 samples with a shorter row length, so they
    // stay inside the vector. The picture is sheared by that, which is harmless as only sizes and
    // addresses are checked.
    d.setupDecode(view(pixels, 640, 100));
    const BandPreparation& stage = d.bandPreparation();
    const float* band = stage.cutGray().data;
    const float* resampled = stage.prepared().gray.data;
    d.setupDecode(view(pixels, 600, 100)); // W stays 230
    EXPECT_EQ(stage.cutGray().data, band);
    EXPECT_EQ(stage.prepared().gray.data, resampled);
    d.setupDecode(view(pixels, 540, 100)); // W becomes 231
    EXPECT_EQ(stage.cutGray().data, band);
    EXPECT_EQ(stage.prepared().gray.width, 231u);
}

// A grey frame that needs bigger band images releases all four, and a later
// colour frame must not take the released images (whose sizes stay) for
// reusable ones; likewise the resampled planes.
TEST(SetupDecode, ColourAfterBiggerGreyFrameAllocatesAgain) {
    // Must stay outside the loop: a fresh decoder per step would have no earlier buffers to
    // mistake for its own.
    BarcodeDecoder<float> d(0);
    // Neither the last left-half nor the first right-half character repeats
    // the centre guard's alternation, so the flat centre alignment holds.
    const auto symbol = synth::makeSymbol(synth::SymbolType::EAN13, "4006381333931");
    ASSERT_TRUE(symbol);
    struct Step {
        int width;
        bool colour;
    };
    // The 1080 step needs wider band images than 640; the 540 step needs only wider resampled
    // planes, 231 columns instead of 230. Each is followed by a colour frame that has to cope with
    // what the grey one left behind.
    for (const Step& step :
         {Step{640, true}, Step{1080, false}, Step{640, true}, Step{540, false}, Step{640, true}}) {
        SCOPED_TRACE(step.width);
        synth::RenderSettings s;
        s.width = step.width;
        s.colour = step.colour;
        s.span = 0.7;
        s.blur = 0.3;
        s.noise = 2;
        synth::Frame f = *synth::renderFrame(*symbol, s, 5);
        DecodeResult r;
        if (step.colour)
            d.decode(colourView(f), r, BCT_EAN13, 0, 0.0f, {});
        else
            d.decode(greyView(f), r, BCT_EAN13, 0, 0.0f, {});
        // Here the proof is the number read back, not buffer addresses, since reallocation is
        // expected.
        EXPECT_TRUE(r.valid);
        EXPECT_EQ(r.barcode, "4006381333931");
    }
}

} // namespace
