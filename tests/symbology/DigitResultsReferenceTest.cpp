/*
 * Runs DigitResults::add beside a slow, plain form of the same rule and compares the two lists
 * after each offer. The plain form sorts and trims the complete list every time, so its result is
 * easy to check by reading. Both lists carry over from step to step, so a difference in order or
 * trimming is caught at the step where it arises. A second test starts from a list that add() did
 * not build.
 */
#include "symbology/DigitResults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <vector>

namespace {

// The list rule written plainly: offer, then a stable sort by descending
// score, then the trim.
void referenceAdd(std::vector<DigitResult>& list, const DigitResult& c, float minScore, float maxGap,
                  unsigned short maxCount) {
    // Written as a negated >= so that a NaN score, which fails every comparison, is turned away
    // too.
    if (!(c.score >= minScore)) return;
    auto same = std::find_if(list.begin(), list.end(),
                             [&](const DigitResult& r) { return r.encoding == c.encoding; });
    if (same != list.end()) {
        // An equal score keeps the older entry, along with its shift.
        if (same->score < c.score) *same = c;
    } else if (list.empty()) {
        list.push_back(c);
    } else {
        float best = list[0].score;
        for (const DigitResult& r : list) best = std::max(best, r.score);
        if (c.score > best || best - c.score < maxGap) list.push_back(c);
    }
    // A new entry was appended at the end, so stability places it after older entries of the same
    // score.
    std::stable_sort(list.begin(), list.end(),
                     [](const DigitResult& a, const DigitResult& b) { return a.score > b.score; });
    // The list cannot be empty here: it held an entry already or has just received one.
    const float top = list[0].score;
    std::vector<DigitResult> kept;
    for (std::size_t i = 0; i < std::min(list.size(), std::size_t(maxCount)); ++i)
        if (top - list[i].score < maxGap) kept.push_back(list[i]);
    list = kept;
}

// Random offers with many ties (scores on a coarse grid) and repeated
// encodings: the kept list and its order match the plain rule entry by entry.
TEST(DigitResults, IncrementalInsertMatchesSortingEveryTime) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> grid(0, 12), encoding(0, 9), count(1, 5);
    for (int run = 0; run < 400; ++run) {
        DigitResults list;
        std::vector<DigitResult> reference;
        // Kept scores run from 0.62 to 0.98, so a gap of 0.5 never trims and only maxCount does.
        // With 0.09, entries 0.04 and 0.08 below the top stay and one 0.12 below goes.
        const float maxGap = run % 2 ? 0.09f : 0.5f;
        const unsigned short maxCount = static_cast<unsigned short>(count(rng));
        for (int step = 0; step < 30; ++step) {
            DigitResult c;
            c.encoding = uint16_t(encoding(rng));
            c.digit = uint16_t(c.encoding % 10);
            c.score = 0.5f + 0.04f * float(grid(rng));
            // The step number marks each offer, which shows which of two offers with equal
            // encoding and score was kept.
            c.shift = int16_t(step);
            list.add(c, 0.6f, maxGap, maxCount);
            referenceAdd(reference, c, 0.6f, maxGap, maxCount);
            ASSERT_EQ(list.results.size(), reference.size()) << run << "/" << step;
            for (std::size_t i = 0; i < reference.size(); ++i) {
                ASSERT_EQ(list.results[i].encoding, reference[i].encoding) << run << "/" << step;
                ASSERT_EQ(list.results[i].score, reference[i].score);
                ASSERT_EQ(list.results[i].shift, reference[i].shift);
            }
        }
    }
}

// A list put together out of order from outside still comes out sorted.
TEST(DigitResults, UnsortedListFromOutsideIsSorted) {
    DigitResults list;
    for (float s : {0.71f, 0.78f, 0.74f}) {
        DigitResult r;
        r.encoding = uint16_t(s * 100);
        r.score = s;
        list.results.push_back(r);
    }
    DigitResult c;
    c.encoding = 1;
    c.score = 0.75f;
    // The scores span only 0.07 and the limit is five, so nothing is trimmed and the order alone
    // is tested.
    list.add(c, 0.7f, 0.09f, 5);
    ASSERT_EQ(list.results.size(), 4u);
    EXPECT_EQ(list.results[0].score, 0.78f);
    EXPECT_EQ(list.results[1].score, 0.75f);
    EXPECT_EQ(list.results[2].score, 0.74f);
    EXPECT_EQ(list.results[3].score, 0.71f);
}

} // namespace
