/*
 * Pins down the one-dimensional filter kernels and the convolutions that apply them, mostly by
 * exact float comparison, so even a changed order of summation can fail a test. A kernel's size
 * fixes how many samples it reads to the left and right of each pixel. The convolutions do no edge
 * handling that the tests could see other than reading those samples from the frame around the
 * view, so each source is allocated with a border and filled before the call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>
#include <utility>
#include <vector>

#include "image/BorderedImage.h"
#include "image/Convolution.h"
#include "image/KiroKernel.h"

namespace {

std::vector<float> coefficients(const KiroKernel<float>& k) {
    return std::vector<float>(k.data, k.data + k.size);
}

// One row of values inside a bordered image, so that a filter can read up to
// `border` samples beyond each end (the border holds `outside`).
struct Row {
    // Owns the memory that view points into, so the view is valid only as long as this Row lives.
    KiroImage<float> image;
    KiroImageView<float> view;
    Row(const std::vector<float>& values, uint32_t border, float outside) {
        view = allocateBorderedImage(uint32_t(values.size()), 1, border, image);
        // Fills the whole allocation, interior included, so the values have to be written after
        // it.
        for (uint32_t i = 0; i < image.width * image.height; ++i) image.data[i] = outside;
        for (uint32_t x = 0; x < values.size(); ++x) view(x, 0) = values[x];
    }
    // Copying a plain run from view.data is enough because there is a single row; with more rows
    // the stride would matter.
    std::vector<float> values() const { return std::vector<float>(view.data, view.data + view.width); }
};

} // namespace

TEST(KiroKernel, GaussianCoefficients) {
    KiroKernel<float> odd = makeGaussianKernel<float>(5, 1.0f);
    EXPECT_TRUE(odd.ownsData);
    EXPECT_EQ(coefficients(odd),
              (std::vector<float>{0.053990968f, 0.24197072f, 0.39894229f, 0.24197072f, 0.053990968f}));
    float sum = 0;
    for (float c : coefficients(odd)) sum += c;
    EXPECT_EQ(sum, 0.99086565f);
    odd.normalize();
    EXPECT_EQ(coefficients(odd),
              (std::vector<float>{0.054488685f, 0.24420133f, 0.40261996f, 0.24420133f, 0.054488685f}));

    // Even size: centred on 1.5.
    const KiroKernel<float> even = makeGaussianKernel<float>(4, 1.0f);
    // The distances from the centre are 1.5, 0.5, 0.5 and 1.5, hence two equal middle coefficients
    // and no single peak.
    EXPECT_EQ(coefficients(even), (std::vector<float>{0.1295176f, 0.35206532f, 0.35206532f, 0.1295176f}));

    KiroKernel<float> none = makeGaussianKernel<float>(0, 1.0f);
    EXPECT_EQ(none.size, 0u);
    none.normalize(); // nothing to do
    EXPECT_EQ(none.size, 0u);

    KiroKernel<float> zero(std::vector<float>{1.0f, -1.0f});
    zero.normalize();
    // The coefficients sum to 0, so normalising yields a non-finite value; the kernel is not left
    // as it was.
    EXPECT_TRUE(std::isnan(zero.data[0]) || std::isinf(zero.data[0]));
}

TEST(KiroKernel, AlignmentAroundTheCentre) {
    // For a non-zero size, left is (size - 1) / 2 and right is size / 2, so an even kernel reaches
    // one sample further right: size 4 gives 1 and 2. Size 0 must give 0 on both sides, where an
    // unsigned size - 1 would wrap.
    const struct {
        uint32_t size, left, right;
    } cases[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 1}, {3, 1, 1}, {4, 1, 2}, {5, 2, 2}, {31, 15, 15}};
    for (const auto& c : cases) {
        const KiroKernel<float> k(c.size);
        EXPECT_EQ(k.left(), c.left) << c.size;
        EXPECT_EQ(k.right(), c.right) << c.size;
    }
}

TEST(KiroKernel, OwnsItsCoefficientsAndMovesThem) {
    static_assert(!std::is_copy_constructible<KiroKernel<float>>::value, "kernels are not copied");
    static_assert(!std::is_copy_assignable<KiroKernel<float>>::value, "kernels are not copied");

    KiroKernel<float> held(3);
    KiroKernel<float> made = makeGaussianKernel<float>(5, 1.0f);
    const float* buffer = made.data;
    held = std::move(made); // the old three coefficients are freed, made's taken
    EXPECT_EQ(held.size, 5u);
    EXPECT_EQ(held.data, buffer);
    EXPECT_TRUE(held.ownsData);
    EXPECT_EQ(made.size, 0u);
    EXPECT_EQ(made.data, nullptr);

    // Self-assignment must keep the buffer: freeing the old coefficients first would lose the very
    // ones being taken.
    KiroKernel<float>& self = held;
    held = std::move(self);
    EXPECT_EQ(held.data, buffer);

    const KiroKernel<float> moved(std::move(held));
    EXPECT_EQ(moved.data, buffer);
    EXPECT_EQ(held.size, 0u);
}

TEST(ConvolveImageHorizSame, CorrelatesWithTheKernelAsStored) {
    const std::vector<float> input = {1, 2, 4, 8};
    // The kernel is applied unflipped: coefficient i weighs the sample at x - L + i. For (0.5,
    // 0.25) the last output is 0.5 * 8 + 0.25 * 100 = 29, the 100 coming from the border.
    const struct {
        const char* name;
        std::vector<float> kernel;
        std::vector<float> output; // the border beside the row holds 100
    } cases[] = {
        {"identity", {1}, {1, 2, 4, 8}},
        {"(0, 0, 1) reads x + 1", {0, 0, 1}, {2, 4, 8, 100}},
        {"(1, 0, 0) reads x - 1", {1, 0, 0}, {100, 1, 2, 4}},
        {"(a, b): L = 0, R = 1", {0.5f, 0.25f}, {1, 2, 4, 29}},
        {"(1, 0, 0, 0): L = 1, R = 2", {1, 0, 0, 0}, {100, 1, 2, 4}},
        {"size 0", {}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A border of 2 covers the longest reach among the cases, the two samples to the right of
        // the size 4 kernel.
        const Row source(input, 2, 100.0f);
        // Prefilled with -1 so that the size 0 case proves zeros are written, not merely left
        // there.
        Row dest(std::vector<float>(input.size(), -1.0f), 0, 0.0f);
        convolveImageHorizSame<float, float>(source.view, dest.view, KiroKernel<float>(c.kernel));
        EXPECT_EQ(dest.values(), c.output);
    }
}

TEST(ConvolveImageSameNoExtraPadding, HorizontalIntoFirstThenVerticalIntoSecond) {
    // 3 x 3 interiors with a one-pixel frame; first's frame holds 5 above and
    // below (it enters the vertical pass unfiltered), second's frame 0.
    KiroImage<float> firstImage, secondImage;
    const KiroImageView<float> first = allocateBorderedImage(3, 3, 1, firstImage);
    const KiroImageView<float> second = allocateBorderedImage(3, 3, 1, secondImage);
    // The framed image is 5 x 5, so these are rows 0 and 4. The side frame is not set here and
    // reads as 0.
    for (uint32_t x = 0; x < 5; ++x) firstImage.data[x] = firstImage.data[20 + x] = 5.0f;
    for (uint32_t i = 0; i < 9; ++i) first(i % 3, i / 3) = float(i + 1);

    // Horizontal (0, 0, 1): column x + 1; vertical (1, 0, 0): row y - 1.
    convolveImageSameNoExtraPadding<float, float>(first, second,
                                                  KiroKernel<float>(std::vector<float>{0, 0, 1}),
                                                  KiroKernel<float>(std::vector<float>{1, 0, 0}));
    // The horizontal pass overwrites first: row 1, 2, 3 becomes 2, 3 and the side frame's 0. The
    // vertical pass then reads one row up, so the top row of the result is the frame's 5s.
    const float horizontal[9] = {2, 3, 0, 5, 6, 0, 8, 9, 0};
    const float result[9] = {5, 5, 5, 2, 3, 0, 5, 6, 0};
    for (uint32_t i = 0; i < 9; ++i) {
        EXPECT_EQ(first(i % 3, i / 3), horizontal[i]) << i;
        EXPECT_EQ(second(i % 3, i / 3), result[i]) << i;
    }

    // A normalised Gaussian keeps a constant interior constant away from the
    // frame and sums exactly as the coefficients do at the centre.
    for (uint32_t i = 0; i < 9; ++i) first(i % 3, i / 3) = 1.0f;
    for (uint32_t x = 0; x < 5; ++x) firstImage.data[x] = firstImage.data[20 + x] = 0.0f;
    KiroKernel<float> g = makeGaussianKernel<float>(3, 1.0f);
    g.normalize();
    convolveImageSameNoExtraPadding<float, float>(first, second, g, g);
    const float middle = g.data[0] + g.data[1] + g.data[2];
    EXPECT_EQ(first(1, 1), middle);
    // Spelled out term by term, since the comparison is exact and a shortened formula could round
    // differently.
    EXPECT_EQ(second(1, 1), g.data[0] * middle + g.data[1] * middle + g.data[2] * middle);
    // At the corner the left and upper neighbours lie in the zero frame, so g.data[0] drops out of
    // both passes.
    EXPECT_EQ(second(0, 0), g.data[1] * (g.data[1] + g.data[2]) + g.data[2] * (g.data[1] + g.data[2]));
}
