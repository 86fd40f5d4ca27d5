// The scan's edge-reader stage: a number counts only once two lines read it,
// its box reaches across the bars from the lines that read it to the bars'
// height, and a region with a confirmed reading is known as read.
#include "scan/EdgeLineScan.h"

#include "synth/FrameRenderer.h"
#include "synth/Symbol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using vexo::EdgeLineScan;

struct Render {
    synth::Frame frame;
    vexo::edge::GreyView view() const { return {frame.pixels.data(), frame.width, frame.height, frame.width}; }
};

Render render(synth::SymbolType type, const char* digits, double rotation = 0.0)
{
    synth::RenderSettings s;
    s.span = 0.5;
    s.barHeight = 0.4;
    s.noise = 2.0;
    s.rotation = rotation;
    const auto symbol = synth::makeSymbol(type, digits);
    EXPECT_TRUE(symbol);
    const auto frame = synth::renderFrame(*symbol, s, 3);
    EXPECT_TRUE(frame);
    return {*frame};
}

} // namespace

TEST(EdgeLineScan, ANumberCountsOnceTwoLinesReadIt)
{
    const Render r = render(synth::SymbolType::EAN13, "4006381333931");
    EdgeLineScan lines;
    lines.reset(r.view());
    lines.readRow(r.frame.height / 2);
    EXPECT_TRUE(lines.confirmed().empty());
    EXPECT_TRUE(lines.pending());
    lines.readRow(r.frame.height / 2 + 6);
    ASSERT_EQ(lines.confirmed().size(), 1u);
    EXPECT_EQ(lines.confirmed()[0].number, "4006381333931");
    EXPECT_EQ(lines.confirmed()[0].lines, 2);
    EXPECT_FALSE(lines.pending());
    // A new frame starts without sightings.
    lines.reset(r.view());
    lines.readRow(r.frame.height / 2);
    EXPECT_TRUE(lines.confirmed().empty());
}

TEST(EdgeLineScan, TheBoxReachesTheBarsEndsAndHeight)
{
    struct Case {
        synth::SymbolType type;
        const char* digits;
    };
    for (const Case& c : {Case{synth::SymbolType::UPCA, "036000291452"}, Case{synth::SymbolType::EAN8, "96385074"}}) {
        const Render r = render(c.type, c.digits);
        const synth::Frame& f = r.frame;
        EdgeLineScan lines;
        lines.reset(r.view());
        lines.readRow(f.height / 2);
        lines.readRow(f.height / 2 + 4);
        ASSERT_EQ(lines.confirmed().size(), 1u) << c.digits;
        EdgeLineScan::Reading reading = lines.confirmed()[0];
        lines.fitHeight(reading);
        const float module = float(f.moduleWidth);
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (const vexo::ScanPoint& p : reading.corners) {
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
        EXPECT_NEAR(minX, f.symbolLeft, module) << c.digits;
        EXPECT_NEAR(maxX, f.symbolRight, module) << c.digits;
        // Within the probes' step of four modules of the bars' top and bottom.
        EXPECT_NEAR(minY, f.symbolTop, 5.0f * module) << c.digits;
        EXPECT_NEAR(maxY, f.symbolBottom, 5.0f * module) << c.digits;
        // Upright, the first corners are the start's top and bottom.
        EXPECT_LT(reading.corners[0].y, reading.corners[1].y);
        EXPECT_LT(reading.corners[1].x, reading.corners[2].x);
        EXPECT_TRUE(lines.covers(0.5f * float(f.symbolLeft + f.symbolRight), float(f.height) / 2));
        EXPECT_FALSE(lines.covers(2.0f, 2.0f));
    }
}

TEST(EdgeLineScan, TheBoxOfATiltedSymbolReadOnRowsFollowsItsBars)
{
    // Turned 12 degrees clockwise: rows read it, and the box's sides lean
    // with the bars, their bottom ends further left than their tops.
    const Render r = render(synth::SymbolType::EAN13, "4006381333931", 12.0);
    const synth::Frame& f = r.frame;
    EdgeLineScan lines;
    lines.reset(r.view());
    for (int y = f.height / 2 - 12; y <= f.height / 2 + 12 && lines.confirmed().empty(); y += 6) lines.readRow(y);
    ASSERT_EQ(lines.confirmed().size(), 1u);
    EdgeLineScan::Reading reading = lines.confirmed()[0];
    lines.fitHeight(reading);
    const vexo::ScanPoint top = reading.corners[0], bottom = reading.corners[1];
    const float lean = std::atan2(top.x - bottom.x, bottom.y - top.y) * 180.0f / 3.14159265f;
    EXPECT_NEAR(lean, 12.0f, 3.0f);
    // Across the bars the box reaches well past the lines that read it.
    EXPECT_GT(bottom.y - top.y, 0.5f * float(f.symbolBottom - f.symbolTop));
}

TEST(EdgeLineScan, LinesAtAnAngleAndOutsideTheFrameAreSafe)
{
    const Render r = render(synth::SymbolType::UPCE, "01234565", 35.0);
    const synth::Frame& f = r.frame;
    EdgeLineScan lines;
    lines.reset(r.view());
    // Along the symbol, through its centre and a few pixels beside it.
    const float c = 35.0f * 3.14159265f / 180.0f, cx = float(f.width) / 2, cy = float(f.height) / 2;
    for (float shift : {0.0f, 5.0f}) {
        const float mx = cx - shift * std::sin(c), my = cy + shift * std::cos(c);
        lines.readSegment({mx - 300.0f * std::cos(c), my - 300.0f * std::sin(c)},
                          {mx + 300.0f * std::cos(c), my + 300.0f * std::sin(c)});
    }
    ASSERT_EQ(lines.confirmed().size(), 1u);
    EXPECT_EQ(lines.confirmed()[0].number, "01234565");
    // Lines that miss the frame read nothing and break nothing.
    lines.readRow(-5);
    lines.readRow(f.height + 3);
    lines.readColumn(-1);
    lines.readSegment({-100.0f, -100.0f}, {-50.0f, -80.0f});
    EXPECT_EQ(lines.confirmed().size(), 1u);
}
