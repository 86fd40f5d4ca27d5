#pragma once

// Arbitrary bytes as a grey profile for the edge line reader, one byte a
// sample, with the reader's options from the first bytes; or as a small
// image and a line through it, for the line sampler. Shared by the libFuzzer
// target fuzz_edge and the test that replays its corpus and the inputs that
// once failed (tests/edge/EdgeFuzzReplayTest.cpp).
//
// Input: byte 0 the formats (low 4 bits), whether to read add-ons (bit 4),
// both directions (bit 5), lost samples (bit 6: bytes 255 and 254 stand for
// NaN and infinity), a line through an image (bit 7); byte 1 the minimum
// quiet zone in half modules; the rest the samples (or the image's pixels).
//
// The checks: every reading is a well-formed number of its type with its
// check digit (an EAN-13 never starts with 0, which makes it a UPC-A; a
// UPC-E's number system is 0 or 1), an add-on has 2 or 5 digits, its
// positions lie in the profile, its module and quiet zones are sizes; and a
// reader that has read other profiles reads this one as a new reader does.

#include "FuzzChecks.h"

#include "edge/LineProfile.h"
#include "edge/UpcEanLineReader.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace fuzzinput {

namespace edgedetail {

inline std::string readingProblem(const vexo::edge::LineReading& r, std::size_t count) {
    std::string fault = numberProblem(r.text, r.type);
    if (!fault.empty()) return fault;
    if (r.type == BCT_EAN13 && r.text[0] == '0') return "an EAN-13 with a leading 0: " + r.text;
    if (r.type == BCT_UPCE && r.text[0] != '0' && r.text[0] != '1') return "a UPC-E of number system " + r.text;
    for (char c : r.addOn)
        if (c < '0' || c > '9') return "an add-on with non-digits: '" + r.addOn + "'";
    if (!r.addOn.empty() && r.addOn.size() != 2 && r.addOn.size() != 5) return "an add-on of " + r.addOn;
    const float n = float(count);
    const auto inside = [n](float p) { return p >= 0.0f && p <= n; };
    if (!inside(r.start) || !inside(r.end) || (!r.addOn.empty() && !inside(r.addOnEnd)))
        return "a reading outside the profile: " + std::to_string(r.start) + " to " + std::to_string(r.end);
    if (!(r.moduleWidth > 0.0f) || !(r.quietBefore >= 0.0f) || !(r.quietAfter >= 0.0f))
        return "a reading of module " + std::to_string(r.moduleWidth) + " and quiet zones " +
               std::to_string(r.quietBefore) + ", " + std::to_string(r.quietAfter);
    return "";
}

inline bool sameReadings(const std::vector<vexo::edge::LineReading>& a,
                         const std::vector<vexo::edge::LineReading>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].type != b[i].type || a[i].text != b[i].text || a[i].addOn != b[i].addOn ||
            a[i].start != b[i].start || a[i].end != b[i].end || a[i].reversed != b[i].reversed)
            return false;
    return true;
}

} // namespace edgedetail

// What went wrong with one input, or an empty string; `profile` is the
// buffer the samples go to.
inline std::string checkEdgeInput(const uint8_t* data, std::size_t size, std::vector<float>& profile) {
    using namespace edgedetail;
    if (size < 2) return "";
    const uint8_t flags = data[0];
    vexo::edge::LineReaderOptions options;
    options.formats = flags & 0x0fu;
    options.readAddOns = flags & 0x10u;
    options.bothDirections = flags & 0x20u;
    options.minQuietZone = float(data[1]) * 0.5f;
    const uint8_t* body = data + 2;
    const std::size_t count = size - 2;

    profile.clear();
    if (flags & 0x80u) {
        // The body as an image 1 to 64 pixels wide, a line through it from
        // coordinates taken from its first bytes.
        if (count < 5) return "";
        const int width = 1 + body[0] % 64;
        const int height = int((count - 5) / std::size_t(width));
        if (height < 1) return "";
        const vexo::edge::GreyView view(body + 5, width, height, width);
        const float ax = float(int(body[1]) - 64), ay = float(int(body[2]) - 64);
        const float bx = float(int(body[3]) * 2 - 64), by = float(int(body[4]) - 32);
        vexo::edge::sampleLine(view, ax, ay, bx, by, 1 + body[0] / 64 * 4, profile);
        if (body[1] & 1) vexo::edge::sampleRow(view, body[2] % (height + 2) - 1, 3, profile);
        if (body[2] & 1) vexo::edge::sampleColumn(view, body[3] % (width + 2) - 1, 5, profile);
    } else {
        profile.resize(count);
        const bool lost = flags & 0x40u;
        for (std::size_t i = 0; i < count; ++i) {
            profile[i] = float(body[i]);
            if (lost && body[i] == 255) profile[i] = std::numeric_limits<float>::quiet_NaN();
            if (lost && body[i] == 254) profile[i] = std::numeric_limits<float>::infinity();
        }
    }
    vexo::edge::UpcEanLineReader reader(options);
    const std::vector<vexo::edge::LineReading> readings = reader.read(profile.data(), profile.size());
    for (const vexo::edge::LineReading& r : readings) {
        const std::string fault = readingProblem(r, profile.size());
        if (!fault.empty()) return fault;
    }
    // A reader whose buffers held a longer profile first.
    std::vector<float> longer(profile.size() * 2 + 64, 200.0f);
    reader.read(longer.data(), longer.size());
    if (!sameReadings(readings, reader.read(profile.data(), profile.size())))
        return "a reader read a profile otherwise after a longer one";
    return "";
}

} // namespace fuzzinput
