/*
 * Checks HMMBarcodeDecoder on rendered frames, from the guard fit to the final digits, score and
 * positions. prepare renders a symbol, runs the preprocessor and sets the blur fields by hand, so
 * that a test can call decode directly. The tests share the fixture's parameters and template
 * sets, and change a parameter before the decoder is built with it. Besides good readings they pin
 * what a decode leaves in the result and in TempDecodeData when it stops early, because decoders
 * of several types run one after another on the same data.
 */
#include "hmm/HMMBarcodeDecoder.h"
#include "hmm/HMMBarcodePreprocessor.h"
#include "hmm/QuietZones.h"
#include "hmm/TempDecodeData.h"
#include "symbology/DecodeResult.h"

#include "TinyModels.h"
#include "synth/FrameRenderer.h"
#include "synth/Symbol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// A rendered colour frame preprocessed into a TempDecodeData with a blur
// estimate at the templates' level.
struct PreparedFrame {
    // The rendered frame also holds the true symbol edges, against which the tests compare the
    // refined limits.
    synth::Frame frame;
    // The frame's bytes copied into pixel structs, the form the preprocessor's view takes.
    std::vector<KiroRGB> pixels;
    TempDecodeData<float> temp;
};

// Returns null if the digits make no symbol or the frame cannot be rendered, so callers assert the
// pointer before using it. The preprocessor gets the caller's parameters as they are at this
// moment; later changes reach only a decoder built afterwards.
std::unique_ptr<PreparedFrame> prepare(synth::SymbolType type, const char* digits,
                                       const HMMBarcodeParameters& params, double span = 0.45,
                                       double offsetX = 0.0) {
    const auto symbol = synth::makeSymbol(type, digits);
    if (!symbol) return nullptr;
    synth::RenderSettings settings;
    settings.colour = true;
    settings.span = span;
    settings.offsetX = offsetX;
    settings.blur = tiny::blurModules;
    settings.noise = 1.0;
    auto rendered = synth::renderFrame(*symbol, settings, 7);
    if (!rendered) return nullptr;
    auto p = std::make_unique<PreparedFrame>();
    p->frame = *rendered;
    p->pixels.resize(size_t(p->frame.width) * p->frame.height);
    // The byte count assumes that a KiroRGB is exactly three bytes with no padding.
    std::memcpy(p->pixels.data(), p->frame.pixels.data(), p->pixels.size() * 3);
    HMMBarcodePreprocessor pre(params);
    pre.preprocess_and_find_limits(
        KiroImageView<KiroRGB>(p->frame.width, p->frame.height, p->frame.width, p->pixels.data()), 0,
        p->temp);
    // No blur estimator runs here, so its outcome is filled in by hand. Decoding does not start at
    // stage 4, and a blur that is only a hint does not count as an exact level; both would end the
    // decode early.
    p->temp.stage = 5;
    p->temp.blur = tiny::blurLevel;
    p->temp.blurHint = false;
    return p;
}

class HMMDecodeTest : public ::testing::Test, protected tiny::PreparedSets {
protected:
    // Builds a decoder from the fixture's current parameters, so a test that changes params must
    // do so before this call.
    std::unique_ptr<HMMBarcodeDecoder> decoder(BCDTypes type) {
        return std::make_unique<HMMBarcodeDecoder>(1, params, type, symbols, guards);
    }
};

// One symbol to render and the reading expected from it. symbolType is what is drawn and type is
// which decoder reads it; they differ for UPC-A, which the EAN-13 decoder reads and reports as 12
// digits with its own bcType.
struct ReadCase {
    synth::SymbolType symbolType;
    BCDTypes type;
    const char* digits;
    const char* barcode;
    int bcType;
};

TEST_F(HMMDecodeTest, ReadsRenderedSymbols) {
    const ReadCase cases[] = {
        {synth::SymbolType::EAN13, EAN13, "4006381333931", "4006381333931", 0},
        {synth::SymbolType::UPCA, EAN13, "012345678905", "012345678905", 1},
        {synth::SymbolType::EAN8, EAN8, "96385074", "96385074", 2},
        {synth::SymbolType::UPCE, UPCE, "01234565", "01234565", 3},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.digits);
        auto d = decoder(c.type);
        auto p = prepare(c.symbolType, c.digits, params);
        ASSERT_TRUE(p);
        ASSERT_EQ(p->temp.stage, 5);
        DecodeResult result;
        d->decode(result, p->temp);
        EXPECT_EQ(result.barcode, c.barcode);
        EXPECT_TRUE(result.valid);
        EXPECT_EQ(result.bcType, c.bcType);
        // A decode that reaches the network moves the stage from 5 to 9, while one that stops
        // early leaves it alone.
        EXPECT_EQ(p->temp.stage, 9);
        EXPECT_NEAR(p->temp.refinedLeft, p->frame.symbolLeft, 1.5);
        EXPECT_NEAR(p->temp.refinedRight, p->frame.symbolRight, 1.5);
        // Refined limits are in pixels but the result holds fractions of the frame width: a limit
        // at 160 in a frame 640 wide would give 0.25.
        EXPECT_FLOAT_EQ(result.leftPos, p->temp.refinedLeft / float(p->frame.width));
        EXPECT_FLOAT_EQ(result.rightPos, p->temp.refinedRight / float(p->frame.width));
        EXPECT_FLOAT_EQ(result.probability, std::exp(result.score));
    }
}

// The state decode must leave when it stops before the network. The right position of -1 lies
// below the left one of 0, so the pair cannot be mistaken for a real span, and bcType -1 matches
// none of the types 0 to 3.
void expectDriverReset(const DecodeResult& r) {
    EXPECT_FALSE(r.valid);
    EXPECT_FALSE(r.promising);
    EXPECT_EQ(r.barcode, "");
    EXPECT_EQ(r.score, -std::numeric_limits<float>::infinity());
    EXPECT_EQ(r.probability, 0.0f);
    EXPECT_EQ(r.leftPos, 0.0f);
    EXPECT_EQ(r.rightPos, -1.0f);
    EXPECT_EQ(r.bcType, -1);
}

// Each case spoils one condition of an otherwise readable frame, either in the decoder's
// parameters or in the prepared data, and expects decode to give up without side effects.
TEST_F(HMMDecodeTest, EarlyStopsLeaveTheDriversReset) {
    struct Case {
        const char* name;
        std::function<void(HMMBarcodeParameters&, TempDecodeData<float>&)> change;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The gain cases work because this symbol's left guard fits with a gain between 1.0 and 1.6,
    // as the refine_limits test checks: a minimum of 3.5 or a maximum of 0.3 shuts it out. The NaN
    // cases matter because each ordered comparison with NaN is false, so a check written the wrong
    // way round would let them through.
    const Case cases[] = {
        {"blur not estimated yet", [](HMMBarcodeParameters&, TempDecodeData<float>& t) { t.stage = 4; }},
        {"no exact blur level",
         [](HMMBarcodeParameters&, TempDecodeData<float>& t) {
             t.blur = 1.5f;
             t.blurHint = true;
         }},
        {"guard gain too low",
         [](HMMBarcodeParameters& p, TempDecodeData<float>&) { p.min_guard_gain = 3.5f; }},
        {"guard gain too high",
         [](HMMBarcodeParameters& p, TempDecodeData<float>&) { p.max_guard_gain = 0.3f; }},
        {"NaN left limit", [nan](HMMBarcodeParameters&, TempDecodeData<float>& t) { t.leftLimit = nan; }},
        {"infinite right limit",
         [](HMMBarcodeParameters&, TempDecodeData<float>& t) {
             t.rightLimit = std::numeric_limits<float>::infinity();
         }},
        {"narrower than the smallest barcode",
         [](HMMBarcodeParameters& p, TempDecodeData<float>&) { p.min_barcode_width = 400.0f; }},
        {"digit margin too small",
         [](HMMBarcodeParameters& p, TempDecodeData<float>&) { p.min_digit_margin = 1.0e9f; }},
        {"no digit margin passes NaN",
         [nan](HMMBarcodeParameters& p, TempDecodeData<float>&) { p.min_digit_margin = nan; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HMMBarcodeParameters saved = params;
        auto p = prepare(synth::SymbolType::EAN13, "4006381333931", params);
        ASSERT_TRUE(p);
        // The change comes after prepare, so the preprocessing is the same in each case, and
        // before the decoder is built, so the decoder gets the changed parameters.
        c.change(params, p->temp);
        const int stage = p->temp.stage;
        const std::vector<float> before(p->temp.signal.data, p->temp.signal.data + p->temp.signal.width);
        auto d = decoder(EAN13);
        DecodeResult result;
        // A leftover barcode shows that decode clears the result itself even when it stops at its
        // first check.
        result.barcode = "stale";
        d->decode(result, p->temp);
        expectDriverReset(result);
        EXPECT_EQ(p->temp.stage, stage);
        const std::vector<float> after(p->temp.signal.data, p->temp.signal.data + p->temp.signal.width);
        // The frame's signal is never rewritten: the next type decodes it as
        // the frame gave it.
        EXPECT_EQ(before, after);
        for (float v : after) ASSERT_TRUE(std::isfinite(v));
        // params belongs to the fixture and is shared by the loop, so without this the next case
        // would inherit the change.
        params = saved;
    }
}

// Default-constructed sets hold no templates, so there is no guard to fit and no blur level to
// match; decode must end in the reset state.
TEST_F(HMMDecodeTest, EmptyTemplateSetsDecodeNothing) {
    SymbolTemplateSet<float> none;
    SymbolTemplateSet<float> noGuards;
    HMMBarcodeDecoder d(1, params, EAN13, none, noGuards);
    auto p = prepare(synth::SymbolType::EAN13, "4006381333931", params);
    ASSERT_TRUE(p);
    DecodeResult result;
    d.decode(result, p->temp);
    expectDriverReset(result);
}

// The expected scores follow from (0 + bonus) * factor, with a factor of 3 for EAN-8, 4 for UPC-E
// and 1 for EAN-13. A bonus of -0.2 thus gives -0.6 for EAN-8 and -0.8 for UPC-E. The cases place
// the cut for valid between -0.6 and -0.8, and the one for promising between -0.9 and -1.2.
TEST_F(HMMDecodeTest, ScoreFactorsAndThresholds) {
    // A confident reading scores about 0; the low-blur bonus moves it before
    // the type's factor is applied.
    struct Case {
        synth::SymbolType symbolType;
        BCDTypes type;
        const char* digits;
        float bonus;
        float threshold;
        float score;
        bool valid;
        bool promising;
    } cases[] = {
        {synth::SymbolType::EAN8, EAN8, "96385074", -0.2f, 1.3f, -0.6f, true, true},
        {synth::SymbolType::EAN8, EAN8, "96385074", -0.3f, 1.3f, -0.9f, false, true},
        {synth::SymbolType::UPCE, UPCE, "01234565", -0.2f, 1.3f, -0.8f, false, true},
        {synth::SymbolType::UPCE, UPCE, "01234565", -0.3f, 1.3f, -1.2f, false, false},
        {synth::SymbolType::EAN13, EAN13, "4006381333931", -0.6f, 1.3f, -0.6f, true, true},
        {synth::SymbolType::EAN13, EAN13, "4006381333931", -0.6f, 0.5f, 0.0f, true, true}, // blur above
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.digits) + " " + std::to_string(c.bonus));
        params.low_blur_bonus = c.bonus;
        // The bonus applies only when the blur is below this threshold. The prepared blur lies
        // between 0.5 and 1.3, so the last case gets no bonus and keeps a score near 0.
        params.low_blur_threshold = c.threshold;
        auto p = prepare(c.symbolType, c.digits, params);
        ASSERT_TRUE(p);
        auto d = decoder(c.type);
        DecodeResult result;
        d->decode(result, p->temp);
        EXPECT_EQ(result.barcode, c.digits);
        EXPECT_NEAR(result.score, c.score, 1e-4f);
        EXPECT_NEAR(result.probability, std::exp(c.score), 1e-4f);
        EXPECT_EQ(result.valid, c.valid);
        EXPECT_EQ(result.promising, c.promising);
    }
}

// With no combinations allowed, the decode still passes the guard fit and runs to stage 9. It then
// reports the type and the positions but no digits, unlike the early stops, which leave those
// reset as well.
TEST_F(HMMDecodeTest, LimitsAreWrittenOnceTheNetworkIsReached) {
    params.max_combinations = 0; // no reading can be found
    auto p = prepare(synth::SymbolType::EAN13, "4006381333931", params);
    ASSERT_TRUE(p);
    auto d = decoder(EAN13);
    DecodeResult result;
    d->decode(result, p->temp);
    EXPECT_EQ(result.barcode, "");
    EXPECT_EQ(result.score, -std::numeric_limits<float>::infinity());
    // This is the exponential of the score, and exp of minus infinity is exactly 0.
    EXPECT_EQ(result.probability, 0.0f);
    EXPECT_FALSE(result.valid || result.promising);
    EXPECT_EQ(result.bcType, 0);
    EXPECT_FLOAT_EQ(result.leftPos, p->temp.refinedLeft / float(p->frame.width));
    EXPECT_FLOAT_EQ(result.rightPos, p->temp.refinedRight / float(p->frame.width));
    EXPECT_EQ(p->temp.stage, 9);
    // The network works on a signal stretched four times, so positions scale with it: a refined
    // left limit of 100 would be 400 there.
    EXPECT_EQ(p->temp.resizedSignal.width, 4u * p->temp.signal.width);
    EXPECT_FLOAT_EQ(p->temp.resizeScale[0], 4.0f * p->temp.refinedLeft);
}

TEST_F(HMMDecodeTest, SymbolAtTheFrameEdgeReadsNothingOutside) {
    // The start guard and its quiet zone leave the frame: placements that
    // would read outside the signal are never fitted.
    for (double offset : {-170.0, 170.0}) {
        SCOPED_TRACE(offset);
        auto p = prepare(synth::SymbolType::EAN13, "4006381333931", params, 0.45, offset);
        ASSERT_TRUE(p);
        auto d = decoder(EAN13);
        DecodeResult result;
        d->decode(result, p->temp);
        // Finding nothing is acceptable for a symbol pushed to the edge; the only failure is a
        // valid result with other digits.
        EXPECT_FALSE(result.valid && result.barcode != "4006381333931");
    }
}

TEST_F(HMMDecodeTest, RefineLimitsFailsCleanly) {
    auto p = prepare(synth::SymbolType::EAN13, "4006381333931", params);
    ASSERT_TRUE(p);
    auto d = decoder(EAN13);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float W = float(p->temp.signal.width);
    // The pairs cover a NaN on either side, infinite limits, finite values too large for an
    // integer index, and spans wholly before or wholly after the signal. A failed fit must report
    // (0, -1), the same empty span that a reset result has.
    const std::pair<float, float> inputs[] = {{nan, 300.0f},  {100.0f, nan},        {-inf, inf},
                                              {1e30f, 2e30f}, {-5000.0f, -4000.0f}, {W + 100.0f, W + 500.0f}};
    for (const auto& in : inputs) {
        SCOPED_TRACE(std::to_string(in.first) + " " + std::to_string(in.second));
        const GuardFit fit = d->refine_limits(p->temp.signal, in.first, in.second);
        EXPECT_FALSE(fit.found);
        EXPECT_EQ(fit.limits(), std::make_pair(0.0f, -1.0f));
    }

    // From the first limits the refined ones land on the bars, with the gain
    // that maps the frame's levels to the templates'.
    const GuardFit fit = d->refine_limits(p->temp.signal, p->temp.leftLimit, p->temp.rightLimit);
    // The same decoder is used after the failed calls, so this also shows that they leave nothing
    // behind that spoils a good fit.
    ASSERT_TRUE(fit.found);
    EXPECT_NEAR(fit.left, p->frame.symbolLeft, 1.5);
    EXPECT_NEAR(fit.right, p->frame.symbolRight, 1.5);
    EXPECT_GT(fit.left_gain, 1.0f);
    EXPECT_LT(fit.left_gain, 1.6f);
    // The outer limits must enclose the refined ones on both sides.
    EXPECT_LT(fit.outer_left, fit.left);
    EXPECT_GT(fit.outer_right, fit.right);
    EXPECT_GT(fit.left_level, 180.0f);
    EXPECT_GT(fit.right_level, 180.0f);
}

} // namespace

TEST_F(HMMDecodeTest, EveryTypeDecodesTheSignalAsTheFrameGaveIt) {
    // The EAN-13 decode first used to leave its contrast-normalised signal
    // behind for the next type, so a type's reading depended on the order.
    auto ean8Alone = prepare(synth::SymbolType::EAN8, "96385074", params);
    // Both frames come from the same arguments, so the only difference between the two EAN-8
    // readings is the EAN-13 decode that runs before the second.
    auto ean8After = prepare(synth::SymbolType::EAN8, "96385074", params);
    ASSERT_TRUE(ean8Alone && ean8After);
    DecodeResult alone, first, after;
    decoder(EAN8)->decode(alone, ean8Alone->temp);
    decoder(EAN13)->decode(first, ean8After->temp);
    ASSERT_TRUE(ean8After->temp.normalisedSignal.hasBuffer()); // EAN-13 got as far as the normalisation
    decoder(EAN8)->decode(after, ean8After->temp);
    EXPECT_EQ(after.barcode, alone.barcode);
    EXPECT_EQ(after.valid, alone.valid);
    // The scores are compared exactly, not within a tolerance: the same input through the same
    // steps must give the same bits.
    EXPECT_EQ(after.score, alone.score);
}

TEST_F(HMMDecodeTest, ATypeStoppedAtTheMinimumWidthLeavesTheSignalsAsTheyWere) {
    // An EAN-13 decoder asks for a wider symbol than the frame's EAN-8: it
    // stops at the width check, before it normalises anything, and the next
    // type reads the frame as if it came first.
    HMMBarcodeParameters wideOnly = params;
    wideOnly.min_barcode_width = 1.0e6f;
    HMMBarcodeDecoder strict(1, wideOnly, EAN13, symbols, guards);
    auto alone = prepare(synth::SymbolType::EAN8, "96385074", params);
    auto after = prepare(synth::SymbolType::EAN8, "96385074", params);
    ASSERT_TRUE(alone && after);
    DecodeResult expected;
    decoder(EAN8)->decode(expected, alone->temp);
    ASSERT_TRUE(expected.valid);

    const uint32_t n = after->temp.signal.width;
    const std::vector<float> signal(after->temp.signal.data, after->temp.signal.data + n);
    // The buffer is allocated in advance and filled with -7, a marker value. If the strict decoder
    // wrote its normalised signal, the count of markers below would fall short of n.
    after->temp.normalisedSignal = KiroImage<float>(n, 1);
    std::fill(after->temp.normalisedSignal.data, after->temp.normalisedSignal.data + n, -7.0f);
    DecodeResult stopped;
    strict.decode(stopped, after->temp);
    expectDriverReset(stopped);
    // The stage must still be 5, or the EAN-8 decode further down would not start from the same
    // state as one that came first.
    EXPECT_EQ(after->temp.stage, 5);
    EXPECT_LT(after->temp.refinedRight - after->temp.refinedLeft, 1.0e6f);
    EXPECT_EQ(std::vector<float>(after->temp.signal.data, after->temp.signal.data + n), signal);
    EXPECT_EQ(std::count(after->temp.normalisedSignal.data, after->temp.normalisedSignal.data + n, -7.0f),
              std::ptrdiff_t(n));
    // With the usual minimum the same decoder does normalise: the stop above
    // was the width check, not the guard checks before it.
    auto control = prepare(synth::SymbolType::EAN8, "96385074", params);
    ASSERT_TRUE(control);
    DecodeResult ignored;
    decoder(EAN13)->decode(ignored, control->temp);
    EXPECT_TRUE(control->temp.normalisedSignal.hasBuffer());

    DecodeResult next;
    decoder(EAN8)->decode(next, after->temp);
    EXPECT_EQ(next.barcode, expected.barcode);
    EXPECT_EQ(next.valid, expected.valid);
    EXPECT_EQ(next.score, expected.score);
    EXPECT_EQ(next.leftPos, expected.leftPos);
    EXPECT_EQ(next.rightPos, expected.rightPos);
}

TEST_F(HMMDecodeTest, AShortTypeWithBarsInItsQuietZonesIsNotValid) {
    // Bars of a longer symbol 2.5 to 5.5 modules outside the limits.
    std::vector<float> signal(400, 200.0f);
    // The signal is captured by reference, so each call sees the bars drawn since the one before.
    auto quiet = [&](float l, float r, float m) {
        return quietZonesLevel(KiroImageView<float>(400, 1, 400, signal.data()), l, r, m, 60.0f);
    };
    const float left = 100.0f, right = 300.0f, module = 4.0f;
    EXPECT_TRUE(quiet(left, right, module));
    // With 4 samples a module the left window runs from 100 - 22 = 78 to 100 - 10 = 90, and these
    // bars fall inside it.
    for (int x = 84; x < 88; ++x) signal[size_t(x)] = 60.0f;
    EXPECT_FALSE(quiet(left, right, module));
    std::fill(signal.begin(), signal.end(), 200.0f);
    // The right window is 310 to 322. The signal was made light again first, so only these bars
    // can cause the failure.
    for (int x = 315; x < 320; ++x) signal[size_t(x)] = 60.0f;
    EXPECT_FALSE(quiet(left, right, module));
    // A label edge beyond 5.5 modules, or windows past the signal's ends, pass.
    std::fill(signal.begin(), signal.end(), 200.0f);
    // The dark part ends at sample 75, just short of the window's outer end at 78.
    for (int x = 0; x < 76; ++x) signal[size_t(x)] = 60.0f;
    EXPECT_TRUE(quiet(left, right, module));
    // With these limits the windows would be -17 to -5 and 405 to 417, both outside the 400
    // samples, so there is nothing to hold against the symbol.
    EXPECT_TRUE(quiet(5.0f, 395.0f, module));
}
