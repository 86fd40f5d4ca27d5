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

const std::string kModels = std::string(VEXO_SOURCE_DIR) + "/data/models/";
const std::string kTemplates = kModels + train::kTemplateFileName;
const std::string kBlurModel = kModels + train::kBlurFileName;

synth::Frame renderColour(SymbolType type, const std::string& digits, synth::RenderSettings s, uint64_t seed) {
    s.colour = true;
    return *synth::renderFrame(*synth::makeSymbol(type, digits), s, seed);
}

KiroImageView<KiroRGB> viewOf(synth::Frame& f) {
    return KiroImageView<KiroRGB>(uint32_t(f.width), uint32_t(f.height), uint32_t(f.width),
                                  reinterpret_cast<KiroRGB*>(f.pixels.data()));
}

TEST(PhotoLikeFrames, BlurIsEstimatedInModuleWidthsAtAnySize) {
    HMMBarcodeMultiDecoder hmm(1, kTemplates.c_str(), kBlurModel.c_str(), {EAN13});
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
    HMMBarcodeMultiDecoder hmm(1, kTemplates.c_str(), kBlurModel.c_str(), {EAN13});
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

TEST(PhotoLikeFrames, BlurredScanLineReadingsOfAnotherTypeAreRefused) {
    // Blurred EAN-8 symbols that the scan-line decoder reads as a UPC-E over
    // the same bars, with a valid check digit (found on rendered frames).
    VexoBarcodeDecoder scanLine(DECODE_SCANLINE, "", "", 0);
    VexoBarcodeDecoder hybrid(DECODE_HYBRID, kTemplates.c_str(), kBlurModel.c_str(), 0);
    const struct {
        const char* digits;
        double span;
        uint64_t seed;
    } cases[] = {{"8645358", 0.49420477450211453, 8011815897670206719ull},
                 {"2143727", 0.57220232239674962, 10921255735803701875ull}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digits);
        synth::RenderSettings s;
        s.span = c.span;
        s.noise = 3.0;
        s.blur = 0.9;
        synth::Frame f = renderColour(SymbolType::EAN8, c.digits, s, c.seed);
        const std::string reading = synth::makeSymbol(SymbolType::EAN8, c.digits)->reading;
        for (VexoBarcodeDecoder* facade : {&scanLine, &hybrid}) {
            synth::Frame copy = f;
            const KiroImageView<KiroRGB> view = viewOf(copy);
            DecodeResult r;
            facade->decode(&view, 0, r, BCT_NONE, 0, 0.0f, false);
            if (facade == &scanLine) {
                EXPECT_TRUE(r.valid && r.barcode != reading) << "no longer a misread of the scan-line decoder";
                continue;
            }
            EXPECT_TRUE(!r.valid || r.barcode == reading) << r.barcode;
        }
    }
}

} // namespace
