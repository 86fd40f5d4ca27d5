#include "decode/StbImageLoad.h"

#include <filesystem>
#include <memory>
#include <system_error>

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

} // namespace

std::optional<LoadedImage> loadImage(const std::string& path, std::string& error) {
    error = fileProblem(path);
    if (!error.empty()) return std::nullopt;

    int width = 0, height = 0, fileChannels = 0;
    if (!stbi_info(path.c_str(), &width, &height, &fileChannels)) {
        error = stbi_failure_reason() ? stbi_failure_reason() : "not an image";
        return std::nullopt;
    }
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide ||
        uint64_t(width) * uint64_t(height) > maxPixels) {
        error = "image of " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels is too large (at most 65535 on a side and 256 megapixels)";
        return std::nullopt;
    }

    const int channels = fileChannels <= 2 ? 1 : 3;
    int loadedChannels = 0;
    std::unique_ptr<unsigned char, StbFree> pixels(
        stbi_load(path.c_str(), &width, &height, &loadedChannels, channels));
    if (!pixels) {
        error = stbi_failure_reason() ? stbi_failure_reason() : "cannot decode the image";
        return std::nullopt;
    }

    LoadedImage image;
    image.width = uint32_t(width);
    image.height = uint32_t(height);
    image.channels = channels;
    image.pixels.assign(pixels.get(), pixels.get() + std::size_t(width) * std::size_t(height) * channels);
    return image;
}

} // namespace decodetool
