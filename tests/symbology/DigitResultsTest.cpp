/*
 * Checks DigitResults::add on small lists written as pairs of encoding and score. Each case builds
 * its list directly, makes one call and compares the complete list that remains, order included.
 * The pairs leave out the other fields of an entry, so a separate test covers those when a better
 * score replaces an entry.
 */
#include "symbology/DigitResults.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

using Entry = std::pair<int, float>; // encoding, score

// Three encodings belong to each digit, so encoding 7 stands for digit 2.
DigitResult digit(int encoding, float score) {
    DigitResult d;
    d.encoding = uint16_t(encoding);
    d.digit = uint16_t(encoding / 3);
    d.score = score;
    return d;
}

// Fills the list without add(), so a case can start from an unsorted or overlong list that add()
// itself would not leave behind.
DigitResults listOf(const std::vector<Entry>& entries) {
    DigitResults list;
    for (const Entry& e : entries) list.results.push_back(digit(e.first, e.second));
    return list;
}

// Scores come back unchanged from the table, so exact float comparison is sound here.
std::vector<Entry> entriesOf(const DigitResults& list) {
    std::vector<Entry> out;
    for (const DigitResult& d : list.results) out.emplace_back(d.encoding, d.score);
    return out;
}

} // namespace

TEST(DigitResults, Add) {
    const struct {
        const char* name;
        std::vector<Entry> before;
        Entry candidate;
        // A score below minScore ends the call at once. A candidate too far below the best is not
        // added, yet the call still trims: with 0.95 on top, 0.85 is dropped although the offered
        // 0.80 was refused.
        float minScore, maxGap;
        // Applied after sorting, so the lowest scores go first; 0 empties the list even when the
        // candidate is a new best.
        unsigned short maxCount;
        // A new best moves the limit for older entries: once 0.95 arrives, 0.80 and 0.78 lie 0.15
        // and 0.17 below it and both go.
        std::vector<Entry> after;
    } cases[] = {
        {"first entry", {}, {4, 0.8f}, 0.7f, 0.09f, 3, {{4, 0.8f}}},
        // Rejected candidates leave even an unsorted, overlong list alone.
        {"below minScore",
         {{1, 0.5f}, {2, 0.9f}, {3, 0.7f}, {5, 0.6f}},
         {4, 0.6f},
         0.7f,
         0.09f,
         3,
         {{1, 0.5f}, {2, 0.9f}, {3, 0.7f}, {5, 0.6f}}},
        {"NaN score", {{1, 0.9f}}, {4, std::nanf("")}, -1.0f, 0.09f, 3, {{1, 0.9f}}},
        {"same encoding, lower score",
         {{4, 0.9f}, {7, 0.85f}},
         {7, 0.8f},
         0.7f,
         0.09f,
         3,
         {{4, 0.9f}, {7, 0.85f}}},
        {"same encoding, higher score",
         {{4, 0.9f}, {7, 0.85f}},
         {7, 0.95f},
         0.7f,
         0.09f,
         3,
         {{7, 0.95f}, {4, 0.9f}}},
        // 0.85 and 0.80 lie 0.10 and 0.15 below the best: not less than 0.09.
        {"gap to the best",
         {{1, 0.95f}, {2, 0.90f}, {3, 0.85f}},
         {4, 0.80f},
         0.7f,
         0.09f,
         3,
         {{1, 0.95f}, {2, 0.90f}}},
        {"new best drops the distant", {{1, 0.80f}, {2, 0.78f}}, {3, 0.95f}, 0.7f, 0.09f, 3, {{3, 0.95f}}},
        {"inserted in order",
         {{1, 0.95f}, {2, 0.89f}},
         {3, 0.92f},
         0.7f,
         0.09f,
         3,
         {{1, 0.95f}, {3, 0.92f}, {2, 0.89f}}},
        {"maxCount keeps the top",
         {{1, 0.95f}, {2, 0.93f}, {3, 0.92f}},
         {4, 0.94f},
         0.7f,
         0.09f,
         3,
         {{1, 0.95f}, {4, 0.94f}, {2, 0.93f}}},
        {"maxCount 1", {{1, 0.90f}}, {2, 0.91f}, -1.0f, 0.01f, 1, {{2, 0.91f}}},
        {"maxCount 0", {{1, 0.90f}}, {2, 0.91f}, -1.0f, 0.01f, 0, {}},
        {"ties keep their order",
         {{1, 0.9f}, {2, 0.9f}},
         {3, 0.9f},
         0.7f,
         0.09f,
         3,
         {{1, 0.9f}, {2, 0.9f}, {3, 0.9f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DigitResults list = listOf(c.before);
        list.add(digit(c.candidate.first, c.candidate.second), c.minScore, c.maxGap, c.maxCount);
        EXPECT_EQ(entriesOf(list), c.after);
    }
}

TEST(DigitResults, ReplacementCopiesEveryField) {
    DigitResults list = listOf({{7, 0.8f}});
    DigitResult better = digit(7, 0.9f);
    // Entries are matched by encoding alone, so these values must arrive with the better score;
    // updating only the score would leave the old shifts beside it.
    better.shift = -3;
    better.secondShift = 4;
    better.encodingType = 2;
    list.add(better, 0.7f, 0.09f, 3);
    ASSERT_EQ(list.results.size(), 1u);
    EXPECT_EQ(list.results[0].shift, -3);
    EXPECT_EQ(list.results[0].secondShift, 4);
    EXPECT_EQ(list.results[0].encodingType, 2);
}
