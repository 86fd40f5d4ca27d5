#include "scanline/FindLeft.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The edge search with the profile-0 options for EAN-13 on a 640-pixel frame.
unsigned short edgeOf(const std::vector<float>& p, unsigned short opposite = 0,
                      unsigned short frameWidth = 640) {
    return findLeft<float>(p, 0.42f, 0.06f, 0.56f, 0.12f, 0.86f, 5, 0x1.25d7eep-4f, 105, frameWidth,
                           opposite);
}

// 230 samples: light up to `edge`, then bars and spaces of 2 samples.
std::vector<float> symbolAt(int edge, int lightFrom = 0) {
    std::vector<float> p(230, 0.3f);
    for (int i = lightFrom; i < edge; ++i) p[i] = 1.0f;
    for (int i = edge; i < 230; ++i) p[i] = ((i - edge) / 2) % 2 == 0 ? 0.0f : 1.0f;
    return p;
}

TEST(FindLeft, EdgeAfterLongLightRun) {
    EXPECT_EQ(edgeOf(symbolAt(20)), 20);
    EXPECT_EQ(edgeOf(symbolAt(60, 40)), 60);
}

TEST(FindLeft, ShortLightRunIsNotAQuietZone) {
    // Light for 4 samples, then bars: no quiet zone of 5 anywhere.
    EXPECT_EQ(edgeOf(symbolAt(4)), 229);
    // A 4-sample light run first, then a real quiet zone later.
    std::vector<float> p = symbolAt(40, 30);
    for (int i = 10; i < 14; ++i) p[i] = 1.0f;
    EXPECT_EQ(edgeOf(p), 40);
}

TEST(FindLeft, NoEdgeGivesLastIndex) {
    EXPECT_EQ(edgeOf(std::vector<float>(230, 0.5f)), 229); // constant: not-a-number after stretching
    std::vector<float> dark(230, 0.0f);
    for (int i = 0; i < 230; i += 7) dark[i] = 0.05f;
    EXPECT_EQ(edgeOf(dark), 229);
    EXPECT_EQ(edgeOf({}), 65535);
    EXPECT_EQ(edgeOf(symbolAt(20), 0, 0), 229);
}

TEST(FindLeft, SearchCoversOnlyTheFirstPartOfTheProfile) {
    // S = floor(230 x 0.42) = 96: an edge at 95 is found, one at 97 is not.
    EXPECT_EQ(edgeOf(symbolAt(95, 60)), 95);
    EXPECT_EQ(edgeOf(symbolAt(97, 60)), 229);
}

TEST(FindLeft, SearchStopsWhenTooFewSamplesRemain) {
    // minLen = floor(105 x 230 / 640 + 0.5) = 38: the edge at 20 needs 38
    // samples before the opposite edge.
    EXPECT_EQ(edgeOf(symbolAt(20), 230 - 20 - 38), 20);
    EXPECT_EQ(edgeOf(symbolAt(20), 230 - 20 - 37), 229);
    // An opposite edge beyond the profile makes the remaining count negative.
    EXPECT_EQ(edgeOf(symbolAt(20), 400), 229);
}

TEST(FindLeft, LaterEdgeNeedsProportionalQuietZone) {
    // A first edge at 20, bars to 40, then a light run and a second edge.
    // The second light run must be quietFraction x max(remaining, minLen)
    // samples long: about 0.0717 x 190 = 13.6 at sample 40.
    auto twoEdges = [](int run) {
        std::vector<float> p = symbolAt(20);
        for (int i = 40; i < 40 + run; ++i) p[i] = 1.0f;
        for (int i = 40 + run; i < 230; ++i) p[i] = ((i - 40 - run) / 2) % 2 == 0 ? 0.0f : 1.0f;
        return p;
    };
    EXPECT_EQ(edgeOf(twoEdges(16)), 56);
    EXPECT_EQ(edgeOf(twoEdges(10)), 20);
}

} // namespace
