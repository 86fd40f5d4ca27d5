#include "hmm/HMMBarcodePreprocessor.h"
#include "hmm/HMMBarcodeDecoder.h"
#include "hmm/TempDecodeData.h"
#include "symbology/DecodeResult.h"

#include "../common/FailingAllocation.h"
#include "TinyModels.h"
#include "synth/FrameRenderer.h"
#include "synth/Symbol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <tuple>
#include <vector>

namespace {

// A colour frame whose pixel (x, y) is colour(x, y).
struct RgbFrame {
    uint32_t width, height;
    std::vector<KiroRGB> pixels;
    RgbFrame(uint32_t w, uint32_t h, const std::function<KiroRGB(uint32_t, uint32_t)>& colour)
        : width(w), height(h), pixels(size_t(w) * h) {
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) pixels[size_t(y) * w + x] = colour(x, y);
    }
    KiroImageView<KiroRGB> view() { return KiroImageView<KiroRGB>(width, height, width, pixels.data()); }
};

KiroRGB grey(int v) {
    return {uint8_t(v), uint8_t(v), uint8_t(v)};
}

// A padded signal whose window sample i (padded column B' + i) is f(i).
KiroImage<float> paddedSignal(uint32_t width, uint32_t border, const std::function<float(float)>& f) {
    KiroImage<float> s(width, 1);
    for (uint32_t c = 0; c < width; ++c) s.data[c] = f(float(c) - float(border));
    return s;
}

// A blurred step from `from` to `to` at position e.
float step(float x, float e, float from, float to) {
    const float t = 0.5f * (1.0f + std::erf((x - e) / (2.0f * std::sqrt(2.0f))));
    return from + (to - from) * t;
}

struct Limits {
    std::pair<float, float> lr;
    float leftLevel = 255.0f, rightLevel = 255.0f, outerLeft = 0, outerRight = 0;
};

Limits findLimits(HMMBarcodePreprocessor& pre, const KiroImage<float>& s) {
    Limits l;
    l.lr = pre.find_limits(s, l.leftLevel, l.rightLevel, l.outerLeft, l.outerRight);
    return l;
}

TEST(HMMBarcodePreprocessor, KernelsFor640Pixels) {
    const HMMBarcodeParameters params(1);
    HMMBarcodePreprocessor pre(params);
    pre.generate_limits_kernel(640);
    EXPECT_NEAR(pre.get_smooth_sigma(), 12.032f, 1e-3f);
    EXPECT_NEAR(pre.get_edge_sigma(), 4.8f, 1e-5f);
    EXPECT_EQ(pre.get_quiet_zone_offset(), 14);
    EXPECT_EQ(pre.get_smoothing_length(), 37u);
    EXPECT_EQ(pre.get_edge_length(), 15u);
    ASSERT_EQ(pre.get_edge_kernel().size, 15u);
    // The edge kernel answers positively to a rising signal.
    float response = 0.0f;
    for (uint32_t k = 0; k < 15; ++k) response += pre.get_edge_kernel().data[k] * float(k);
    EXPECT_GT(response, 0.0f);

    // A 640-pixel frame pads to 690; the edge search then uses the kernels of
    // 690 pixels: B' = 27, quiet-zone offset 16.
    RgbFrame frame(640, 48, [](uint32_t, uint32_t) { return grey(200); });
    TempDecodeData<float> temp;
    pre.preprocess_and_find_limits(frame.view(), 0, temp);
    EXPECT_EQ(temp.stage, 3);
    EXPECT_EQ(temp.padSizes, (std::array<uint32_t, 4>{18, 7, 25, 690}));
    EXPECT_EQ(temp.paddedSignal.width, 690u);
    EXPECT_EQ(temp.signal.width, 640u);
    EXPECT_EQ(temp.signal.stride, 690u);
    EXPECT_EQ(temp.signal.data, temp.paddedSignal.data + 25);
    EXPECT_EQ(pre.get_last_width(), 690);
    EXPECT_EQ(pre.get_smoothing_length() / 2 + pre.get_edge_length() / 2, 27u);
    EXPECT_EQ(pre.get_quiet_zone_offset(), 16);
    EXPECT_EQ(pre.get_edge_response().width, 636u);
}

TEST(HMMBarcodePreprocessor, AveragesTheCentreBandAndRepairsEdgeColumns) {
    const HMMBarcodeParameters params(1);
    HMMBarcodePreprocessor pre(params);
    // Row y is grey y / 2 except for column-dependent colour in the band.
    RgbFrame frame(64, 480, [](uint32_t x, uint32_t y) -> KiroRGB {
        if (y < 239 || y > 241) return grey(0);
        return {uint8_t(y - 200 + x), uint8_t(x), uint8_t(255 - x)};
    });
    frame.pixels[size_t(240) * 64 + 0] = grey(255); // broken edge columns
    frame.pixels[size_t(240) * 64 + 63] = grey(0);
    const std::vector<KiroRGB> before = frame.pixels;
    TempDecodeData<float> temp;
    pre.preprocess_and_find_limits(frame.view(), 0, temp);
    ASSERT_EQ(temp.stage, 3);
    EXPECT_EQ(temp.frameWidth, 64);
    EXPECT_EQ(temp.floatImage.width, 64u);
    EXPECT_EQ(temp.floatImage.height, 480u);
    auto expected = [&](uint32_t x) {
        float sum = 0.0f;
        for (uint32_t y = 239; y <= 241; ++y) {
            const KiroRGB& p = frame.pixels[size_t(y) * 64 + x];
            sum += float(0.3 * p.r + 0.59 * p.g + 0.11 * p.b) / 3.0f;
        }
        return sum;
    };
    for (uint32_t x = 1; x < 63; ++x) EXPECT_FLOAT_EQ(temp.signal.data[x], expected(x)) << x;
    EXPECT_EQ(temp.signal.data[0], temp.signal.data[1]);
    EXPECT_EQ(temp.signal.data[63], temp.signal.data[62]);
    EXPECT_EQ(frame.pixels.size(), before.size());
    EXPECT_EQ(0, std::memcmp(frame.pixels.data(), before.data(), before.size() * sizeof(KiroRGB)));
    // Border samples replicate the ends.
    const uint32_t border = temp.padSizes[2];
    for (uint32_t i = 0; i < border; ++i) {
        EXPECT_EQ(temp.paddedSignal.data[i], temp.signal.data[0]);
        EXPECT_EQ(temp.paddedSignal.data[border + 64 + i], temp.signal.data[63]);
    }
}

TEST(HMMBarcodePreprocessor, FramesWithoutASignal) {
    const HMMBarcodeParameters params(1);
    HMMBarcodePreprocessor pre(params);
    TempDecodeData<float> temp;
    RgbFrame ok(100, 20, [](uint32_t, uint32_t) { return grey(128); });
    RgbFrame narrow(2, 20, [](uint32_t, uint32_t) { return grey(128); });
    struct Case {
        const char* name;
        RgbFrame* frame;
        int rowOffset;
    } cases[] = {{"band below the frame", &ok, 9},
                 {"band above the frame", &ok, -10},
                 {"two pixels wide", &narrow, 0},
                 {"far offset", &ok, -2147483647}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        temp.stage = 9; // left over from an earlier frame
        pre.preprocess_and_find_limits(c.frame->view(), c.rowOffset, temp);
        EXPECT_EQ(temp.stage, 0);
    }
    // The last rows that still fit.
    pre.preprocess_and_find_limits(ok.view(), 8, temp);
    EXPECT_EQ(temp.stage, 3);
    pre.preprocess_and_find_limits(ok.view(), -9, temp);
    EXPECT_EQ(temp.stage, 3);
}

TEST(HMMBarcodePreprocessor, LimitCandidates) {
    const HMMBarcodeParameters params(1);
    HMMBarcodePreprocessor pre(params);
    const uint32_t W = 690, B = 27; // N' = 636, half = 318, quiet-zone offset 16
    pre.generate_limits_kernel(int(W));
    ASSERT_EQ(pre.get_smoothing_length() / 2 + pre.get_edge_length() / 2, B);

    // Light, a dark bar from 150.3 to 480.6, light again.
    auto bar = [](float x) { return x < 315 ? step(x, 150.3f, 220, 40) : step(x, 480.6f, 40, 220); };
    Limits l = findLimits(pre, paddedSignal(W, B, bar));
    EXPECT_NEAR(l.lr.first, 150.3f, 0.3f);
    EXPECT_NEAR(l.lr.second, 480.6f, 0.3f);
    EXPECT_NE(l.lr.first, std::floor(l.lr.first));
    EXPECT_NE(l.lr.second, std::floor(l.lr.second));
    EXPECT_FLOAT_EQ(l.outerLeft, l.lr.first - 16.0f);
    EXPECT_FLOAT_EQ(l.outerRight, l.lr.second + 16.0f);
    // The smoothed light level a quiet-zone offset outside each edge.
    EXPECT_GT(l.leftLevel, 200.0f);
    EXPECT_GT(l.rightLevel, 200.0f);
    EXPECT_LT(l.leftLevel, 220.0f);

    // Only falling: no right candidate at all.
    l = findLimits(pre, paddedSignal(W, B, [](float x) { return step(x, 400.0f, 220, 40); }));
    EXPECT_EQ(l.lr, std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(l.outerLeft, -16.0f);
    EXPECT_EQ(l.outerRight, 16.0f);
    EXPECT_EQ(l.rightLevel, 255.0f);

    // A rising edge in the left half is a left candidate; a falling edge in the
    // right half is never one.
    auto risingLeftFallingRight = [](float x) {
        return x < 315   ? step(x, 100.2f, 40, 220)
               : x < 500 ? step(x, 400.4f, 220, 40)
                         : step(x, 560.7f, 40, 220);
    };
    l = findLimits(pre, paddedSignal(W, B, risingLeftFallingRight));
    EXPECT_NEAR(l.lr.first, 100.2f, 0.3f);
    EXPECT_NEAR(l.lr.second, 560.7f, 0.3f);

    // A rising edge exactly at N'/2 is a right candidate.
    l = findLimits(pre, paddedSignal(W, B, [](float x) {
                       return x < 200 ? step(x, 100.0f, 220, 40) : step(x, 318.0f, 40, 220);
                   }));
    EXPECT_NEAR(l.lr.second, 318.0f, 0.3f);
    EXPECT_NEAR(l.lr.first, 100.0f, 0.3f);
}

TEST(HMMBarcodePreprocessor, NoLeftCandidateGivesFiniteLimits) {
    // Only a rising edge in the right half: the left index stays 0, where the
    // mean-reduced edge strength is flat (M[0] = M[1] = 0).
    const HMMBarcodeParameters params(1);
    HMMBarcodePreprocessor pre(params);
    const Limits l = findLimits(pre, paddedSignal(690, 27, [](float x) { return step(x, 450.0f, 40, 220); }));
    ASSERT_EQ(pre.get_edge_strength().data[0], pre.get_edge_strength().data[1]);
    EXPECT_EQ(l.lr.first, 0.0f);
    EXPECT_NEAR(l.lr.second, 450.0f, 0.3f);
    EXPECT_TRUE(std::isfinite(l.outerLeft));
}

TEST(HMMBarcodePreprocessor, WorkingRowsFollowTheKernelWidth) {
    // Padded widths 205 and 207 (and 534, 536) give the same window width but
    // different edge kernels: the smoothed row must grow with the kernel.
    const HMMBarcodeParameters params(1);
    HMMBarcodePreprocessor pre(params);
    for (uint32_t width : {205u, 207u, 205u, 534u, 536u}) {
        SCOPED_TRACE(width);
        findLimits(pre,
                   paddedSignal(width, 0, [](float x) { return std::fmod(x, 40.0f) < 20 ? 40.0f : 220.0f; }));
        const uint32_t h2 = pre.get_edge_length() / 2;
        const uint32_t n = width - 2 * (pre.get_smoothing_length() / 2 + h2);
        EXPECT_EQ(pre.get_edge_response().width, n);
        EXPECT_EQ(pre.get_smoothed_signal().width, n + 2 * h2);
    }
}

TEST(HMMBarcodePreprocessor, RenderedSymbolLimits) {
    const auto symbol = synth::makeSymbol(synth::SymbolType::EAN13, "400638133393");
    ASSERT_TRUE(symbol);
    synth::RenderSettings settings;
    settings.colour = true;
    settings.span = 0.45;
    settings.blur = 0.8;
    const auto rendered = synth::renderFrame(*symbol, settings, 1);
    ASSERT_TRUE(rendered);
    std::vector<KiroRGB> pixels(size_t(rendered->width) * rendered->height);
    std::memcpy(pixels.data(), rendered->pixels.data(), pixels.size() * 3);
    const KiroImageView<KiroRGB> view(rendered->width, rendered->height, rendered->width, pixels.data());

    const HMMBarcodeParameters params(1);
    HMMBarcodePreprocessor pre(params);
    TempDecodeData<float> temp;
    pre.preprocess_and_find_limits(view, 0, temp);
    ASSERT_EQ(temp.stage, 3);
    // Window indices lie B' - B = 2 samples left of the signal's samples.
    EXPECT_NEAR(temp.leftLimit + 2.0f, rendered->symbolLeft, 3.0);
    EXPECT_NEAR(temp.rightLimit + 2.0f, rendered->symbolRight, 3.0);
    EXPECT_GT(temp.limitEstimates[2], 150.0f);
    EXPECT_GT(temp.limitEstimates[3], 150.0f);
}

// What the HMM path makes of a frame: the preprocessor's signal layout and
// limits, and the EAN-13 decode of them.
struct Outcome {
    std::array<uint32_t, 4> padSizes;
    float leftLimit, rightLimit;
    std::array<float, 4> limitEstimates;
    std::string barcode;
    float score;

    auto key() const { return std::tie(padSizes, leftLimit, rightLimit, limitEstimates, barcode, score); }
    bool operator==(const Outcome& o) const { return key() == o.key(); }
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return out << "pad " << o.padSizes[3] << " limits " << o.leftLimit << " " << o.rightLimit << " '"
               << o.barcode << "' " << o.score;
}

class KernelRebuildTest : public ::testing::Test, protected tiny::PreparedSets {
protected:
    static std::vector<KiroRGB> render(int width) {
        synth::RenderSettings settings;
        settings.colour = true;
        settings.width = width;
        settings.span = 0.45;
        settings.blur = tiny::blurModules;
        settings.noise = 1.0;
        const auto frame =
            synth::renderFrame(*synth::makeSymbol(synth::SymbolType::EAN13, "4006381333931"), settings, 7);
        std::vector<KiroRGB> pixels(size_t(frame->width) * size_t(frame->height));
        std::memcpy(pixels.data(), frame->pixels.data(), pixels.size() * 3);
        return pixels;
    }

    static KiroImageView<KiroRGB> view(std::vector<KiroRGB>& pixels) {
        const uint32_t width = uint32_t(pixels.size() / 480);
        return KiroImageView<KiroRGB>(width, 480, width, pixels.data());
    }

    Outcome read(HMMBarcodePreprocessor& pre, std::vector<KiroRGB>& pixels, TempDecodeData<float>& temp) {
        pre.preprocess_and_find_limits(view(pixels), 0, temp);
        temp.stage = 5;
        temp.blur = tiny::blurLevel;
        DecodeResult result;
        HMMBarcodeDecoder(1, params, EAN13, symbols, guards).decode(result, temp);
        return {temp.padSizes,       temp.leftLimit, temp.rightLimit,
                temp.limitEstimates, result.barcode, result.score};
    }

    Outcome readFresh(std::vector<KiroRGB>& pixels) {
        HMMBarcodePreprocessor pre(params);
        TempDecodeData<float> temp;
        return read(pre, pixels, temp);
    }
};

TEST_F(KernelRebuildTest, AFailedRebuildKeepsTheKernelsItHad) {
    // The kernels are cached per width; a rebuild that fails part-way (an
    // allocation) must leave the cache as it was, so that the next frames,
    // of this width or another, read as on a fresh preprocessor.
    std::vector<KiroRGB> wide = render(1000);
    std::vector<KiroRGB> narrow = render(640);
    const Outcome wideFresh = readFresh(wide);
    const Outcome narrowFresh = readFresh(narrow);
    ASSERT_EQ(wideFresh.barcode, "4006381333931");
    ASSERT_EQ(narrowFresh.barcode, "4006381333931");

    // Every allocation of a 640-column frame after none and after one of
    // 1000 columns fails in turn.
    for (bool afterWide : {false, true}) {
        long made = 0;
        {
            HMMBarcodePreprocessor pre(params);
            TempDecodeData<float> temp;
            if (afterWide) pre.preprocess_and_find_limits(view(wide), 0, temp);
            const long before = failing_allocation::count();
            pre.preprocess_and_find_limits(view(narrow), 0, temp);
            made = failing_allocation::count() - before;
        }
        ASSERT_GT(made, 0);
        for (long k = 0; k < made; ++k) {
            SCOPED_TRACE(std::string(afterWide ? "after 1000 columns" : "fresh") + ", allocation " +
                         std::to_string(k));
            HMMBarcodePreprocessor pre(params);
            TempDecodeData<float> temp;
            if (afterWide) pre.preprocess_and_find_limits(view(wide), 0, temp);
            failing_allocation::failAhead(k);
            EXPECT_THROW(pre.preprocess_and_find_limits(view(narrow), 0, temp), std::bad_alloc);
            failing_allocation::disarm();
            EXPECT_EQ(temp.stage, 0);
            EXPECT_EQ(read(pre, narrow, temp), narrowFresh);
            EXPECT_EQ(read(pre, wide, temp), wideFresh);
            EXPECT_EQ(read(pre, narrow, temp), narrowFresh);
        }
    }
}

} // namespace
