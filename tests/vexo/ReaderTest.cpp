// The namespaced reader: frames of every pixel layout, the two modes, the
// formats asked for, the errors of bad views and bad options, moves, and
// the log sink in place of standard output.
#include "vexo/Reader.h"

#include "synth/FrameRenderer.h"
#include "synth/Symbol.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <cmath>
#include <vector>

namespace {

using vexo::Format;
using vexo::ImageView;
using vexo::PixelFormat;
using vexo::Reader;
using vexo::ReaderOptions;

// An RGB render of a symbol.
synth::Frame render(synth::SymbolType type, const std::string& digits, synth::RenderSettings settings = {}) {
    settings.colour = true;
    settings.noise = 2.0;
    const auto symbol = synth::makeSymbol(type, digits);
    EXPECT_TRUE(symbol);
    const auto frame = synth::renderFrame(*symbol, settings, 7);
    EXPECT_TRUE(frame);
    return *frame;
}

// The render's pixels in `format`, each row followed by `padding` bytes.
std::vector<unsigned char> pixelsIn(const synth::Frame& f, PixelFormat format, int padding = 0) {
    std::vector<unsigned char> out;
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
            const unsigned char* p = &f.pixels[3 * (std::size_t(y) * f.width + x)];
            switch (format) {
            case PixelFormat::Grey:
                out.push_back(uint8_t((299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000));
                break;
            case PixelFormat::RGB:
                out.insert(out.end(), {p[0], p[1], p[2]});
                break;
            case PixelFormat::RGBA:
                out.insert(out.end(), {p[0], p[1], p[2], 255});
                break;
            case PixelFormat::BGRA:
                out.insert(out.end(), {p[2], p[1], p[0], 255});
                break;
            }
        }
        out.insert(out.end(), std::size_t(padding), 0);
    }
    return out;
}

ImageView viewOf(const std::vector<unsigned char>& pixels, const synth::Frame& f, PixelFormat format,
                 int padding = 0) {
    return ImageView(pixels.data(), pixels.size(), f.width, f.height, format,
                     std::ptrdiff_t(f.width) * vexo::bytesPerPixel(format) + padding);
}

ReaderOptions scanLine(vexo::Mode mode = vexo::Mode::Scan) {
    ReaderOptions o;
    o.algorithm = vexo::Algorithm::ScanLine;
    o.mode = mode;
    return o;
}

TEST(Reader, ReadsEveryPixelLayoutAlike) {
    const synth::Frame f = render(synth::SymbolType::EAN13, "4006381333931");
    for (vexo::Mode mode : {vexo::Mode::Scan, vexo::Mode::Plain}) {
        Reader reader(scanLine(mode));
        for (PixelFormat format : {PixelFormat::Grey, PixelFormat::RGB, PixelFormat::RGBA, PixelFormat::BGRA})
            for (int padding : {0, 5}) {
                SCOPED_TRACE(std::to_string(int(format)) + " padding " + std::to_string(padding));
                const std::vector<unsigned char> pixels = pixelsIn(f, format, padding);
                const std::vector<vexo::Barcode> found = reader.read(viewOf(pixels, f, format, padding));
                ASSERT_EQ(found.size(), 1u);
                EXPECT_EQ(found[0].text, "4006381333931");
                EXPECT_EQ(found[0].format, Format::EAN13);
                EXPECT_TRUE(found[0].valid);
                EXPECT_EQ(found[0].hasCorners, mode == vexo::Mode::Scan);
                // The reading's ends lie on the symbol's bars, a pixel or two out.
                EXPECT_NEAR(found[0].start.x, f.symbolLeft, 3.0);
                EXPECT_NEAR(found[0].end.x, f.symbolRight, 3.0);
            }
    }
}

TEST(Reader, TheScanFindsWhatThePlainBandMisses) {
    synth::RenderSettings settings;
    settings.offsetY = 150.0; // the bars lie well below the centre row
    settings.barHeight = 0.25;
    settings.span = 0.4;
    const synth::Frame f = render(synth::SymbolType::UPCA, "036000291452", settings);
    const std::vector<unsigned char> grey = pixelsIn(f, PixelFormat::Grey);
    EXPECT_TRUE(Reader(scanLine(vexo::Mode::Plain)).read(viewOf(grey, f, PixelFormat::Grey)).empty());
    const auto found = Reader(scanLine()).read(viewOf(grey, f, PixelFormat::Grey));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].text, "036000291452");
    EXPECT_EQ(found[0].format, Format::UPCA);
    // The box is centred on the bars, below the centre row.
    EXPECT_NEAR(0.5 * (found[0].corners[0].y + found[0].corners[1].y), f.centreY, 10.0);
}

TEST(Reader, TheLineReadStaysInTheFrameWhereTheFrameCutsTheBars) {
    // A turned and tilted symbol whose first bars leave the frame below the
    // line read: the box's centre line, moved along the bars, would start
    // past the frame's left edge.
    synth::RenderSettings settings;
    settings.width = 240;
    settings.height = 80;
    settings.moduleWidth = 2.0;
    settings.tilt = -8.0;
    settings.rotation = -2.0;
    settings.barHeight = 0.6;
    settings.offsetX = -120.0 + 95.0 - 4.5; // the first bar 4.5 px left of the frame on its centre row
    const synth::Frame f = render(synth::SymbolType::UPCA, "036000291452", settings);
    const std::vector<unsigned char> grey = pixelsIn(f, PixelFormat::Grey);
    const auto found = Reader(scanLine()).read(viewOf(grey, f, PixelFormat::Grey));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].text, "036000291452");
    for (const vexo::Point& p : {found[0].start, found[0].end}) {
        EXPECT_GE(p.x, 0.0f);
        EXPECT_LE(p.x, float(f.width));
        EXPECT_GE(p.y, 0.0f);
        EXPECT_LE(p.y, float(f.height));
    }
    // Still along the bars: most of a symbol's length.
    EXPECT_GT(std::hypot(found[0].end.x - found[0].start.x, found[0].end.y - found[0].start.y), 150.0f);
}

TEST(Reader, AnAddOnIsReadBesideTheNumberNeverInIt) {
    struct Case {
        synth::SymbolType type;
        const char* digits;
        const char* addOn;
    };
    const Case cases[] = {{synth::SymbolType::EAN13, "9780201379624", "54495"},
                          {synth::SymbolType::UPCA, "036000291452", "12"},
                          {synth::SymbolType::EAN13, "4006381333931", ""}};
    for (vexo::Mode mode : {vexo::Mode::Scan, vexo::Mode::Plain}) {
        Reader reader(scanLine(mode));
        for (const Case& c : cases) {
            synth::RenderSettings settings;
            settings.span = 0.4; // the add-on and its quiet zone in the frame too
            settings.addOn = c.addOn;
            const synth::Frame f = render(c.type, c.digits, settings);
            const std::vector<unsigned char> pixels = pixelsIn(f, PixelFormat::Grey);
            const auto found = reader.read(viewOf(pixels, f, PixelFormat::Grey));
            ASSERT_EQ(found.size(), 1u) << c.digits;
            EXPECT_EQ(found[0].text, c.digits);
            EXPECT_EQ(found[0].addOn, c.addOn) << c.digits;
        }
    }
}

TEST(Reader, ReadsOnlyTheFormatsAskedFor) {
    const synth::Frame f = render(synth::SymbolType::EAN8, "96385074");
    const std::vector<unsigned char> grey = pixelsIn(f, PixelFormat::Grey);
    ReaderOptions o = scanLine();
    o.formats = {Format::EAN13, Format::UPCA};
    EXPECT_TRUE(Reader(o).read(viewOf(grey, f, PixelFormat::Grey)).empty());
    o.formats = {Format::EAN8};
    const auto found = Reader(o).read(viewOf(grey, f, PixelFormat::Grey));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].text, "96385074");
}

TEST(Reader, TheHybridDecoderReadsABlurredFrame) {
    synth::RenderSettings settings;
    settings.blur = 1.3; // past what the scan-line decoder reads
    const synth::Frame f = render(synth::SymbolType::EAN13, "4006381333931", settings);
    const std::vector<unsigned char> grey = pixelsIn(f, PixelFormat::Grey);
    EXPECT_TRUE(Reader(scanLine()).read(viewOf(grey, f, PixelFormat::Grey)).empty());
    const auto found = Reader().read(viewOf(grey, f, PixelFormat::Grey));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].text, "4006381333931");
    EXPECT_TRUE(found[0].blurred);
}

// The grey plane turned a quarter turn anticlockwise, as a sensor held
// upright gives a scene's frame that must turn 90 degrees clockwise.
std::vector<unsigned char> sensorPlane(const std::vector<unsigned char>& grey, int width, int height) {
    std::vector<unsigned char> out(grey.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out[std::size_t(width - 1 - x) * height + y] = grey[std::size_t(y) * width + x];
    return out;
}

TEST(Reader, ABlurredFrameFromASensorTurnedAQuarterReadsWithItsRotation) {
    // The HMM decoder reads the band across the upright centre row: told the
    // rotation, the scan and the plain mode read that band of the turned
    // plane, and give their points in the plane as it lies.
    synth::RenderSettings settings;
    settings.blur = 1.3;
    const synth::Frame f = render(synth::SymbolType::EAN13, "4006381333931", settings);
    const std::vector<unsigned char> plane = sensorPlane(pixelsIn(f, PixelFormat::Grey), f.width, f.height);
    const ImageView turned(plane.data(), plane.size(), f.height, f.width, PixelFormat::Grey);
    for (vexo::Mode mode : {vexo::Mode::Scan, vexo::Mode::Plain}) {
        ReaderOptions o;
        o.mode = mode;
        Reader reader(o);
        EXPECT_TRUE(reader.read(turned).empty()) << int(mode);
        const auto found = reader.read(turned, 90);
        ASSERT_EQ(found.size(), 1u) << int(mode);
        EXPECT_EQ(found[0].text, "4006381333931");
        // The symbol lies across the plane's columns: its line runs down them
        // (the plain mode's HMM reading has no measured line).
        if (mode == vexo::Mode::Plain) continue;
        EXPECT_LT(std::abs(found[0].start.x - found[0].end.x), 2.0f);
        EXPECT_GT(std::abs(found[0].end.y - found[0].start.y), 0.3f * f.width);
    }
    EXPECT_THROW(Reader(scanLine()).read(turned, 45), std::invalid_argument);
}

TEST(ImageView, ABufferTooSmallForItsLayoutIsRefused) {
    std::vector<unsigned char> grey(64 * 48);
    EXPECT_NO_THROW(ImageView(grey.data(), grey.size(), 64, 48, PixelFormat::Grey));
    const struct {
        std::size_t size;
        int width, height;
        PixelFormat format;
        std::ptrdiff_t stride;
    } bad[] = {
        {grey.size(), 64, 48, PixelFormat::RGBA, 0}, // a grey buffer given as RGBA
        {grey.size(), 64, 48, PixelFormat::RGB, 0},
        {grey.size() - 1, 64, 48, PixelFormat::Grey, 0},
        {grey.size(), 64, 48, PixelFormat::Grey, 63}, // rows longer than the stride
        {grey.size(), 0, 48, PixelFormat::Grey, 0},
        {grey.size(), 64, -1, PixelFormat::Grey, 0},
        {grey.size(), 70000, 1, PixelFormat::Grey, 0},
    };
    for (const auto& b : bad)
        EXPECT_THROW(ImageView(grey.data(), b.size, b.width, b.height, b.format, b.stride), std::invalid_argument)
            << b.width << " x " << b.height << " format " << int(b.format) << " stride " << b.stride;
    EXPECT_THROW(ImageView(nullptr, 100, 10, 10, PixelFormat::Grey), std::invalid_argument);
}

TEST(Reader, OptionsThatCannotBeMetThrow) {
    const std::string damaged = std::string(VEXO_BINARY_DIR) + "/damaged_templates.bin";
    {
        std::ifstream in(std::string(VEXO_SOURCE_DIR) + "/data/models/symbol_templates.bin", std::ios::binary);
        std::string head(4000, '\0');
        in.read(head.data(), std::streamsize(head.size()));
        std::ofstream(damaged, std::ios::binary) << head;
    }
    std::vector<std::string> messages;
    vexo::setLogSink([&](vexo::LogLevel, const std::string& m) { messages.push_back(m); });
    ReaderOptions missing, cut, profile, curvature;
    missing.templateModelPath = "/no/such/templates.bin";
    cut.templateModelPath = damaged;
    profile.deviceProfile = 9;
    curvature.curvature = 400.0f;
    testing::internal::CaptureStdout();
    for (const ReaderOptions* o : {&missing, &cut, &profile, &curvature}) EXPECT_THROW(Reader{*o}, vexo::Error);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), ""); // the library's messages go to the sink only
    vexo::setLogSink(nullptr);
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages[0].find("Could not load data file"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find(damaged), std::string::npos) << messages[0];
}

TEST(Reader, MovesKeepAWorkingReaderAndAVectorHoldsSeveral) {
    const synth::Frame f = render(synth::SymbolType::UPCE, "01234565");
    const std::vector<unsigned char> grey = pixelsIn(f, PixelFormat::Grey);
    const ImageView view = viewOf(grey, f, PixelFormat::Grey);
    std::vector<Reader> readers;
    for (int i = 0; i < 3; ++i) readers.emplace_back(scanLine(i % 2 ? vexo::Mode::Plain : vexo::Mode::Scan));
    std::swap(readers[0], readers[2]);
    for (Reader& r : readers) {
        const auto found = r.read(view);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].text, "01234565");
    }
    Reader moved = std::move(readers[1]);
    EXPECT_EQ(moved.read(view).size(), 1u);
    EXPECT_TRUE(readers[1].read(view).empty()); // a moved-from reader reads nothing
    EXPECT_EQ(moved.options().mode, vexo::Mode::Plain);
}

} // namespace
