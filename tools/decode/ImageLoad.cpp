#include "decode/ImageLoad.h"

#include "decode/BmpDecoder.h"
#include "decode/BmpHeader.h"
#include "decode/BmpRleDecoder.h"
#include "decode/ByteView.h"
#include "decode/GifCheck.h"
#include "decode/GifDecoder.h"
#include "decode/JpegCheck.h"
#include "decode/JpegDecoder.h"
#include "decode/PngCheck.h"
#include "decode/PngDecoder.h"
#include "decode/PnmCheck.h"
#include "decode/PnmDecoder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>
#include <vector>

namespace decodetool {

namespace {

// The largest file read: 2 GB, far past any photo.
constexpr std::size_t maxFileBytes = std::size_t(std::numeric_limits<int>::max());

std::string fileProblem(const std::string& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) return "no such file";
    if (std::filesystem::is_directory(status)) return "is a directory";
    if (std::filesystem::is_regular_file(status) && std::filesystem::file_size(path, ec) == 0 && !ec)
        return "empty file";
    return {};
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

// Each format's header and structure are checked before any pixel buffer
// is allocated: a file cut short, or one claiming more pixels than its size
// can hold, is refused there, in words of its own.
std::optional<LoadedImage> decodeBmpFile(const ByteView& bytes, std::string& error) {
    const std::optional<BmpHeader> header = readBmpHeader(bytes, error);
    if (!header) return std::nullopt;
    if (!header->knownInfoSize()) {
        error = "BMP files with an info header of " + std::to_string(header->infoSize) +
                " bytes are not supported";
        return std::nullopt;
    }
    error = bmpProblem(bytes, *header);
    if (!error.empty()) return std::nullopt;
    if (header->isRle()) return decodeBmpRle(bytes, *header, error);
    if (header->compression != BmpHeader::rgb && header->compression != BmpHeader::bitfields) {
        error = "BMP files of compression " + std::to_string(header->compression) +
                " are not supported (only uncompressed, bit fields, RLE8 and RLE4)";
        return std::nullopt;
    }
    return decodeBmp(bytes, *header, error);
}

std::optional<LoadedImage> decodeKnownFormat(const ByteView& bytes, std::string& error) {
    if (isBmp(bytes)) return decodeBmpFile(bytes, error);
    if (isPnm(bytes)) {
        error = pnmProblem(bytes);
        if (!error.empty()) return std::nullopt;
        return decodePnm(bytes);
    }
    const auto checked = [&](std::string problem, auto decode) -> std::optional<LoadedImage> {
        error = std::move(problem);
        if (!error.empty()) return std::nullopt;
        return decode(bytes, error);
    };
    if (isPng(bytes)) return checked(pngProblem(bytes), decodePng);
    if (isJpeg(bytes)) return checked(jpegProblem(bytes), decodeJpeg);
    if (isGif(bytes)) return checked(gifProblem(bytes), decodeGif);
    if (bytes.startsWith("P", 1) && bytes.u8(1) >= '1' && bytes.u8(1) <= '4')
        error = "PBM and plain-text PGM/PPM files are not supported; save it as binary PGM (P5) or PPM (P6)";
    else
        error = "not an image file the tools read (PNG, JPEG, BMP, GIF, PGM or PPM)";
    return std::nullopt;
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
    return decodeKnownFormat(ByteView(bytes), error);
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
