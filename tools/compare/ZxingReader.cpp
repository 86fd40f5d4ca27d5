#include "compare/ZxingReader.h"

// Result::text() as UTF-8, the form of the coming releases.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

namespace compare {

namespace {

Symbology symbologyOf(ZXing::BarcodeFormat format) {
    switch (format) {
    case ZXing::BarcodeFormat::EAN13:
        return Symbology::EAN13;
    case ZXing::BarcodeFormat::UPCA:
        return Symbology::UPCA;
    case ZXing::BarcodeFormat::EAN8:
        return Symbology::EAN8;
    case ZXing::BarcodeFormat::UPCE:
        return Symbology::UPCE;
    default:
        return Symbology::Other;
    }
}

} // namespace

struct ZxingReader::Settings {
    ZXing::DecodeHints hints;
};

ZxingReader::ZxingReader(bool fast)
    : name_(fast ? "zxing fast" : "zxing default"), settings_(std::make_unique<Settings>()) {
    ZXing::DecodeHints& hints = settings_->hints;
    hints.setFormats(ZXing::BarcodeFormat::EAN13 | ZXing::BarcodeFormat::UPCA | ZXing::BarcodeFormat::EAN8 |
                     ZXing::BarcodeFormat::UPCE);
    if (fast) hints.setTryHarder(false).setTryRotate(false).setTryDownscale(false);
}

ZxingReader::~ZxingReader() = default;

double ZxingReader::read(const CompareFrame& frame, std::vector<RawReading>& out) {
    out.clear();
    const Clock::time_point start = Clock::now();
    const ZXing::ImageView view(frame.gray.data(), int(frame.width), int(frame.height),
                                ZXing::ImageFormat::Lum);
    const ZXing::Results results = ZXing::ReadBarcodes(view, settings_->hints);
    const double micros = microsSince(start);
    for (const ZXing::Result& r : results)
        if (r.isValid()) out.push_back({symbologyOf(r.format()), r.text()});
    return micros;
}

} // namespace compare
