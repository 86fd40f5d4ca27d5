#pragma once
// The frames the result hash decodes: renders of every type, blur, curvature,
// turn and layout drawn from a fixed seed, frames without a barcode, and the
// real photos of a folder when one is given.

#include <cstdint>
#include <string>
#include <vector>

namespace resulthash {

struct CorpusFrame {
    std::string name;                // "render 17" or the photo's path
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<unsigned char> gray; // one byte a pixel
    std::vector<unsigned char> rgb;  // three bytes a pixel
};

// Frame `index` of the rendered corpus; the same for every run and machine.
CorpusFrame renderedFrame(int index);

// The PNG photos in the folders of `dir` (sorted by path); nothing when it is
// empty or absent.
std::vector<std::string> photoPaths(const std::string& dir);
bool loadPhoto(const std::string& path, CorpusFrame& frame, std::string& error);

} // namespace resulthash
