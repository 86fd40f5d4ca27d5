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

// Moves the entry at i towards the front past every entry it scores higher
// than. In a list sorted but for that entry, this is what a stable sort does:
// ties keep their order, the moved entry staying behind its equals.
void moveUp(std::vector<DigitResult>& list, std::size_t i) {
    for (; i > 0 && scoresHigher(list[i], list[i - 1]); --i) std::swap(list[i], list[i - 1]);
}

bool sortedByScore(const std::vector<DigitResult>& list) {
    for (std::size_t i = 1; i < list.size(); ++i)
        if (scoresHigher(list[i], list[i - 1])) return false;
    return true;
}

// A stable insertion sort: lists hold a handful of entries.
void sortByScore(std::vector<DigitResult>& list) {
    for (std::size_t i = 1; i < list.size(); ++i) moveUp(list, i);
}

} // namespace

namespace {

// Offers the candidate to a list sorted by score: a better score for a held
// encoding moves that entry up, a new encoding close enough to the best is
// inserted behind its equals.
void offerSorted(std::vector<DigitResult>& results, const DigitResult& candidate, float maxGap) {
    auto same = std::find_if(results.begin(), results.end(),
                             [&](const DigitResult& r) { return r.encoding == candidate.encoding; });
    if (same != results.end()) {
        if (same->score < candidate.score) {
            *same = candidate;
            moveUp(results, std::size_t(same - results.begin()));
        }
        return;
    }
    // The best score heads the list (NaN only when every score is NaN).
    if (results.empty() || candidate.score > results[0].score ||
        results[0].score - candidate.score < maxGap) {
        results.push_back(candidate);
        moveUp(results, results.size() - 1);
    }
}

// The same for a list filled out of order from outside: the candidate is
// offered as it stands and the list sorted afterwards.
void offerUnsorted(std::vector<DigitResult>& results, const DigitResult& candidate, float maxGap) {
    auto same = std::find_if(results.begin(), results.end(),
                             [&](const DigitResult& r) { return r.encoding == candidate.encoding; });
    if (same != results.end()) {
        if (same->score < candidate.score) *same = candidate;
    } else {
        float best = results[0].score;
        for (const DigitResult& r : results) best = std::max(best, r.score);
        if (candidate.score > best || best - candidate.score < maxGap) results.push_back(candidate);
    }
    sortByScore(results);
}

} // namespace

void DigitResults::add(const DigitResult& candidate, float minScore, float maxGap, unsigned short maxCount) {
    if (!(candidate.score >= minScore)) return;
    if (sortedByScore(results))
        offerSorted(results, candidate, maxGap);
    else
        offerUnsorted(results, candidate, maxGap);

    // Keep at most maxCount entries, each less than maxGap below the best.
    const float top = results[0].score;
    const std::size_t count = std::min(results.size(), std::size_t(maxCount));
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (top - results[i].score < maxGap) results[kept++] = results[i];
    results.resize(kept);
}
