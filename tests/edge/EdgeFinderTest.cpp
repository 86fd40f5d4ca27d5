/*
 * Checks the edge finder on rendered bar profiles whose true edge positions are known, on faint,
 * noisy and glaring signals, and on input that is empty or not finite. The bars come from
 * barsProfile, which also works out the true positions the found ones are compared with. One
 * finder and one edge list serve several profiles in a row, so the expected counts also show that
 * a call leaves nothing of the previous result. The last test mirrors a found list and compares it
 * with the forward one.
 */
#include "edge/EdgeFinder.h"

#include "EdgeSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using vexo::edge::EdgeFinder;
using vexo::edge::EdgeList;

// Bars of the given widths (modules: bar, space, bar, ...) starting at
// module 10, in a profile of 60 modules.
std::vector<float> barsProfile(const std::vector<int>& widths, const edgetest::Look& look,
                               std::vector<double>* edges = nullptr) {
    synth::Symbol bars;
    bool dark = true;
    for (int w : widths) {
        // Taken before the modules are added, so it is where this element starts. With the default
        // look (12 quiet modules, 3 samples each), widths 2, 1, 3 give 36, 42 and 45.
        if (edges) edges->push_back((look.quietLeft + double(bars.modules.size())) * look.pixelsPerModule);
        bars.modules.insert(bars.modules.end(), std::size_t(w), dark ? 1 : 0);
        dark = !dark;
    }
    // The end of the last element, 54 in that example. It is a real edge only when the last
    // element is a bar, so callers that ask for edges pass an odd number of widths.
    if (edges) edges->push_back((look.quietLeft + double(bars.modules.size())) * look.pixelsPerModule);
    return edgetest::render(bars, look);
}

TEST(EdgeFinder, PlacesEdgesToAFractionOfASample) {
    struct Case {
        double pixelsPerModule, blur, noise, maxError;
    };
    // Blur is in modules, the error in samples: 0.3 at 6 pixels a module is a sigma of 1.8
    // samples, and with noise on that slope the case gets the widest tolerance.
    const Case cases[] = {
        {3.0, 0.0, 0.0, 0.1}, {2.3, 0.2, 0.0, 0.1}, {6.0, 0.3, 2.0, 0.25}, {8.0, 0.0, 3.0, 0.15}};
    for (const Case& c : cases) {
        for (double phase : {0.0, 0.25, 0.5, 0.8}) {
            edgetest::Look look;
            look.pixelsPerModule = c.pixelsPerModule;
            look.blur = c.blur;
            look.noise = c.noise;
            look.phase = phase;
            std::vector<double> truth;
            const auto profile = barsProfile({3, 3, 4, 3, 2}, look, &truth);
            EdgeFinder finder;
            EdgeList edges;
            finder.find(profile.data(), profile.size(), edges);
            // Stops here on a wrong count, as the loop below indexes truth by the found edges.
            ASSERT_EQ(edges.size(), int(truth.size())) << c.pixelsPerModule << " phase " << phase;
            EXPECT_TRUE(edges.falling(0));
            // Sample i lies at i + phase, so an edge at 36 is found at 35.75 when the phase is
            // 0.25.
            for (int i = 0; i < edges.size(); ++i)
                EXPECT_NEAR(edges.pos[i], truth[i] - phase, c.maxError)
                    << "edge " << i << " at " << c.pixelsPerModule;
        }
    }
}

TEST(EdgeFinder, FaintLabelsKeepEdgesAndFlatNoiseGivesNone) {
    edgetest::Look faint;
    faint.dark = 200.0;
    faint.light = 220.0;
    faint.noise = 1.0;
    const auto profile = barsProfile({1, 1, 2, 1, 3, 2, 1, 4}, faint);
    EdgeFinder finder;
    EdgeList edges;
    finder.find(profile.data(), profile.size(), edges);
    EXPECT_EQ(edges.size(), 8); // the last space joins the light after

    // Noise of 1.5 grey levels on a flat area.
    synth::Random random(2);
    std::vector<float> flat(2000);
    for (float& v : flat) v = float(128.0 + 1.5 * random.gaussian());
    finder.find(flat.data(), flat.size(), edges);
    EXPECT_EQ(edges.size(), 0);

    // A glare next to faint bars: the bars 100 samples away keep their
    // edges, as the threshold follows the contrast around each sample.
    std::vector<float> glare(profile);
    glare.insert(glare.begin(), 100, 220.0f);
    // Falls from 255 to 20 at sample 20 and rises to 220 at sample 40: the 2 extra edges expected,
    // over ten times the contrast of the bars.
    for (int i = 0; i < 40; ++i) glare[std::size_t(i)] = i < 20 ? 255.0f : 20.0f;
    finder.find(glare.data(), glare.size(), edges);
    EXPECT_EQ(edges.size(), 2 + 8);
}

TEST(EdgeFinder, HostileProfiles) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    EdgeFinder finder;
    EdgeList edges;
    // A null pointer must give no edges even with a count that is not zero.
    finder.find(nullptr, 10, edges);
    EXPECT_EQ(edges.size(), 0);
    const float single = 1.0f;
    finder.find(&single, 1, edges);
    EXPECT_EQ(edges.size(), 0);
    const std::vector<float> constant(777, 42.0f);
    finder.find(constant.data(), constant.size(), edges);
    EXPECT_EQ(edges.size(), 0);
    // Lost samples hold the value before them: no edge from them.
    std::vector<float> holes(300, 200.0f);
    for (int i = 0; i < 300; i += 7) holes[std::size_t(i)] = i % 2 ? nan : (i % 3 ? inf : -inf);
    // The first sample has no value before it to hold, so it is a case of its own.
    holes[0] = nan;
    finder.find(holes.data(), holes.size(), edges);
    EXPECT_EQ(edges.size(), 0);
    // Extreme values give edges at finite positions inside the profile.
    const std::vector<float> wild = {0.0f, 3e38f, -3e38f, 3e38f, 0.0f, -1e30f};
    finder.find(wild.data(), wild.size(), edges);
    EXPECT_GT(edges.size(), 0);
    for (double p : edges.pos) {
        EXPECT_TRUE(std::isfinite(p));
        EXPECT_GE(p, 0.0);
        EXPECT_LE(p, double(wild.size()));
    }
}

TEST(EdgeList, ReversedListMirrorsPositionsAndPolarity) {
    const auto profile = barsProfile({2, 1, 3}, edgetest::Look{});
    EdgeFinder finder;
    EdgeList forward, backward;
    finder.find(profile.data(), profile.size(), forward);
    forward.reverseInto(backward);
    ASSERT_EQ(backward.size(), 4);
    EXPECT_TRUE(backward.falling(0));
    // Position p becomes size - p and the order turns round: of 90 samples, the last edge near 54
    // becomes the first, near 36. It rose out of a bar, and from the other end it falls into one.
    EXPECT_DOUBLE_EQ(backward.pos[0], double(profile.size()) - forward.pos[3]);
    EXPECT_DOUBLE_EQ(backward.pos[3], double(profile.size()) - forward.pos[0]);
}

} // namespace
