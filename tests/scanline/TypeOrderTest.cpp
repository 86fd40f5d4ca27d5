/*
 * Checks that TypeOrder yields the listed types with the expected one first and the others in
 * their listed order.
 */
#include "scanline/TypeOrder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
std::vector<BCDTypes> typeOrder(const std::vector<BCDTypes>& listed, BCDTypes expected) {
    const TypeOrder order(listed, expected);
    std::vector<BCDTypes> types;
    for (std::size_t i = 0; i < order.size(); ++i) types.push_back(order[i]);
    return types;
}
} // namespace

TEST(TypeOrder, ExpectedTypeMovesToTheFront) {
    const std::vector<BCDTypes> flat = {EAN13, UPCE, EAN8};
    EXPECT_EQ(typeOrder(flat, UPCE), (std::vector<BCDTypes>{UPCE, EAN13, EAN8}));
    EXPECT_EQ(typeOrder(flat, EAN8), (std::vector<BCDTypes>{EAN8, EAN13, UPCE}));
    // A type that is not in the list moves nothing to the front and is not added.
    EXPECT_EQ(typeOrder(flat, bcTypeToBCDType(static_cast<BCTypes>(17))), flat);
    EXPECT_EQ(typeOrder({EAN13}, EAN8), std::vector<BCDTypes>{EAN13});
    EXPECT_TRUE(typeOrder({}, EAN13).empty());
    // With UPCE listed twice, only its first entry moves; the second keeps its place.
    const std::vector<BCDTypes> four = {EAN13, UPCE, EAN8, UPCE};
    EXPECT_EQ(typeOrder(four, EAN8), (std::vector<BCDTypes>{EAN8, EAN13, UPCE, UPCE}));
    EXPECT_EQ(typeOrder(four, UPCE), (std::vector<BCDTypes>{UPCE, EAN13, EAN8, UPCE}));
}
