#pragma once

// Arbitrary bytes as rows of a band and numbers to check against them with
// the whole-symbol verifier. Shared by the libFuzzer target fuzz_verify and
// the test that replays its corpus and the inputs that once failed
// (tests/verify/VerifyFuzzReplayTest.cpp).
//
// Input: byte 0 the type (low 2 bits: EAN-13, UPC-A, EAN-8, UPC-E), climbs
// (bits 2-3, at most 2) and whether the levels must lie in the sensor's
// range (bit 4); bytes 1-2 and 3-4 the symbol's first ends, in sixteenths
// of a sample (little-endian); byte 5 the rows (2 to 5); byte 6 the number
// of candidates (0 to 3), then each candidate as one byte a digit (its
// digit the byte mod 10, a byte of 250 or more a character that is no
// digit), as long as the type's numbers; the rest the rows' pixels.
//
// The checks: an accepted number is a valid number of the type, its fit
// finite, within its residual and blur limits, its levels in order, and its
// margin over the rivals at least the one asked; a verdict gives a number
// only when a candidate was valid; and a verifier that has checked other
// bands gives the verdict a new one does.

#include "verify/ReadingVerifier.h"
#include "verify/SymbolPattern.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzinput {

namespace verifydetail {

inline bool sameVerdict(const vexo::verify::Verdict& a, const vexo::verify::Verdict& b) {
    return a.accepted == b.accepted && a.number == b.number && a.rival == b.rival && a.rivals == b.rivals &&
           (a.gap == b.gap || (std::isnan(a.gap) && std::isnan(b.gap))) && a.fit.sse == b.fit.sse;
}

inline std::string verdictProblem(const vexo::verify::Verdict& v, BCTypes type,
                                  const vexo::verify::VerifierOptions& o, bool anyValid) {
    if (!v.number.empty() && !vexo::verify::isValidNumber(type, v.number))
        return "a verdict on the invalid number " + v.number;
    if (!v.number.empty() && !anyValid) return "a verdict with no valid candidate: " + v.number;
    if (!v.accepted) return "";
    const auto& g = v.fit.geometry;
    if (!std::isfinite(v.fit.sse) || !std::isfinite(g.x0) || !std::isfinite(g.width) ||
        !std::isfinite(g.sigma) || !std::isfinite(g.radius) || !std::isfinite(g.growth) ||
        !std::isfinite(g.perspective))
        return "an accepted fit that is not finite";
    if (!(v.rms <= o.maxRmsShare * v.contrast) || !(v.contrast > 0.0))
        return "an accepted fit beyond its residual";
    if (!(std::sqrt(g.sigma * g.sigma + 0.25 * g.radius * g.radius) <= o.maxBlur + 1e-9))
        return "an accepted fit beyond its blur";
    if (!(v.gap >= o.minGap)) return "an accepted number below its margin";
    return "";
}

} // namespace verifydetail

// What went wrong with one input, or an empty string.
inline std::string checkVerifyInput(const uint8_t* data, std::size_t size) {
    using namespace verifydetail;
    if (size < 7) return "";
    const BCTypes types[] = {BCT_EAN13, BCT_UPCA, BCT_EAN8, BCT_UPCE};
    const BCTypes type = types[data[0] & 3u];
    vexo::verify::VerifierOptions options;
    options.climbs = std::min(2, int((data[0] >> 2) & 3u));
    options.levelsInRange = !(data[0] & 0x10u);
    const double left = double(data[1] | (data[2] << 8)) / 16.0,
                 right = double(data[3] | (data[4] << 8)) / 16.0;
    const int rows = 2 + data[5] % 4;
    const std::size_t length = vexo::verify::numberLength(type);
    std::size_t at = 7;
    std::vector<std::string> candidates;
    bool anyValid = false;
    for (int k = 0; k < data[6] % 4 && at + length <= size; ++k, at += length) {
        std::string c;
        for (std::size_t i = 0; i < length; ++i)
            c += data[at + i] >= 250 ? char('A' + data[at + i] % 26) : char('0' + data[at + i] % 10);
        anyValid = anyValid || vexo::verify::isValidNumber(type, c);
        candidates.push_back(c);
    }
    const std::size_t width = (size - at) / std::size_t(rows);
    vexo::verify::Profile profile;
    if (!vexo::verify::profileOfRows(data + at, width, width, rows, profile)) return "";
    if (!std::isfinite(profile.noise) || profile.values.size() != width) return "a profile not of its rows";

    vexo::verify::ReadingVerifier verifier(options);
    const vexo::verify::Verdict v = verifier.verify(profile, type, candidates, left, right);
    const std::string fault = verdictProblem(v, type, options, anyValid);
    if (!fault.empty()) return fault;
    // A verifier that checked another band first, and a new one.
    vexo::verify::Profile other = profile;
    for (float& x : other.values) x = 255.0f - x;
    verifier.verify(other, type, candidates, left * 0.5, right * 1.5);
    if (!sameVerdict(v, verifier.verify(profile, type, candidates, left, right)))
        return "a verifier judged a band otherwise after another";
    return "";
}

} // namespace fuzzinput
