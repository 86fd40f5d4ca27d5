#pragma once

#include <cstdint>
#include <vector>

#include "image/KiroImage.h"

// The filter taps of one axis: for each output sample, count source indices
// (clamped to the source) and count weights that add up to 1, stored sample
// after sample.
struct LanczosTaps {
    uint32_t count = 0;
    std::vector<uint32_t> index;
    std::vector<float> weight;
};

// What a tap table was built for; a table is rebuilt only when these change.
struct LanczosTapsKey {
    uint32_t inSize = 0;
    uint32_t outSize = 0;
    float scale = 0.0f;
    bool antialias = false;
    bool built = false; // the table holds the taps of the fields above
};

// The tap tables of both axes and the intermediate image of one resampling,
// kept by a caller that resamples again and again: equal sizes allocate
// nothing after the first call, and a table is reused while its axis keeps
// its sizes, scale and antialias setting. The tables belong to the resampler;
// a caller reads them but does not change them.
struct LanczosWorkspace {
    LanczosTaps horizontal;
    LanczosTaps vertical;
    LanczosTapsKey horizontalKey;
    LanczosTapsKey verticalKey;
    std::vector<float> intermediate; // output width x source height
};

// Builds the taps that map inSize source samples onto outSize output samples
// at the given scale (finite and positive). With antialias set and scale < 1
// the kernel is stretched to 6 / scale taps. False when that many taps per
// sample would be absurd (a scale far below one output per source sample).
bool makeLanczosTaps(uint32_t inSize, uint32_t outSize, float scale, bool antialias, LanczosTaps& taps);

// Separable Lanczos-3 resampling of a float view into another, every result
// clamped to [0, 255]. Pixels beyond the source edges repeat the edge pixel.
// With antialias set, shrinking widens the filter by 1 / scale. The taps of an
// output sample are added in groups of six (the first six, then each further
// six summed on their own, then the rest), an order that fixes the result.
//
// The destination must be ceil(source width * scaleX) x ceil(source height *
// scaleY). Returns false, leaving the destination untouched, when it is not,
// when a view is empty or has no pixels, or when a scale is not finite and
// positive.
template <typename T>
bool resizeImageKiroLanczos(const KiroViewConstArg<T>& source, const KiroImageView<T>& destination,
                            float scaleX, float scaleY, bool antialias);

// Derives the scales from the two views' sizes (lowered slightly when rounding
// would make the product one pixel too large) and calls the form above.
template <typename T>
bool resizeImageKiroLanczos(const KiroViewConstArg<T>& source, const KiroImageView<T>& destination,
                            bool antialias);

// The two forms above with the caller's workspace; the results are the same
// to the bit.
template <typename T>
bool resizeImageKiroLanczos(const KiroViewConstArg<T>& source, const KiroImageView<T>& destination,
                            float scaleX, float scaleY, bool antialias, LanczosWorkspace& workspace);
template <typename T>
bool resizeImageKiroLanczos(const KiroViewConstArg<T>& source, const KiroImageView<T>& destination,
                            bool antialias, LanczosWorkspace& workspace);
