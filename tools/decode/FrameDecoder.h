#pragma once
// One image through the facade (the one band of the chosen path) or through
// the library's scan of the whole frame.

#include "api/VexoBarcodeDecoder.h"
#include "decode/ImageLoad.h"
#include "scan/BarcodeScanner.h"

#include <memory>
#include <string>
#include <vector>

namespace decodetool {

enum class FramePath {
    Automatic, // grey for a one-channel image with the scan-line algorithm, else colour
    Gray,
    Colour,
};

struct DecodeSettings {
    DecodeAlgorithm algorithm = DECODE_SCANLINE;
    std::string templates;
    std::string blurModel;
    int profile = 0;
    FramePath path = FramePath::Automatic;
    BCTypes type = BCT_NONE;
    std::vector<BCTypes> formats; // the types read; empty: all four
    short rowOffset = 0;
    float curvature = 0.0f;
    unsigned cropWidth = 0;
    bool locate = false;  // find the barcodes anywhere in the frame with the library's scan
    bool all = false;     // with locate: every barcode of the frame
    bool runInfo = false; // ask the colour path for its per-type report
};

// The grey level of an RGB pixel, as the tool hands colour images to the
// library's scan.
unsigned char luminance(const unsigned char* rgb);

// Whether readings of `type` are wanted.
bool wanted(const DecodeSettings& settings, int32_t type);

struct Reading {
    DecodeResult result; // leftPos and rightPos are fractions of the cropped frame's width
    int rowOffset = 0;   // of the band that gave the result
    bool grayPath = false;
    double ms = 0.0; // decode time, image loading left out
    // With locate: every barcode found (the first one is `result`), and the
    // regions and bands the scan looked at.
    bool located = false;
    std::vector<vexo::ScannedBarcode> barcodes;
    std::vector<vexo::BarRegion> regions;
    std::vector<vexo::ScanBand> bands;
};

// Owns one facade; serves one thread.
class FrameDecoder {
public:
    explicit FrameDecoder(const DecodeSettings& settings);
    FrameDecoder(const FrameDecoder&) = delete;
    FrameDecoder& operator=(const FrameDecoder&) = delete;

    Reading decode(const LoadedImage& image);

private:
    // The library's scan of the whole frame (its luminance).
    Reading locate(const LoadedImage& image);
    bool usesGrayPath(int channels) const;
    // The facade on the prepared frame, `width` by `height`, handed whole
    // with --crop, as a caller hands it, and the plain decode's options.
    DecodeResult decodeBand(bool grayPath, uint32_t width, uint32_t height);
    void prepareFrame(const LoadedImage& frame, bool grayPath);

    DecodeSettings settings;
    VexoBarcodeDecoder facade;
    std::unique_ptr<vexo::BarcodeScanner> scanner; // with locate
    std::vector<unsigned char> grayPixels;
    std::vector<KiroRGB> rgbPixels;
};

} // namespace decodetool
