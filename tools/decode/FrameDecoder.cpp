#include "decode/FrameDecoder.h"

#include "decode/BarBands.h"
#include "decode/ImageTurn.h"
#include "decode/QuietZone.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace decodetool {

namespace {

// Bands tried on each side of the centre with --scan, and the fraction of
// the frame height between neighbouring bands: the bands cover 44 % of the
// height on either side, a band every 13 rows of a 480-row frame (the
// decoder reads a band of 5; tilted symbols and glare often leave only a
// few rows readable).
constexpr int sideBands = 16;
constexpr uint32_t bandSpacingDivisor = 36;
// Widths of the narrower windows, in eighths of the frame's width, and the
// narrowest window worth decoding.
constexpr uint32_t windowEighths[] = {7, 6, 5, 4};
constexpr uint32_t minWindowWidth = 64;
// Bands of the most bar structure that a scan hands to the HMM decoder.
constexpr int hmmBands = 6;

unsigned char luminance(const unsigned char* rgb) {
    return static_cast<unsigned char>(std::lround(0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2]));
}

} // namespace

std::vector<short> bandOffsets(uint32_t height, short base, bool scan) {
    std::vector<short> offsets{base};
    const int step = int(height / bandSpacingDivisor);
    if (!scan || step == 0) return offsets;
    if (base != 0) offsets.push_back(0);
    for (int band = 1; band <= sideBands; ++band) {
        for (int side : {-1, 1}) {
            const int offset = side * band * step;
            if (offset != base) offsets.push_back(short(offset));
        }
    }
    return offsets;
}

std::vector<Window> windows(uint32_t width, unsigned cropWidth, bool scan) {
    const Window base{cropWidth / 2, cropWidth < width ? width - cropWidth : 0};
    std::vector<Window> list{base};
    if (!scan) return list;
    for (uint32_t eighths : windowEighths) {
        const uint32_t w = base.width * eighths / 8;
        if (w < minWindowWidth) continue;
        // The centred window first, then from left to right, each half a
        // window from the last, the last one flush with the right edge.
        std::vector<uint32_t> lefts{base.left + (base.width - w) / 2};
        for (uint32_t left = base.left; left + w < base.left + base.width; left += w / 2)
            lefts.push_back(left);
        lefts.push_back(base.left + base.width - w);
        for (uint32_t left : lefts) {
            const Window window{left, w};
            if (std::find(list.begin(), list.end(), window) == list.end()) list.push_back(window);
        }
    }
    return list;
}

std::vector<int> turns(bool scan) {
    if (!scan) return {0};
    // Upright and upside down first, then on either side, then tilted
    // symbols (a hand-held phone): the scan-line decoder reads a band of
    // five rows, and bars tilted by more than a few degrees smear across it.
    // On the photo set, tilts of 10 and 15 degrees added 7 readings and no
    // misread; 5 and 20 degrees added misreads.
    return {0, 180, 90, 270, 350, 170, 10, 190, 345, 165, 15, 195};
}

FrameDecoder::FrameDecoder(const DecodeSettings& decodeSettings)
    : settings(decodeSettings),
      facade(settings.algorithm, settings.templates.c_str(), settings.blurModel.c_str(), settings.profile) {
    // The HMM reads the bands of the most bar structure; the further
    // attempts of a hybrid scan (other bands, windows and turns) need only
    // the scan-line decoder, and with the HMM algorithm alone there are none.
    if (settings.scan && settings.algorithm == DECODE_HYBRID)
        scanFacade = std::make_unique<VexoBarcodeDecoder>(DECODE_SCANLINE, "", "", settings.profile);
    if (settings.locate)
        scanner = std::make_unique<vexo::BarcodeScanner>(settings.algorithm, settings.templates.c_str(),
                                                         settings.blurModel.c_str(), settings.profile);
}

bool wanted(const DecodeSettings& settings, int32_t type) {
    return settings.formats.empty() ||
           std::find(settings.formats.begin(), settings.formats.end(), type) != settings.formats.end();
}

Reading FrameDecoder::locate(const LoadedImage& image) {
    Reading reading;
    reading.located = true;
    reading.grayPath = true;
    const auto start = std::chrono::steady_clock::now();
    prepareFrame(image, true);
    vexo::ScanSettings scan;
    scan.expected = settings.type;
    scan.curvature = settings.curvature;
    // With some types left out, the first barcode found may be one of them.
    scan.all = settings.all || !settings.formats.empty();
    const KiroImageViewConst<unsigned char> frame(image.width, image.height, image.width, grayPixels.data());
    for (const vexo::ScannedBarcode& b : scanner->scan(frame, scan))
        if (wanted(settings, b.type) && (settings.all || reading.barcodes.empty())) reading.barcodes.push_back(b);
    reading.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    reading.regions = scanner->regions();
    reading.bands = scanner->bands();
    reading.window = Window{0, image.width};
    if (reading.barcodes.empty()) return reading;
    const vexo::ScannedBarcode& best = reading.barcodes.front();
    DecodeResult& result = reading.result;
    result.valid = true;
    result.promising = true;
    result.barcode = best.number;
    result.bcType = best.type;
    result.probability = best.confidence;
    result.usedWholeImageWidth = best.blurred;
    return reading;
}

bool FrameDecoder::usesGrayPath(int channels) const {
    switch (settings.path) {
    case FramePath::Gray:
        return true;
    case FramePath::Colour:
        return false;
    case FramePath::Automatic:
        break;
    }
    return channels == 1 && settings.algorithm == DECODE_SCANLINE;
}

Reading FrameDecoder::decode(const LoadedImage& image) {
    if (scanner) return locate(image);
    const auto start = std::chrono::steady_clock::now();
    Reading best;
    best.grayPath = usesGrayPath(image.channels);
    bool first = true;
    scanReadings.clear();
    const bool scanLineScan = settings.scan && settings.algorithm != DECODE_HMM;
    for (int rotation : turns(scanLineScan)) {
        if (rotation == 0) {
            if (decodeTurn(image, rotation, best, first)) break;
            if (decodeBarBands(image, best)) break;
        } else if (decodeTurn(orientImage(image, rotation), rotation, best, first)) {
            break;
        }
    }
    best.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return best;
}

bool FrameDecoder::decodeTurn(const LoadedImage& frame, int rotation, Reading& best, bool& first) {
    prepareFrame(frame, best.grayPath);
    const std::vector<Window> tried =
        windows(frame.width, settings.cropWidth, settings.scan && settings.algorithm != DECODE_HMM);
    const Window& base = tried.front();
    for (const Window& window : tried) {
        const bool whole = &window == &base;
        for (short offset :
             bandOffsets(frame.height, settings.rowOffset, settings.scan && settings.algorithm != DECODE_HMM)) {
            DecodeResult result = decodeBand(frame, best.grayPath, window, whole, offset, first);
            if (!whole && result.hasBounds) {
                // Positions in the window become positions in the cropped frame.
                auto toBase = [&](float pos) {
                    return (float(window.left - base.left) + pos * float(window.width)) / float(base.width);
                };
                result.leftPos = toBase(result.leftPos);
                result.rightPos = toBase(result.rightPos);
            }
            if (!first && !judgeScanReading(result, frame, base, whole, offset, rotation)) continue;
            if (first || copyIfBetterResult(result, best.result)) {
                if (first) best.result = std::move(result);
                best.rowOffset = offset;
                best.rotation = rotation;
                best.window = window;
                best.wholeWindow = whole;
                first = false;
            }
            if (best.result.valid) return true;
        }
    }
    return false;
}

bool FrameDecoder::decodeBarBands(const LoadedImage& frame, Reading& best) {
    if (!settings.scan || settings.algorithm == DECODE_SCANLINE) return false;
    prepareFrame(frame, best.grayPath);
    const Window base = windows(frame.width, settings.cropWidth, false).front();
    // A number read by the HMM decoder in one band is taken once another
    // band gives it too (see judgeScanReading for why one is not enough).
    std::vector<std::string> numbers;
    for (short offset : barBandOffsets(frame, hmmBands)) {
        if (offset == settings.rowOffset) continue; // the plain attempt's band
        DecodeResult result = decodeBand(frame, best.grayPath, base, true, offset, true);
        if (!result.valid || !result.usedWholeImageWidth) continue;
        if (std::find(numbers.begin(), numbers.end(), result.barcode) == numbers.end()) {
            numbers.push_back(result.barcode);
            continue;
        }
        best.result = std::move(result);
        best.rowOffset = offset;
        best.rotation = 0;
        best.window = base;
        best.wholeWindow = true;
        return true;
    }
    return false;
}

bool FrameDecoder::judgeScanReading(DecodeResult& result, const LoadedImage& frame, const Window& base,
                                    bool wholeWindow, short rowOffset, int rotation) {
    if (!result.valid) return true;
    // The HMM decoder reads a blurred band as the most likely number, and a
    // wrong number is now and then likely enough: over the bands and turns
    // of a scan (text lines, a symbol running out of the frame, a band
    // across the bars) such readings pass, and on blurred photos they passed
    // more often than right ones. A scan therefore takes the HMM's reading
    // only from the first attempt, the plain decode; elsewhere it counts as
    // promising.
    if (result.usedWholeImageWidth) {
        result.valid = false;
        return true;
    }
    if (!wholeWindow) {
        // A window cuts the frame's content at its sides: the symbol must
        // have a quiet zone beside it in the frame.
        const int centreRow = int(std::floor(0.5f * float(frame.height) + 0.5f)) + rowOffset - 1;
        const float left = float(base.left) + result.leftPos * float(base.width);
        const float right = float(base.left) + result.rightPos * float(base.width);
        if (!quietBeside(frame, left, right, centreRow, result.bcType)) return false;
    }
    // One band of a scan now and then passes a misread that its neighbours
    // do not repeat: a scan takes a number once a second attempt gave it too.
    if (!confirmedByAnother(result, rotation)) result.valid = false;
    return true;
}

bool FrameDecoder::confirmedByAnother(const DecodeResult& result, int rotation) {
    // A tilted frame is interpolated, and its bands read thinner or thicker
    // bars the same way: there the second reading must come from another
    // turn or tilt.
    const bool tilted = rotation % 90 != 0;
    bool seen = false;
    for (const auto& [number, turn] : scanReadings)
        if (number == result.barcode && (!tilted || turn != rotation)) seen = true;
    scanReadings.emplace_back(result.barcode, rotation);
    return seen;
}

void FrameDecoder::prepareFrame(const LoadedImage& frame, bool grayPath) {
    const std::size_t count = std::size_t(frame.width) * frame.height;
    const unsigned char* pixels = frame.pixels.data();
    if (grayPath) {
        if (frame.channels == 1) {
            grayPixels.assign(pixels, pixels + count);
        } else {
            grayPixels.resize(count);
            for (std::size_t i = 0; i < count; ++i) grayPixels[i] = luminance(pixels + 3 * i);
        }
        return;
    }
    rgbPixels.resize(count);
    if (frame.channels == 1) {
        for (std::size_t i = 0; i < count; ++i) rgbPixels[i] = KiroRGB{pixels[i], pixels[i], pixels[i]};
    } else {
        for (std::size_t i = 0; i < count; ++i)
            rgbPixels[i] = KiroRGB{pixels[3 * i], pixels[3 * i + 1], pixels[3 * i + 2]};
    }
}

// The whole window goes to the facade as the frame with --crop, as a caller
// hands it; a narrower window as a view of its columns.
DecodeResult FrameDecoder::decodeBand(const LoadedImage& frame, bool grayPath, const Window& window,
                                      bool wholeWindow, short rowOffset, bool plain) {
    VexoBarcodeDecoder& reader = plain || !scanFacade ? facade : *scanFacade;
    const uint32_t left = wholeWindow ? 0 : window.left;
    const uint32_t width = wholeWindow ? frame.width : window.width;
    const unsigned crop = wholeWindow ? settings.cropWidth : 0;
    DecodeResult result;
    if (grayPath) {
        KiroImageView<unsigned char> view(width, frame.height, frame.width, grayPixels.data() + left);
        reader.decode(&view, crop, result, settings.type, rowOffset, settings.curvature, settings.runInfo);
    } else {
        KiroImageView<KiroRGB> view(width, frame.height, frame.width, rgbPixels.data() + left);
        reader.decode(&view, crop, result, settings.type, rowOffset, settings.curvature, settings.runInfo);
    }
    // A reading of a type left out counts as none: the search goes on.
    if (result.valid && !wanted(settings, result.bcType)) result.valid = false;
    return result;
}

} // namespace decodetool
