#pragma once
// The frames of the comparison, made one at a time so that only the frame
// being read is in memory: rendered symbols of all four types, scenes without
// a barcode, and the photos of the real set.

#include "compare/CompareFrame.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace compare {

// Frame `index` of a rendered set: a 640 x 480 colour frame of an EAN-13,
// UPC-A, EAN-8 or UPC-E symbol (the type cycles with the index; UPC-E of
// number system 0, the one every reader supports) with random digits, bars
// over 50 to 80 % of the width, a blur drawn from [blurLow, blurHigh] modules,
// one to three grey levels of sensor noise and a slight illumination
// gradient. Equal arguments give equal frames.
CompareFrame symbolFrame(int index, double blurLow, double blurHigh, uint64_t seed);
// Frame `index` of a set of 1920 x 1080 colour frames of a small symbol
// anywhere in the frame, turned by any angle: 1.5 to 4 px a module, bars a
// sixth of the frame's height, blur up to 0.3 modules, the noise and light
// of the symbol frames.
CompareFrame turnedFrame(int index, uint64_t seed);

// The sets of blurred frames that the reading of blurred symbols is measured
// on. Every frame is a colour frame of an EAN-13, UPC-A, EAN-8 or UPC-E symbol
// as in the symbol frames (the type cycles with the index, random digits), on
// a light label that ends 12 modules beyond the bars, with 3 grey levels of
// sensor noise and a slight illumination gradient.
struct BlurredSet {
    const char* name;
    double blur;    // sigma of the Gaussian point-spread function, modules
    double defocus; // sigma equivalent of a defocus disk, modules; 0 for none
    // 240 x 240 frames at 1.2 to 2 px a module; otherwise 640 x 480 frames
    // with bars over 45 to 60 % of the width.
    bool small;
};
// Gaussian blur of 0.3, 0.6, 0.9, 1.1 and 1.3 modules, defocus of 1.1, and
// the small frames with a Gaussian of 1.2, in that order.
const std::vector<BlurredSet>& blurredSets();
// Frame `index` of blurredSets()[set]; every seed, set and index has a random
// source of its own, so a seed gives frames that no other seed gives. Equal
// arguments give equal frames.
CompareFrame blurredFrame(std::size_t set, int index, uint64_t seed);

// Frame `index` of a set of 640 x 480 scenes without a barcode: smooth
// shading, a blotchy texture, lines of text-like strokes, or plain sensor
// noise, in turn. Every scene carries sensor noise (zxing-cpp 1.4 stops on an
// assertion when many rows of a frame are exactly alike).
CompareFrame sceneFrame(int index, uint64_t seed);

// Frame `index` of a set of 640 x 480 colour frames without a symbol that
// look like one to a reader: `printedBars` gives labels of printed bars of
// random widths (no guard pattern anywhere), otherwise pages of text, both
// at any angle, with the blur, noise and light of the symbol frames.
CompareFrame clutterFrame(int index, bool printedBars, uint64_t seed);

// The photos of a real set: every .png, .jpg, .gif and .pgm file with a
// NAME.txt beside it anywhere under `dir`, in path order. The number in
// NAME.txt is what counts as reading the photo; in a folder whose name
// starts with "upce" an 8-digit number is a UPC-E number. `skipped` gets the
// photos without a NAME.txt.
struct RealPhoto {
    std::string image;
    std::string folder;                // the name of the folder it is in
    std::vector<std::string> expected; // GTIN-13 forms (see Gtin.h)
};
std::vector<RealPhoto> realPhotos(const std::string& dir, std::vector<std::string>& skipped);

// The photo as a frame: the grey plane is stb's grey conversion of the file,
// the colour plane its red, green and blue. Nothing when it cannot be read.
std::optional<CompareFrame> loadPhoto(const RealPhoto& photo);

} // namespace compare
