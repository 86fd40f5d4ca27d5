#pragma once

#include "VexoExport.h"
#include "symbology/BCTypeRunInfo.h"
#include "symbology/BCTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// What every decode hands back to its caller.
struct DecodeResult {
    bool valid = false;                  // complete reading with a correct check digit
    std::string barcode;                 // decoded digits; 13 hyphens after reset()
    float score = 0;                     // the decoder's score of the reading
    float probability = 0;               // confidence, at most 1; ranks results
    float leftPos = 1.0f;                // left end as a fraction of the decoded width
    float rightPos = 0;                  // right end; leftPos > rightPos = no extent known
    int32_t bcType = BCT_NONE;           // BCTypes value of the reading, -1 = none
    bool promising = false;              // the score passed the lower, "promising" threshold
    bool hasBounds = false;              // leftPos and rightPos hold a measured extent
    bool usedWholeImageWidth = false;    // the reading came from the HMM decoder
    std::vector<BCTypeRunInfo> runInfos; // per-type report, filled on request
    float curvatureAngle = -1.0f;        // curvature angle in degrees, -1 = none
    float warpCentre = 0;                // centre of the curvature correction, fraction of width

    VEXO_API DecodeResult();
    VEXO_API DecodeResult(const DecodeResult& other);
    VEXO_API DecodeResult(DecodeResult&& other) noexcept;
    VEXO_API DecodeResult& operator=(const DecodeResult& other);
    VEXO_API DecodeResult& operator=(DecodeResult&& other) noexcept;
    VEXO_API ~DecodeResult();

    // Back to the initial values, except that barcode holds 13 hyphens;
    // runInfos is emptied but keeps its capacity.
    VEXO_API void reset();
};

// Copies candidate into best when it ranks higher and tells whether it did.
// Results rank by valid, then promising, then hasBounds; among equal flags
// a strictly greater probability wins. Two results with none of the flags
// are never exchanged.
VEXO_API bool copyIfBetterResult(const DecodeResult& candidate, DecodeResult& best);
