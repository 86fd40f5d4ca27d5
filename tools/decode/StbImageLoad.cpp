#include "decode/StbImageLoad.h"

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

constexpr int maxSide = 65535;
// Beyond this a file is more likely hostile than a photo: 256 megapixels.
constexpr uint64_t maxPixels = uint64_t(1) << 28;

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
    if (width > 0 && height > 0 && width <= maxSide && height <= maxSide &&
        uint64_t(width) * uint64_t(height) <= maxPixels)
        return true;
    error = "image of " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels is too large (at most 65535 on a side and 256 megapixels)";
    return false;
}

// The whole file, up to what the image reader takes (2 GB). Pipes and other
// files without a size are read as they come.
bool readFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open the file";
        return false;
    }
    constexpr std::size_t chunk = std::size_t(1) << 16;
    constexpr std::size_t maxBytes = std::size_t(std::numeric_limits<int>::max());
    while (in) {
        const std::size_t have = bytes.size();
        if (have >= maxBytes) {
            error = "file too large to be an image (over 2 GB)";
            return false;
        }
        bytes.resize(have + std::min(chunk, maxBytes - have));
        in.read(reinterpret_cast<char*>(bytes.data() + have), std::streamsize(bytes.size() - have));
        bytes.resize(have + std::size_t(in.gcount()));
    }
    if (in.bad()) {
        error = "cannot read the file";
        return false;
    }
    return true;
}

} // namespace

std::optional<LoadedImage> loadImage(const std::string& path, std::string& error) {
    error = fileProblem(path);
    if (!error.empty()) return std::nullopt;

    // The file is read once: its header is checked, and its pixels decoded,
    // from the same bytes, so the image decoded is the image checked.
    std::vector<unsigned char> bytes;
    if (!readFile(path, bytes, error)) return std::nullopt;
    const int length = int(bytes.size());

    int width = 0, height = 0, fileChannels = 0;
    if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &fileChannels)) {
        error = stbi_failure_reason() ? stbi_failure_reason() : "not an image";
        return std::nullopt;
    }
    if (!sizeAllowed(width, height, error)) return std::nullopt;

    const int channels = fileChannels <= 2 ? 1 : 3;
    int loadedChannels = 0;
    std::unique_ptr<unsigned char, StbFree> pixels(
        stbi_load_from_memory(bytes.data(), length, &width, &height, &loadedChannels, channels));
    if (!pixels) {
        error = stbi_failure_reason() ? stbi_failure_reason() : "cannot decode the image";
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

} // namespace decodetool
