#pragma once

#include "symbology/BCDTypes.h"

#include <array>
#include <cstdint>
#include <vector>

// Every tuning value of the scan-line template decoder, built once from a
// device profile (0 to 5). Per-type triples are indexed by BCDTypes (EAN13,
// EAN8, UPCE), never by the position of a type in one of the type lists.
struct BarcodeDecodeOptions {
    template <typename T>
    using PerType = std::array<T, 3>;

    uint16_t moduleWidth;     // pixels per module in the resampled band
    uint16_t patchHeight;     // rows of a digit patch and of a row set (odd)
    uint16_t patchHalfHeight; // rows above and below a row set's centre row
    uint16_t digitWidth;      // pixels per digit (7 modules)
    float digitBlurSigma;     // blur of the 30 digit patches
    uint16_t digitBlurKernelSize;
    float middleBlurSigma; // blur of the centre-guard patch
    uint16_t middleBlurKernelSize;
    uint16_t bandWidth;               // width the band is resampled to; positions are fractions of it
    bool antialias;                   // antialias flag of the Lanczos resampler
    PerType<uint16_t> minSymbolWidth; // least distance between left and right edge
    PerType<uint16_t> symbolWidth;    // nominal symbol width in band pixels
    bool continueAfterSuccess;        // keep walking row sets after one with bounds
    int16_t extraRowSets;             // row sets on each side of the centre one, also their spacing
    uint16_t rowSetSpacing;           // spacing assumed when the band height is derived
    uint16_t bandHeight;              // rows cut out of the frame
    uint16_t bandHalfHeight;
    float positionMaxGap; // candidate list of one tried offset
    uint16_t positionMaxCount;
    float digitMaxGap; // candidate list of one position
    uint16_t digitMaxCount;
    float digitMinScore;
    float rowMergeMaxGap; // merging a row's candidates into the decoder's lists
    uint16_t rowMergeMaxCount;
    float rowMergeMinScore;
    PerType<float> quietZoneFraction; // left-edge search: quiet-zone length factor
    uint16_t minQuietZone;            // left-edge search: first quiet-zone length
    float edgeRiseMin;
    float edgeLightLevel;
    float edgeFallMin;
    float edgeDarkLevel;
    float edgeSearchFraction; // share of the profile searched for an edge
    int16_t edgeJitter;       // edge positions tried around each found edge
    int16_t edgeJitterStep;
    uint16_t digitSearchRange;       // a digit is tried at offsets -r ... r
    uint16_t digitSearchRangeCurved; // added to r at a positive curvature angle
    uint16_t digitSearchStep;
    uint16_t leftEdgeAdjust;
    uint16_t rightEdgeAdjust;
    float minAlignmentScoreFlat;   // least centre-guard correlation, flat attempts
    float minAlignmentScoreCurved; // the same, curved attempts
    float sharpenSigma;
    uint16_t sharpenKernelSize;
    uint16_t sharpenKernelHalf; // also the zero border around every working image
    uint16_t sharpenKernelEven;
    float encodingCountFactor; // share of all digit combinations the enumeration keeps
    uint16_t maxEncodingCount;
    uint16_t minEncodingCount;
    PerType<float> validThreshold;               // least score of a valid reading
    PerType<float> curvedThresholdReduction;     // subtracted at a positive curvature angle
    PerType<float> promisingMargin;              // promising above threshold - margin
    std::vector<BCDTypes> flatTypes;             // types tried, in order, on flat symbols
    std::vector<BCDTypes> curvedTypes;           // types tried at a positive curvature angle
    PerType<std::vector<float>> curvatureAngles; // angles (degrees) tried per type

    // digitBlurSigmaOverride > 0 replaces the profile's digit blur.
    explicit BarcodeDecodeOptions(unsigned char deviceProfile, float digitBlurSigmaOverride = 0.0f);
};
