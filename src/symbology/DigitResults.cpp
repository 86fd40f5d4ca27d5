#include "symbology/DigitResults.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace {

// Descending score; a NaN score (only possible when set from outside) sorts
// last, which keeps the ordering strict-weak.
bool scoresHigher(const DigitResult& a, const DigitResult& b) {
    if (std::isnan(a.score)) return false;
    return std::isnan(b.score) || a.score > b.score;
}

// Lists hold a handful of entries: an insertion sort is quick, allocates
// nothing and is stable, so ties come out in the same order everywhere.
void sortByScore(std::vector<DigitResult>& list) {
    for (std::size_t i = 1; i < list.size(); ++i)
        for (std::size_t j = i; j > 0 && scoresHigher(list[j], list[j - 1]); --j)
            std::swap(list[j], list[j - 1]);
}

} // namespace

void DigitResults::add(const DigitResult& candidate, float minScore, float maxGap, unsigned short maxCount) {
    if (!(candidate.score >= minScore)) return;

    auto same = std::find_if(results.begin(), results.end(),
                             [&](const DigitResult& r) { return r.encoding == candidate.encoding; });
    if (same != results.end()) {
        if (same->score < candidate.score) *same = candidate;
    } else if (results.empty()) {
        results.push_back(candidate);
    } else {
        float best = results[0].score;
        for (const DigitResult& r : results) best = std::max(best, r.score);
        if (candidate.score > best || best - candidate.score < maxGap) results.push_back(candidate);
    }

    sortByScore(results);

    // Keep at most maxCount entries, each less than maxGap below the best.
    const float top = results[0].score;
    const std::size_t count = std::min(results.size(), std::size_t(maxCount));
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (top - results[i].score < maxGap) results[kept++] = results[i];
    results.resize(kept);
}
