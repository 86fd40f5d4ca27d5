#include <gtest/gtest.h>

#include <vector>

#include "image/BorderedImage.h"

namespace {

// Whether the frame of b pixels around the w x h interior of a W-wide buffer
// is zero and the interior holds `interior`.
void expectFrame(const float* data, uint32_t W, uint32_t H, uint32_t b, float interior) {
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) {
            const bool inFrame = y < b || y >= H - b || x < b || x >= W - b;
            ASSERT_EQ(data[y * W + x], inFrame ? 0.0f : interior) << x << ", " << y;
        }
}

} // namespace

TEST(AllocateBorderedImage, OwningImageIsReallocatedWithAZeroFrame) {
    KiroImage<float> image(2, 2);
    const KiroImageView<float> view = allocateBorderedImage(10, 4, 3, image);
    EXPECT_EQ(image.width, 16u);
    EXPECT_EQ(image.height, 10u);
    EXPECT_TRUE(image.ownsData);
    EXPECT_EQ(view.width, 10u);
    EXPECT_EQ(view.height, 4u);
    EXPECT_EQ(view.stride, 16u);
    EXPECT_EQ(view.data, image.data + 51);
    expectFrame(image.data, 16, 10, 3, 0.0f);

    // Every call reallocates, smaller sizes included.
    const KiroImageView<float> smaller = allocateBorderedImage(4, 1, 1, image);
    EXPECT_EQ(image.width, 6u);
    EXPECT_EQ(image.height, 3u);
    EXPECT_EQ(smaller.data, image.data + 7);

    // Border 0: the view is the whole image.
    const KiroImageView<float> plain = allocateBorderedImage(5, 2, 0, image);
    EXPECT_EQ(image.width, 5u);
    EXPECT_EQ(plain.data, image.data);
    EXPECT_EQ(plain.stride, 5u);
}

TEST(AllocateBorderedImage, BorrowedBufferKeepsItsSizeAndInterior) {
    // A 16 x 10 borrowed buffer, asked for a 6 x 2 interior with border 3:
    // the frame is cleared by the buffer's own size, the interior kept.
    std::vector<float> memory(16 * 10, 9.0f);
    KiroImage<float> image(16, 10, memory.data());
    const KiroImageView<float> view = allocateBorderedImage(6, 2, 3, image);
    EXPECT_EQ(image.data, memory.data());
    EXPECT_EQ(image.width, 16u);
    EXPECT_EQ(image.height, 10u);
    EXPECT_EQ(view.width, 6u);
    EXPECT_EQ(view.height, 2u);
    EXPECT_EQ(view.stride, 16u);
    EXPECT_EQ(view.data, memory.data() + 51);
    expectFrame(memory.data(), 16, 10, 3, 9.0f);
}

TEST(AllocateBorderedImage, BorrowedBufferTooSmallGivesAnEmptyView) {
    std::vector<float> memory(8 * 4, 9.0f);
    KiroImage<float> image(8, 4, memory.data());
    const KiroImageView<float> view = allocateBorderedImage(6, 2, 3, image);
    EXPECT_EQ(view.data, nullptr);
    EXPECT_EQ(view.width, 0u);
    EXPECT_EQ(memory, std::vector<float>(8 * 4, 9.0f));
}
