#include "decode/PngDecoder.h"

#include "decode/ImageLimits.h"

#include <csetjmp>
#include <cstring>
#include <png.h>
#include <vector>

namespace decodetool {

namespace {

// The largest ancillary chunk (text, ICC profile) libpng keeps in memory,
// once inflated; an image's own rows are bounded by the file's size.
constexpr png_alloc_size_t maxChunkBytes = png_alloc_size_t(1) << 22;

// Where libpng reads the file from, and where its error message lands.
struct PngSource {
    const ByteView* bytes = nullptr;
    std::size_t at = 0;
    std::string error;
};

// libpng's error handler: keeps the message and jumps back to the setjmp of
// the call that failed, as libpng requires of a handler that returns no more.
[[noreturn]] void onError(png_structp png, png_const_charp message) {
    static_cast<PngSource*>(png_get_error_ptr(png))->error = message;
    png_longjmp(png, 1);
}

// Warnings (a bad CRC of an ancillary chunk, say) change nothing in the
// pixels read, and stay out of the tool's output.
void onWarning(png_structp, png_const_charp) {}

void readBytes(png_structp png, png_bytep out, png_size_t count) {
    PngSource& source = *static_cast<PngSource*>(png_get_io_ptr(png));
    if (!source.bytes->has(source.at, count)) png_error(png, "the file ends inside a chunk");
    std::memcpy(out, source.bytes->data + source.at, count);
    source.at += count;
}

// The read and info structures, freed together.
class PngReader {
public:
    explicit PngReader(PngSource& source)
        : png(png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, onError, onWarning)),
          info(png ? png_create_info_struct(png) : nullptr) {}
    ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    png_structp png;
    png_infop info;
};

struct PngLayout {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int channels = 0;
};

// Reads the header and sets the transformations to 8-bit grey or RGB. Only
// plain values live in this frame and in readRows, which libpng's error
// handler may leave by longjmp.
bool readLayout(PngReader& reader, PngLayout& layout) {
    png_structp png = reader.png;
    png_infop info = reader.info;
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_user_limits(png, png_uint_32(maxImageSide), png_uint_32(maxImageSide));
    png_set_chunk_malloc_max(png, maxChunkBytes);
#ifdef PNG_IGNORE_ADLER32
    // The chunks' CRCs already check the data; zlib's second sum over the
    // inflated rows costs time for nothing.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    png_read_info(png, info);

    // Each transformation is set only where it changes something: libpng
    // runs every one set on every row.
    const int colourType = png_get_color_type(png, info), depth = png_get_bit_depth(png, info);
    if (depth == 16) png_set_strip_16(png);
    // A palette's transparency becomes alpha as it expands.
    if (colourType & PNG_COLOR_MASK_ALPHA || colourType == PNG_COLOR_TYPE_PALETTE) png_set_strip_alpha(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
    png_read_update_info(png, info);

    layout.width = png_get_image_width(png, info);
    layout.height = png_get_image_height(png, info);
    layout.channels = png_get_channels(png, info);
    return png_get_bit_depth(png, info) == 8 && (layout.channels == 1 || layout.channels == 3) &&
           png_get_rowbytes(png, info) == png_size_t(layout.width) * png_size_t(layout.channels);
}

bool readRows(PngReader& reader, png_bytepp rows) {
    if (setjmp(png_jmpbuf(reader.png))) return false;
    png_read_image(reader.png, rows);
    png_read_end(reader.png, nullptr);
    return true;
}

} // namespace

std::optional<LoadedImage> decodePng(const ByteView& bytes, std::string& error) {
    PngSource source;
    source.bytes = &bytes;
    PngReader reader(source);
    if (!reader.png || !reader.info) {
        error = "out of memory reading the PNG file";
        return std::nullopt;
    }
    png_set_read_fn(reader.png, &source, readBytes);
    PngLayout layout;
    if (!readLayout(reader, layout)) {
        error = source.error.empty() ? "corrupt PNG file: an unexpected pixel layout"
                                     : "corrupt PNG file: " + source.error;
        return std::nullopt;
    }
    error = imageSizeProblem(layout.width, layout.height);
    if (!error.empty()) return std::nullopt;

    LoadedImage image;
    image.width = layout.width;
    image.height = layout.height;
    image.channels = layout.channels;
    const std::size_t stride = std::size_t(layout.width) * std::size_t(layout.channels);
    image.pixels.resize(stride * layout.height);
    std::vector<png_bytep> rows(layout.height);
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = image.pixels.data() + y * stride;
    if (!readRows(reader, rows.data())) {
        error = "corrupt PNG file: " + source.error;
        return std::nullopt;
    }
    return image;
}

} // namespace decodetool
