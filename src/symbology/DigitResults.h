#pragma once

#include "symbology/DigitResult.h"

#include <vector>

// A short list of candidate digits for one position, kept in descending
// order of score by add().
struct DigitResults {
    std::vector<DigitResult> results;

    // Offers a candidate. A candidate scoring below minScore is ignored and
    // leaves the list as it was. Otherwise the list afterwards holds at most
    // maxCount entries, one per encoding (a better score replaces a held
    // entry of the same encoding), sorted by descending score, each less
    // than maxGap below the best.
    void add(const DigitResult& candidate, float minScore, float maxGap, unsigned short maxCount);
};
