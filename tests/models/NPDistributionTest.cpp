/*
 * Checks a histogram that keeps the logarithm of each bin's probability: how a domain is cut into
 * bins, which bin a value falls in, and how records are read and written. The load tests build
 * their input field by field with record(), so they do not depend on save(); the round trip then
 * feeds saved bytes back into load(). Lookups are held to the first or last bin, so a value
 * outside the domain still gets an answer.
 */
#include "models/NPDistribution.h"

#include "models/ModelFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace {

using Dist = NPDistribution<float, float>;

// n is written as given and not taken from the probabilities, so a record can announce more bins
// than it carries. The six fields before the bins take 24 bytes.
std::string record(int32_t size1, int32_t size2, uint32_t n, float min, float max, float width,
                   const std::vector<float>& probabilities) {
    std::ostringstream out;
    ModelFileWriter w(out);
    w.write_i32(size1);
    w.write_i32(size2);
    w.write_u32(n);
    w.write_f32(min);
    w.write_f32(max);
    w.write_f32(width);
    w.write_floats(probabilities.data(), probabilities.size());
    return out.str();
}

TEST(NPDistribution, SetDomain) {
    Dist d;
    d.set_domain(0.0f, 255.0f, 51);
    EXPECT_EQ(d.get_n_bins(), 51u);
    EXPECT_EQ(d.bins.size(), 51u);
    EXPECT_FLOAT_EQ(d.bin_width, 5.0f);
    EXPECT_FLOAT_EQ(d.inv_bin_width, 0.2f);
    // Without bins there is no width to compute, so the width and its inverse both become 0 rather
    // than infinite, and the 51 bins of the earlier call are gone.
    d.set_domain(1.0f, 2.0f, 0);
    EXPECT_EQ(d.bin_width, 0.0f);
    EXPECT_EQ(d.inv_bin_width, 0.0f);
    EXPECT_TRUE(d.bins.empty());
}

TEST(NPDistribution, ComputeIndexStaysInsideTheBins) {
    Dist d;
    // The width is 255 / 16 = 15.9375: 15.9 falls just short of bin 1, 16.0 just inside it, and
    // 255 divides to exactly 16, one past the end, and is held to 15.
    d.set_domain(0.0f, 255.0f, 16);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float x;
        unsigned bin;
    } cases[] = {
        {0.0f, 0},    {15.9f, 0},  {16.0f, 1}, {254.9f, 15}, {255.0f, 15}, // max lies in the last bin
        {-0.5f, 0},   {-1e30f, 0}, {-inf, 0},  {nan, 0},                   // below min, NaN
        {300.0f, 15}, {1e30f, 15}, {inf, 15},                              // above max
    };
    for (const auto& c : cases) EXPECT_EQ(d.compute_index(c.x), c.bin) << "x = " << c.x;

    // A domain that does not cover [0, 255] still never reads outside it.
    Dist narrow;
    // The width is 2.5, so 255 would land in bin 62 and 0 in bin -40; they are held to 3 and 0.
    narrow.set_domain(100.0f, 110.0f, 4);
    narrow[3] = -2.0f;
    EXPECT_EQ(narrow.compute_index(255.0f), 3u);
    EXPECT_EQ(narrow(255.0f), -2.0f);
    EXPECT_EQ(narrow.compute_index(0.0f), 0u);
}

TEST(NPDistribution, NoBinsMeansProbabilityZero) {
    Dist d;
    EXPECT_EQ(d(12.0f), -std::numeric_limits<float>::infinity());
}

TEST(NPDistribution, LoadStoresLogsAndSaveWritesProbabilitiesBack) {
    // The two size fields in front hold anything.
    const std::string bytes = record(-7, 123456, 4, 0.0f, 255.0f, 63.75f, {0.5f, 0.0f, 0.25f, 0.25f});
    std::istringstream in(bytes);
    Dist d;
    ASSERT_TRUE(d.load(in));
    EXPECT_EQ(d.get_n_bins(), 4u);
    EXPECT_EQ(d.min, 0.0f);
    EXPECT_EQ(d.max, 255.0f);
    EXPECT_EQ(d.bin_width, 63.75f);
    EXPECT_EQ(d.inv_bin_width, 1.0f / 63.75f);
    EXPECT_EQ(d[0], std::log(0.5f));
    EXPECT_EQ(d[1], -std::numeric_limits<float>::infinity());
    EXPECT_EQ(d(255.0f), std::log(0.25f));

    std::ostringstream out;
    ASSERT_TRUE(d.save(out));
    const std::string saved = out.str();
    ASSERT_EQ(saved.size(), bytes.size());
    // Both size fields come back as the bin count, 4, in place of the -7 and 123456 that were
    // read; the 16 bytes after them, from count to width, are unchanged.
    EXPECT_EQ(saved.substr(0, 8), record(4, 4, 0, 0, 0, 0, {}).substr(0, 8));
    EXPECT_EQ(saved.substr(8, 16), bytes.substr(8, 16));
    std::istringstream again(saved);
    Dist e;
    ASSERT_TRUE(e.load(again));
    EXPECT_NEAR(e[0], d[0], 1e-6f);
    EXPECT_EQ(e[1], -std::numeric_limits<float>::infinity()); // written as 0, read as -inf
    EXPECT_NEAR(e[3], d[3], 1e-6f);
}

TEST(NPDistribution, BadRecordsAreRejected) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"zero bin width", record(4, 4, 2, 0.0f, 255.0f, 0.0f, {0.5f, 0.5f})},
        {"negative bin width", record(4, 4, 2, 0.0f, 255.0f, -1.0f, {0.5f, 0.5f})},
        {"NaN bin width", record(4, 4, 2, 0.0f, 255.0f, nan, {0.5f, 0.5f})},
        {"NaN min", record(4, 4, 2, nan, 255.0f, 1.0f, {0.5f, 0.5f})},
        {"infinite max", record(4, 4, 2, 0.0f, inf, 1.0f, {0.5f, 0.5f})},
        {"bins past the end", record(4, 4, 3, 0.0f, 255.0f, 85.0f, {0.5f, 0.5f})},
        {"4 G bins", record(4, 4, 0xffffffffu, 0.0f, 255.0f, 1.0f, {0.5f})},
        {"cut in the header", record(4, 4, 2, 0.0f, 255.0f, 1.0f, {}).substr(0, 17)},
    };
    // The last case keeps 17 of the 24 header bytes, so it ends one byte into max.
    for (const auto& c : cases) {
        std::istringstream in(c.bytes);
        Dist d;
        std::string error;
        EXPECT_FALSE(d.load(in, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }

    // A distribution without bins is never indexed: a placeholder record of
    // zeros loads.
    std::istringstream placeholder(record(4, 4, 0, 0.0f, 0.0f, 0.0f, {}));
    Dist d;
    EXPECT_TRUE(d.load(placeholder));
    EXPECT_EQ(d.get_n_bins(), 0u);
}

} // namespace
