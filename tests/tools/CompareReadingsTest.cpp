// vexo-compare's scoring: readings compared as GTIN-13 numbers, and the
// per-reader tallies of a set of frames (reads per group, misreadings, the
// ranks of the time quantiles).
#include "compare/Gtin.h"
#include "compare/Section.h"

#include <gtest/gtest.h>

using namespace compare;

namespace {

// In 04252614 the digit before the check digit is 1, so the manufacturer is 42, 1 and two zeros,
// the product 00526: 0 42100 00526 4.
TEST(CompareGtin, ExpandsUpceByItsLastDigit) {
    const struct {
        const char* upce;
        const char* upca;
    } cases[] = {
        {"04252614", "042100005264"}, // 0-2: the manufacturer's third digit, then zeros
        {"01234531", "012300000451"}, // 3
        {"01234541", "012340000051"}, // 4
        {"01234565", "012345000065"}, // 5-9: zeros before the last digit
        {"05096893", "050968000093"},
    };
    for (const auto& c : cases) EXPECT_EQ(upcaOfUpce(c.upce), c.upca) << c.upce;
    EXPECT_EQ(upcaOfUpce("1234567"), "");
}

TEST(CompareGtin, FormsOfAReading) {
    EXPECT_EQ(gtin13("036000291452", false), "0036000291452");
    EXPECT_EQ(gtin13("4006381333931", false), "4006381333931");
    EXPECT_EQ(gtin13("96385074", false), "96385074");
    // The flag marks the digits as UPC-E; without it eight digits stay as they are, as in the line
    // above.
    EXPECT_EQ(gtin13("01234565", true), "0012345000065");
    EXPECT_EQ(gtin13(" 0 36000 29145 2\n", false), "0036000291452");
    // Eight digits alone do not tell EAN-8 from UPC-E, so both forms are kept.
    EXPECT_EQ(gtinForms("01234565"), (std::vector<std::string>{"01234565", "0012345000065"}));
}

// One common number is enough for a match, so a wrong reading beside the right one does no harm
// here. With either list empty there is no match.
TEST(CompareGtin, MatchesAnyFormOfAnyReading) {
    const std::vector<std::string> upceLabel{gtin13("01234565", true)};
    const std::vector<std::string> ean8Label = gtinForms("96385074");
    const std::vector<std::string> upcaLabel = gtinForms("036000291452");
    const struct {
        std::vector<std::string> readings;
        std::vector<std::string> expected;
        bool match;
    } cases[] = {
        {{"01234565"}, upceLabel, true},      // the UPC-E digits
        {{"012345000065"}, upceLabel, true},  // expanded to UPC-A
        {{"96385074"}, ean8Label, true},      // EAN-8 as it is
        {{"0036000291452"}, upcaLabel, true}, // UPC-A as EAN-13
        {{"4006381333931", "036000291452"}, upcaLabel, true},
        {{"036000291453"}, upcaLabel, false}, // another number
        {{"96385074"}, upceLabel, false},
        {{}, upcaLabel, false},
        {{"036000291452"}, {}, false}, // a frame without a barcode
    };
    for (const auto& c : cases)
        EXPECT_EQ(matches(c.readings, c.expected), c.match) << (c.readings.empty() ? "" : c.readings[0]);
}

TEST(CompareSection, QuantilesTakeRankFloorOfQTimesN) {
    std::vector<double> values;
    // Filled in descending order, so the function has to order the values itself. Rank floor(0.5 *
    // 100) = 50, counted from 0, holds 51.
    for (int v = 100; v >= 1; --v) values.push_back(v);
    EXPECT_EQ(quantile(values, 0.5), 51);
    EXPECT_EQ(quantile(values, 0.9), 91);
    // Rank 100 would lie past the end; the last value is taken.
    EXPECT_EQ(quantile(values, 1.0), 100);
    EXPECT_EQ(quantile({7}, 0.5), 7);
    EXPECT_EQ(quantile({}, 0.5), 0);
}

TEST(CompareSection, TalliesPerGroupAndFilters) {
    Section s("photos", 2);
    // One outcome and time per reader, in reader order.
    s.add("ean8-1", {{Outcome::Read, 10}, {Outcome::Nothing, 1}});
    s.add("upce-1", {{Outcome::Misread, 30}, {Outcome::Read, 3}});
    s.add("ean8-1", {{Outcome::Read, 20}, {Outcome::Read, 2}});
    EXPECT_EQ(s.groups(), (std::vector<std::string>{"ean8-1", "upce-1"}));
    const Tally all = s.tally(0), ean8 = s.tally(0, "ean8-1");
    EXPECT_EQ(all.frames, 3);
    EXPECT_EQ(all.read, 2);
    EXPECT_EQ(all.misread, 1);
    EXPECT_EQ(all.median, 20);
    // The 30 belongs to the misread frame, so times count whatever the outcome. The median has
    // rank floor(0.5 * 3) = 1 in 10, 20, 30.
    EXPECT_EQ(all.max, 30);
    EXPECT_EQ(ean8.frames, 2);
    EXPECT_EQ(ean8.read, 2);
    EXPECT_EQ(s.tally(1, "upce-1").read, 1);
    // Reader 1 read upce-1 where reader 0 misread it; a misreading does not count as read.
    EXPECT_EQ(s.onlyReadBy(1, 0, "").frames(), 1);
    EXPECT_EQ(s.notReadBy(1, "").groups(), (std::vector<std::string>{"ean8-1"}));
}

} // namespace
