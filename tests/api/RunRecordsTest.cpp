/*
 * Tests the bookkeeping of a decode run. makeRunRecords starts three records in a fixed order,
 * hybridDecision turns a blur value into 0 or 1, and fillRunInfos copies the records into the
 * result's lines. ResultChoice, tested on its own, picks which of several offered results to
 * report.
 */
#include "api/RunRecords.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vexo;

TEST(RunRecords, HybridBlurWindow)
{
    // The lower bound is exclusive, since 0.6 gives 0 and the value just above it gives 1. The
    // upper one lies between 1.65, still inside, and 1.66. The unmeasured blur of -1, NaN and
    // infinity all give 0.
    const struct {
        float blur;
        int32_t decision;
    } cases[] = {{-1.0f, 0}, {0.5f, 0}, {0.6f, 0}, {0.6000001f, 1}, {0.85f, 1}, {1.2f, 1},
                 {1.65f, 1}, {1.66f, 0}, {NAN, 0},  {INFINITY, 0}};
    for (const auto& c : cases) EXPECT_EQ(hybridDecision(c.blur), c.decision) << c.blur;
}

TEST(RunRecords, EightDigitRecordOnlyForTheHmmAlgorithm)
{
    for (DecodeAlgorithm algorithm : {DECODE_HYBRID, DECODE_HMM}) {
        const RunRecords records = makeRunRecords(algorithm);
        EXPECT_EQ(records[0].type, EAN13);
        EXPECT_EQ(records[1].type, UPCE);
        EXPECT_EQ(records[2].type, EAN8);
        EXPECT_TRUE(records[0].enabled && records[1].enabled);
        EXPECT_EQ(records[2].enabled, algorithm == DECODE_HMM);
        for (const RunRecord& r : records) {
            // Blur and decision both start at -1, which keeps a record nobody has decided on apart
            // from one decided as 0.
            EXPECT_EQ(r.blur, -1.0f);
            EXPECT_EQ(r.decision, -1);
            EXPECT_FALSE(r.considered);
        }
    }
}

TEST(RunRecords, RunInfoLinesFollowTheRecords)
{
    RunRecords records = makeRunRecords(DECODE_HMM);
    records[0] = {EAN13, true, 1.2f, 1, true};
    records[1] = {UPCE, true, 0.4f, 0, true};
    DecodeResult result;
    result.bcType = BCT_UPCA; // an EAN-13 reading
    // Seven leftover lines must give way to exactly one line per record.
    result.runInfos.resize(7);
    fillRunInfos(records, result);
    ASSERT_EQ(result.runInfos.size(), 3u);
    EXPECT_EQ(result.runInfos[0].bcType, BCT_EAN13);
    EXPECT_EQ(result.runInfos[0].blur, 1.2f);
    EXPECT_EQ(result.runInfos[0].decision, 1);
    // The result is UPC-A, yet the EAN-13 line is marked as its own: the two are matched as one
    // type.
    EXPECT_TRUE(result.runInfos[0].isResultType);
    EXPECT_EQ(result.runInfos[1].bcType, BCT_UPCE);
    EXPECT_FALSE(result.runInfos[1].isResultType);
    EXPECT_EQ(result.runInfos[2].bcType, BCT_EAN8);
    EXPECT_EQ(result.runInfos[2].decision, -1);
    EXPECT_FALSE(result.runInfos[2].considered);

    result.bcType = 9; // outside the types: no line is the result's
    fillRunInfos(records, result);
    for (const BCTypeRunInfo& line : result.runInfos) EXPECT_FALSE(line.isResultType);
}

TEST(RunRecords, ChoiceAmongInvalidResults)
{
    auto made = [](int32_t bcType, float probability, const char* barcode) {
        DecodeResult r;
        r.bcType = bcType;
        r.probability = probability;
        r.barcode = barcode;
        return r;
    };
    {
        ResultChoice choice;
        EXPECT_EQ(choice.chosen().barcode, "") << "nothing made: a default result";
    }
    {
        ResultChoice choice; // no known type: the first one made
        choice.offer(made(-1, 0.9f, "first"));
        choice.offer(made(-1, 0.95f, "second"));
        EXPECT_EQ(choice.chosen().barcode, "first");
    }
    {
        ResultChoice choice; // the most probable of a known type; a tie keeps the earlier
        // The unknown type loses despite its 0.99. Then 0.3 gives way to 0.6, and the second 0.6
        // does not displace the first, so "b" stays.
        choice.offer(made(-1, 0.99f, "unknown"));
        choice.offer(made(BCT_EAN13, 0.3f, "a"));
        choice.offer(made(BCT_UPCE, 0.6f, "b"));
        choice.offer(made(BCT_EAN8, 0.6f, "c"));
        EXPECT_EQ(choice.chosen().barcode, "b");
    }
    {
        ResultChoice choice; // a probability of 0 does not count
        choice.offer(made(BCT_NONE, 0.0f, "first"));
        // A known type wins only with a probability above 0, so the choice falls back to the first
        // result offered.
        choice.offer(made(BCT_EAN13, 0.0f, "zero"));
        EXPECT_EQ(choice.chosen().barcode, "first");
    }
}
