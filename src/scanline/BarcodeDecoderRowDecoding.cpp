// Row decoding: one row set between two edges, stretched to the nominal
// symbol width, aligned on its centre guard or straightened, and matched
// digit by digit.

#include "image/CircularDewarp.h"
#include "image/ConvertToGrayMeanWVar.h"
#include "image/KiroImageOps.h"
#include "image/LanczosResize.h"
#include "scanline/BarcodeDecoder.h"
#include "symbology/SymbologyTables.h"

#include <algorithm>
#include <cmath>

namespace {

bool contains(const std::vector<BCDTypes>& types, BCDTypes type) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// The source planes hold rows top ... top + rows - 1 and columns
// left ... left + n - 1.
bool holdsWindow(const ImagePair& plane, int top, uint32_t rows, uint32_t left, uint32_t n) {
    // Sums are taken in 64 bits so that a large left or top cannot wrap round and pass.
    return plane.image.hasBuffer() && top >= 0 && uint64_t(top) + rows <= plane.view.height &&
           uint64_t(left) + n <= plane.view.width;
}

} // namespace

// Leaves patchHeight rows of n columns around row as one gray image in croppedRows[3], the plane
// decodeRow goes on with. Gray input is copied there directly; colour input passes through planes
// 0 to 2 and is mixed. On false nothing has been written.
bool BarcodeDecoder<float>::cutRowSet(unsigned short row, unsigned short left, uint32_t n) {
    const bool colour = !grayInput;
    const uint32_t ph = options.patchHeight;
    const uint32_t b = options.sharpenKernelHalf;
    const int top = int(row) - int(options.patchHalfHeight);
    const ImagePair* const sources[4] = {&resampledRed, &resampledGreen, &resampledBlue, &resampledGray};
    const int firstSource = colour ? 0 : 3;
    const int lastSource = colour ? 2 : 3;
    for (int i = firstSource; i <= lastSource; ++i)
        if (n == 0 || !holdsWindow(*sources[i], top, ph, left, n)) return false;

    // Plane 3 is tested for colour input too, since the mix is written there.
    bool fit = croppedRows[3].fits(n, ph, b);
    for (int i = firstSource; i <= lastSource; ++i) fit = fit && croppedRows[i].fits(n, ph, b);
    if (!fit) {
        // Sized for the whole band, so that later row sets of the frame fit.
        const ImagePair& source = *sources[firstSource];
        const uint32_t w = std::max(source.view.width, n);
        const uint32_t h = std::max(source.view.height, ph);
        clearCroppedImages();
        for (ImagePair& p : croppedRows) p.allocate(w, h, b);
    }
    for (ImagePair& p : croppedRows) p.frame(n, ph, b);

    const KiroImageView<float>& gray = croppedRows[3].view;
    for (int i = firstSource; i <= lastSource; ++i) {
        const KiroImageView<float> window = sources[i]->view.subView(left, uint32_t(top), n, ph);
        copyView<float>(window, croppedRows[i].view);
        scale0to1<float>(croppedRows[i].view, croppedRows[i].view);
    }
    if (colour)
        transformView<float, float, float, float>(croppedRows[0].view, croppedRows[1].view,
                                                  croppedRows[2].view, gray,
                                                  convertToGray_Mean_w_Var<float>());
    return true;
}

// Empties the lists so that the coming attempt draws only on digits matched at its own angle, and
// leaves exactly one list per encoded position of type.
void BarcodeDecoder<float>::resetAttempt(BCDTypes type, unsigned short left, unsigned short right) {
    for (DigitResults& list : digitCandidates) list.results.clear();
    digitCandidates.resize(numEncodedDigits[type]);
    bestReading.reset();
    ready = true;
    currentResult.reset();
    currentResult.leftPos = float(left);
    currentResult.rightPos = float(right);
    currentResult.hasBounds = true;
    currentResult.curvatureAngle = -1.0f;
}

// Slides the centre guard template along rowWork and keeps the column with the best normalised dot
// product, the leftmost of equals. Types outside curvedTypes are not searched and get the middle
// column with score 0. A template that is empty, wider than the row or of another height leaves
// the nominal centre with score -1.
void BarcodeDecoder<float>::alignCentre(BCDTypes type, int& bestX, float& score) {
    const KiroImageView<float>& work = rowWork.view;
    const int W = int(work.width);
    if (!contains(options.curvedTypes, type)) {
        bestX = W / 2;
        score = 0.0f;
        return;
    }
    const KiroImageView<float>& guard = middlePatch.patch;
    const int m = int(guard.width);
    const int hm = m / 2;
    const int c0 = int(std::floor(float(W) * 0.5f + 0.5f)) - 1;
    const int radius = 5 * options.moduleWidth;
    bestX = c0;
    score = -1.0f;
    if (m == 0 || guard.height != work.height || m > W) return;

    if (!centreWindow.framed(uint32_t(m), work.height)) {
        centreWindow.release();
        centreWindow.allocate(uint32_t(m), work.height, 0);
    }
    const KiroImageView<float>& window = centreWindow.view;
    // x is the column under the template's middle, so both limits keep the window inside the row:
    // with W = 190 and m = 14, x stays within 7 to 183, and the last window covers columns 176 to
    // 189.
    const int from = std::max(c0 - radius, hm);
    const int to = std::min(c0 + radius, W - m + hm);
    for (int x = from; x <= to; ++x) {
        copyView<float>(work.subView(uint32_t(x - hm), 0, uint32_t(m), work.height), window);
        normalizeView<float>(window);
        const float s = dotProductView<float>(window, guard);
        if (s > score) {
            score = s;
            bestX = x;
        }
    }
}

// Unrolls the row from an arc of angle degrees in two parts, so that column bestX moves to the
// middle of rowStrip. Columns count from 1 here; columns 1 and W sit at -h and h. The caller must
// ensure lower >= 2 and upper < W, or the steps divide by zero.
void BarcodeDecoder<float>::straighten(float angle, int bestX) {
    const KiroImageView<float>& work = rowWork.view;
    const int W = int(work.width);
    const float c = (float(W) + 1.0f) * 0.5f;
    const int lower = int(std::floor(c));
    const int upper = int(std::ceil(c));
    const float a = angle * 3.1415927f / 180.0f;
    const float h = a / 2.0f;
    const float q = a / float(W - 1);
    const short rows = short(work.height);

    // With W = 191 and bestX = 97, c is 96 and h is 95q. The left part ends at 2q after 95 steps
    // of 97q/95, the right part starts at 3q and takes 95 steps of 92q/95: 98 source columns
    // shrink to 96, the other 93 widen to 96.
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

// Flat counterpart of straighten, resizing the two sides of bestX separately. Columns count from
// 0: with W = 190 and bestX = 94, columns 0 to 94 keep their place and 95 to 187 go to 96 to 188;
// column 95 becomes the mean of 94 and 96, and 189 repeats 188.
bool BarcodeDecoder<float>::splitAtCentre(int bestX) {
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
                                       strip.subView(0, 0, lower, H), options.antialias))
        return false;
    // A failure here leaves the left part already written; decodeAngles then copies the unsplit
    // row over the whole strip.
    if (!resizeImageKiroLanczos<float>(work.subView(uint32_t(bestX + 1), 0, rightCount, H),
                                       strip.subView(uint32_t(upper), 0, rightDest, H), options.antialias))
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

// Adds the matches of rowStrip to digitCandidates without clearing it, so the lists build up over
// rows, edges and angles unless resetAttempt runs in between.
void BarcodeDecoder<float>::matchDigits(BCDTypes type, short shiftOffset, short secondShiftOffset,
                                        float angle) {
    const unsigned firstHalf = numFirstHalfDigits[type];
    const unsigned positions = numEncodedDigits[type];
    if (digitCandidates.size() < positions) digitCandidates.resize(positions);
    for (unsigned p = 1; p <= positions; ++p) {
        // With a 3-module start guard, a 5-module second guard, 6 digits in the first half and
        // moduleWidth 2, position 7 starts at module 3 + 42 + 5 = 50, column 100.
        unsigned modules = numStartGuardModules[type] + 7 * (p - 1);
        if (p > firstHalf) modules += numSecondGuardModules[type];
        const uint16_t start = uint16_t(options.moduleWidth * modules);
        rowCandidates.results.clear();
        decodeDigit(type, uint16_t(p), start, uint16_t(start + options.digitWidth - 1), shiftOffset,
                    secondShiftOffset, angle, rowCandidates);
        for (const DigitResult& c : rowCandidates.results)
            digitCandidates[p - 1].add(c, options.rowMergeMinScore, options.rowMergeMaxGap,
                                       options.rowMergeMaxCount);
    }
}

bool BarcodeDecoder<float>::decodeRow(BCDTypes type, unsigned short row, unsigned short left,
                                      unsigned short right, short shiftOffset, short secondShiftOffset,
                                      bool singlePass) {
    if (!isBCDType(type) || left > right) return false;
    // Edges 0 and 65535 wrap to a count of 0, which cutRowSet refuses.
    const uint32_t n = uint16_t(right - left + 1);
    bool result = false;
    if (cutRowSet(row, left, n)) {
        const KiroImageView<float>& gray = croppedRows[3].view;
        sharpen(gray);
        scale0to1<float>(gray, gray);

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
        // Stretching to the nominal width is what lets matchDigits read each position at a fixed
        // column.
        result = resizeImageKiroLanczos<float>(gray, rowWork.view, options.antialias);
        if (result) {
            scale0to1<float>(rowWork.view, rowWork.view);
            if (!activeAngles.empty())
                result = decodeAngles(type, left, right, shiftOffset, secondShiftOffset, singlePass);
        }
    }

    for (ImagePair& p : croppedRows)
        if (p.image.hasBuffer()) fill<float>(p.view, 0.0f);
    return result;
}

// Builds rowStrip anew from rowWork for each angle. With singlePass each angle is finished on its
// own and the first valid result ends the loop. Otherwise candidates of all angles collect for the
// caller, true does not mean a valid reading, and currentResult must already hold the edge
// positions.
bool BarcodeDecoder<float>::decodeAngles(BCDTypes type, unsigned short left, unsigned short right,
                                         short shiftOffset, short secondShiftOffset, bool singlePass) {
    const KiroImageView<float>& work = rowWork.view;
    const float c = (float(work.width) + 1.0f) * 0.5f;
    const int lower = int(std::floor(c));
    const int upper = int(std::ceil(c));
    // Protects the divisors in straighten; it holds from a width of 3 on.
    const bool canStraighten = lower >= 2 && upper < int(work.width);

    for (float angle : activeAngles) {
        if (singlePass) resetAttempt(type, left, right);

        int bestX = 0;
        float score = 0.0f;
        alignCentre(type, bestX, score);
        DecodeResult& r = currentResult;
        // Carries bestX back from the stretched row to the scale of the edges: with edges 100 and
        // 480, width 190 and bestX 95, the centre is 290.
        const float aligned = r.leftPos + (r.rightPos - r.leftPos) * (float(bestX) / float(work.width));
        // Types outside curvedTypes arrive with score 0, so they are straightened or split only
        // under a threshold of 0 or less. Otherwise the row is matched as it is, with the midpoint
        // of the edges as centre.
        if (angle > 0 && score >= options.minAlignmentScoreCurved && canStraighten) {
            r.warpCentre = aligned;
            straighten(angle, bestX);
        } else if (angle <= 0 && score >= options.minAlignmentScoreFlat && splitAtCentre(bestX)) {
            r.warpCentre = aligned;
        } else {
            r.warpCentre = r.leftPos + (r.rightPos - r.leftPos) * 0.5f;
            copyView<float>(work, rowStrip.view);
        }

        matchDigits(type, shiftOffset, secondShiftOffset, angle);
        if (singlePass) {
            finishDecode(angle);
            if (bestResult.valid) return true;
        }
    }
    return singlePass ? bestResult.valid : true;
}
