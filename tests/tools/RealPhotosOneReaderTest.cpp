// Every real camera photo beside the project (../shared/realset, when it is
// there) through a single vexo::Reader, frames of changing size and layout
// one after another: the buffers a reader keeps between frames must take
// each new size afresh. A second reader reads the photos in the opposite
// order, and each photo must read the same in both (a size, a buffer or a
// reading left over from the frame before would differ), and no photo may
// read as another number than its own. Run under the sanitizer build, a
// stale size shows as an out-of-bounds report.
#include "decode/ImageLoad.h"
#include "vexo/Reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path realSet = fs::path(VEXO_SOURCE_DIR) / ".." / "shared" / "realset";

struct Photo {
    std::string name;     // folder/file
    std::string expected; // the number on it
    decodetool::LoadedImage image;
};

std::vector<Photo> loadPhotos() {
    std::vector<Photo> photos;
    for (const auto& folder : fs::directory_iterator(realSet)) {
        if (!folder.is_directory()) continue;
        for (const auto& file : fs::directory_iterator(folder.path())) {
            if (file.path().extension() != ".png") continue;
            fs::path txt = file.path();
            std::ifstream in(txt.replace_extension(".txt"));
            Photo p;
            in >> p.expected;
            std::string error;
            auto image = decodetool::loadImage(file.path().string(), error);
            if (!image) {
                ADD_FAILURE() << file.path() << ": " << error;
                continue;
            }
            p.name = folder.path().filename().string() + "/" + file.path().filename().string();
            p.image = std::move(*image);
            photos.push_back(std::move(p));
        }
    }
    std::sort(photos.begin(), photos.end(), [](const Photo& a, const Photo& b) { return a.name < b.name; });
    return photos;
}

// The photos taken in turn from each size there is, so that the size
// changes from one frame to the next wherever the set allows it.
std::vector<const Photo*> sizesInTurn(const std::vector<Photo>& photos) {
    std::map<std::pair<uint32_t, uint32_t>, std::vector<const Photo*>> bySize;
    for (const Photo& p : photos) bySize[{p.image.width, p.image.height}].push_back(&p);
    std::vector<const Photo*> order;
    for (std::size_t i = 0; order.size() < photos.size(); ++i)
        for (const auto& entry : bySize)
            if (i < entry.second.size()) order.push_back(entry.second[i]);
    return order;
}

// A photo as a grey frame, or as RGBA with padded rows: every other photo
// changes the layout too.
std::vector<vexo::Barcode> readPhoto(vexo::Reader& reader, const Photo& p, bool colour) {
    const decodetool::LoadedImage& im = p.image;
    const int w = int(im.width), h = int(im.height);
    std::vector<uint8_t> pixels;
    const std::size_t stride = colour ? std::size_t(w) * 4 + 12 : std::size_t(w);
    pixels.assign(stride * std::size_t(h - 1) + std::size_t(w) * (colour ? 4 : 1), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* s = &im.pixels[(std::size_t(y) * w + x) * std::size_t(im.channels)];
            const uint8_t grey =
                im.channels == 1 ? s[0] : uint8_t((299 * s[0] + 587 * s[1] + 114 * s[2] + 500) / 1000);
            uint8_t* d = &pixels[std::size_t(y) * stride + std::size_t(x) * (colour ? 4 : 1)];
            if (!colour) {
                d[0] = grey;
            } else {
                for (int c = 0; c < 3; ++c) d[c] = im.channels == 1 ? s[0] : s[c];
                d[3] = 255;
            }
        }
    const vexo::ImageView view(pixels.data(), pixels.size(), w, h,
                               colour ? vexo::PixelFormat::RGBA : vexo::PixelFormat::Grey,
                               std::ptrdiff_t(stride));
    return reader.read(view);
}

std::string describe(const std::vector<vexo::Barcode>& found) {
    std::string s;
    for (const vexo::Barcode& b : found) {
        char corners[160];
        std::snprintf(corners, sizeof corners, " %.9g %.9g %.9g %.9g %.9g", b.confidence, b.corners[0].x,
                      b.corners[0].y, b.corners[2].x, b.corners[2].y);
        s += std::string(vexo::formatName(b.format)) + " " + b.text + corners +
             (b.blurred ? " blurred" : "") + ";";
    }
    return s;
}

} // namespace

TEST(RealPhotosOneReader, FramesOfChangingSizeReadAsInAnyOrder) {
    if (!fs::is_directory(realSet)) GTEST_SKIP() << "no real photos at " << realSet;
    const std::vector<Photo> photos = loadPhotos();
    ASSERT_FALSE(photos.empty());
    const std::vector<const Photo*> order = sizesInTurn(photos);

    std::map<std::string, std::string> forwards;
    vexo::Reader first;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Photo& p = *order[i];
        const std::vector<vexo::Barcode> found = readPhoto(first, p, i % 2 == 1);
        forwards[p.name] = describe(found);
        for (const vexo::Barcode& b : found)
            EXPECT_EQ(b.text, p.expected) << p.name << " read as another number";
    }
    vexo::Reader second;
    int photosRead = 0;
    for (std::size_t i = order.size(); i-- > 0;) {
        const Photo& p = *order[i];
        const std::string backwards = describe(readPhoto(second, p, i % 2 == 1));
        EXPECT_EQ(backwards, forwards[p.name]) << p.name;
        photosRead += !backwards.empty();
    }
    std::printf("%d of %zu photos read by both readers alike\n", photosRead, photos.size());
}
