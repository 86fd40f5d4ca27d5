/*
 * Turns one loaded image into a Reading by one of two routes, fixed at construction: the facade
 * decodes a single band, or the scanner searches the whole frame. Either way prepareFrame first
 * copies the pixels into a member buffer, grey or RGB, and the decoder gets a view of that buffer.
 * The grey or colour choice must therefore be the same in both steps. Both routes drop readings
 * whose type the settings leave out.
 */
#include "decode/FrameDecoder.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace decodetool {

unsigned char luminance(const unsigned char* rgb) {
    // The weights add up to 1, so the result stays within 0 to 255 and the cast loses nothing:
    // white gives 255, pure red 76.245, rounded to 76.
    return static_cast<unsigned char>(std::lround(0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2]));
}

// The facade is built from the member `settings`, not the parameter, so `settings` has to stay
// declared before `facade` in the class.
FrameDecoder::FrameDecoder(const DecodeSettings& decodeSettings)
    : settings(decodeSettings),
      facade(settings.algorithm, settings.templates.c_str(), settings.blurModel.c_str(), settings.profile) {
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
    // Without `all`, only the first wanted barcode is kept: if the scan returns an unwanted type
    // and then a wanted one, the second becomes the result.
    for (const vexo::ScannedBarcode& b : scanner->scan(frame, scan))
        if (wanted(settings, b.type) && (settings.all || reading.barcodes.empty())) reading.barcodes.push_back(b);
    reading.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Copied before the early return, so a scan that finds nothing still shows where it looked.
    reading.regions = scanner->regions();
    reading.bands = scanner->bands();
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
    // Both conditions must hold: a one-channel image with another algorithm takes the colour path,
    // its grey repeated in all three channels.
    return channels == 1 && settings.algorithm == DECODE_SCANLINE;
}

// The time covers the pixel conversion as well as the decode.
Reading FrameDecoder::decode(const LoadedImage& image) {
    if (scanner) return locate(image);
    const auto start = std::chrono::steady_clock::now();
    Reading reading;
    reading.grayPath = usesGrayPath(image.channels);
    prepareFrame(image, reading.grayPath);
    reading.result = decodeBand(reading.grayPath, image.width, image.height);
    reading.rowOffset = settings.rowOffset;
    reading.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return reading;
}

// Refills only the buffer of the chosen path; the other may still hold an earlier frame. Any
// channel count but 1 is read as three bytes a pixel.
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

DecodeResult FrameDecoder::decodeBand(bool grayPath, uint32_t width, uint32_t height) {
    DecodeResult result;
    if (grayPath) {
        KiroImageView<unsigned char> view(width, height, width, grayPixels.data());
        facade.decode(&view, settings.cropWidth, result, settings.type, settings.rowOffset,
                      settings.curvature, settings.runInfo);
    } else {
        KiroImageView<KiroRGB> view(width, height, width, rgbPixels.data());
        facade.decode(&view, settings.cropWidth, result, settings.type, settings.rowOffset,
                      settings.curvature, settings.runInfo);
    }
    // A reading of a type left out counts as none.
    if (result.valid && !wanted(settings, result.bcType)) result.valid = false;
    // A rejected reading loses only its `valid` flag; its digits and type stay in the result, so
    // callers must test `valid` first.
    return result;
}

} // namespace decodetool
