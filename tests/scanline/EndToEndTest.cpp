// Whole decodes of rendered frames through BarcodeDecoder::decode.

#include "SynthFrames.h"
#include "scanline/BarcodeDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace scanline_test;
using synth::SymbolType;

BCTypes callerType(SymbolType type) {
    switch (type) {
    case SymbolType::EAN13:
        return BCT_EAN13;
    case SymbolType::UPCA:
        return BCT_UPCA;
    case SymbolType::EAN8:
        return BCT_EAN8;
    case SymbolType::UPCE:
        return BCT_UPCE;
    }
    return BCT_NONE;
}

DecodeResult decodeFrame(BarcodeDecoder<float>& d, synth::Frame& f, BCTypes type, float curvature) {
    DecodeResult r;
    if (f.channels == 3)
        d.decode(colourView(f), r, type, 0, curvature, {});
    else
        d.decode(greyView(f), r, type, 0, curvature, {});
    return r;
}

struct RateCase {
    const char* name;
    SymbolType type;
    double blur;
    bool colour;
    bool expectedType;
    double angle;    // rendered curvature
    float curvature; // handed to the decoder
    double minRate;
    int maxMisreads;
};

// Rates at least those asked of the decoder (every type at 98 % when sharp,
// curved EAN-13 and UPC-A at 90 % when every angle is tried), less a margin
// for the small sample; a wrong valid reading is never allowed.
TEST(EndToEnd, RenderedFramesDecodeAtExpectedRates) {
    const RateCase cases[] = {
        {"ean13 sharp", SymbolType::EAN13, 0.1, false, true, 0, 0, 0.95, 0},
        {"ean13 blur 0.3", SymbolType::EAN13, 0.3, false, true, 0, 0, 0.95, 0},
        {"ean13 blur 0.45", SymbolType::EAN13, 0.45, false, true, 0, 0, 0.95, 0},
        {"upca sharp", SymbolType::UPCA, 0.1, false, true, 0, 0, 0.95, 0},
        {"upca blur 0.45", SymbolType::UPCA, 0.45, false, true, 0, 0, 0.95, 0},
        {"ean8 sharp", SymbolType::EAN8, 0.1, false, true, 0, 0, 0.95, 0},
        {"ean8 blur 0.45", SymbolType::EAN8, 0.45, false, true, 0, 0, 0.95, 0},
        {"upce sharp", SymbolType::UPCE, 0.1, false, true, 0, 0, 0.95, 0},
        {"upce blur 0.45", SymbolType::UPCE, 0.45, false, true, 0, 0, 0.95, 0},
        {"ean13 colour", SymbolType::EAN13, 0.3, true, true, 0, 0, 0.95, 0},
        {"upca colour", SymbolType::UPCA, 0.3, true, true, 0, 0, 0.95, 0},
        {"ean8 colour", SymbolType::EAN8, 0.3, true, true, 0, 0, 0.95, 0},
        {"upce colour", SymbolType::UPCE, 0.3, true, true, 0, 0, 0.95, 0},
        {"ean13 any type", SymbolType::EAN13, 0.3, false, false, 0, 0, 0.95, 0},
        {"ean8 any type", SymbolType::EAN8, 0.3, false, false, 0, 0, 0.95, 0},
        {"upce any type", SymbolType::UPCE, 0.3, false, false, 0, 0, 0.95, 0},
        {"ean13 flat all angles", SymbolType::EAN13, 0.3, false, true, 0, -1, 0.95, 0},
        {"ean8 all angles", SymbolType::EAN8, 0.3, false, true, 0, -1, 0.95, 0},
        {"ean13 55 all angles", SymbolType::EAN13, 0.3, false, true, 55, -1, 0.85, 0},
        {"ean13 72 all angles", SymbolType::EAN13, 0.3, false, true, 72, -1, 0.85, 0},
        {"ean13 90 all angles", SymbolType::EAN13, 0.3, false, true, 90, -1, 0.85, 0},
        {"upca 72 all angles colour", SymbolType::UPCA, 0.3, true, true, 72, -1, 0.85, 0},
        {"ean13 72 given", SymbolType::EAN13, 0.3, false, true, 72, 72, 0.8, 0},
        {"upca 55 given colour", SymbolType::UPCA, 0.3, true, true, 55, 55, 0.8, 0},
    };
    constexpr int frames = 20;
    BarcodeDecoder<float> d(0);
    uint32_t seed = 1000;
    for (const RateCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(++seed);
        std::uniform_real_distribution<double> span(0.55, 0.85), noise(0.0, 4.0);
        int read = 0, misread = 0;
        for (int i = 0; i < frames; ++i) {
            const auto symbol = synth::makeSymbol(c.type, randomDigits(c.type, rng));
            ASSERT_TRUE(symbol);
            synth::RenderSettings s;
            s.colour = c.colour;
            s.span = span(rng);
            s.noise = noise(rng);
            s.blur = c.blur;
            s.curvature = c.angle;
            auto frame = synth::renderFrame(*symbol, s, uint64_t(i));
            ASSERT_TRUE(frame);
            const DecodeResult r =
                decodeFrame(d, *frame, c.expectedType ? callerType(c.type) : BCT_NONE, c.curvature);
            if (!r.valid) continue;
            if (r.barcode == symbol->reading) {
                ++read;
                EXPECT_EQ(r.bcType, callerType(c.type));
                EXPECT_TRUE(r.hasBounds);
                // The reported extent brackets the symbol to within a few
                // band pixels.
                EXPECT_NEAR(r.leftPos, frame->symbolLeft / frame->width, 0.02);
                EXPECT_NEAR(r.rightPos, frame->symbolRight / frame->width, 0.02);
                EXPECT_LE(r.probability, 1.0f);
            } else {
                ++misread;
            }
        }
        EXPECT_GE(read, c.minRate * frames);
        EXPECT_LE(misread, c.maxMisreads);
    }
}

// Numbers whose centre guard has an echo two modules to its right (the first
// right-half digit 6 or 4 continues the guard's alternation) or to its left
// (a last left-half G6 or L0). The split of a flat symbol and the
// straightening of a curved one must still find the guard itself.
TEST(EndToEnd, GuardEchoesDoNotMisplaceTheHalves) {
    const char* numbers[] = {"160371263284", "343023664194", "400636133393", "590123400123"};
    BarcodeDecoder<float> d(0);
    for (const char* number : numbers)
        for (double angle : {0.0, 72.0})
            for (double span : {0.6, 0.7, 0.8}) {
                SCOPED_TRACE(std::string(number) + " " + std::to_string(angle) + " " + std::to_string(span));
                const auto symbol = synth::makeSymbol(SymbolType::EAN13, number);
                ASSERT_TRUE(symbol);
                synth::RenderSettings s;
                s.span = span;
                s.blur = 0.3;
                s.noise = 2;
                s.curvature = angle;
                auto frame = synth::renderFrame(*symbol, s, 11);
                ASSERT_TRUE(frame);
                const DecodeResult r = decodeFrame(d, *frame, BCT_EAN13, angle > 0 ? -1.0f : 0.0f);
                EXPECT_TRUE(r.valid);
                EXPECT_EQ(r.barcode, symbol->reading);
            }
}

TEST(EndToEnd, FramesWithoutBarcodeNeverGiveAValidReading) {
    BarcodeDecoder<float> d(0);
    for (int kind = 0; kind < 3; ++kind)
        for (bool colour : {false, true})
            for (uint32_t seed = 0; seed < 6; ++seed) {
                synth::Frame f = emptyFrame(kind, colour, seed + 100 * uint32_t(kind));
                for (float curvature : {0.0f, -1.0f, 72.0f}) {
                    const DecodeResult r = decodeFrame(d, f, BCT_NONE, curvature);
                    EXPECT_FALSE(r.valid) << kind << " " << colour << " " << r.barcode;
                }
            }
}

TEST(EndToEnd, AwkwardFramesGiveInvalidResults) {
    BarcodeDecoder<float> d(0);
    const auto symbol = synth::makeSymbol(SymbolType::EAN13, "4006381333931");
    auto render = [&](synth::RenderSettings s) { return *synth::renderFrame(*symbol, s, 3); };

    // The symbol runs off the right edge of the frame.
    synth::RenderSettings off;
    off.offsetX = 180;
    synth::Frame f = render(off);
    EXPECT_FALSE(decodeFrame(d, f, BCT_EAN13, -1.0f).valid);

    // A frame narrower than the band: resampled up, nothing to read.
    synth::RenderSettings narrow;
    narrow.width = 120;
    narrow.height = 40;
    f = render(narrow);
    DecodeResult r = decodeFrame(d, f, BCT_NONE, -1.0f);
    EXPECT_TRUE(!r.valid || r.barcode == "4006381333931");

    // Constant frames, one column or one row.
    for (auto size : {std::pair<int, int>{640, 480}, {1, 480}, {640, 1}}) {
        std::vector<unsigned char> flat(std::size_t(size.first) * size.second, 200);
        KiroImageView<unsigned char> v(uint32_t(size.first), uint32_t(size.second), uint32_t(size.first),
                                       flat.data());
        d.decode(v, r, BCT_NONE, 0, -1.0f, {});
        EXPECT_FALSE(r.valid);
    }

    // A band far outside the frame.
    f = render(synth::RenderSettings());
    for (short offset : {short(-32768), short(32767), short(300)}) {
        d.decode(greyView(f), r, BCT_EAN13, offset, 0.0f, {});
        EXPECT_FALSE(r.valid);
        EXPECT_EQ(r.barcode, "-------------");
    }
    // Not a number as curvature reads as flat.
    d.decode(greyView(f), r, BCT_EAN13, 0, std::nanf(""), {});
    EXPECT_TRUE(r.valid);

    // The caller's list of types is used, and the expected type goes first.
    d.decode(greyView(f), r, BCT_EAN8, 0, 0.0f, {UPCE, BCDTypes(7), EAN13});
    EXPECT_TRUE(r.valid);
    d.decode(greyView(f), r, BCT_EAN13, 0, 0.0f, {EAN8});
    EXPECT_FALSE(r.valid);
}

} // namespace
