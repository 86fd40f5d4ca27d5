#include "hmm/HMMBarcodeDecoder.h"

#include "hmm/LogFitPrior.h"
#include "hmm/QuietZones.h"
#include "hmm/ResizeSignal.h"
#include "hmm/SubpixelRefineParabola.h"
#include "models/SymbolTemplateSet.h"
#include "symbology/DecodeResult.h"
#include "symbology/SymbologyTables.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// floor(x) as a 64-bit integer, saturated far beyond any signal length, so
// that non-finite or absurd limits never reach an undefined conversion (NaN
// gives the lower bound).
int64_t saturatingFloor(float x) {
    constexpr float limit = 1.0e15f;
    if (!(x > -limit)) return -int64_t(limit);
    if (x >= limit) return int64_t(limit);
    return int64_t(std::floor(x));
}

// The sample nearest to x, clamped to the signal.
float sampleAt(const KiroImageView<float>& signal, float x) {
    const int64_t i = saturatingFloor(x + 0.5f);
    const int64_t last = int64_t(signal.width) - 1;
    return signal.data[i <= 0 ? 0 : std::min(i, last)];
}

// Refines the best guard window k to a sub-sample offset (returned) by the
// parabola through its neighbours' scores, and moves its score, gain and
// offset towards the neighbour on that side. Without two neighbours on each
// side the window itself is taken, at its outer end (offset 0).
float refineGuardFit(const std::vector<float>& scores, const std::vector<SymbolTemplate<float>::FitResult>& fits,
                     int64_t k, int64_t count, float& score, float& gain, float& offset) {
    if (!(2 <= k && k <= count - 2)) return 0.0f;
    const std::pair<float, float> v = subpixel_refine_parabola(scores[size_t(k - 1)], score, scores[size_t(k + 1)]);
    const float o = v.first;
    score = v.second;
    const SymbolTemplate<float>::FitResult& n = o > 0 ? fits[size_t(k + 1)] : fits[size_t(k - 1)];
    if (o > 0) {
        gain = (1 - o) * gain + o * n.a;
        offset = (1 - o) * offset + o * n.b;
    } else {
        gain = (1 + o) * gain - o * n.a;
        offset = (1 + o) * offset - o * n.b;
    }
    return o;
}

} // namespace

HMMBarcodeDecoder::HMMBarcodeDecoder(unsigned char device_profile, const HMMBarcodeParameters& params,
                                     BCDTypes type, SymbolTemplateSet<float>& templates,
                                     SymbolTemplateSet<float>& guard_templates)
    : device_profile(device_profile), type(type), params(&params), templates(&templates),
      guard_templates(&guard_templates), format(type) {
    size_t most = 0;
    for (const std::vector<uint8_t>& allowed : format.allowed_symbols) most = std::max(most, allowed.size());
    const size_t scratch = most * size_t(shift_count());
    shift_scores.assign(scratch, 0.0f);
    shift_gains.assign(scratch, 0.0f);
    shift_offsets.assign(scratch, 0.0f);
    shift_left_levels.assign(size_t(shift_count()), 0.0f);
    shift_right_levels.assign(size_t(shift_count()), 0.0f);
    shift_edges_inside.assign(size_t(shift_count()), 0);
    candidate_totals.assign(most, {0.0f, 0});

    // A type without positions has nothing to decode and stays uninitialised.
    if (format.size() == 0) return;
    init_bp();
    fill_bp_potentials();
    init_partial_decodes();
    initialised = true;
    initFirstDigitTables();
}

HMMBarcodeDecoder::~HMMBarcodeDecoder() = default;

int HMMBarcodeDecoder::shift_steps() const {
    return std::max(0, params->max_shift_steps);
}

size_t HMMBarcodeDecoder::kept_count(size_t position) const {
    const size_t allowed = format.allowed_symbols[position].size();
    const size_t limit = size_t(std::max(1, params->max_symbol_candidates));
    return std::min(allowed, limit);
}

std::pair<float, float> HMMBarcodeDecoder::resize_1d_signal(const KiroImageView<float>& signal, float left,
                                                            float right, KiroImage<float>& out) const {
    return ::resize_1d_signal(*params, signal, left, right, out);
}

float HMMBarcodeDecoder::compute_log_fit_prior(float a, float d) const {
    return ::compute_log_fit_prior(*params, a, d);
}

void HMMBarcodeDecoder::reset_result(DecodeResult& result) {
    result.valid = false;
    result.promising = false;
    result.barcode.clear();
    result.score = -kInf;
    result.probability = 0.0f;
    result.leftPos = 0.0f;
    result.rightPos = -1.0f;
    result.bcType = -1;
}

void HMMBarcodeDecoder::decode(DecodeResult& result, TempDecodeData<float>& temp) {
    reset_result(result);

    if (!initialised || !(temp.stage > 4)) return;
    if (temp.signal.data == nullptr || temp.signal.width == 0) return;
    for (SymbolTemplateSet<float>* set : {templates, guard_templates}) {
        const int index = set->find_closest_blur_index(temp.blur, temp.blurHint);
        if (index < 0) return;
        set->select_blur_index(unsigned(index));
    }

    float gl = 0, ol = 0, gr = 0, orr = 0, guardScore = 0;
    std::array<float, 4>& limits = temp.limitEstimates;
    // An add-on follows EAN-13 and UPC-A symbols; the first limits may hold it.
    const bool beforeAddOn = type == EAN13 && !std::isnan(temp.addOnRightLimit);
    const float firstRight = beforeAddOn ? temp.addOnRightLimit : temp.rightLimit;
    const std::pair<float, float> refined = refine_limits(temp.signal, temp.leftLimit, firstRight, limits[2],
                                                          limits[3], limits[0], limits[1], gl, ol, gr, orr,
                                                          guardScore);
    const float L = refined.first;
    const float R = refined.second;
    temp.refinedLeft = L;
    temp.refinedRight = R;

    // Limits in the wrong order, on top of each other or not finite.
    const float span = R - L;
    if (!(span > 0.0f) || !std::isfinite(span)) return;
    const float lo = params->min_guard_gain;
    const float hi = params->max_guard_gain;
    if (!(lo <= gl && gl <= hi && lo <= gr && gr <= hi)) return;

    // Gain and offset run linearly from the left guard's fit to the right
    // guard's, which brings the signal to the templates' intensity units.
    const float sg = (gr - gl) / span;
    const float so = (orr - ol) / span;
    const float g0 = gl - L * sg;
    const float o0 = ol - L * so;
    // The normalised signal goes to a buffer of its own: the frame's signal
    // stays as it came for the types decoded after this one.
    const uint32_t n = temp.signal.width;
    if (temp.normalisedSignal.width != n || !temp.normalisedSignal.hasBuffer())
        temp.normalisedSignal = KiroImage<float>(n, 1);
    const float* raw = temp.signal.data;
    float* s = temp.normalisedSignal.data;
    for (uint32_t k = 0; k < n; ++k) {
        const float x = float(k);
        s[k] = (x * sg + g0) * raw[k] + (so * x + o0);
    }

    if (!(span >= params->min_barcode_width)) {
        result.rightPos = -1.0f;
        result.promising = false;
        result.leftPos = 0.0f;
        result.valid = false;
        return;
    }

    const std::pair<float, float> resized =
        resize_1d_signal(KiroImageView<float>(temp.normalisedSignal), L, R, temp.resizedSignal);
    temp.resizeScale = {resized.first, resized.second};
    if (params->debug_print_limits) {
        std::cout << "barcode start at: " << L << "\n"
                  << "barcode stop at:  " << R << "\n"
                  << "resized barcode start at: " << resized.first << "\n"
                  << "resized barcode stop at:  " << resized.second << std::endl;
    }

    // The straight grid first; a symbol seen in perspective that it does not
    // read gets a second try on the grid bent through its middle guard.
    const KiroImageView<float> resizedView(temp.resizedSignal);
    temp.middle = kStraight;
    bool reached = read_resized(resizedView, resized, kStraight, temp.blur, result);
    if (!result.valid) {
        const float middle = fit_middle_guard(resizedView, resized.first, resized.second);
        const float module = (resized.second - resized.first) / float(format.total_modules());
        const float straightMiddle = 0.5f * (resized.first + resized.second);
        // A middle within a module of the straight grid's is left to the shifts.
        if (std::fabs(middle - straightMiddle) > module) {
            DecodeResult warped;
            reset_result(warped);
            if (read_resized(resizedView, resized, middle, temp.blur, warped) &&
                (warped.valid || !reached || warped.score > result.score)) {
                result = warped;
                temp.middle = middle;
                reached = true;
            }
        }
    }
    if (!reached) return;
    // An EAN-8 or UPC-E found inside a longer symbol has bars where its
    // quiet zones should be; in template units the guard's contrast is 150.
    constexpr float kQuietZoneRange = 60.0f;
    if (type != EAN13 && result.valid &&
        !quietZonesLevel(KiroImageView<float>(temp.normalisedSignal), L, R, span / float(format.total_modules()),
                         kQuietZoneRange)) {
        result.valid = false;
        result.promising = false;
    }
    const float width = float(temp.signal.width);
    result.leftPos = L / width;
    result.rightPos = R / width;
    temp.stage = 9;
}

// The observation stage, the network and the reading on the resampled
// signal, on the straight grid or the one bent through middle. False when a
// digit had no clear candidate and the network was not run.
bool HMMBarcodeDecoder::read_resized(const KiroImageView<float>& signal, std::pair<float, float> limits,
                                     float middle, float blur, DecodeResult& result) {
    partial_decode_all(signal, limits.first, limits.second, partial_decodes, middle);

    // Every digit needs a candidate clearly ahead of the dropped ones.
    float smallest = 3.40282347e+38f;
    for (size_t i = 0; i < format.size(); ++i) {
        if (!format.is_digit[i]) continue;
        const float margin = partial_decodes[i].margin;
        if (std::isnan(margin) || margin < smallest) smallest = margin;
        if (std::isnan(smallest)) break;
    }
    if (!(smallest >= params->min_digit_margin)) return false;

    graph.initialize();
    graph.calibrate(BeliefPropagation::BPMode(params->bp_mode));
    extract_bp_belief_all(partial_decodes, result);

    if (blur <= params->low_blur_threshold) result.score += params->low_blur_bonus;
    // A UPC-A number read as EAN-13.
    if (result.barcode.size() == 13 && result.barcode[0] == '0') result.barcode.erase(0, 1);
    switch (type) {
    case EAN13:
        result.bcType = result.barcode.size() == 12 ? 1 : 0;
        result.score *= params->ean13_score_factor;
        break;
    case EAN8:
        result.bcType = 2;
        result.score *= params->ean8_score_factor;
        break;
    case UPCE:
        result.bcType = 3;
        result.score *= params->upce_score_factor;
        break;
    default:
        result.bcType = -1;
        break;
    }
    result.probability = std::exp(result.score);
    result.valid = result.score >= params->valid_log_score;
    result.promising = result.valid || result.score >= params->promising_log_score;
    return true;
}

// Slides the left guard template rightwards and the right guard template
// leftwards over +-half samples around the first limits, scoring each window
// by minus its fit cost, and refines the best window of each side to the
// parabola vertex. The guard windows include the templates' paddings, so the
// module width follows from the distance of their outer ends.
std::pair<float, float> HMMBarcodeDecoder::refine_limits(const KiroImageView<float>& signal, float left,
                                                         float right, float& left_level, float& right_level,
                                                         float& outer_left, float& outer_right,
                                                         float& left_gain, float& left_offset,
                                                         float& right_gain, float& right_offset,
                                                         float& guard_score) {
    const std::pair<float, float> failed(0.0f, -1.0f);
    const int64_t width = signal.width;
    if (width == 0 || signal.data == nullptr || format.size() == 0) return failed;
    // Limits that are not finite, or beyond the range where floats still
    // count samples, cannot place a window.
    constexpr float kLargest = 16777216.0f;
    if (!(std::fabs(left) <= kLargest && std::fabs(right) <= kLargest)) return failed;

    const int64_t half =
        saturatingFloor(float(width) * (params->expected_right_fraction - params->expected_left_fraction) *
                            params->guard_search_fraction +
                        0.5f);
    if (half < 0 || half > width) return failed;
    const int64_t count = 2 * half + 1;
    const float M = float(format.total_modules());
    const float p = (right - left) / M;

    Template* Tl = guard_templates->get_symbol_template(0);
    Template* Tr = guard_templates->get_symbol_template(1);
    if (Tl == nullptr || Tr == nullptr) return failed;
    const int64_t nl = saturatingFloor(float(Tl->get_n_samples()) * p + 0.5f);
    const int64_t nr = saturatingFloor(float(Tr->get_n_samples()) * p + 0.5f);
    const int64_t pl = saturatingFloor(float(Tl->get_left_padding()) * p + 0.5f);

    guard_scores_left.assign(size_t(count), -1000.0f);
    guard_scores_right.assign(size_t(count), -1000.0f);
    guard_fits_left.assign(size_t(count), Template::FitResult{});
    guard_fits_right.assign(size_t(count), Template::FitResult{});
    std::vector<float>& sL = guard_scores_left;
    std::vector<float>& sR = guard_scores_right;
    std::vector<Template::FitResult>& fL = guard_fits_left;
    std::vector<Template::FitResult>& fR = guard_fits_right;
    const int64_t Li = saturatingFloor(left + 0.5f);
    const int64_t Ri = saturatingFloor(right + 0.5f);

    int64_t kL = -1;
    int64_t kR = -1;
    float bestL = -kInf;
    float bestR = -kInf;
    for (int64_t k = 0; k < count; ++k) {
        const int64_t startL = Li - half - pl + k;
        const int64_t endL = startL + nl - 1;
        if (endL < width && startL >= 0) {
            Tl->fit_signal(signal, float(startL), float(endL), fL[size_t(k)], true);
            sL[size_t(k)] = -fL[size_t(k)].cost;
            if (sL[size_t(k)] > bestL) {
                bestL = sL[size_t(k)];
                kL = k;
            }
        }
        const int64_t endR = Ri + half + pl - k;
        const int64_t startR = endR - nr + 1;
        if (endR < width && startR >= 0) {
            Tr->fit_signal(signal, float(startR), float(endR), fR[size_t(k)], true);
            sR[size_t(k)] = -fR[size_t(k)].cost;
            if (sR[size_t(k)] > bestR) {
                bestR = sR[size_t(k)];
                kR = k;
            }
        }
    }
    if (kL < 0 || kR < 0) return failed;

    left_gain = fL[size_t(kL)].a;
    left_offset = fL[size_t(kL)].b;
    right_gain = fR[size_t(kR)].a;
    right_offset = fR[size_t(kR)].b;
    float bl = sL[size_t(kL)];
    float br = sR[size_t(kR)];

    const float oL = refineGuardFit(sL, fL, kL, count, bl, left_gain, left_offset);
    const float Lp = left + (float(kL - half) + oL) - float(pl);

    const float oR = refineGuardFit(sR, fR, kR, count, br, right_gain, right_offset);
    const float Rp = right - ((float(kR - half) + oR) - float(pl));

    const float module =
        (Rp - Lp) / float(int64_t(Tl->get_left_padding()) + int64_t(Tl->get_right_padding()) + int64_t(M));
    const float refinedLeft = Lp + float(Tl->get_left_padding()) * module;
    const float refinedRight = Rp - float(Tr->get_right_padding()) * module;
    outer_left = -2.5f * module + refinedLeft;
    outer_right = 2.5f * module + refinedRight;
    left_level = sampleAt(signal, outer_left);
    right_level = sampleAt(signal, outer_right);
    guard_score = bl + br;
    return {refinedLeft, refinedRight};
}
