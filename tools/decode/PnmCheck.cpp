/*
 * Reads the three numbers of a binary PGM or PPM header with a small cursor class and checks them
 * against the file's length. readPnmHeader must take width, height and maximum value in that
 * order, as each call moves the shared cursor on, and only then ask where the pixels start.
 * pnmProblem runs on that header and returns the first problem it finds.
 */
#include "decode/PnmCheck.h"

#include "decode/ImageLimits.h"

#include <algorithm>
#include <cstdint>

namespace decodetool {

namespace {

bool isSpace(unsigned c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isDigit(unsigned c) {
    return c >= '0' && c <= '9';
}

class PnmHeaderReader {
public:
    explicit PnmHeaderReader(const ByteView& bytes) : bytes(bytes) {}

    // The next number, saturated far beyond any size the tools take.
    uint64_t number() {
        skipSpaceAndComments();
        uint64_t value = 0;
        // A byte that is no digit ends the number without being passed, so a missing number reads
        // as 0. The cap of 2^40 leaves room for the next multiplication by ten.
        for (; at < bytes.size && isDigit(bytes.data[at]); ++at)
            value = std::min<uint64_t>(value * 10 + (bytes.data[at] - '0'), uint64_t(1) << 40);
        return value;
    }
    // Where the pixels start: past the one byte after the last number.
    std::size_t pixelsStart() const { return std::min(at + 1, bytes.size); }

private:
    void skipSpaceAndComments() {
        while (at < bytes.size) {
            if (isSpace(bytes.data[at])) {
                ++at;
            } else if (bytes.data[at] == '#') {
                while (at < bytes.size && bytes.data[at] != '\n' && bytes.data[at] != '\r') ++at;
            } else {
                return;
            }
        }
    }

    const ByteView& bytes;
    std::size_t at = 2; // past "P5" or "P6"
};

} // namespace

bool isPnm(const ByteView& bytes) {
    return bytes.startsWith("P5", 2) || bytes.startsWith("P6", 2);
}

PnmHeader readPnmHeader(const ByteView& bytes) {
    PnmHeaderReader reader(bytes);
    PnmHeader header;
    header.colour = bytes.u8(1) == '6';
    header.width = reader.number();
    header.height = reader.number();
    header.maxValue = reader.number();
    // Only one byte is passed here, since a pixel of value 10 or 32 would look like white space.
    header.pixelsStart = reader.pixelsStart();
    return header;
}

std::string pnmProblem(const ByteView& bytes) {
    const PnmHeader header = readPnmHeader(bytes);
    const char* name = header.colour ? "PPM" : "PGM";
    if (std::string problem = imageSizeProblem(header.width, header.height); !problem.empty()) return problem;
    if (header.maxValue > 65535) return std::string(name) + " file with a maximum value over 65535";
    if (header.maxValue == 0) return std::string(name) + " file with a maximum value of 0";

    const uint64_t needed = header.width * header.height * (header.colour ? 3 : 1) * header.sampleBytes();
    // pixelsStart is at most bytes.size, so this cannot wrap below zero.
    const uint64_t present = bytes.size - header.pixelsStart;
    if (present >= needed) return {};
    return "truncated " + std::string(name) + " file: " + std::to_string(present) + " of " +
           std::to_string(needed) + " bytes of pixels";
}

} // namespace decodetool
