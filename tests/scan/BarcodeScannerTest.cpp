/*
 * Renders synthetic barcode frames, or paints bar and noise patterns by hand, and checks which
 * numbers the scanner reports for them. A symbol goes through render, then fromFrame into a grey
 * buffer, optionally through turned, and reaches scan as a view that borrows that buffer. Tests of
 * readable symbols demand exactly one result per default scan, so a duplicate fails as surely as a
 * miss. Several tests reuse one scanner over different frames, which also checks that no reading
 * carries over from one scan to the next.
 */
#include "scan/BarcodeScanner.h"

#include "synth/FrameRenderer.h"
#include "synth/Symbol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using vexo::BarcodeScanner;
using vexo::ScannedBarcode;

// Owns a grey image of one byte per pixel with rows packed end to end, so width also serves as the
// row length in view(). The view only points into pixels: the Grey must outlive it and must not be
// resized while it is in use.
struct Grey {
    uint32_t width = 0, height = 0;
    std::vector<unsigned char> pixels;
    KiroImageViewConst<unsigned char> view() const { return {width, height, width, pixels.data()}; }
};

synth::Frame render(synth::SymbolType type, const std::string& digits, synth::RenderSettings settings)
{
    const auto symbol = synth::makeSymbol(type, digits);
    EXPECT_TRUE(symbol.has_value());
    auto frame = synth::renderFrame(*symbol, settings, 1);
    EXPECT_TRUE(frame.has_value());
    return *frame;
}

// Fits only frames rendered with one byte per pixel; the colour test hands its pixels to the
// scanner directly instead.
Grey fromFrame(const synth::Frame& frame)
{
    return Grey{uint32_t(frame.width), uint32_t(frame.height), frame.pixels};
}

// The frame turned a quarter turn clockwise, `turns` times.
Grey turned(Grey g, int turns)
{
    for (int t = 0; t < turns; ++t) {
        Grey out{g.height, g.width, std::vector<unsigned char>(g.pixels.size())};
        // Source row y becomes column height - 1 - y, and source column x becomes row x. In a
        // frame 3 wide and 2 high, the top left pixel (0, 0) lands at index 0 * 2 + 1, the top
        // right of the 2 wide result, which is a clockwise turn.
        for (uint32_t y = 0; y < g.height; ++y)
            for (uint32_t x = 0; x < g.width; ++x) out.pixels[std::size_t(x) * out.width + (g.height - 1 - y)] = g.pixels[std::size_t(y) * g.width + x];
        g = std::move(out);
    }
    return g;
}

BarcodeScanner scanLine() { return BarcodeScanner(DECODE_SCANLINE, "", "", 0); }

// The digits are what is drawn and reading is what the scanner must report. Offsets apply while
// rendering, before the quarter turns, so a turned case has its symbol displaced in the turned
// direction.
struct Case {
    synth::SymbolType type;
    const char* digits;
    const char* reading;
    double span, offsetX, offsetY;
    int turns;
};

TEST(BarcodeScanner, ReadsSymbolsAwayFromTheCentreAtEveryQuarterTurn)
{
    const Case cases[] = {
        {synth::SymbolType::EAN13, "4006381333931", "4006381333931", 0.6, 0.0, 0.0, 0},
        {synth::SymbolType::EAN13, "4006381333931", "4006381333931", 0.35, -150.0, 120.0, 1},
        {synth::SymbolType::UPCA, "036000291452", "036000291452", 0.45, 100.0, -110.0, 2},
        {synth::SymbolType::EAN8, "96385074", "96385074", 0.3, 120.0, 130.0, 3},
        {synth::SymbolType::UPCE, "01234565", "01234565", 0.3, -140.0, -100.0, 0},
    };
    BarcodeScanner scanner = scanLine();
    for (const Case& c : cases) {
        synth::RenderSettings settings;
        settings.span = c.span;
        settings.offsetX = c.offsetX;
        settings.offsetY = c.offsetY;
        settings.barHeight = 0.25;
        settings.noise = 3.0;
        const synth::Frame frame = render(c.type, c.digits, settings);
        const Grey grey = turned(fromFrame(frame), c.turns);
        const std::vector<ScannedBarcode>& found = scanner.scan(grey.view(), {});
        ASSERT_EQ(found.size(), 1u) << c.reading;
        EXPECT_EQ(found[0].number, c.reading);
        // The frame's symbol bounds describe the picture before turning, so they can be compared
        // with the corners only when no turn was made.
        if (c.turns != 0) continue;
        // Upright: the box lies on the bars' box within a couple of modules.
        const float module = float(frame.moduleWidth);
        // Taking the extremes of all corners makes the check independent of the order in which
        // they are listed.
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (const vexo::ScanPoint& p : found[0].corners) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        EXPECT_NEAR(minX, frame.symbolLeft, 2.0f * module) << c.reading;
        EXPECT_NEAR(maxX, frame.symbolRight, 2.0f * module) << c.reading;
        // Vertically only the middle of the box is checked, within a tenth of the frame height,
        // for example 48 pixels in a frame 480 high. The box's own height is left open here.
        EXPECT_NEAR(0.5f * (minY + maxY), 0.5 * (frame.symbolTop + frame.symbolBottom), 0.1 * frame.height)
            << c.reading;
    }
}

TEST(BarcodeScanner, ShortSymbolsOnCylindersReadUnwrapped)
{
    // The curved decoder takes EAN-13 and UPC-A; a short symbol round a can
    // reads all the same: along lines, whose edge-to-similar-edge distances
    // change little on the can's sides, or from the bands the scan unwraps.
    // A flat scan reads it right or not at all.
    struct Can {
        synth::SymbolType type;
        const char* digits;
        double degrees;
    };
    const Can cans[] = {{synth::SymbolType::EAN8, "96385074", 72.0}, {synth::SymbolType::UPCE, "01234565", 80.0}};
    BarcodeScanner scanner = scanLine();
    for (const Can& c : cans) {
        synth::RenderSettings settings;
        settings.curvature = c.degrees;
        settings.span = 0.5;
        settings.noise = 3.0;
        const Grey grey = fromFrame(render(c.type, c.digits, settings));
        // An empty result passes, since the loop body then never runs; only a wrong number fails.
        for (const ScannedBarcode& b : scanner.scan(grey.view(), {})) EXPECT_EQ(b.number, c.digits);
        vexo::ScanSettings curved;
        curved.curvature = -1.0f;
        const auto& found = scanner.scan(grey.view(), curved);
        ASSERT_EQ(found.size(), 1u) << c.digits;
        EXPECT_EQ(found[0].number, c.digits);
    }
}

TEST(BarcodeScanner, AllFindsEverySymbolOfTheFrame)
{
    synth::RenderSettings settings;
    settings.width = 320;
    settings.span = 0.7;
    const Grey left = fromFrame(render(synth::SymbolType::EAN13, "4006381333931", settings));
    const Grey right = fromFrame(render(synth::SymbolType::UPCA, "036000291452", settings));
    // The height comes from the left half alone. Both halves are rendered with the same settings,
    // so the right one has as many rows to copy.
    Grey both{640, left.height, std::vector<unsigned char>(640 * std::size_t(left.height))};
    for (uint32_t y = 0; y < both.height; ++y) {
        // Each joined row takes 320 pixels from either half. For y = 2, the left half's pixels
        // from 640 go to 1280 and the right half's to 1600.
        std::copy_n(&left.pixels[y * 320], 320, &both.pixels[y * 640]);
        std::copy_n(&right.pixels[y * 320], 320, &both.pixels[y * 640 + 320]);
    }
    BarcodeScanner scanner = scanLine();
    // With default settings one symbol is enough, even though the frame holds two.
    EXPECT_EQ(scanner.scan(both.view(), {}).size(), 1u);
    vexo::ScanSettings all;
    all.all = true;
    std::vector<std::string> numbers;
    for (const ScannedBarcode& b : scanner.scan(both.view(), all)) numbers.push_back(b.number);
    // Sorting keeps the test from depending on the order in which the symbols are found.
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<std::string>{"036000291452", "4006381333931"}));
}

// Dark bars of random widths on a light label, without a retail symbol's
// guards: the kind of print a plain band once read as a UPC-E.
Grey randomBars(uint32_t seed, double unit)
{
    Grey g{640, 480, std::vector<unsigned char>(640 * 480, 200)};
    std::mt19937 random(seed);
    double x = 100.0;
    bool dark = true;
    while (x < 540.0) {
        // Widths are one to four units. Taking the remainder of the generator's output, whose
        // sequence the standard fixes, gives the same bars for a seed with every standard library.
        const double w = unit * double(1 + random() % 4);
        // Both column bounds are truncated the same way, so neighbours meet without gap or
        // overlap: from x = 100 a width of 2.25 covers columns 100 and 101, and the next stretch
        // starts at 102. Light stretches draw nothing but still advance x.
        for (uint32_t y = 140; y < 340; ++y)
            for (uint32_t c = uint32_t(x); c < uint32_t(std::min(540.0, x + w)); ++c)
                if (dark) g.pixels[y * 640 + c] = 40;
        x += w;
        dark = !dark;
    }
    return g;
}

TEST(BarcodeScanner, FramesWithoutABarcodeGiveNothing)
{
    BarcodeScanner scanner = scanLine();
    // The unit grows with the seed, from 2.25 pixels at seed 1 to 5 pixels at seed 12, so the
    // patterns cover several scales.
    for (uint32_t seed = 1; seed <= 12; ++seed)
        EXPECT_TRUE(scanner.scan(randomBars(seed, 2.0 + 0.25 * seed).view(), {}).empty()) << seed;

    // Regular stripes, and noise.
    Grey stripes{640, 480, std::vector<unsigned char>(640 * 480)};
    // Columns 0 to 5 are light, 6 to 11 dark, and so on. The remainder by 640 restarts the pattern
    // on each row, which keeps the stripes vertical.
    for (std::size_t i = 0; i < stripes.pixels.size(); ++i) stripes.pixels[i] = (i % 640) / 6 % 2 ? 40 : 210;
    EXPECT_TRUE(scanner.scan(stripes.view(), {}).empty());
    std::mt19937 random(5);
    for (unsigned char& p : stripes.pixels) p = static_cast<unsigned char>(random() & 0xff);
    EXPECT_TRUE(scanner.scan(stripes.view(), {}).empty());
}

TEST(BarcodeScanner, BadFramesGiveNothing)
{
    // Neither model path is meant to exist, so constructing the scanner must also survive models
    // that cannot be loaded.
    BarcodeScanner scanner(DECODE_HYBRID, "/nonexistent/templates.bin", "/nonexistent/blur.bin", 0);
    const std::vector<unsigned char> pixels(64, 128);
    EXPECT_TRUE(scanner.scan(KiroImageViewConst<unsigned char>(0, 0, 0, pixels.data()), {}).empty());
    EXPECT_TRUE(scanner.scan(KiroImageViewConst<unsigned char>(8, 8, 8, nullptr), {}).empty());
    EXPECT_TRUE(scanner.scan(KiroImageViewConst<unsigned char>(8, 8, 4, pixels.data()), {}).empty());
    EXPECT_TRUE(scanner.scan(KiroImageViewConst<unsigned char>(1, 64, 1, pixels.data()), {}).empty());
    // This view claims 70000 pixels over a buffer of 64, so it has to be turned down by its
    // dimensions before pixels are read.
    EXPECT_TRUE(scanner.scan(KiroImageViewConst<unsigned char>(70000, 1, 70000, pixels.data()), {}).empty());
    EXPECT_TRUE(scanner.scan(KiroImageViewConst<KiroRGB>(8, 8, 8, nullptr), {}).empty());

    // A moved-from scanner is empty, and stays safe to call.
    BarcodeScanner moved = std::move(scanner);
    // The view is well formed, 8 by 8 over 64 pixels, so the checks on bad dimensions cannot be
    // what ends this call.
    EXPECT_TRUE(scanner.scan(KiroImageViewConst<unsigned char>(8, 8, 8, pixels.data()), {}).empty());
    EXPECT_TRUE(scanner.regions().empty());
}

TEST(BarcodeScanner, BlurredSymbolsReadWithTheModelsAtEitherTurn)
{
    // Blurred so that the plain decode reads the symbol upright only (its
    // HMM decoder reads upright bands); the scan cuts its bands both ways.
    const std::string models = std::string(VEXO_SOURCE_DIR) + "/data/models/";
    // The joined path strings are temporaries that die at the end of this declaration, so their
    // pointers are good only while the constructor runs.
    BarcodeScanner scanner(DECODE_HYBRID, (models + "symbol_templates.bin").c_str(),
                           (models + "blur_model.bin").c_str(), 0);
    for (bool upsideDown : {false, true}) {
        synth::RenderSettings settings;
        settings.blur = 1.3;
        settings.noise = 3.0;
        settings.rotate180 = upsideDown;
        const Grey grey = fromFrame(render(synth::SymbolType::EAN13, "4006381333931", settings));
        const auto& found = scanner.scan(grey.view(), {});
        ASSERT_EQ(found.size(), 1u) << upsideDown;
        EXPECT_EQ(found[0].number, "4006381333931");
    }
}

TEST(BarcodeScanner, LightlyBlurredShortSymbolsReadAcrossTheCentre)
{
    // Large modules blurred by 0.6 of one: the scan-line decoder reads them,
    // the edge reader does not, and a short symbol's scan-line reading in a
    // region needs its word; across the frame's centre the band beside and
    // the fit of the whole symbol confirm it instead.
    const std::string models = std::string(VEXO_SOURCE_DIR) + "/data/models/";
    BarcodeScanner scanner(DECODE_HYBRID, (models + "symbol_templates.bin").c_str(),
                           (models + "blur_model.bin").c_str(), 0);
    struct Short {
        synth::SymbolType type;
        const char* digits;
        const char* reading;
    };
    // Seven digits go in and eight come out, the last being the check digit. For 4776747 the
    // weights 3 and 1 alternate from the left and sum to 92, so 8 completes the next multiple of
    // ten.
    for (const Short c : {Short{synth::SymbolType::UPCE, "0363926", "03639269"},
                          Short{synth::SymbolType::EAN8, "4776747", "47767478"}}) {
        synth::RenderSettings settings;
        settings.moduleWidth = 6.0;
        settings.labelMargin = 12.0;
        // Blur is counted in modules: 0.6 of a 6 pixel module is 3.6 pixels.
        settings.blur = 0.6;
        settings.noise = 3.0;
        const Grey grey = fromFrame(render(c.type, c.digits, settings));
        const auto& found = scanner.scan(grey.view(), {});
        ASSERT_EQ(found.size(), 1u) << c.reading;
        EXPECT_EQ(found[0].number, c.reading);
    }
}

TEST(BarcodeScanner, ColourFramesReadAsTheirLuminance)
{
    synth::RenderSettings settings;
    settings.colour = true;
    settings.span = 0.4;
    settings.offsetY = 100.0;
    const synth::Frame frame = render(synth::SymbolType::EAN13, "4006381333931", settings);
    BarcodeScanner scanner = scanLine();
    // The cast relies on KiroRGB having the layout of the frame's interleaved colour bytes. The
    // row length passed below therefore counts pixels, not bytes, and frame must stay alive during
    // the scan.
    const auto* rgb = reinterpret_cast<const KiroRGB*>(frame.pixels.data());
    const auto& found = scanner.scan(KiroImageViewConst<KiroRGB>(uint32_t(frame.width), uint32_t(frame.height),
                                                                 uint32_t(frame.width), rgb),
                                     {});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].number, "4006381333931");
}

} // namespace
