// The HMM path on frames that look like the blurred photos of a fixed-focus
// camera, with the shipped models: the blur estimate in module widths
// whatever the symbol's size, a symbol seen in perspective, and blurred
// scan-line readings that the HMM decoder checks.
#include "train/ModelTrainer.h"

#include "api/VexoBarcodeDecoder.h"
#include "hmm/HMMBarcodeMultiDecoder.h"
#include "hmm/TempDecodeData.h"
#include "symbology/DecodeResult.h"
#include "synth/FrameRenderer.h"
#include "synth/Symbol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using synth::SymbolType;

const std::string models = std::string(VEXO_SOURCE_DIR) + "/data/models/";
const std::string templatesPath = models + train::templateFileName;
const std::string blurModel = models + train::blurFileName;

synth::Frame renderColour(SymbolType type, const std::string& digits, synth::RenderSettings s, uint64_t seed) {
    s.colour = true;
    return *synth::renderFrame(*synth::makeSymbol(type, digits), s, seed);
}

KiroImageView<KiroRGB> viewOf(synth::Frame& f) {
    return KiroImageView<KiroRGB>(uint32_t(f.width), uint32_t(f.height), uint32_t(f.width),
                                  reinterpret_cast<KiroRGB*>(f.pixels.data()));
}

TEST(PhotoLikeFrames, BlurIsEstimatedInModuleWidthsAtAnySize) {
    HMMBarcodeMultiDecoder hmm(1, templatesPath.c_str(), blurModel.c_str(), {EAN13});
    const struct {
        int width, height;
        double moduleWidth, sigma;
    } cases[] = {{240, 240, 1.2, 1.2}, {240, 240, 1.8, 0.8}, {640, 480, 3.5, 1.2}, {1280, 960, 5.0, 0.8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " px, " + std::to_string(c.moduleWidth) + " px a module");
        synth::RenderSettings s;
        s.width = c.width;
        s.height = c.height;
        s.moduleWidth = c.moduleWidth;
        s.blur = c.sigma;
        s.noise = 2.0;
        synth::Frame f = renderColour(SymbolType::EAN13, "400638133393", s, 5);
        TempDecodeData<float> temp;
        hmm.prepare_signal(viewOf(f), 0, temp);
        ASSERT_EQ(temp.stage, 4);
        EXPECT_NEAR(hmm.get_blur_detector().detect_blur(temp.blurFeatures, EAN13), c.sigma, 0.2 * c.sigma);
    }
}

TEST(PhotoLikeFrames, ASymbolInPerspectiveReadsOnTheGridBentThroughItsMiddle) {
    // Modules 35 % wider at one end: the middle lies about three modules off
    // the straight grid between the limits.
    HMMBarcodeMultiDecoder hmm(1, templatesPath.c_str(), blurModel.c_str(), {EAN13});
    synth::RenderSettings s;
    s.span = 0.55;
    s.blur = 1.1;
    s.noise = 2.0;
    s.perspective = 0.35;
    synth::Frame f = renderColour(SymbolType::EAN13, "400638133393", s, 3);
    TempDecodeData<float> temp;
    hmm.prepare_signal(viewOf(f), 0, temp);
    ASSERT_EQ(temp.stage, 4);
    temp.blur = 1.1f;
    temp.stage = 5;
    DecodeResult result;
    hmm.get_decoder(EAN13)->decode(result, temp);
    EXPECT_TRUE(result.valid);
    EXPECT_EQ(result.barcode, "4006381333931");
    ASSERT_FALSE(std::isnan(temp.middle));
    // The middle in pixels (the resampled signal has four samples a pixel),
    // against the frame centre where the renderer puts the symbol's centre.
    EXPECT_NEAR(temp.middle / 4.0f, 0.5f * float(f.width), 0.75 * f.moduleWidth);
}

// Blurred symbols that a decoder reads as another type over the same bars,
// with a valid check digit (found on rendered frames): the scan-line decoder
// reads EAN-8 symbols as UPC-E, and the whole width of a UPC-A or EAN-13 as a
// UPC-E whose modules are its bar pairs; the HMM UPC-E decoder does the
// latter where the EAN-13 decoder comes close to the right reading, and
// reads EAN-8 symbols too, which the scan-line attempt takes for EAN-8. The
// hybrid facade gives no reading of these or the right one.
TEST(PhotoLikeFrames, BlurredReadingsOfAnotherTypeAreRefused) {
    VexoBarcodeDecoder scanLine(DECODE_SCANLINE, "", "", 0);
    VexoBarcodeDecoder hybrid(DECODE_HYBRID, templatesPath.c_str(), blurModel.c_str(), 0);
    HMMBarcodeMultiDecoder hmm(1, templatesPath.c_str(), blurModel.c_str(), {UPCE});
    enum Misreader { kScanLine, kHmmUpce };
    const struct {
        SymbolType type;
        const char* digits;
        double span, moduleWidth, blur, defocus, labelMargin;
        int size;
        uint64_t seed;
        Misreader misreader;
    } cases[] = {
        {SymbolType::EAN8, "8645358", 0.49420477450211453, 0, 0.9, 0, -1, 0, 8011815897670206719ull, kScanLine},
        {SymbolType::EAN8, "2143727", 0.57220232239674962, 0, 0.9, 0, -1, 0, 10921255735803701875ull, kScanLine},
        {SymbolType::UPCA, "43544227235", 0.46136733932352303, 0, 0, 1.3, 12, 0, 4692289079222561051ull,
         kScanLine},
        {SymbolType::EAN13, "122736543951", 0.476493870453001, 0, 1.4, 0, 12, 0, 7895138494422134637ull,
         kScanLine},
        {SymbolType::UPCA, "91101628724", 0.6, 1.8497883571772233, 1.5, 0, 12, 240, 7211422855339685966ull,
         kHmmUpce},
        {SymbolType::EAN8, "1787389", 0.5433403817435886, 0, 0, 1.1, 12, 0, 82260843489701863ull, kHmmUpce},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digits);
        synth::RenderSettings s;
        s.span = c.span;
        s.moduleWidth = c.moduleWidth;
        s.noise = 3.0;
        s.blur = c.blur;
        s.defocus = c.defocus;
        s.labelMargin = c.labelMargin;
        if (c.size != 0) s.width = s.height = c.size;
        synth::Frame f = renderColour(c.type, c.digits, s, c.seed);
        const std::string reading = synth::makeSymbol(c.type, c.digits)->reading;

        DecodeResult misread;
        if (c.misreader == kScanLine) {
            synth::Frame copy = f;
            const KiroImageView<KiroRGB> view = viewOf(copy);
            scanLine.decode(&view, 0, misread, BCT_NONE, 0, 0.0f, false);
        } else {
            TempDecodeData<float> temp;
            hmm.prepare_signal(viewOf(f), 0, temp);
            ASSERT_EQ(temp.stage, 4);
            temp.blur = hmm.get_blur_detector().detect_blur(temp.blurFeatures, UPCE);
            temp.stage = 5;
            hmm.get_decoder(UPCE)->decode(misread, temp);
        }
        EXPECT_TRUE(misread.valid && misread.barcode != reading) << "no longer a misread: " << misread.barcode;

        const KiroImageView<KiroRGB> view = viewOf(f);
        DecodeResult r;
        hybrid.decode(&view, 0, r, BCT_NONE, 0, 0.0f, false);
        EXPECT_TRUE(!r.valid || r.barcode == reading) << r.barcode;
    }
}

} // namespace
