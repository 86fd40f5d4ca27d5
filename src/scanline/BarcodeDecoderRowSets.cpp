// Row sets and final selection: walking the row sets of the prepared band,
// finding the symbol's edges in each, and judging the best reading.

#include "image/KiroImageOps.h"
#include "scanline/BarcodeDecoder.h"
#include "scanline/FindLeft.h"
#include "symbology/SymbologyTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

void BarcodeDecoder<float>::decodeMultiRowSets(BCDTypes type, bool singlePass) {
    currentType = type;
    if (!ready) return;
    if (!isBCDType(type) || !resampledGray.image.hasBuffer()) {
        ready = false;
        return;
    }
    const uint32_t H = resampledGray.view.height;
    const uint32_t Wb = resampledGray.view.width;
    clearCandidates(type);
    bestReading.reset();

    const int centre = int(std::floor(float(H) * 0.5f + 0.5f)) - 1;
    const int spacing = options.extraRowSets;
    bool ok = false;
    // Tries one row set; true when the walk is to stop.
    auto tryRow = [&](int row) {
        const bool r =
            row >= 0 && row <= 65535 && decodeRowSet(type, uint16_t(row), uint16_t(Wb), singlePass);
        if (singlePass && bestResult.valid) return true;
        ok = ok || r;
        return !options.continueAfterSuccess && currentResult.hasBounds;
    };
    // The centre row set, then below and above it at growing distances.
    for (int k = 0; spacing >= 0 && k <= spacing; ++k) {
        if (tryRow(centre + spacing * k)) break;
        if (k > 0 && tryRow(centre - spacing * k)) break;
    }
    if (!singlePass) ready = ok;
}

bool BarcodeDecoder<float>::decodeRowSet(BCDTypes type, unsigned short row, unsigned short width,
                                         bool singlePass) {
    const KiroImageView<float>& band = resampledGray.view;
    const uint32_t n = band.height > 4 ? 5 : band.height;
    const int half = int(n / 2);
    const int top = int(row) - half;
    // A row set that does not lie inside the band is skipped.
    if (!isBCDType(type) || n == 0 || width < 2 || width > band.width || top < 0 ||
        uint32_t(top) + n > band.height)
        return false;

    // The profile: each column's mean over the row set, its rows summed from
    // the top one down (row by row, so that the columns run side by side).
    nextProfile.assign(width, 0.0f);
    for (uint32_t y = 0; y < n; ++y) {
        const float* src = band.row(uint32_t(top) + y);
        for (uint32_t x = 0; x < width; ++x) nextProfile[x] += src[x];
    }
    for (float& sum : nextProfile) sum /= float(n);
    // The types of a frame walk the same rows: when the profile is the last
    // one again, bit for bit, so are the stretched copies of its two sides
    // that the edge searches read.
    const bool sameProfile = profileStretched && nextProfile.size() == profile.size() &&
                             std::memcmp(nextProfile.data(), profile.data(), width * sizeof(float)) == 0;
    if (!sameProfile) {
        profileStretched = false;
        profile.swap(nextProfile);
        reversedProfile.assign(profile.rbegin(), profile.rend());
    }

    const BarcodeDecodeOptions& o = options;
    auto edge = [&](const std::vector<float>& p, std::vector<float>& stretched, unsigned short opposite,
                    StretchedCopy copy) {
        return findLeft<float>(p, o.edgeSearchFraction, o.edgeRiseMin, o.edgeLightLevel, o.edgeFallMin,
                               o.edgeDarkLevel, o.minQuietZone, o.quietZoneFraction[type],
                               o.minSymbolWidth[type], inputWidth, opposite, stretched, copy);
    };
    const StretchedCopy held = sameProfile ? StretchedCopy::Held : StretchedCopy::Make;
    const unsigned short a = edge(profile, edgeScratch, 0, held);
    const unsigned short bRight = edge(reversedProfile, reversedEdgeScratch, a, held);
    const unsigned short c = edge(profile, edgeScratch, bRight, StretchedCopy::Held);
    const unsigned short d = edge(reversedProfile, reversedEdgeScratch, c, StretchedCopy::Held);
    profileStretched = true;
    // right is one past the last dark sample.
    const unsigned short left = c;
    const unsigned short right = uint16_t(width - d);

    if (left > right || right - left <= o.minSymbolWidth[type]) {
        ready = false;
        currentResult.reset();
        return false;
    }
    currentResult.leftPos = float(left);
    currentResult.rightPos = float(right);
    currentResult.hasBounds = true;

    // Edge positions around the found ones; adjusted edges outside the band
    // skip the attempt, and a step of 0 or less is taken as 1.
    const int jitter = o.edgeJitter;
    const int step = o.edgeJitterStep > 0 ? o.edgeJitterStep : 1;
    bool result = false;
    for (int dl = -jitter; dl <= jitter; dl += step) {
        for (int dr = -jitter; dr <= jitter; dr += step) {
            if (dl != 0 && dr != 0) continue;
            const int l = int(left) + o.leftEdgeAdjust + dl;
            const int r = int(right) + o.rightEdgeAdjust + dr;
            if (l < 0 || r < 0 || l >= int(width) || r >= int(width)) continue;
            const bool decoded =
                decodeRow(type, row, uint16_t(l), uint16_t(r), short(dl), short(dr), singlePass);
            result = result || decoded;
            if (singlePass && bestResult.valid) return true;
        }
    }
    return result;
}

namespace {

char digitChar(short v) {
    return char('0' + v);
}

std::string readingString(const BarcodeResult& r, BCDTypes type) {
    std::string s;
    s.reserve(numResultChars[type]);
    if (type == UPCE || type == EAN13) s.push_back(digitChar(r.firstDigit));
    for (short d : r.digits) s.push_back(digitChar(d));
    if (type == UPCE) s.push_back(digitChar(r.checkDigit));
    return s;
}

} // namespace

namespace {

// Digit scores closer than this to the chosen digit's do not decide between
// two readings. Measured on real photos: the pairs 1/7 and 2/8 of a misread
// matched within 0.006 to 0.025 of each other, and at 0.03 no photo was
// misread while flat rendered frames kept their rates.
constexpr float nearTieMargin = 0.03f;
// Another enumerated reading scoring this close to the winner leaves the
// choice to the score's fine print (a photo misread 1/7 this way, the two
// readings 0.015 apart), at a cost of at most one rendered frame in a
// hundred.
constexpr float runnerUpMargin = 0.05f;
// Combinations of near ties examined before a reading is given up as
// undecided.
constexpr unsigned maxNearTieLeaves = 256;

} // namespace

bool BarcodeDecoder<float>::hasNearTieAlternative() {
    // The score charges the spread of the digits' match shifts as heavily as
    // their correlations, and the enumeration stops after a few readings.
    // Where the edges or the straightening leave the shifts drifting across
    // the symbol, or where bars print thicker or thinner than they are, a
    // reading can win by taking, at a few positions, a pattern that matched
    // no better than another: typically 1 for 7 and 2 for 8 (pairs that
    // differ only in bar widths), in combinations that keep the check digit.
    // When such a combination exists, or another reading of the enumeration
    // scored about as well, the digits do not decide between the readings,
    // and none is trusted.
    for (std::size_t k = 0; k < candidateCount; ++k) {
        const BarcodeResult& other = candidateReadings[k];
        if (other.encodings != bestReading.encodings && other.score >= bestReading.score - runnerUpMargin)
            return true;
    }
    workReading = bestReading;
    unsigned leavesLeft = maxNearTieLeaves;
    return nearTieSearch(0, false, leavesLeft);
}

bool BarcodeDecoder<float>::nearTieSearch(std::size_t position, bool changed, unsigned& leavesLeft) {
    const BarcodeResult& best = bestReading;
    BarcodeResult& alternative = workReading;
    if (position == best.digits.size()) {
        if (!changed) return false;
        if (leavesLeft == 0) return true;
        --leavesLeft;
        short first = -1;
        short check = -1;
        return isValidEncoding(currentType, alternative, first, check);
    }
    if (nearTieSearch(position + 1, changed, leavesLeft)) return true;
    const float floor = best.digitScores[position] - nearTieMargin;
    for (const DigitResult& c : digitCandidates[position].results) {
        if (short(c.encoding) == best.encodings[position] || c.score < floor) continue;
        alternative.digits[position] = short(c.digit);
        alternative.encodingTypes[position] = short(c.encodingType);
        const bool found = nearTieSearch(position + 1, true, leavesLeft);
        alternative.digits[position] = best.digits[position];
        alternative.encodingTypes[position] = best.encodingTypes[position];
        if (found) return true;
    }
    return false;
}

bool BarcodeDecoder<float>::finishDecode(float curvatureAngle) {
    DecodeResult& r = currentResult;
    r.barcode = "-------------";
    r.curvatureAngle = curvatureAngle;
    r.score = 0;
    r.probability = 0;
    const BCDTypes T = currentType;
    if (!isBCDType(T)) ready = false;

    if (ready) generateAllValidEncodings(T);
    if (ready) {
        const BarcodeResult& best = bestReading;
        r.barcode = readingString(best, T);
        r.score = best.score;
        const float width = float(options.bandWidth);
        r.leftPos = (r.leftPos + best.leftOffset) / width;
        r.rightPos = (r.rightPos + best.rightOffset) / width;
        r.warpCentre = r.warpCentre / width;
    } else {
        r.leftPos = 1.0f;
        r.rightPos = 0;
        r.hasBounds = false;
        r.curvatureAngle = -1.0f;
    }

    if (ready) {
        float t = options.validThreshold[T];
        if (curvatureAngle > 0) t -= options.curvedThresholdReduction[T];
        r.valid = r.score >= t && !hasNearTieAlternative();
        if (r.score > t - options.promisingMargin[T]) r.promising = true;
        if (T == EAN8) {
            r.bcType = BCT_EAN8;
        } else if (T == UPCE) {
            r.bcType = BCT_UPCE;
        } else if (!r.barcode.empty() && r.barcode[0] == '0') {
            // A UPC-A symbol: its 12 digits after the leading zero.
            r.bcType = BCT_UPCA;
            r.barcode.erase(0, 1);
        } else {
            r.bcType = BCT_EAN13;
        }
        const float p = (r.score - 0.5f * t) / (1.05999994f * t - 0.5f * t);
        r.probability = std::max(0.0f, std::min(p, 1.0f));
    }
    return copyIfBetterResult(r, bestResult);
}
