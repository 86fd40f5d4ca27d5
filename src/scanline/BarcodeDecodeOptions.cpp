/*
 * Fills the scan-line decoder's options from a table of six device profiles. The constructor picks
 * one row of the table, copies its values, sets those common to all profiles, and last computes
 * the sizes that follow from them. The derived sizes are worked out once: changing patchHeight, a
 * blur sigma, rowSetSpacing or extraRowSets on a finished object leaves kernel sizes, symbol
 * widths and band height as they were.
 */
#include "scanline/BarcodeDecodeOptions.h"

#include <cmath>

namespace {

// The values that differ between the device profiles; every other field has
// one value in all of them.
struct ProfileValues {
    uint16_t patchHeight;
    float digitBlurSigma;
    float middleBlurSigma;
    uint16_t bandWidth;
    // The triples here and below are in BCDTypes order, so {105, 70, 56} means 105 for EAN13, 70
    // for EAN8 and 56 for UPCE.
    std::array<uint16_t, 3> minSymbolWidth;
    std::array<float, 3> quietZoneFraction;
    uint16_t minQuietZone;
    float edgeRiseMin;
    float edgeLightLevel;
    float edgeFallMin;
    float edgeDarkLevel;
    float edgeSearchFraction;
    float minAlignmentScoreFlat;
    float minAlignmentScoreCurved;
    std::array<float, 3> validThreshold;
    std::array<float, 3> curvedThresholdReduction;
    std::array<float, 3> promisingMargin;
};

// Quiet-zone factors as exact single-precision values: 0.0717391, 0.108696,
// 0.147826 and, for the narrow set, 0.0717391, 0.0978261, 0.107391.
constexpr std::array<float, 3> standardQuietZones = {0x1.25d7eep-4f, 0x1.bd37a6p-4f, 0x1.2ebf72p-3f};
// Differs from the standard set in the EAN8 and UPCE factors; the EAN13 factor is the same.
constexpr std::array<float, 3> narrowQuietZones = {0x1.25d7eep-4f, 0x1.90b216p-4f, 0x1.b7dff0p-4f};

// Profiles 3 and 5 share every value: a three-row band.
constexpr ProfileValues threeRowProfile = {3,
                                           0.95f,
                                           0.8f,
                                           310,
                                           {105, 70, 56},
                                           standardQuietZones,
                                           5,
                                           0.1f,
                                           0.68f,
                                           0.12f,
                                           0.75f,
                                           0.3f,
                                           0.5f,
                                           0.9f,
                                           {10.55f, 6.5f, 5.0f},
                                           {0.1f, 0, 0},
                                           {0.6f, 0.4f, 0.3f}};

// The index is the profile number. Values are matched to the fields of ProfileValues by position,
// so a field moved or inserted there must be moved in every row here too; neighbouring floats
// swapped by mistake would still compile. Rows 0 and 4 hold equal values.
constexpr std::array<ProfileValues, 6> profiles = {{
    {5,
     1.0f,
     1.4f,
     230,
     {105, 70, 56},
     standardQuietZones,
     5,
     0.06f,
     0.56f,
     0.12f,
     0.86f,
     0.42f,
     0.7f,
     0.3f,
     {10.35f, 6.5f, 5.0f},
     {0.1f, 0, 0},
     {0.6f, 0.4f, 0.3f}},
    {5,
     1.0f,
     1.4f,
     400,
     {120, 80, 65},
     standardQuietZones,
     4,
     0.06f,
     0.56f,
     0.12f,
     0.86f,
     0.45f,
     0.7f,
     0.3f,
     {10.35f, 6.5f, 5.0f},
     {0.1f, 0, 0},
     {0.6f, 0.4f, 0.3f}},
    {5,
     1.0f,
     1.4f,
     420,
     {105, 80, 65},
     narrowQuietZones,
     5,
     0.0f,
     0.45f,
     0.1f,
     1.0f,
     0.42f,
     0.7f,
     0.3f,
     {10.35f, 6.5f, 5.0f},
     {0.24f, 0, 0},
     {1.6f, 1.0f, 0.2f}},
    threeRowProfile,
    {5,
     1.0f,
     1.4f,
     230,
     {105, 70, 56},
     standardQuietZones,
     5,
     0.06f,
     0.56f,
     0.12f,
     0.86f,
     0.42f,
     0.7f,
     0.3f,
     {10.35f, 6.5f, 5.0f},
     {0.1f, 0, 0},
     {0.6f, 0.4f, 0.3f}},
    threeRowProfile,
}};

// Modules of a whole symbol: start, second and end guard plus seven per digit.
constexpr std::array<uint16_t, 3> symbolModules = {3 + 5 + 3 + 7 * (6 + 6), 3 + 5 + 3 + 7 * (4 + 4),
                                                   3 + 6 + 0 + 7 * (6 + 0)};

// A Gaussian kernel spans about six sigma; the size is made odd.
uint16_t blurKernelSize(float sigma) {
    // The product is cut to a whole number and its lowest bit set: a sigma of 1.4 gives 8.4, then
    // 8, then 9; a sigma of 0.95 gives 5.7, then 5, which is odd already. An odd size gives the
    // kernel a centre pixel.
    return static_cast<uint16_t>(static_cast<int>(6.0f * sigma) | 1);
}

} // namespace

BarcodeDecodeOptions::BarcodeDecodeOptions(unsigned char deviceProfile, float digitBlurSigmaOverride) {
    // Only profiles 0 to 5 are defined. Any other number falls back to
    // profile 0, the one every caller uses: the values set before a profile is
    // applied leave the per-type thresholds and edge-search fractions without
    // values, so no decoder could run on them.
    const ProfileValues& p = profiles[deviceProfile < profiles.size() ? deviceProfile : 0];

    moduleWidth = 2;
    patchHeight = p.patchHeight;
    digitBlurSigma = p.digitBlurSigma;
    middleBlurSigma = p.middleBlurSigma;
    bandWidth = p.bandWidth;
    antialias = true;
    minSymbolWidth = p.minSymbolWidth;
    continueAfterSuccess = false;
    // With no extra row sets the band is just one row set high.
    extraRowSets = 0;
    rowSetSpacing = 13;
    positionMaxGap = 0.01f;
    positionMaxCount = 1;
    digitMaxGap = 0.09f;
    digitMaxCount = 3;
    digitMinScore = 0.7f;
    rowMergeMaxGap = 0.09f;
    rowMergeMaxCount = 3;
    rowMergeMinScore = 0.7f;
    quietZoneFraction = p.quietZoneFraction;
    minQuietZone = p.minQuietZone;
    edgeRiseMin = p.edgeRiseMin;
    edgeLightLevel = p.edgeLightLevel;
    edgeFallMin = p.edgeFallMin;
    edgeDarkLevel = p.edgeDarkLevel;
    edgeSearchFraction = p.edgeSearchFraction;
    edgeJitter = 0;
    edgeJitterStep = 1;
    // With a step of 1 a digit is tried at five offsets, -2 to 2, and at a positive curvature at
    // seven, -3 to 3.
    digitSearchRange = 2;
    digitSearchRangeCurved = 1;
    digitSearchStep = 1;
    leftEdgeAdjust = 0;
    rightEdgeAdjust = 0;
    minAlignmentScoreFlat = p.minAlignmentScoreFlat;
    minAlignmentScoreCurved = p.minAlignmentScoreCurved;
    sharpenSigma = 5.0f;
    encodingCountFactor = 0.02f;
    maxEncodingCount = 15;
    minEncodingCount = 0;
    // For EAN13 in profile 0 a flat reading needs a score of 10.35, a curved one 10.35 - 0.1 =
    // 10.25, and a flat one counts as promising above 10.35 - 0.6 = 9.75.
    validThreshold = p.validThreshold;
    curvedThresholdReduction = p.curvedThresholdReduction;
    promisingMargin = p.promisingMargin;
    // This is the order of trying, with UPCE before EAN8, unlike the order of the triples.
    flatTypes = {EAN13, UPCE, EAN8};
    curvedTypes = {EAN13};
    // Used when a decode is asked for with a negative curvature: EAN13 then has four angles to
    // try, the other two types just the flat one.
    curvatureAngles = {std::vector<float>{0.0f, 55.0f, 72.0f, 90.0f}, std::vector<float>{0.0f},
                       std::vector<float>{0.0f}};

    // Derived values.
    patchHalfHeight = static_cast<uint16_t>(patchHeight / 2);
    // Rounds an even height up to the next odd one, so that a row set has a centre row: 4 becomes
    // 5, while 5 and 3 stay.
    patchHeight = static_cast<uint16_t>(2 * patchHalfHeight + 1);
    // The override has to come before the kernel size, which is computed from the sigma. Zero or a
    // negative value keeps the profile's blur.
    if (digitBlurSigmaOverride > 0) digitBlurSigma = digitBlurSigmaOverride;
    digitBlurKernelSize = blurKernelSize(digitBlurSigma);
    middleBlurKernelSize = blurKernelSize(middleBlurSigma);
    digitWidth = static_cast<uint16_t>(7 * moduleWidth);
    // At 2 pixels per module, 95, 67 and 51 modules give 190 pixels for EAN13, 134 for EAN8 and
    // 102 for UPCE.
    for (int t = 0; t < 3; ++t) symbolWidth[t] = static_cast<uint16_t>(moduleWidth * symbolModules[t]);
    // In profile 0 this is 2 + 13 * 0 = 2, a band of 5 rows. One extra row set on either side
    // would give 15, a band of 31 rows.
    bandHalfHeight = static_cast<uint16_t>(patchHalfHeight + rowSetSpacing * extraRowSets);
    bandHeight = static_cast<uint16_t>(2 * bandHalfHeight + 1);
    // A sigma of 5 gives 30 / 2 = 15, hence a size of 31, a half of 15 and an even size of 30.
    const int k = static_cast<int>(std::ceil(6.0f * sharpenSigma)) / 2;
    sharpenKernelSize = static_cast<uint16_t>(2 * k + 1);
    sharpenKernelHalf = static_cast<uint16_t>(k);
    sharpenKernelEven = static_cast<uint16_t>(2 * k);
}
