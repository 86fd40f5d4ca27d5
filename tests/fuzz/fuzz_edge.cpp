// Feeds arbitrary bytes to the edge line reader as a grey profile, one byte
// a sample, with the reader's options from the first bytes, and aborts on a
// malformed reading: a character other than a digit, a length that does not
// fit the type, a check digit that does not hold, an add-on not of 2 or 5
// digits, positions outside the profile. Every other input also goes through
// the line sampler as a small image.
//
// Input: byte 0 the formats (low 4 bits), whether to read add-ons (bit 4),
// both directions (bit 5), lost samples (bit 6: bytes 255 and 254 stand for
// NaN and infinity), a line through an image (bit 7); byte 1 the minimum
// quiet zone in half modules; the rest the samples (or the image's pixels).
#include "edge/LineProfile.h"
#include "edge/UpcEanLineReader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

using vexo::edge::LineReading;

[[noreturn]] void fail(const LineReading& r, const char* why) {
    std::fprintf(stderr, "malformed reading (%s): type %d text '%s' add-on '%s' start %g end %g\n", why,
                 int(r.type), r.text.c_str(), r.addOn.c_str(), double(r.start), double(r.end));
    std::abort();
}

bool digitsOnly(const std::string& s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Weight 3 on the digit before the check digit, alternating with 1.
bool checkHolds(const std::string& d) {
    int sum = 0;
    for (std::size_t j = 0; j + 1 < d.size(); ++j) sum += (d[d.size() - 2 - j] - '0') * (j % 2 == 0 ? 3 : 1);
    return (10 - sum % 10) % 10 == d.back() - '0';
}

std::string upcaOf(const std::string& e) {
    const std::string m = e.substr(1, 6);
    std::string body;
    switch (m[5]) {
    case '0':
    case '1':
    case '2':
        body = m.substr(0, 2) + m[5] + "0000" + m.substr(2, 3);
        break;
    case '3':
        body = m.substr(0, 3) + "00000" + m.substr(3, 2);
        break;
    case '4':
        body = m.substr(0, 4) + "00000" + m[4];
        break;
    default:
        body = m.substr(0, 5) + "0000" + m[5];
    }
    return e.substr(0, 1) + body + e.substr(7, 1);
}

void check(const LineReading& r, std::size_t count) {
    if (!digitsOnly(r.text) || !digitsOnly(r.addOn)) fail(r, "not digits");
    std::size_t length = 0;
    switch (r.type) {
    case BCT_EAN13:
        length = 13;
        break;
    case BCT_UPCA:
        length = 12;
        break;
    case BCT_EAN8:
    case BCT_UPCE:
        length = 8;
        break;
    default:
        fail(r, "type");
    }
    if (r.text.size() != length) fail(r, "length");
    if (r.type == BCT_EAN13 && r.text[0] == '0') fail(r, "EAN-13 with a leading 0");
    if (r.type == BCT_UPCE && r.text[0] != '0' && r.text[0] != '1') fail(r, "number system");
    if (!checkHolds(r.type == BCT_UPCE ? upcaOf(r.text) : r.text)) fail(r, "check digit");
    if (!r.addOn.empty() && r.addOn.size() != 2 && r.addOn.size() != 5) fail(r, "add-on length");
    const float n = float(count);
    const auto inside = [n](float p) { return p >= 0.0f && p <= n; };
    if (!inside(r.start) || !inside(r.end) || (!r.addOn.empty() && !inside(r.addOnEnd))) fail(r, "position");
    if (!(r.moduleWidth > 0.0f) || !(r.quietBefore >= 0.0f) || !(r.quietAfter >= 0.0f))
        fail(r, "module or quiet");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t flags = data[0];
    vexo::edge::LineReaderOptions options;
    options.formats = flags & 0x0fu;
    options.readAddOns = flags & 0x10u;
    options.bothDirections = flags & 0x20u;
    options.minQuietZone = float(data[1]) * 0.5f;
    const uint8_t* body = data + 2;
    const std::size_t count = size - 2;

    std::vector<float> profile;
    if (flags & 0x80u) {
        // The body as an image 1 to 64 pixels wide, a line through it from
        // coordinates taken from its first bytes.
        if (count < 5) return 0;
        const int width = 1 + body[0] % 64;
        const int height = int((count - 5) / std::size_t(width));
        if (height < 1) return 0;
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
    std::vector<LineReading> readings;
    reader.read(profile.data(), profile.size(), readings);
    for (const LineReading& r : readings) check(r, profile.size());
    return 0;
}
