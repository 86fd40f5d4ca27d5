#pragma once
// One image through the facade: the chosen path, and with --scan the other
// bands and turns until a valid reading.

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
    bool scan = false;    // try other bands and turns until a valid reading
    bool runInfo = false; // ask the colour path for its per-type report
};

// Whether readings of `type` are wanted.
bool wanted(const DecodeSettings& settings, int32_t type);

// Columns of a frame handed to the decoder.
struct Window {
    uint32_t left = 0;
    uint32_t width = 0;
    bool operator==(const Window& other) const { return left == other.left && width == other.width; }
};

struct Reading {
    DecodeResult result;     // leftPos and rightPos are fractions of the cropped frame's width
    int rowOffset = 0;       // of the band that gave the result
    int rotation = 0;        // degrees the frame was turned clockwise for it
    Window window;           // the columns decoded, after the turn
    bool wholeWindow = true; // the window is the frame less --crop
    bool grayPath = false;
    double ms = 0.0; // decode time, image loading left out
    // With locate: every barcode found (the first one is `result`), and the
    // regions and bands the scan looked at.
    bool located = false;
    std::vector<vexo::ScannedBarcode> barcodes;
    std::vector<vexo::BarRegion> regions;
    std::vector<vexo::ScanBand> bands;
};

// The row offsets from the centre row that a decode of a frame `height`
// rows high tries, in order: `base` first, then with `scan` the centre band
// and bands spread over the frame, nearest to the centre first.
std::vector<short> bandOffsets(uint32_t height, short base, bool scan);

// The windows tried on a frame `width` columns wide: first the frame less
// `cropWidth` columns (half of them on the left); with `scan` also narrower
// windows inside it, from seven eighths to half as wide, each centred and
// at steps of half its width from left to right.
// The decoder resamples its band to a fixed width, so a narrower window
// gives a small symbol more samples per module.
std::vector<Window> windows(uint32_t width, unsigned cropWidth, bool scan);

// The turns tried, in degrees clockwise: 0, and with `scan` 180, 90 and 270,
// then tilts of 10 and 15 degrees either way of upright and upside down.
std::vector<int> turns(bool scan);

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
    // Tries the windows and bands of one turn of the frame, keeping the best
    // result in `best`; true once it is valid.
    bool decodeTurn(const LoadedImage& frame, int rotation, Reading& best, bool& first);
    // With --scan and an HMM algorithm: the HMM decoder on the bands of the
    // upright frame that cross the most bars; true once two of them gave
    // the same valid number, which is then in `best`.
    bool decodeBarBands(const LoadedImage& frame, Reading& best);
    DecodeResult decodeBand(const LoadedImage& frame, bool grayPath, const Window& window, bool wholeWindow,
                            short rowOffset, bool plain);
    void prepareFrame(const LoadedImage& frame, bool grayPath);
    // Applies a scan's rules to a reading of an attempt after the first:
    // false when it is to be dropped (a window's symbol without a quiet
    // zone in the frame); a valid reading may become merely promising.
    // Positions are fractions of the cropped frame, `base`.
    bool judgeScanReading(DecodeResult& result, const LoadedImage& frame, const Window& base,
                          bool wholeWindow, short rowOffset, int rotation);
    // Counts a valid reading of a scan attempt; true from the second attempt
    // on the same image that gave the same number.
    bool confirmedByAnother(const DecodeResult& result, int rotation);

    DecodeSettings settings;
    VexoBarcodeDecoder facade;
    // With --scan and the hybrid algorithm: the scan-line facade that reads
    // the scan's further attempts (whose HMM readings are not taken).
    std::unique_ptr<VexoBarcodeDecoder> scanFacade;
    std::unique_ptr<vexo::BarcodeScanner> scanner; // with locate
    std::vector<unsigned char> grayPixels;
    std::vector<KiroRGB> rgbPixels;
    // Valid numbers of the image's scan attempts, with the turn of each.
    std::vector<std::pair<std::string, int>> scanReadings;
};

} // namespace decodetool
