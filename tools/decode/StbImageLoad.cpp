#include "decode/StbImageLoad.h"

#include "decode/BmpHeader.h"
#include "decode/BmpRleDecoder.h"
#include "decode/ByteView.h"
#include "decode/GifCheck.h"
#include "decode/ImageLimits.h"
#include "decode/JpegCheck.h"
#include "decode/PngCheck.h"
#include "decode/PnmCheck.h"
#include "decode/TgaCheck.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <system_error>
#include <vector>

#include "stb_image.h" // compiled once for all tools, in common/StbImpl.cpp

namespace decodetool {

namespace {

// What the image reader takes: its lengths are ints.
constexpr std::size_t maxFileBytes = std::size_t(std::numeric_limits<int>::max());

// stb's words for why it failed; some of its failures leave none.
std::string stbReason(const char* fallback) {
    const char* reason = stbi_failure_reason();
    return reason && *reason ? reason : fallback;
}

struct StbFree {
    void operator()(unsigned char* pixels) const { stbi_image_free(pixels); }
};

std::string fileProblem(const std::string& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) return "no such file";
    if (std::filesystem::is_directory(status)) return "is a directory";
    if (std::filesystem::is_regular_file(status) && std::filesystem::file_size(path, ec) == 0 && !ec)
        return "empty file";
    return {};
}

bool sizeAllowed(int width, int height, std::string& error) {
    error = imageSizeProblem(uint64_t(std::max(width, 0)), uint64_t(std::max(height, 0)));
    return error.empty();
}

// The whole file, up to what the image reader takes. Pipes and other files
// without a size are read as they come.
bool readFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open the file";
        return false;
    }
    constexpr std::size_t chunk = std::size_t(1) << 16;
    while (in) {
        const std::size_t have = bytes.size();
        if (have >= maxFileBytes) {
            error = "file too large to be an image (over 2 GB)";
            return false;
        }
        bytes.resize(have + std::min(chunk, maxFileBytes - have));
        in.read(reinterpret_cast<char*>(bytes.data() + have), std::streamsize(bytes.size() - have));
        bytes.resize(have + std::size_t(in.gcount()));
    }
    if (in.bad()) {
        error = "cannot read the file";
        return false;
    }
    return true;
}

// Checks what the header and structure of a known format say, before any
// pixel buffer is allocated: a file cut short, or one claiming more pixels
// than its size can hold, is refused here. Empty when it may be decoded.
std::string formatProblem(const ByteView& bytes) {
    if (isPnm(bytes)) return pnmProblem(bytes);
    if (isPng(bytes)) return pngProblem(bytes);
    if (isJpeg(bytes)) return jpegProblem(bytes);
    if (isGif(bytes)) return gifProblem(bytes);
    if (bytes.startsWith("P", 1) && bytes.u8(1) >= '1' && bytes.u8(1) <= '4')
        return "PBM and plain-text PGM/PPM files are not supported; save it as binary PGM (P5) or PPM (P6)";
    return {};
}

bool hasSignature(const ByteView& bytes) {
    return isBmp(bytes) || isPnm(bytes) || isPng(bytes) || isJpeg(bytes) || isGif(bytes);
}

std::optional<LoadedImage> decodeWithStb(const std::vector<unsigned char>& bytes, std::string& error) {
    const int length = int(bytes.size());
    int width = 0, height = 0, fileChannels = 0;
    if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &fileChannels)) {
        error = stbReason("not an image");
        return std::nullopt;
    }
    if (!sizeAllowed(width, height, error)) return std::nullopt;
    // A file that no signature claims and stb still takes is a TGA file.
    const ByteView view(bytes);
    if (!hasSignature(view)) error = tgaProblem(view);
    if (!error.empty()) return std::nullopt;

    const int channels = fileChannels <= 2 ? 1 : 3;
    int loadedChannels = 0;
    std::unique_ptr<unsigned char, StbFree> pixels(
        stbi_load_from_memory(bytes.data(), length, &width, &height, &loadedChannels, channels));
    if (!pixels) {
        error = stbReason("cannot decode the image");
        return std::nullopt;
    }
    if (!sizeAllowed(width, height, error)) return std::nullopt;

    LoadedImage image;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.channels = channels;
    image.pixels.assign(pixels.get(), pixels.get() + std::size_t(width) * std::size_t(height) * channels);
    return image;
}

} // namespace

std::optional<LoadedImage> decodeImage(const std::vector<unsigned char>& bytes, std::string& error) {
    if (bytes.empty()) {
        error = "empty file";
        return std::nullopt;
    }
    if (bytes.size() > maxFileBytes) {
        error = "file too large to be an image (over 2 GB)";
        return std::nullopt;
    }
    const ByteView view(bytes);
    if (isBmp(view)) {
        const std::optional<BmpHeader> header = readBmpHeader(view, error);
        if (!header) return std::nullopt;
        error = bmpProblem(view, *header);
        if (!error.empty()) return std::nullopt;
        if (header->isRle()) return decodeBmpRle(view, *header, error);
    } else {
        error = formatProblem(view);
        if (!error.empty()) return std::nullopt;
    }
    return decodeWithStb(bytes, error);
}

std::optional<LoadedImage> loadImage(const std::string& path, std::string& error) {
    error = fileProblem(path);
    if (!error.empty()) return std::nullopt;

    // The file is read once: its header is checked, and its pixels decoded,
    // from the same bytes, so the image decoded is the image checked.
    std::vector<unsigned char> bytes;
    if (!readFile(path, bytes, error)) return std::nullopt;
    return decodeImage(bytes, error);
}

} // namespace decodetool
