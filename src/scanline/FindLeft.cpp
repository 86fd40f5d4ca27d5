/*
 * Locates a symbol's edge by reducing the profile to one stretched working copy and running a
 * light/dark state machine over it. The two shorter findLeft overloads only supply a scratch
 * vector or a copy mode and forward to the longest, which does the search. That one takes a coarse
 * candidate from the scan, lets refineEdge shift it along the slope, then resumes behind it until
 * the profile or the room for a symbol runs out. Apart from the caller's scratch vector, no state
 * outlives a call.
 */
#include "scanline/FindLeft.h"

#include "image/KiroImageOps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The searched part, stretched to [0, 1] with the extreme tenths of its range
// flattened: samples near the lightest or darkest level count as fully light
// or dark.
template <typename T>
void stretchedCopy(const std::vector<T>& profile, uint32_t count, std::vector<T>& w) {
    w.assign(profile.begin(), profile.begin() + count);
    scale0to1<T>(w.begin(), w.end());
    for (T& x : w) {
        if (x <= T(0.1)) x = T(0.1);
        if (x >= T(0.9)) x = T(0.9);
    }
    // Clamping leaves the range at 0.1 to 0.9, so it is stretched again: 0.3 becomes 0.25, and 0.5
    // stays 0.5.
    scale0to1<T>(w.begin(), w.end());
}

// The first sample below a threshold between the light peak before candidate
// p and the dark trough after it; p itself when none is.
template <typename T>
uint32_t refineEdge(const std::vector<T>& w, uint32_t p) {
    const uint32_t S = uint32_t(w.size());
    uint32_t t = p;
    if (p + 1 < S && w[p + 1] < w[p]) {
        t = p + 1;
        while (t + 1 < S && w[t + 1] < w[t]) ++t;
    }
    const T v = w[t];
    uint32_t k0 = p;
    while (k0 > 0 && w[k0 - 1] > w[k0]) --k0;
    // The floor of 0.525 decides for troughs up to about 0.467; a shallower trough of 0.6 gives
    // 0.675 instead. The trough itself lies below the threshold either way, so the edge falls
    // between k0 and t.
    const T threshold = std::max(T(v * T(1.125)), T(0.525));
    for (uint32_t k = k0; k <= t; ++k)
        if (w[k] < threshold) return k;
    return p;
}

} // namespace

template <typename T>
unsigned short findLeft(const std::vector<T>& profile, float searchFraction, float riseMin, float lightLevel,
                        float fallMin, float darkLevel, unsigned short minQuiet, float quietFraction,
                        unsigned short minWidth, unsigned short frameWidth, unsigned short oppositeEdge) {
    std::vector<T> scratch;
    return findLeft(profile, searchFraction, riseMin, lightLevel, fallMin, darkLevel, minQuiet, quietFraction,
                    minWidth, frameWidth, oppositeEdge, scratch);
}

template <typename T>
unsigned short findLeft(const std::vector<T>& profile, float searchFraction, float riseMin, float lightLevel,
                        float fallMin, float darkLevel, unsigned short minQuiet, float quietFraction,
                        unsigned short minWidth, unsigned short frameWidth, unsigned short oppositeEdge,
                        std::vector<T>& w) {
    return findLeft(profile, searchFraction, riseMin, lightLevel, fallMin, darkLevel, minQuiet, quietFraction,
                    minWidth, frameWidth, oppositeEdge, w, StretchedCopy::Make);
}

template <typename T>
unsigned short findLeft(const std::vector<T>& profile, float searchFraction, float riseMin, float lightLevel,
                        float fallMin, float darkLevel, unsigned short minQuiet, float quietFraction,
                        unsigned short minWidth, unsigned short frameWidth, unsigned short oppositeEdge,
                        std::vector<T>& w, StretchedCopy copy) {
    const uint16_t N = static_cast<uint16_t>(profile.size());
    const uint16_t last = static_cast<uint16_t>(N - 1);
    if (N == 0 || frameWidth == 0) return last;

    // Samples searched, and the smallest symbol in profile samples. Both are
    // limited to what the profile holds (a fraction above 1 or a frame far
    // narrower than the profile cannot make them reach outside it).
    const float searched = std::floor(float(N) * searchFraction);
    // A zero, negative or NaN product searches nothing.
    const uint32_t S = searched > 0 ? uint32_t(std::min(searched, float(N))) : 0;
    // Rounded to nearest: minWidth 95 with N 640 and frameWidth 1280 gives 47.5, hence 48 samples.
    const float len = std::floor(float(minWidth) * float(N) / float(frameWidth) + 0.5f);
    const int minLen = int(std::min(len, 65535.0f));
    if (S == 0) return last;

    // Only the length of a held copy is checked, not its contents, so Held is right only while the
    // profile is unchanged.
    if (copy == StretchedCopy::Make || w.size() != S) stretchedCopy(profile, S, w);

    // Running extremum: the maximum inside a light run, the minimum outside one. It carries over
    // from one edge to the next.
    T e = 0;
    float minRun = float(minQuiet);
    bool found = false;
    uint16_t result = last;
    uint32_t s = 0;
    while (s < S) {
        bool light = false;
        uint32_t runStart = 0;
        uint32_t candidate = S;
        for (uint32_t i = s; i < S; ++i) {
            // oppositeEdge counts from the far end. With N 300 and oppositeEdge 250, sample 20 has
            // 30 left and sample 60 has -10; the signed cast keeps that negative, which ends the
            // search.
            const int remaining = int16_t(uint16_t(uint16_t(N - oppositeEdge) - i));
            // Only the first edge uses minQuiet. Later ones need a run scaled to the space left,
            // so gaps between bars are less likely to pass as quiet zones.
            if (found) minRun = float(std::max(remaining, minLen)) * quietFraction;
            if (minLen > remaining) return result;
            const T x = w[i];
            if (x - e > riseMin && x > lightLevel) {
                e = std::max(e, x);
                if (!light) {
                    light = true;
                    runStart = i;
                }
            } else if (e - x > fallMin && x < darkLevel) {
                e = std::min(e, x);
                if (light) {
                    if (float(i - runStart) >= minRun) {
                        candidate = i;
                        break;
                    }
                    // The light run was too short, so it is dropped and the next rise starts a new
                    // one.
                    light = false;
                }
            } else {
                e = light ? std::max(e, x) : std::min(e, x);
            }
        }
        // Index N - 1 also means no edge, so a candidate there is not accepted and the earlier
        // result stands.
        if (candidate == S || candidate == last) return result;

        found = true;
        const uint32_t k = refineEdge(w, candidate);
        result = uint16_t(k);
        // The refined edge may lie before the candidate; resuming behind the later of the two
        // guarantees progress.
        s = k >= candidate ? k + 1 : candidate + 1;
    }
    return result;
}

// The template bodies live here, so another sample type needs its own instantiations.
template unsigned short findLeft<float>(const std::vector<float>&, float, float, float, float, float,
                                        unsigned short, float, unsigned short, unsigned short,
                                        unsigned short);
template unsigned short findLeft<float>(const std::vector<float>&, float, float, float, float, float,
                                        unsigned short, float, unsigned short, unsigned short, unsigned short,
                                        std::vector<float>&);
template unsigned short findLeft<float>(const std::vector<float>&, float, float, float, float, float,
                                        unsigned short, float, unsigned short, unsigned short, unsigned short,
                                        std::vector<float>&, StretchedCopy);
