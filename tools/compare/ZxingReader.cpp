/*
 * Runs ReadBarcode with hints fixed at construction, so each frame yields one reading or none.
 */
#include "compare/ZxingReader.h"

// Result::text() as UTF-8, the form of the coming releases.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

namespace compare {

// Defined here to keep the ZXing types out of the header, which only declares it.
struct ZxingReader::Settings {
    ZXing::DecodeHints hints;
};

ZxingReader::ZxingReader(bool fast)
    : name_(fast ? "zxing-fast" : "zxing"), settings_(std::make_unique<Settings>()) {
    ZXing::DecodeHints& hints = settings_->hints;
    hints.setFormats(ZXing::BarcodeFormat::EAN13 | ZXing::BarcodeFormat::UPCA | ZXing::BarcodeFormat::EAN8 |
                     ZXing::BarcodeFormat::UPCE);
    // Both variants share the formats above; the fast one just gives up the extra passes, trading
    // reads for time.
    if (fast) hints.setTryHarder(false).setTryRotate(false).setTryDownscale(false);
}

// Must stay in this file, after Settings: the unique_ptr needs the complete type to delete it.
ZxingReader::~ZxingReader() = default;

void ZxingReader::read(const CompareFrame& frame, std::vector<std::string>& out) {
    out.clear();
    const ZXing::ImageView view(frame.gray.data(), int(frame.width), int(frame.height),
                                ZXing::ImageFormat::Lum);
    const ZXing::Result result = ZXing::ReadBarcode(view, settings_->hints);
    if (result.isValid()) out.push_back(result.text());
}

} // namespace compare
