/*
 * Checks the image container, its views, its iterators and its pixel types on buffers small enough
 * to work out by hand. An image either owns its buffer or borrows the caller's, and the ownership
 * flag decides whether clearing and destruction may free it. Views and iterators hold no pixels of
 * their own: they address the image's memory through a pointer and a row stride, so the image must
 * outlive them.
 */
#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "image/KiroImage.h"
#include "image/KiroImageOps.h"

TEST(KiroImage, DefaultSizedAndBorrowedStates) {
    KiroImage<float> empty;
    EXPECT_EQ(empty.width, 0u);
    EXPECT_EQ(empty.height, 0u);
    EXPECT_EQ(empty.data, nullptr);
    // The flag alone does not mean there is memory: an empty image counts as owning while its
    // pointer is null, so hasBuffer() is the test to use before access.
    EXPECT_TRUE(empty.ownsData);
    EXPECT_FALSE(empty.hasBuffer());

    KiroImage<float> sized(4, 3);
    EXPECT_EQ(sized.width, 4u);
    EXPECT_EQ(sized.height, 3u);
    EXPECT_TRUE(sized.ownsData);
    ASSERT_TRUE(sized.hasBuffer());
    sized.data[11] = 5.0f; // the last of 4 x 3 elements

    std::vector<float> memory(6, 2.0f);
    KiroImage<float> borrowed(3, 2, memory.data());
    EXPECT_FALSE(borrowed.ownsData);
    EXPECT_EQ(borrowed.data, memory.data());
}

TEST(KiroImage, ClearFreesOwnedBufferButKeepsSize) {
    KiroImage<float> image(5, 2);
    image.clear();
    EXPECT_EQ(image.data, nullptr);
    EXPECT_FALSE(image.hasBuffer()); // the size alone would look reusable
    EXPECT_EQ(image.width, 5u);
    EXPECT_EQ(image.height, 2u);
    image.clear(); // twice is harmless
    EXPECT_FALSE(image.hasBuffer());
}

TEST(KiroImage, ClearLeavesBorrowedBufferAlone) {
    std::vector<float> memory(6, 2.0f);
    {
        KiroImage<float> borrowed(3, 2, memory.data());
        borrowed.clear();
        EXPECT_EQ(borrowed.data, memory.data());
        EXPECT_TRUE(borrowed.hasBuffer());
    } // destruction must not free the borrowed memory either
    EXPECT_EQ(memory[5], 2.0f);
}

TEST(KiroImage, MoveTransfersOwnershipOnce) {
    static_assert(!std::is_copy_constructible<KiroImage<float>>::value, "images are not copied");
    static_assert(!std::is_copy_assignable<KiroImage<float>>::value, "images are not copied");

    KiroImage<float> a(2, 2);
    a.data[0] = 7.0f;
    // Saved before the move, so that the pointer comparisons below prove the storage itself was
    // handed over and not duplicated.
    float* buffer = a.data;
    KiroImage<float> b(std::move(a));
    EXPECT_EQ(b.data, buffer);
    // Reading a after the move is deliberate: it must be reset, or two destructors would free one
    // buffer.
    EXPECT_FALSE(a.hasBuffer());
    EXPECT_EQ(a.width, 0u);

    KiroImage<float> c(9, 9);
    c = std::move(b); // c's old buffer is freed, b's taken over
    EXPECT_EQ(c.data, buffer);
    EXPECT_EQ(c.width, 2u);
    EXPECT_EQ(c.data[0], 7.0f);
    EXPECT_FALSE(b.hasBuffer());
}

TEST(KiroImageView, WholeImageSubWindowAndConstConversion) {
    KiroImage<float> image(6, 4);
    for (uint32_t i = 0; i < 24; ++i) image.data[i] = float(i);

    KiroImageView<float> whole(image);
    EXPECT_EQ(whole.stride, 6u);
    EXPECT_EQ(whole(5, 3), 23.0f);

    KiroImageView<float> sub = whole.subView(2, 1, 3, 2);
    EXPECT_EQ(sub.width, 3u);
    EXPECT_EQ(sub.height, 2u);
    EXPECT_EQ(sub.stride, 6u);
    EXPECT_EQ(sub.data, image.data + 1 * 6 + 2);
    // The window starts at element 1 * 6 + 2 = 8 and keeps the parent's stride, so (2, 1) is 8 + 1
    // * 6 + 2 = 16.
    EXPECT_EQ(sub(2, 1), 16.0f);

    KiroImageViewConst<float> constSub = sub;
    EXPECT_EQ(constSub.width, sub.width);
    EXPECT_EQ(constSub.height, sub.height);
    EXPECT_EQ(constSub.stride, sub.stride);
    EXPECT_EQ(constSub.data, sub.data);

    KiroImageViewConst<float> constWhole(static_cast<const KiroImage<float>&>(image));
    EXPECT_EQ(constWhole.stride, 6u);
    EXPECT_EQ(constWhole(0, 1), 6.0f);
}

TEST(KiroImageIterator, RowAndColumnWalks) {
    KiroImage<float> image(3, 3);
    for (uint32_t i = 0; i < 9; ++i) image.data[i] = float(i);
    KiroImageView<float> view(image);

    KiroImageRowIterator<float> row(view, 1);
    EXPECT_EQ(*row, 3.0f);
    EXPECT_EQ(*++row, 4.0f);

    KiroImageColumnIteratorConst<float> column(KiroImageViewConst<float>(view), 2);
    EXPECT_EQ(*column, 2.0f);
    // Indexing counts rows from the current position without advancing: column 2 holds 2, 5, 8, so
    // the increment that follows still lands on 5.
    EXPECT_EQ(column[2], 8.0f);
    EXPECT_EQ(*++column, 5.0f);
}

TEST(KiroPixel, LayoutAndIdentity) {
    static_assert(sizeof(KiroRGB) == 3, "r, g, b bytes");
    KiroRGB rgb = identity_element(std::plus<KiroRGB>());
    EXPECT_EQ(rgb.r, 0);
    EXPECT_EQ(rgb.g, 0);
    EXPECT_EQ(rgb.b, 0);
    KiroLab lab = identity_element(std::plus<KiroLab>());
    EXPECT_EQ(lab.l, 0.0f);
    EXPECT_EQ(lab.a, 0.0f);
    EXPECT_EQ(lab.b, 0.0f);

    // A colour frame of n pixels per row is 3n bytes in r, g, b order.
    const unsigned char bytes[6] = {1, 2, 3, 4, 5, 6};
    // The cast relies on the three-byte size asserted above: pixel 1 starts at byte 3, which makes
    // its r 4 and its b 6.
    KiroImageViewConst<KiroRGB> frame(2, 1, 2, reinterpret_cast<const KiroRGB*>(bytes));
    EXPECT_EQ(frame(1, 0).r, 4);
    EXPECT_EQ(frame(1, 0).b, 6);
}
