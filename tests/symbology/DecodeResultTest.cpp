/*
 * Checks the starting state, the copying and the ranking of DecodeResult. One helper builds a
 * result whose fields all differ from their starting values, so that a field missed by a reset or
 * a copy is noticed. Another compares two results field by field, and the ranking test uses both
 * to tell a complete copy from an untouched target.
 */
#include "symbology/DecodeResult.h"

#include <gtest/gtest.h>

namespace {

// The barcode is left out because it is empty after construction but thirteen dashes after
// reset(). The positions start reversed, left at 1 and right at 0, so they span no range.
void expectInitialFieldsButBarcode(const DecodeResult& r) {
    EXPECT_FALSE(r.valid);
    EXPECT_EQ(r.score, 0.0f);
    EXPECT_EQ(r.probability, 0.0f);
    EXPECT_EQ(r.leftPos, 1.0f);
    EXPECT_EQ(r.rightPos, 0.0f);
    EXPECT_EQ(r.bcType, -1);
    EXPECT_FALSE(r.promising);
    EXPECT_FALSE(r.hasBounds);
    EXPECT_FALSE(r.usedWholeImageWidth);
    EXPECT_TRUE(r.runInfos.empty());
    EXPECT_EQ(r.curvatureAngle, -1.0f);
    EXPECT_EQ(r.warpCentre, 0.0f);
}

// A new field of DecodeResult needs a non-initial value here and a comparison in sameResult, or
// the reset and copy tests will not cover it.
DecodeResult filledResult() {
    DecodeResult r;
    r.valid = true;
    r.barcode = "4006381333931";
    r.score = 11.5f;
    r.probability = 0.75f;
    r.leftPos = 0.2f;
    r.rightPos = 0.8f;
    r.bcType = BCT_EAN13;
    r.promising = true;
    r.hasBounds = true;
    r.usedWholeImageWidth = true;
    r.runInfos.push_back({BCT_EAN8, 1.5f, 1, true, false});
    r.curvatureAngle = 12.0f;
    r.warpCentre = 0.4f;
    return r;
}

// The sizes are compared first so that the loop can index both lists. Floats are compared exactly,
// which suits copies; a NaN in any float would make even a result and its own copy differ.
bool sameResult(const DecodeResult& a, const DecodeResult& b) {
    if (a.runInfos.size() != b.runInfos.size()) return false;
    for (std::size_t i = 0; i < a.runInfos.size(); ++i) {
        const BCTypeRunInfo &x = a.runInfos[i], &y = b.runInfos[i];
        if (x.bcType != y.bcType || x.blur != y.blur || x.decision != y.decision ||
            x.considered != y.considered || x.isResultType != y.isResultType)
            return false;
    }
    return a.valid == b.valid && a.barcode == b.barcode && a.score == b.score &&
           a.probability == b.probability && a.leftPos == b.leftPos && a.rightPos == b.rightPos &&
           a.bcType == b.bcType && a.promising == b.promising && a.hasBounds == b.hasBounds &&
           a.usedWholeImageWidth == b.usedWholeImageWidth && a.curvatureAngle == b.curvatureAngle &&
           a.warpCentre == b.warpCentre;
}

} // namespace

TEST(DecodeResult, ConstructionAndResetDifferOnlyInBarcode) {
    DecodeResult fresh;
    EXPECT_EQ(fresh.barcode, "");
    expectInitialFieldsButBarcode(fresh);

    DecodeResult r = filledResult();
    // Growing the list beyond its single entry gives reset() some storage to keep: it must empty
    // the list without giving up the capacity, so that a reused result need not allocate again.
    r.runInfos.resize(5);
    const std::size_t capacity = r.runInfos.capacity();
    r.reset();
    EXPECT_EQ(r.barcode, "-------------");
    expectInitialFieldsButBarcode(r);
    EXPECT_EQ(r.runInfos.capacity(), capacity);
}

TEST(DecodeResult, CopiesEveryField) {
    const DecodeResult source = filledResult();
    const DecodeResult copied(source);
    EXPECT_TRUE(sameResult(copied, source));
    DecodeResult assigned;
    assigned = source;
    EXPECT_TRUE(sameResult(assigned, source));
}

// The first flag in the order valid, promising, bounds that either side has decides. If both have
// it, only a strictly higher probability copies, and lower flags do not break the tie: V|P|B at
// 0.4 loses to V at 0.5.
TEST(CopyIfBetterResult, RanksByValidThenPromisingThenBoundsThenProbability) {
    // One bit for each flag, so a row can combine them: P | B is 6, which sets promising and
    // hasBounds but not valid.
    enum : int { V = 1, P = 2, B = 4 };
    const struct {
        const char* name;
        int candidateFlags;
        float candidateProbability;
        int bestFlags;
        float bestProbability;
        bool copies;
    } cases[] = {
        {"valid beats invalid of higher probability", V, 0.1f, P | B, 0.9f, true},
        {"valid, higher probability", V, 0.6f, V, 0.5f, true},
        {"valid, equal probability keeps the first", V, 0.5f, V, 0.5f, false},
        {"valid, lower probability", V | P | B, 0.4f, V, 0.5f, false},
        {"promising never beats valid", P | B, 0.9f, V, 0.1f, false},
        {"promising beats bounds", P, 0.1f, B, 0.9f, true},
        {"promising, higher probability", P, 0.6f, P, 0.5f, true},
        {"promising, equal probability", P, 0.5f, P, 0.5f, false},
        {"bounds never beat promising", B, 0.9f, P, 0.1f, false},
        {"bounds beat nothing", B, 0.1f, 0, 0.9f, true},
        {"bounds, higher probability", B, 0.6f, B, 0.5f, true},
        {"bounds, equal probability", B, 0.5f, B, 0.5f, false},
        {"no flags never copy", 0, 0.9f, 0, 0.1f, false},
        {"no flags against bounds", 0, 0.9f, B, 0.1f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeResult candidate = filledResult();
        candidate.valid = c.candidateFlags & V;
        candidate.promising = c.candidateFlags & P;
        candidate.hasBounds = c.candidateFlags & B;
        candidate.probability = c.candidateProbability;
        DecodeResult best;
        // The reset leaves the other fields unlike those of the candidate, so the final comparison
        // can tell a whole copy from one of just the flags and probability.
        best.reset();
        best.valid = c.bestFlags & V;
        best.promising = c.bestFlags & P;
        best.hasBounds = c.bestFlags & B;
        best.probability = c.bestProbability;
        const DecodeResult before = best;

        EXPECT_EQ(copyIfBetterResult(candidate, best), c.copies);
        EXPECT_TRUE(sameResult(best, c.copies ? candidate : before));
    }
}
