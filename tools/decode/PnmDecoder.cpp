/*
 * Turns the samples of a binary PGM or PPM file into 8-bit pixels, with one path that copies them
 * whole and one that converts each sample. It relies on the header having been checked, as it
 * reads without testing the length.
 */
#include "decode/PnmDecoder.h"

#include "decode/PnmCheck.h"

#include <algorithm>

namespace decodetool {

LoadedImage decodePnm(const ByteView& bytes) {
    const PnmHeader header = readPnmHeader(bytes);
    LoadedImage image;
    image.width = uint32_t(header.width);
    image.height = uint32_t(header.height);
    image.channels = header.colour ? 3 : 1;
    const std::size_t count = std::size_t(header.width * header.height) * std::size_t(image.channels);
    const unsigned char* in = bytes.data + header.pixelsStart;
    if (header.maxValue == 255) {
        image.pixels.assign(in, in + count);
        return image;
    }
    image.pixels.resize(count);
    const uint32_t maxValue = uint32_t(header.maxValue);
    for (std::size_t i = 0; i < count; ++i) {
        const uint32_t sample = header.sampleBytes() == 2 ? uint32_t(in[2 * i]) << 8 | in[2 * i + 1] : in[i];
        // With a maximum of 100, sample 50 gives (12750 + 50) / 100 = 128; larger samples are
        // clamped to the maximum first.
        const uint32_t value =
            maxValue == 65535 ? sample >> 8 : (std::min(sample, maxValue) * 255 + maxValue / 2) / maxValue;
        image.pixels[i] = static_cast<unsigned char>(value);
    }
    return image;
}

} // namespace decodetool
