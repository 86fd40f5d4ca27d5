#include "hmm/HMMBarcodeDecoder.h"

#include "hmm/LogFitPrior.h"
#include "hmm/QuietZones.h"
#include "hmm/ResizeSignal.h"
#include "hmm/SubpixelRefineParabola.h"
#include "models/FitLanes8.h"
#include "models/SymbolTemplateSet.h"
#include "symbology/DecodeResult.h"
#include "symbology/SymbologyTables.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <optional>

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();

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

} // namespace

HMMBarcodeDecoder::HMMBarcodeDecoder(unsigned char device_profile, const HMMBarcodeParameters& params,
                                     BCDTypes type, SymbolTemplateSet<float>& templates,
                                     SymbolTemplateSet<float>& guard_templates)
    : device_profile(device_profile), type(type), params(&params), templates(&templates),
      guard_templates(&guard_templates), format(type) {
    last_candidates.reserve(maxCandidates + 1);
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
    fit_lanes = eightFitLanes() ? 8 : 4;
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
    result.score = -inf;
    result.probability = 0.0f;
    result.leftPos = 0.0f;
    result.rightPos = -1.0f;
    result.bcType = BCT_NONE;
}

void HMMBarcodeDecoder::decode(DecodeResult& result, TempDecodeData<float>& temp) {
    reset_result(result);
    clear_candidates();
    if (!initialised || !(temp.stage > 4)) return;
    if (temp.signal.data == nullptr || temp.signal.width == 0) return;
    if (!select_blur_level(temp.blur, temp.blurHint)) return;

    const GuardFit guards = refine_limits(temp.signal, temp.leftLimit, first_right_limit(temp));
    record_guard_fit(guards, temp);
    if (!guards_usable(guards)) return;
    last_limits = {guards.left, guards.right};
    // Too narrow to read; nothing has been normalised yet, so the frame's
    // state is as the next type expects it. The result stays reset.
    const float span = guards.right - guards.left;
    if (!(span >= params->min_barcode_width)) return;

    normalise_contrast(temp.signal, guards, temp.normalisedSignal);
    const KiroImageView<float> normalised(temp.normalisedSignal);
    const std::pair<float, float> resized =
        resize_1d_signal(normalised, guards.left, guards.right, temp.resizedSignal);
    temp.resizeScale = {resized.first, resized.second};
    if (params->debug_print_limits) print_limits(guards.limits(), resized);

    const GridReading reading =
        read_on_best_grid(KiroImageView<float>(temp.resizedSignal), resized, temp.blur, result);
    temp.middle = reading.middle;
    if (!reading.reached) return;
    if (result.valid && !quiet_zones_clear(normalised, guards.limits())) {
        result.valid = false;
        result.promising = false;
    }
    const float width = float(temp.signal.width);
    result.leftPos = guards.left / width;
    result.rightPos = guards.right / width;
    temp.stage = 9;
}

bool HMMBarcodeDecoder::select_blur_level(float blur, bool hint) {
    for (SymbolTemplateSet<float>* set : {templates, guard_templates}) {
        const int index = set->find_closest_blur_index(blur, hint);
        if (index < 0) return false;
        set->select_blur_index(unsigned(index));
    }
    return true;
}

// An add-on follows EAN-13 and UPC-A symbols; the first limits may hold it.
float HMMBarcodeDecoder::first_right_limit(const TempDecodeData<float>& temp) const {
    const bool beforeAddOn = type == EAN13 && !std::isnan(temp.addOnRightLimit);
    return beforeAddOn ? temp.addOnRightLimit : temp.rightLimit;
}

// The refined limits always; the outer limits and quiet-zone levels only
// when both guards were fitted.
void HMMBarcodeDecoder::record_guard_fit(const GuardFit& guards, TempDecodeData<float>& temp) {
    temp.refinedLeft = guards.left;
    temp.refinedRight = guards.right;
    if (!guards.found) return;
    temp.limitEstimates = {guards.outer_left, guards.outer_right, guards.left_level, guards.right_level};
}

// Limits in order, apart and finite, and both guards' gains in range.
bool HMMBarcodeDecoder::guards_usable(const GuardFit& guards) const {
    const float span = guards.right - guards.left;
    if (!(span > 0.0f) || !std::isfinite(span)) return false;
    const float lo = params->min_guard_gain;
    const float hi = params->max_guard_gain;
    return lo <= guards.left_gain && guards.left_gain <= hi && lo <= guards.right_gain &&
           guards.right_gain <= hi;
}

// Gain and offset run linearly from the left guard's fit to the right
// guard's, which brings the signal to the templates' intensity units. The
// result goes to a buffer of its own: the frame's signal stays as it came for
// the types decoded after this one.
void HMMBarcodeDecoder::normalise_contrast(const KiroImageView<float>& signal, const GuardFit& guards,
                                           KiroImage<float>& out) {
    const float L = guards.left;
    const float span = guards.right - L;
    const float sg = (guards.right_gain - guards.left_gain) / span;
    const float so = (guards.right_offset - guards.left_offset) / span;
    const float g0 = guards.left_gain - L * sg;
    const float o0 = guards.left_offset - L * so;
    const uint32_t n = signal.width;
    if (out.width != n || !out.hasBuffer()) out = KiroImage<float>(n, 1);
    const float* raw = signal.data;
    float* s = out.data;
    for (uint32_t k = 0; k < n; ++k) {
        const float x = float(k);
        s[k] = (x * sg + g0) * raw[k] + (so * x + o0);
    }
}

void HMMBarcodeDecoder::print_limits(std::pair<float, float> limits, std::pair<float, float> resized) {
    std::cout << "barcode start at: " << limits.first << "\n"
              << "barcode stop at:  " << limits.second << "\n"
              << "resized barcode start at: " << resized.first << "\n"
              << "resized barcode stop at:  " << resized.second << std::endl;
}

// The straight grid first; a symbol seen in perspective that it does not
// read gets a second try on the grid bent through its middle guard. A middle
// within a module of the straight grid's is left to the shifts.
HMMBarcodeDecoder::GridReading HMMBarcodeDecoder::read_on_best_grid(const KiroImageView<float>& signal,
                                                                    std::pair<float, float> limits,
                                                                    float blur, DecodeResult& result) {
    GridReading straight{read_resized(signal, limits, straightGrid, blur, result), straightGrid};
    if (result.valid) return straight;
    const float middle = fit_middle_guard(signal, limits.first, limits.second);
    const float module = (limits.second - limits.first) / float(format.total_modules());
    const float straightMiddle = 0.5f * (limits.first + limits.second);
    if (!(std::fabs(middle - straightMiddle) > module)) return straight;
    DecodeResult warped;
    reset_result(warped);
    if (!read_resized(signal, limits, middle, blur, warped)) return straight;
    if (!(warped.valid || !straight.reached || warped.score > result.score)) return straight;
    result = warped;
    return {true, middle};
}

// An EAN-8 or UPC-E found inside a longer symbol has bars where its quiet
// zones should be; in template units the guard's contrast is 150. An EAN-13
// has no longer symbol to sit in.
bool HMMBarcodeDecoder::quiet_zones_clear(const KiroImageView<float>& normalised,
                                          std::pair<float, float> limits) const {
    if (type == EAN13) return true;
    constexpr float quietZoneRange = 60.0f;
    const float module = (limits.second - limits.first) / float(format.total_modules());
    return quietZonesLevel(normalised, limits.first, limits.second, module, quietZoneRange);
}

// The observation stage, the network and the reading on the resampled
// signal, on the straight grid or the one bent through middle. False when a
// digit had no clear candidate and the network was not run.
bool HMMBarcodeDecoder::read_resized(const KiroImageView<float>& signal, std::pair<float, float> limits,
                                     float middle, float blur, DecodeResult& result) {
    partial_decode_all(signal, limits.first, limits.second, partial_decodes, middle);
    if (!(smallest_digit_margin() >= params->min_digit_margin)) return false;
    graph.initialize();
    graph.calibrate(BeliefPropagation::BPMode(params->bp_mode));
    extract_bp_belief_all(partial_decodes, result);
    score_reading(blur, result);
    return true;
}

// The smallest lead of a digit's best candidate over the ones dropped; NaN
// when any digit's lead is NaN.
float HMMBarcodeDecoder::smallest_digit_margin() const {
    float smallest = 3.40282347e+38f;
    for (size_t i = 0; i < format.size(); ++i) {
        if (!format.is_digit[i]) continue;
        const float margin = partial_decodes[i].margin;
        if (std::isnan(margin) || margin < smallest) smallest = margin;
        if (std::isnan(smallest)) break;
    }
    return smallest;
}

// The reading's final log score (blur bonus, the type's factor), its caller
// type, probability and validity.
void HMMBarcodeDecoder::score_reading(float blur, DecodeResult& result) const {
    if (blur <= params->low_blur_threshold) result.score += params->low_blur_bonus;
    // A UPC-A number read as EAN-13.
    if (result.barcode.size() == 13 && result.barcode[0] == '0') result.barcode.erase(0, 1);
    switch (type) {
    case EAN13:
        result.bcType = result.barcode.size() == 12 ? BCT_UPCA : BCT_EAN13;
        result.score *= params->ean13_score_factor;
        break;
    case EAN8:
        result.bcType = BCT_EAN8;
        result.score *= params->ean8_score_factor;
        break;
    case UPCE:
        result.bcType = BCT_UPCE;
        result.score *= params->upce_score_factor;
        break;
    default:
        result.bcType = BCT_NONE;
        break;
    }
    result.probability = std::exp(result.score);
    result.valid = result.score >= params->valid_log_score;
    result.promising = result.valid || result.score >= params->promising_log_score;
}

// Slides the left guard template rightwards and the right guard template
// leftwards over +-half samples around the first limits, scoring each window
// by minus its fit cost, and refines the best window of each side to the
// parabola vertex. The guard windows include the templates' paddings, so the
// module width follows from the distance of their outer ends.
GuardFit HMMBarcodeDecoder::refine_limits(const KiroImageView<float>& signal, float left, float right) {
    const GuardFit failed;
    const std::optional<GuardWindows> windows = guard_windows(signal, left, right);
    if (!windows) return failed;
    const GuardWindows& w = *windows;

    guard_scores_left.assign(size_t(w.count), -1000.0f);
    guard_scores_right.assign(size_t(w.count), -1000.0f);
    guard_fits_left.assign(size_t(w.count), Template::FitResult{});
    guard_fits_right.assign(size_t(w.count), Template::FitResult{});
    GuardSide leftSide{w.left_guard, w.left_start, 1, w.left_length, guard_scores_left, guard_fits_left};
    GuardSide rightSide{w.right_guard,  w.right_start,      -1,
                        w.right_length, guard_scores_right, guard_fits_right};
    for (int64_t k = 0; k < w.count; ++k) {
        fit_guard_window(signal, leftSide, k);
        fit_guard_window(signal, rightSide, k);
    }
    if (leftSide.best < 0 || rightSide.best < 0) return failed;

    const RefinedWindow l = refine_guard_window(leftSide, w.count);
    const RefinedWindow r = refine_guard_window(rightSide, w.count);
    // The outer ends of the two best windows.
    const float Lp = left + (float(leftSide.best - w.half) + l.shift) - float(w.padding);
    const float Rp = right - ((float(rightSide.best - w.half) + r.shift) - float(w.padding));

    const Template& Tl = *w.left_guard;
    const Template& Tr = *w.right_guard;
    const float module = (Rp - Lp) / float(int64_t(Tl.get_left_padding()) + int64_t(Tl.get_right_padding()) +
                                           int64_t(format.total_modules()));
    GuardFit fit;
    fit.found = true;
    fit.left = Lp + float(Tl.get_left_padding()) * module;
    fit.right = Rp - float(Tr.get_right_padding()) * module;
    fit.outer_left = -2.5f * module + fit.left;
    fit.outer_right = 2.5f * module + fit.right;
    fit.left_level = sampleAt(signal, fit.outer_left);
    fit.right_level = sampleAt(signal, fit.outer_right);
    fit.left_gain = l.gain;
    fit.left_offset = l.offset;
    fit.right_gain = r.gain;
    fit.right_offset = r.offset;
    fit.guard_score = l.score + r.score;
    return fit;
}

// The search range and the two guards' windows for the first limits; none
// when the signal, the format or the guard templates are missing, or the
// limits cannot place a window.
std::optional<HMMBarcodeDecoder::GuardWindows>
HMMBarcodeDecoder::guard_windows(const KiroImageView<float>& signal, float left, float right) const {
    const int64_t width = signal.width;
    if (width == 0 || signal.data == nullptr || format.size() == 0) return std::nullopt;
    // Limits that are not finite, or beyond the range where floats still
    // count samples, cannot place a window.
    constexpr float largest = 16777216.0f;
    if (!(std::fabs(left) <= largest && std::fabs(right) <= largest)) return std::nullopt;

    GuardWindows w;
    w.half =
        saturatingFloor(float(width) * (params->expected_right_fraction - params->expected_left_fraction) *
                            params->guard_search_fraction +
                        0.5f);
    if (w.half < 0 || w.half > width) return std::nullopt;
    w.count = 2 * w.half + 1;
    w.left_guard = guard_templates->get_symbol_template(0);
    w.right_guard = guard_templates->get_symbol_template(1);
    if (w.left_guard == nullptr || w.right_guard == nullptr) return std::nullopt;

    const float p = (right - left) / float(format.total_modules());
    w.left_length = saturatingFloor(float(w.left_guard->get_n_samples()) * p + 0.5f);
    w.right_length = saturatingFloor(float(w.right_guard->get_n_samples()) * p + 0.5f);
    w.padding = saturatingFloor(float(w.left_guard->get_left_padding()) * p + 0.5f);
    // At shift k the left window starts k samples right of its first start
    // and the right window ends k samples left of its first end (the left
    // guard's padding serves on both sides).
    w.left_start = saturatingFloor(left + 0.5f) - w.half - w.padding;
    const int64_t rightEnd = saturatingFloor(right + 0.5f) + w.half + w.padding;
    w.right_start = rightEnd - w.right_length + 1;
    return w;
}

// Fits the side's guard to its window at shift k, when the window lies
// inside the signal, and keeps the best shift.
void HMMBarcodeDecoder::fit_guard_window(const KiroImageView<float>& signal, GuardSide& side, int64_t k) {
    const int64_t start = side.first_start + side.direction * k;
    const int64_t end = start + side.length - 1;
    if (!(end < int64_t(signal.width) && start >= 0)) return;
    Template::FitResult& fit = side.fits[size_t(k)];
    side.guard->fit_signal(signal, float(start), float(end), fit, true);
    float& score = side.scores[size_t(k)];
    score = -fit.cost;
    if (score > side.best_score) {
        side.best_score = score;
        side.best = k;
    }
}

// The best window refined to the parabola vertex through its neighbours'
// scores, its gain and offset moved towards the neighbour on that side.
// Without two neighbours on each side the window itself is taken, at its
// outer end (offset 0).
HMMBarcodeDecoder::RefinedWindow HMMBarcodeDecoder::refine_guard_window(const GuardSide& side,
                                                                        int64_t count) {
    const int64_t k = side.best;
    const Template::FitResult& best = side.fits[size_t(k)];
    RefinedWindow r{0.0f, side.scores[size_t(k)], best.a, best.b};
    if (!(2 <= k && k <= count - 2)) return r;
    const std::pair<float, float> v =
        subpixel_refine_parabola(side.scores[size_t(k - 1)], r.score, side.scores[size_t(k + 1)]);
    const float o = v.first;
    r.shift = o;
    r.score = v.second;
    if (o > 0) {
        const Template::FitResult& n = side.fits[size_t(k + 1)];
        r.gain = (1 - o) * r.gain + o * n.a;
        r.offset = (1 - o) * r.offset + o * n.b;
    } else {
        const Template::FitResult& n = side.fits[size_t(k - 1)];
        r.gain = (1 + o) * r.gain - o * n.a;
        r.offset = (1 + o) * r.offset - o * n.b;
    }
    return r;
}
