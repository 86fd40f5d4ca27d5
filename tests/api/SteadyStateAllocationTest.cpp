// A stream of equally sized frames must allocate nothing after the first:
// the frame copies and every decoder buffer are kept between calls. And
// whichever allocation of a decode fails, the decode gives the reset result
// and the facade goes on reading.

#include "api/VexoBarcodeDecoder.h"
#include "scan/BarcodeScanner.h"

#include "../common/FailingAllocation.h"
#include "FacadeFrames.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <string>

namespace {

template <typename Decode>
long allocationsOf(Decode&& decode) {
    const long before = failing_allocation::count();
    decode();
    return failing_allocation::count() - before;
}

} // namespace

TEST(SteadyState, EqualFramesAllocateNothingAfterTheFirst) {
    const FacadeFrame sharp = renderFacadeFrame(synth::SymbolType::EAN13, "4006381333931");
    ASSERT_FALSE(sharp.gray.empty());
    FacadeFrame empty = sharp; // a frame of the same size without a barcode
    for (std::size_t i = 0; i < empty.gray.size(); ++i) empty.gray[i] = uint8_t(100 + (i * 7919) % 61);
    for (std::size_t i = 0; i < empty.rgba.size(); ++i) empty.rgba[i] = uint8_t(100 + (i * 7919) % 61);

    VexoBarcodeDecoder facade(DECODE_SCANLINE, "", "", 0);
    DecodeResult r;
    auto grey = [&](const FacadeFrame& f, float curvature) {
        facade.decodeGray(f.gray.data(), f.width, f.height, 0, r, BCT_EAN13, 0, curvature, false);
    };
    auto colour = [&](const FacadeFrame& f, float curvature) {
        facade.decode(f.rgba.data(), f.width, f.height, 0, r, BCT_EAN13, 0, curvature, false);
    };
    // Warm up every path once; the result's strings reach their final capacity.
    for (float curvature : {0.0f, -1.0f}) {
        grey(sharp, curvature);
        colour(sharp, curvature);
    }
    for (float curvature : {0.0f, -1.0f}) {
        EXPECT_EQ(allocationsOf([&] { grey(sharp, curvature); }), 0) << curvature;
        EXPECT_EQ(allocationsOf([&] { grey(empty, curvature); }), 0) << curvature;
        EXPECT_EQ(allocationsOf([&] { colour(sharp, curvature); }), 0) << curvature;
        EXPECT_EQ(allocationsOf([&] { colour(empty, curvature); }), 0) << curvature;
    }
    EXPECT_TRUE(r.barcode.size() > 0);

    // A new size replaces the buffers.
    synth::RenderSettings wide;
    wide.width = 800;
    wide.height = 600;
    const FacadeFrame larger = renderFacadeFrame(synth::SymbolType::EAN13, "4006381333931", wide);
    EXPECT_GT(allocationsOf([&] { grey(larger, 0.0f); }), 0);
}

TEST(SteadyState, ScansOfEqualFramesSettleToNoAllocation) {
    synth::RenderSettings settings;
    settings.span = 0.35;
    settings.offsetX = 120.0;
    settings.offsetY = -90.0;
    const FacadeFrame sharp = renderFacadeFrame(synth::SymbolType::EAN13, "4006381333931", settings);
    FacadeFrame empty = sharp;
    for (std::size_t i = 0; i < empty.gray.size(); ++i) empty.gray[i] = uint8_t(100 + (i * 7919) % 61);

    vexo::BarcodeScanner scanner(DECODE_SCANLINE, "", "", 0);
    vexo::ScanSettings scan;
    scan.curvature = -1.0f;
    auto run = [&](const FacadeFrame& f) {
        return scanner
            .scan(KiroImageViewConst<unsigned char>(f.width, f.height, f.width, f.gray.data()), scan)
            .size();
    };
    // The decoder keeps a few resampler tables for the widths it meets, in
    // turn: the many bands of a scan fill each one to its largest size over
    // the first frames.
    for (int warm = 0; warm < 8; ++warm) {
        ASSERT_EQ(run(sharp), 1u);
        run(empty);
    }
    EXPECT_EQ(allocationsOf([&] { run(sharp); }), 0);
    EXPECT_EQ(allocationsOf([&] { run(empty); }), 0);
}

namespace {

std::string modelPath(const char* name) {
    return std::string(VEXO_SOURCE_DIR) + "/data/models/" + name;
}

} // namespace

// The HMM decoder's belief network refills the same tables each frame: its
// products, messages and marginals keep their storage.
TEST(SteadyState, BlurredFramesAllocateNothingAfterTheFirstOnTheHMMPaths) {
    synth::RenderSettings settings;
    settings.blur = 1.2;
    const FacadeFrame blurred = renderFacadeFrame(synth::SymbolType::EAN13, "4006381333931", settings);
    const std::string templates = modelPath("symbol_templates.bin");
    const std::string blurModel = modelPath("blur_model.bin");
    for (DecodeAlgorithm algorithm : {DECODE_HYBRID, DECODE_HMM}) {
        VexoBarcodeDecoder facade(algorithm, templates.c_str(), blurModel.c_str(), 0);
        DecodeResult r;
        auto colour = [&] {
            facade.decode(blurred.rgba.data(), blurred.width, blurred.height, 0, r, BCT_EAN13, 0, 0.0f,
                          false);
        };
        colour();
        colour();
        EXPECT_EQ(allocationsOf(colour), 0) << algorithm;
        EXPECT_TRUE(r.valid) << algorithm;
        EXPECT_EQ(r.barcode, blurred.reading);

        vexo::BarcodeScanner scanner(algorithm, templates.c_str(), blurModel.c_str(), 0);
        auto scan = [&] {
            return scanner
                .scan(KiroImageViewConst<unsigned char>(blurred.width, blurred.height, blurred.width,
                                                        blurred.gray.data()),
                      vexo::ScanSettings{})
                .size();
        };
        for (int warm = 0; warm < 8; ++warm) ASSERT_EQ(scan(), 1u) << algorithm;
        EXPECT_EQ(allocationsOf(scan), 0) << algorithm;
    }
}

TEST(SteadyState, AFailedAllocationGivesTheResetResult) {
    synth::RenderSettings settings;
    settings.blur = 1.2; // read by the HMM decoder of the hybrid algorithm
    const FacadeFrame blurred = renderFacadeFrame(synth::SymbolType::EAN13, "4006381333931", settings);
    const FacadeFrame sharp = renderFacadeFrame(synth::SymbolType::EAN13, "4006381333931");
    const std::string templates = modelPath("symbol_templates.bin");
    const std::string blurModel = modelPath("blur_model.bin");

    for (DecodeAlgorithm algorithm : {DECODE_SCANLINE, DECODE_HYBRID}) {
        const FacadeFrame& f = algorithm == DECODE_SCANLINE ? sharp : blurred;
        auto decodeFresh = [&](VexoBarcodeDecoder& facade, DecodeResult& r) {
            facade.decode(f.rgba.data(), f.width, f.height, 0, r, BCT_EAN13, 0, -1.0f, false);
        };
        long made = 0;
        {
            VexoBarcodeDecoder facade(algorithm, templates.c_str(), blurModel.c_str(), 0);
            DecodeResult r;
            made = allocationsOf([&] { decodeFresh(facade, r); });
            ASSERT_TRUE(r.valid) << algorithm;
        }
        // Some forty of the first frame's allocations, spread over the decode.
        for (long k = 0; k < made; k += made / 40 + 1) {
            SCOPED_TRACE(k);
            VexoBarcodeDecoder facade(algorithm, templates.c_str(), blurModel.c_str(), 0);
            DecodeResult r;
            failing_allocation::failAhead(k);
            decodeFresh(facade, r);
            failing_allocation::disarm();
            EXPECT_FALSE(r.valid);
            EXPECT_EQ(r.barcode, "-------------");
            decodeFresh(facade, r);
            EXPECT_TRUE(r.valid);
            EXPECT_EQ(r.barcode, f.reading);
        }
    }
}
