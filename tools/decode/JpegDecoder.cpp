#include "decode/JpegDecoder.h"

#include "decode/ImageLimits.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
#include <vector>

namespace decodetool {

namespace {

// Past this many scans a progressive file costs time for nothing: real
// encoders write about ten.
constexpr int maxScans = 500;

// The memory libjpeg may take beyond the pixels: the coefficients of a
// progressive or multi-scan image (two bytes a sample of each component)
// and its tables.
constexpr long fixedMemory = 16L << 20;
constexpr long bytesPerPixel = 2 * 4;

// The error manager with where to jump on an error and what it said.
struct JpegErrors {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = {};
};

// libjpeg's default error_exit ends the process: this one keeps the message
// and jumps back to the setjmp of the call that failed.
[[noreturn]] void onError(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings (bytes before a marker, data that end early) are counted by
// libjpeg and printed by none: the pixels are read as far as they go.
void onMessage(j_common_ptr, int) {}

void stopAfterManyScans(j_common_ptr info) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > maxScans) {
        std::snprintf(reinterpret_cast<JpegErrors*>(info->err)->message, JMSG_LENGTH_MAX,
                      "more than %d scans", maxScans);
        std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 2);
    }
}

// A decompressor reading from memory, destroyed with its buffers.
class JpegReader {
public:
    explicit JpegReader(const ByteView& bytes) {
        info.err = jpeg_std_error(&errors.manager);
        errors.manager.error_exit = onError;
        errors.manager.emit_message = onMessage;
        progress.progress_monitor = stopAfterManyScans;
        jpeg_create_decompress(&info);
        info.progress = &progress;
        jpeg_mem_src(&info, bytes.data, static_cast<unsigned long>(bytes.size));
    }
    ~JpegReader() { jpeg_destroy_decompress(&info); }
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;

    JpegErrors errors;
    jpeg_progress_mgr progress{};
    jpeg_decompress_struct info{};
};

struct JpegLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    int fileChannels = 0;  // as libjpeg gives them: 1, 3 or 4 (CMYK)
    int imageChannels = 0; // as the image has them: 1 or 3
};

// Reads the header and sets the output colour space. Only plain values live
// in this frame and in readRows, which onError may leave by longjmp.
bool readLayout(JpegReader& reader, JpegLayout& layout) {
    jpeg_decompress_struct& info = reader.info;
    if (setjmp(reader.errors.jump)) return false;
    jpeg_read_header(&info, TRUE);
    switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        info.out_color_space = JCS_GRAYSCALE;
        break;
    case JCS_YCbCr:
    case JCS_RGB:
        info.out_color_space = JCS_RGB;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        info.out_color_space = JCS_CMYK;
        break;
    default:
        return false;
    }
    info.dct_method = JDCT_ISLOW;
    info.mem->max_memory_to_use =
        fixedMemory + bytesPerPixel * long(info.image_width) * long(info.image_height);
    jpeg_calc_output_dimensions(&info);
    layout.width = info.output_width;
    layout.height = info.output_height;
    layout.fileChannels = info.output_components;
    layout.imageChannels = layout.fileChannels == 1 ? 1 : 3;
    return true;
}

bool readRows(JpegReader& reader, unsigned char* pixels, std::size_t stride) {
    jpeg_decompress_struct& info = reader.info;
    if (setjmp(reader.errors.jump)) return false;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + std::size_t(info.output_scanline) * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

// Adobe's CMYK files store ink inverted, as libjpeg returns it: each channel
// of light is the product of its own and the black channel's.
void cmykToRgb(const std::vector<unsigned char>& cmyk, LoadedImage& image) {
    const std::size_t count = std::size_t(image.width) * image.height;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned k = cmyk[4 * i + 3];
        for (int c = 0; c < 3; ++c) {
            const unsigned product = cmyk[4 * i + c] * k + 128;
            image.pixels[3 * i + c] = static_cast<unsigned char>((product + (product >> 8)) >> 8);
        }
    }
}

} // namespace

std::optional<LoadedImage> decodeJpeg(const ByteView& bytes, std::string& error) {
    JpegReader reader(bytes);
    JpegLayout layout;
    if (!readLayout(reader, layout)) {
        error = reader.errors.message[0] ? "corrupt JPEG file: " + std::string(reader.errors.message)
                                         : "JPEG file of an unsupported colour space";
        return std::nullopt;
    }
    error = imageSizeProblem(layout.width, layout.height);
    if (!error.empty()) return std::nullopt;

    LoadedImage image;
    image.width = layout.width;
    image.height = layout.height;
    image.channels = layout.imageChannels;
    std::vector<unsigned char> decoded(std::size_t(layout.width) * layout.height *
                                       std::size_t(layout.fileChannels));
    if (!readRows(reader, decoded.data(), std::size_t(layout.width) * std::size_t(layout.fileChannels))) {
        error = "corrupt JPEG file: " + std::string(reader.errors.message);
        return std::nullopt;
    }
    if (layout.fileChannels == 4) {
        image.pixels.resize(std::size_t(layout.width) * layout.height * 3);
        cmykToRgb(decoded, image);
    } else {
        image.pixels = std::move(decoded);
    }
    return image;
}

} // namespace decodetool
