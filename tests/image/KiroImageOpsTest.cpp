/*
 * Compares the view routines and pixel functors with results worked out by hand. Most views come
 * from a small fixture whose rows carry two sentinel elements at the end, so a routine that takes
 * the width for the stride, or writes past a row, shows up in the values or in the padding.
 * Several routines overwrite their input, so the order of steps inside a test matters.
 * Not-a-number results for constant input are part of the expected behaviour and are checked with
 * a separate helper.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "image/ConvertToGrayMeanWVar.h"
#include "image/KiroImageOps.h"
#include "image/MeanAndVarianceAndExtrema.h"

namespace {

// The starting minimum and maximum of the running statistics, which an empty range reports
// unchanged. The starting maximum is positive, so values of zero or below never replace it.
constexpr float largestFloat = 3.40282347e+38f;
constexpr float smallestNormal = 1.17549435e-38f;

// A view of w x h values inside a buffer whose rows are two elements longer,
// so that every routine must honour the stride.
struct Strided {
    // Must stay declared before `view`, whose initialiser takes this buffer's address. A copied
    // object would have a view that still points into the first one's buffer.
    std::vector<float> buffer;
    KiroImageView<float> view;
    Strided(uint32_t w, uint32_t h, std::vector<float> values, float padding = -99.0f)
        : buffer(std::size_t(w + 2) * h, padding), view(w, h, w + 2, buffer.data()) {
        // Values are given row by row: with w = 3, value 4 goes to column 1 of row 1. Elements
        // without a value keep the padding number, so an empty list gives a target filled with
        // -99.
        for (uint32_t i = 0; i < values.size(); ++i) view(i % w, i / w) = values[i];
    }
    std::vector<float> values() const {
        std::vector<float> out;
        for (uint32_t y = 0; y < view.height; ++y)
            for (uint32_t x = 0; x < view.width; ++x) out.push_back(view(x, y));
        return out;
    }
    bool paddingIntact(float padding = -99.0f) const {
        // The last row has its two extra elements as well, so reading past the width stays inside
        // the buffer for each row.
        for (uint32_t y = 0; y < view.height; ++y)
            if (view.row(y)[view.width] != padding || view.row(y)[view.width + 1] != padding) return false;
        return true;
    }
};

bool allNaN(const std::vector<float>& v) {
    // Not-a-number compares unequal even to itself, so comparing vectors could not express this.
    // An empty vector also yields true.
    return std::all_of(v.begin(), v.end(), [](float f) { return std::isnan(f); });
}

} // namespace

TEST(KiroImageOps, CopyAndFillWalkTheirOwnStrides) {
    Strided source(3, 2, {1, 2, 3, 4, 5, 6});
    Strided dest(3, 2, {});
    copyView<float>(source.view, dest.view);
    EXPECT_EQ(dest.values(), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(dest.paddingIntact());

    fill(dest.view, 7.0f);
    EXPECT_EQ(dest.values(), std::vector<float>(6, 7.0f));
    EXPECT_TRUE(dest.paddingIntact());

    // The row fill replicates the width values that start at the iterator.
    Strided tall(3, 3, {});
    // The iterator starts at row 1 of the source, which holds 4, 5, 6. The source row must be at
    // least as wide as the target.
    fill(tall.view, KiroImageRowIterator<float>(source.view, 1));
    EXPECT_EQ(tall.values(), (std::vector<float>{4, 5, 6, 4, 5, 6, 4, 5, 6}));
    EXPECT_TRUE(tall.paddingIntact());

    bool mask[4] = {false, false, false, false};
    fill(KiroImageView<bool>(2, 2, 2, mask), true);
    EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);
}

TEST(KiroImageOps, EmptyViewsAreLeftAlone) {
    Strided target(2, 1, {5, 6});
    // Both empty views point at live data, so a stray write would change `target` and fail the
    // comparison after the loop.
    const KiroImageView<float> noRows(2, 0, 4, target.buffer.data());
    const KiroImageView<float> noColumns(0, 1, 4, target.buffer.data());
    for (const KiroImageView<float>& empty : {noRows, noColumns}) {
        EXPECT_EQ(dotProductView(empty, empty), 0.0f);
        scale0to1(empty, empty);
        normalizeView(empty);
        fill(empty, 1.0f);
        copyView<float>(empty, empty);
        transformView<float, float, float, float>(empty, empty, empty, empty,
                                                  convertToGray_Mean_w_Var<float>());
    }
    EXPECT_EQ(target.values(), (std::vector<float>{5, 6}));

    std::vector<float> none;
    // With begin equal to end there is no element to read, so the extremes must not be
    // dereferenced.
    scale0to1(none.begin(), none.end());
    EXPECT_TRUE(none.empty());
}

TEST(KiroImageOps, DotProductOfNormalisedViewsIsTheCorrelation) {
    Strided a(3, 2, {1, 2, 3, 4, 5, 6});
    Strided b(3, 2, {1, 0, -1, 2, 0, 0.5f});
    EXPECT_EQ(dotProductView(a.view, b.view), 1.0f + 0 - 3 + 8 + 0 + 3);

    // Works in place, so the raw dot product had to be taken first. Subtracting the mean and
    // dividing by the norm removes offset and scale: c is ten times a and becomes the same vector,
    // while d is a reversed and becomes its negative.
    normalizeView(a.view);
    Strided c(3, 2, {10, 20, 30, 40, 50, 60});
    normalizeView(c.view);
    EXPECT_NEAR(dotProductView(a.view, c.view), 1.0f, 1e-6f);
    Strided d(3, 2, {6, 5, 4, 3, 2, 1});
    normalizeView(d.view);
    EXPECT_NEAR(dotProductView(a.view, d.view), -1.0f, 1e-6f);
}

TEST(KiroImageOps, Scale0to1OnAVectorRange) {
    std::vector<float> v = {2, 4, 6};
    scale0to1(v.begin(), v.end());
    EXPECT_EQ(v, (std::vector<float>{0.0f, 0.5f, 1.0f}));

    // Extremes are found over the whole range, negatives included.
    std::vector<float> w = {-1, 3, -5, 3};
    scale0to1(w.begin(), w.end());
    // The range is 3 - (-5) = 8, so -1 maps to 4 / 8 = 0.5.
    EXPECT_EQ(w, (std::vector<float>{0.5f, 1.0f, 0.0f, 1.0f}));

    std::vector<float> constant = {3, 3};
    scale0to1(constant.begin(), constant.end());
    // Here the range is 0 and each element becomes 0 / 0.
    EXPECT_TRUE(allNaN(constant));
}

TEST(KiroImageOps, Scale0to1OnViews) {
    // Zeros and sevens part ways because 0 does not exceed the starting maximum: the range stays
    // at about 1.2e-38 and 0 divided by it is 0. Seven replaces both extremes, which leaves 0 / 0.
    const struct {
        const char* name;
        std::vector<float> in;
        std::vector<float> out; // empty: not-a-number everywhere
    } cases[] = {
        {"range", {2, 4, 6, 10}, {0.0f, 0.25f, 0.5f, 1.0f}},
        {"all zero", {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"all seven", {7, 7, 7, 7}, {}},
        // The maximum starts at the smallest positive normal float, so an
        // all-negative view is scaled onto [0, about 1) of -4 ... 0.
        {"all negative", {-4, -2, -3, -1}, {0.0f, 0.5f, 0.25f, 0.75f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Strided source(2, 2, c.in);
        Strided dest(2, 2, {});
        scale0to1(source.view, dest.view);
        if (c.out.empty())
            EXPECT_TRUE(allNaN(dest.values()));
        else
            EXPECT_EQ(dest.values(), c.out);
        EXPECT_TRUE(dest.paddingIntact());

        // This has to follow the check with a separate target, since it destroys the source. It
        // also needs both extremes settled before the first element is written.
        scale0to1(source.view, source.view); // in place gives the same
        const std::vector<float> inPlace = source.values();
        if (c.out.empty())
            EXPECT_TRUE(allNaN(inPlace));
        else
            EXPECT_EQ(inPlace, c.out);
    }
}

TEST(KiroImageOps, NormalizeViewGivesZeroMeanAndUnitNorm) {
    Strided pair(2, 1, {1, 3});
    normalizeView(pair.view);
    // The mean is 2, the deviations are -1 and 1, and their norm is the square root of 2.
    EXPECT_EQ(pair.values(), (std::vector<float>{-0.70710677f, 0.70710677f}));

    Strided block(3, 2, {1, 2, 4, 8, 16, 32});
    normalizeView(block.view);
    float sum = 0, squares = 0;
    for (float v : block.values()) {
        sum += v;
        squares += v * v;
    }
    EXPECT_NEAR(sum, 0.0f, 1e-6f);
    EXPECT_NEAR(squares, 1.0f, 1e-6f);
    EXPECT_TRUE(block.paddingIntact());

    Strided constant(2, 2, {5, 5, 5, 5});
    normalizeView(constant.view);
    // The deviations and their norm are all 0, so the division gives not-a-number.
    EXPECT_TRUE(allNaN(constant.values()));
}

TEST(MeanAndVarianceAndExtrema, RunningStatistics) {
    // The variance divides by count - 1: for 1 to 4 it is (30 - 10 * 10 / 4) / 3 = 1.667. Ranges
    // of no or one element give 0 instead of dividing by zero or less.
    const struct {
        std::vector<short> values;
        int count;
        float sum, sumSquares, minimum, maximum, variance;
    } cases[] = {
        {{}, 0, 0, 0, largestFloat, smallestNormal, 0},
        {{5}, 1, 5, 25, 5, 5, 0},
        {{1, 2, 3, 4}, 4, 10, 30, 1, 4, 1.6666666f},
        // The maximum of an all-negative range stays at its starting value.
        {{-3, -7}, 2, -10, 58, -7, smallestNormal, 8},
        // The square is exact in 32 bits before it becomes a float.
        {{-32768, 32767}, 2, -1, 2147418112.0f, -32768, 32767, 2147418112.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values.size());
        // std::for_each returns the functor it was given after the last call, and that object
        // carries the accumulated sums.
        const auto stats =
            std::for_each(c.values.begin(), c.values.end(), mean_and_variance_and_extrema<float>());
        EXPECT_EQ(stats.count, c.count);
        EXPECT_EQ(stats.sum, c.sum);
        EXPECT_EQ(stats.sumSquares, c.sumSquares);
        EXPECT_EQ(stats.minimum, c.minimum);
        EXPECT_EQ(stats.maximum, c.maximum);
        EXPECT_EQ(stats.variance(), c.variance);
    }
}

TEST(ConvertToGrayMeanWVar, BrightDarkAndMixedPixels) {
    // The mixed result depends on the order of the additions: 0.59999996 is what float rounding
    // leaves for this one, and another order may end on a neighbouring float.
    const struct {
        float a, b, c, grey;
    } cases[] = {
        {0.6f, 0.7f, 0.9f, 0.9f},        // all bright: the brightest
        {0.1f, 0.2f, 0.4f, 0.1f},        // all dark: the darkest
        {0.3f, 0.6f, 0.9f, 0.59999996f}, // mixed: (c + (a + b)) / 3
        {0.5f, 0.5f, 0.5f, 0.5f},        // 0.5 counts as dark
    };
    const convertToGray_Mean_w_Var<float> grey;
    std::vector<float> a, b, c;
    for (const auto& p : cases) {
        EXPECT_EQ(grey(p.a, p.b, p.c), p.grey) << p.a << " " << p.b << " " << p.c;
        a.push_back(p.a);
        b.push_back(p.b);
        c.push_back(p.c);
    }

    // Applied plane by plane through transformView over the output's extent.
    const uint32_t n = uint32_t(a.size());
    Strided out(n, 1, {});
    // The planes are packed with stride n while the output has stride n + 2, so the extent must
    // come from the output's width and not from its stride; the padding check below would catch a
    // longer run.
    transformView<float, float, float, float>(KiroImageViewConst<float>(n, 1, n, a.data()),
                                              KiroImageViewConst<float>(n, 1, n, b.data()),
                                              KiroImageViewConst<float>(n, 1, n, c.data()), out.view, grey);
    for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(out.view(i, 0), cases[i].grey);
    EXPECT_TRUE(out.paddingIntact());
}
