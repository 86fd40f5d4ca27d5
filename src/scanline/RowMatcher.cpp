// Row decoding: one row set between two edges, stretched to the nominal
// symbol width, aligned on its centre guard or straightened, and matched
// digit by digit.

#include "image/CircularDewarp.h"
#include "image/ConvertToGrayMeanWVar.h"
#include "image/KiroImageOps.h"
#include "scanline/RowMatcher.h"

#include "scanline/CentreIndex.h"
#include "scanline/ReadingJudge.h"
#include "symbology/SymbologyTables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

bool contains(const std::vector<BCDTypes>& types, BCDTypes type) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// The source planes hold rows top ... top + rows - 1 and columns
// left ... left + n - 1.
bool holdsWindow(const KiroImageView<float>& plane, int top, uint32_t rows, uint32_t left, uint32_t n) {
    return plane.data != nullptr && top >= 0 && uint64_t(top) + rows <= plane.height &&
           uint64_t(left) + n <= plane.width;
}

} // namespace

RowMatcher::RowMatcher(const BarcodeDecodeOptions& options_)
    : options(options_), tables(options_), sharpener(options_) {
    digitCandidates.resize(12);
}

bool RowMatcher::cutRowSet(const PreparedBand& band, unsigned short row, unsigned short left, uint32_t n) {
    const bool colour = !band.grayInput;
    const uint32_t ph = options.patchHeight;
    const uint32_t b = options.sharpenKernelHalf;
    const int top = int(row) - int(options.patchHalfHeight);
    const KiroImageView<float>* const sources[4] = {&band.red, &band.green, &band.blue, &band.gray};
    const int firstSource = colour ? 0 : 3;
    const int lastSource = colour ? 2 : 3;
    for (int i = firstSource; i <= lastSource; ++i)
        if (n == 0 || !holdsWindow(*sources[i], top, ph, left, n)) return false;

    bool fit = croppedRows[3].fits(n, ph, b);
    for (int i = firstSource; i <= lastSource; ++i) fit = fit && croppedRows[i].fits(n, ph, b);
    if (!fit) {
        // Sized for the whole band, so that later row sets of the frame fit.
        const KiroImageView<float>& source = *sources[firstSource];
        const uint32_t w = std::max(source.width, n);
        const uint32_t h = std::max(source.height, ph);
        clearCroppedImages();
        for (ImagePair& p : croppedRows) p.allocate(w, h, b);
        sharpener.reserve(w, h);
    }
    for (ImagePair& p : croppedRows) p.frame(n, ph, b);

    const KiroImageView<float>& gray = croppedRows[3].view;
    for (int i = firstSource; i <= lastSource; ++i) {
        const KiroImageView<float> window = sources[i]->subView(left, uint32_t(top), n, ph);
        copyView<float>(window, croppedRows[i].view);
        scale0to1<float>(croppedRows[i].view, croppedRows[i].view);
    }
    if (colour)
        transformView<float, float, float, float>(croppedRows[0].view, croppedRows[1].view,
                                                  croppedRows[2].view, gray,
                                                  convertToGray_Mean_w_Var<float>());
    return true;
}

void RowMatcher::alignCentre(BCDTypes type, int& bestX, float& score) {
    const KiroImageView<float>& work = rowWork.view;
    const int W = int(work.width);
    centreScores.clear();
    centreFrom = 0;
    if (!contains(options.curvedTypes, type)) {
        bestX = W / 2;
        score = 0.0f;
        return;
    }
    const KiroImageView<float>& guard = tables.middlePatch.patch;
    const int m = int(guard.width);
    const int hm = m / 2;
    const int c0 = centreIndex(uint32_t(W));
    const int radius = 5 * options.moduleWidth;
    bestX = c0;
    score = -1.0f;
    if (m == 0 || guard.height != work.height || m > W) return;

    if (!centreWindow.framed(uint32_t(m), work.height)) {
        centreWindow.release();
        centreWindow.allocate(uint32_t(m), work.height, 0);
    }
    const KiroImageView<float>& window = centreWindow.view;
    const int from = std::max(c0 - radius, hm);
    const int to = std::min(c0 + radius, W - m + hm);
    centreFrom = from;
    for (int x = from; x <= to; ++x) {
        copyView<float>(work.subView(uint32_t(x - hm), 0, uint32_t(m), work.height), window);
        normalizeView<float>(window);
        const float s = dotProductView<float>(window, guard);
        centreScores.push_back(s);
        if (s > score) {
            score = s;
            bestX = x;
        }
    }
}

int RowMatcher::guardEchoes(int bestX, std::array<int, 2>& echoes) const {
    // The guard pattern (bar, then space and bar twice, then space and bar)
    // reappears two modules to the left when the last left-half character
    // ends in bar-space-bar, and two modules to the right when the first
    // right-half character begins so. Such an echo matches as well as the
    // guard itself, and blur decides which of the two scores higher. On a
    // curved symbol the modules near the centre are a little wider than
    // nominal, so the echo is looked for one pixel either side of two
    // modules; the best local maximum there that passes the curved alignment
    // threshold is a second candidate for the guard.
    const int n = int(centreScores.size());
    const int d = 2 * int(options.moduleWidth);
    int count = 0;
    for (int side : {-1, 1}) {
        int found = -1;
        float foundScore = options.minAlignmentScoreCurved;
        for (int k = d - 1; k <= d + 1; ++k) {
            const int i = bestX - centreFrom + side * k;
            if (k <= 0 || i < 0 || i >= n) continue;
            const float s = centreScores[std::size_t(i)];
            const bool peak = (i == 0 || s >= centreScores[std::size_t(i - 1)]) &&
                              (i == n - 1 || s > centreScores[std::size_t(i + 1)]);
            if (peak && s >= foundScore) {
                foundScore = s;
                found = i + centreFrom;
            }
        }
        if (found >= 0) echoes[std::size_t(count++)] = found;
    }
    return count;
}

void RowMatcher::straighten(float angle, int bestX) {
    const KiroImageView<float>& work = rowWork.view;
    const int W = int(work.width);
    const float c = (float(W) + 1.0f) * 0.5f;
    const int lower = int(std::floor(c));
    const int upper = int(std::ceil(c));
    const float a = angle * 3.1415927f / 180.0f;
    const float h = a / 2.0f;
    const float q = a / float(W - 1);
    const short rows = short(work.height);

    const float leftLast = (float(bestX + 1) - c) * q;
    const float leftStep = (h + (float(bestX + 1) - c) * q) / float(lower - 1);
    dewarpImageCircularCenteredHelper<float>(work, rows, short(W), c, -h, leftLast, leftStep, 1,
                                             short(bestX + 1), 0, 1, short(lower), 0, rowStrip.view);

    const float rightFirst = (float(bestX + 2) - c) * q;
    const float rightStep = (h - (float(bestX + 2) - c) * q) / float(W - upper);
    dewarpImageCircularCenteredHelper<float>(work, rows, short(W), c, rightFirst, h, rightStep,
                                             short(bestX + 2), short(W - bestX - 1), 0, short(upper),
                                             short(W), 0, rowStrip.view);
}

bool RowMatcher::splitAtCentre(int bestX) {
    const KiroImageView<float>& work = rowWork.view;
    const KiroImageView<float>& strip = rowStrip.view;
    const uint32_t W = work.width;
    const uint32_t H = work.height;
    const float c = (float(W) + 1.0f) * 0.5f;
    const int lower = int(std::floor(c));
    const int upper = int(std::ceil(c));
    const int rightCount = int(W) - bestX - 3;
    const int rightDest = int(W) - 1 - upper;
    if (bestX < 0 || lower < 1 || rightCount < 1 || rightDest < 1 || upper >= int(W)) return false;

    if (!resizeImageKiroLanczos<float>(work.subView(0, 0, uint32_t(bestX + 1), H),
                                       strip.subView(0, 0, lower, H), options.antialias, splitLanczos[0]))
        return false;
    if (!resizeImageKiroLanczos<float>(work.subView(uint32_t(bestX + 1), 0, rightCount, H),
                                       strip.subView(uint32_t(upper), 0, rightDest, H), options.antialias,
                                       splitLanczos[1]))
        return false;

    // The columns between the two parts and the last one take their values
    // from their neighbours.
    for (uint32_t y = 0; y < H; ++y) {
        float* p = strip.row(y);
        for (int x = lower; x < upper; ++x) p[x] = 0.5f * (p[lower - 1] + p[upper]);
        p[W - 1] = p[W - 2];
    }
    return true;
}

float RowMatcher::matchPositions(BCDTypes type, short shiftOffset, short secondShiftOffset,
                                            float angle, std::vector<DigitResults>& lists, bool stopAtEmpty) {
    const unsigned firstHalf = numFirstHalfDigits[type];
    const unsigned positions = numEncodedDigits[type];
    if (lists.size() < positions) lists.resize(positions);
    float quality = 0.0f;
    for (unsigned p = 1; p <= positions; ++p) {
        unsigned modules = numStartGuardModules[type] + 7 * (p - 1);
        if (p > firstHalf) modules += numSecondGuardModules[type];
        const uint16_t start = uint16_t(options.moduleWidth * modules);
        DigitResults& list = lists[p - 1];
        list.results.clear();
        decodeDigit(rowStrip.view, type, uint16_t(p), start, uint16_t(start + options.digitWidth - 1),
                    shiftOffset, secondShiftOffset, angle, list);
        if (!list.results.empty()) {
            quality += list.results[0].score;
        } else if (stopAtEmpty) {
            for (unsigned q = p; q < positions; ++q) lists[q].results.clear();
            break;
        }
    }
    return quality;
}

void RowMatcher::mergeCandidates(BCDTypes type, const std::vector<DigitResults>& lists) {
    const unsigned positions = numEncodedDigits[type];
    if (digitCandidates.size() < positions) digitCandidates.resize(positions);
    for (unsigned p = 0; p < positions && p < lists.size(); ++p)
        for (const DigitResult& c : lists[p].results)
            digitCandidates[p].add(c, options.rowMergeMinScore, options.rowMergeMaxGap,
                                   options.rowMergeMaxCount);
}

LanczosWorkspace& RowMatcher::rowWorkspace(uint32_t sourceWidth, uint32_t width) {
    // The resampler rebuilds a table whose sizes differ from the call's, so
    // the choice of table changes no result, only how often taps are built.
    for (LanczosWorkspace& w : rowLanczos) {
        const LanczosTapsKey& k = w.horizontalKey;
        if (k.built && k.inSize == sourceWidth && k.outSize == width) return w;
    }
    LanczosWorkspace& w = rowLanczos[rowLanczosNext];
    rowLanczosNext = (rowLanczosNext + 1) % rowLanczos.size();
    return w;
}

namespace {

bool rowsEqual(const KiroImageView<float>& view, const std::vector<float>& dense) {
    for (uint32_t y = 0; y < view.height; ++y)
        if (std::memcmp(view.row(y), dense.data() + std::size_t(y) * view.width,
                        view.width * sizeof(float)) != 0)
            return false;
    return true;
}

void copyRows(const KiroImageView<float>& view, std::vector<float>& dense) {
    dense.resize(std::size_t(view.width) * view.height);
    for (uint32_t y = 0; y < view.height; ++y)
        std::memcpy(dense.data() + std::size_t(y) * view.width, view.row(y), view.width * sizeof(float));
}

void copyRows(const std::vector<float>& dense, const KiroImageView<float>& view) {
    for (uint32_t y = 0; y < view.height; ++y)
        std::memcpy(view.row(y), dense.data() + std::size_t(y) * view.width, view.width * sizeof(float));
}

} // namespace

void RowMatcher::sharpenRowSet(const KiroImageView<float>& gray) {
    // Equal pixels, bit for bit, sharpen to equal pixels.
    if (gray.width == lastRowSetWidth && lastRowSet.size() == std::size_t(gray.width) * gray.height &&
        rowsEqual(gray, lastRowSet)) {
        copyRows(lastSharpenedRowSet, gray);
        return;
    }
    lastRowSetWidth = 0; // until both copies are complete
    copyRows(gray, lastRowSet);
    sharpener.sharpen(gray);
    scale0to1<float>(gray, gray);
    copyRows(gray, lastSharpenedRowSet);
    lastRowSetWidth = gray.width;
}

bool RowMatcher::prepareRow(const PreparedBand& band, BCDTypes type, unsigned short row, unsigned short left,
                            unsigned short right) {
    if (!isBCDType(type) || left > right) return false;
    const uint32_t n = uint16_t(right - left + 1);
    if (!cutRowSet(band, row, left, n)) return false;
    const KiroImageView<float>& gray = croppedRows[3].view;
    sharpenRowSet(gray);

    const uint32_t W = options.symbolWidth[type];
    const uint32_t H = options.patchHeight;
    // The types' nominal widths differ; the images keep the largest size
    // asked for, so that the types of a frame stream do not reallocate
    // them in turn. Nothing reads outside the view.
    const uint32_t b = options.sharpenKernelHalf;
    if (rowWork.fits(W, H, b) && rowStrip.fits(W, H, b)) {
        rowWork.frame(W, H, b);
        rowStrip.frame(W, H, b);
    } else {
        rowWork.release();
        rowStrip.release();
        rowWork.allocate(W, H, b);
        rowStrip.allocate(W, H, b);
    }
    const bool result =
        resizeImageKiroLanczos<float>(gray, rowWork.view, options.antialias, rowWorkspace(gray.width, W));
    if (result) scale0to1<float>(rowWork.view, rowWork.view);

    for (ImagePair& p : croppedRows)
        if (p.image.hasBuffer()) fill<float>(p.view, 0.0f);
    return result;
}

int RowMatcher::strongestPlacement(BCDTypes type, int count, ReadingJudge& judge) {
    // The candidates of each placement are enumerated on their own; the
    // placement with the highest-scoring valid reading wins, the first (the
    // best-matching guard) when none reads.
    int chosen = 0;
    bool found = false;
    float bestScore = 0.0f;
    for (int g = 0; g < count; ++g) {
        if (judge.generateAllValidEncodings(type, placementCandidates[std::size_t(g)]) &&
            (!found || judge.bestReading.score > bestScore)) {
            found = true;
            bestScore = judge.bestReading.score;
            chosen = g;
        }
    }
    return chosen;
}

float RowMatcher::bandColumn(float leftPos, float rightPos, int x, int W) {
    return leftPos + (rightPos - leftPos) * float(x) / float(W);
}

RowAlignment RowMatcher::alignRow(BCDTypes type) {
    const int W = int(rowWork.view.width);
    const float c = (float(W) + 1.0f) * 0.5f;
    const int lower = int(std::floor(c));
    const int upper = int(std::ceil(c));
    RowAlignment a;
    a.canStraighten = lower >= 2 && upper < W;
    alignCentre(type, a.bestX, a.score);

    // A flat symbol stretched between its edges has its centre guard within
    // about a module of the middle column. A best match further out is an
    // echo of the guard (see guardEchoes), and splitting there would misplace
    // every digit of both halves, so the strip is then read as stretched.
    a.flatAligned = a.score >= options.minAlignmentScoreFlat &&
                    std::abs(a.bestX - centreIndex(uint32_t(W))) <= int(options.moduleWidth);

    // On a curved symbol the guard may lie well off the middle (a label turned
    // away from the cylinder's axis), so every match within the search is
    // allowed; when an echo rivals it, the symbol is straightened around both
    // and the placement that reads better is kept.
    a.guards = {a.bestX, a.bestX, a.bestX};
    a.guardCount = 1;
    if (a.score >= options.minAlignmentScoreCurved && a.canStraighten) {
        std::array<int, 2> echoes{};
        const int n = guardEchoes(a.bestX, echoes);
        for (int i = 0; i < n; ++i) a.guards[std::size_t(a.guardCount++)] = echoes[std::size_t(i)];
    }
    return a;
}

float RowMatcher::matchAngle(BCDTypes type, float angle, short shiftOffset, short secondShiftOffset,
                             const RowAlignment& a, bool onlyContribution, ReadingJudge& judge, float leftPos,
                             float rightPos) {
    const KiroImageView<float>& work = rowWork.view;
    const int W = int(work.width);
    const bool curved = angle > 0 && a.score >= options.minAlignmentScoreCurved && a.canStraighten;
    int chosen = 0;
    float warpCentre = 0.0f;
    if (curved) {
        for (int g = 0; g < a.guardCount; ++g) {
            straighten(angle, a.guards[std::size_t(g)]);
            matchPositions(type, shiftOffset, secondShiftOffset, angle, placementCandidates[std::size_t(g)],
                           onlyContribution && a.guardCount == 1);
        }
        if (a.guardCount > 1) chosen = strongestPlacement(type, a.guardCount, judge);
        warpCentre = bandColumn(leftPos, rightPos, a.guards[std::size_t(chosen)], W);
    } else {
        if (angle <= 0 && a.flatAligned && splitAtCentre(a.bestX)) {
            warpCentre = bandColumn(leftPos, rightPos, a.bestX, W);
        } else {
            warpCentre = leftPos + (rightPos - leftPos) * 0.5f;
            copyView<float>(work, rowStrip.view);
        }
        matchPositions(type, shiftOffset, secondShiftOffset, angle, placementCandidates[0], onlyContribution);
    }
    mergeCandidates(type, placementCandidates[std::size_t(chosen)]);
    return warpCentre;
}

void RowMatcher::clearCandidates(BCDTypes type) {
    // Lists are emptied, never destroyed, so that their storage is kept; the
    // vector is only grown.
    for (DigitResults& list : digitCandidates) list.results.clear();
    if (isBCDType(type) && digitCandidates.size() < numEncodedDigits[type])
        digitCandidates.resize(numEncodedDigits[type]);
}

void RowMatcher::clearCroppedImages() {
    for (ImagePair& p : croppedRows) p.release();
}
