// The observation stage: every allowed symbol of every position is fitted to
// the resampled signal at 2K + 1 shifted placements.
#include "hmm/HMMBarcodeDecoder.h"

#include "hmm/NanSafeOrder.h"
#include "models/FitLanes8.h"
#include "models/SymbolTemplateSet.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

using BeliefPropagation::BPVariableSet;

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();

// Score of a placement whose template window or edge samples would reach
// outside the signal, and of a candidate that no placement explains: low
// enough never to win, finite so that the network stays finite.
constexpr float impossible = -1000.0f;

// i (a whole number) names a sample of a signal of this width.
bool isSampleIndex(float i, uint32_t width) {
    return i >= 0.0f && i < float(width);
}

// i clamped to the signal's samples (0 for NaN); width > 0.
size_t clampedIndex(float i, uint32_t width) {
    if (!(i > 0.0f)) return 0;
    if (i >= float(width - 1)) return width - 1;
    return size_t(i);
}

float normalLog(float d, float sigma) {
    return -0.5f * ((d / sigma) * (d / sigma) + 1.837877f) - std::log(sigma);
}

float boundaryLog(int model, float d, float sigma) {
    if (model == 1) return normalLog(d, sigma);
    if (model == 3) {
        const float beta = sigma * 0.70710677f;
        return -0.6931472f - std::log(beta) - std::fabs(d) / beta;
    }
    return 0.0f;
}

// Where module m of M lies on the quadratic through the left limit (module
// 0), the middle (module M / 2) and the right limit (module M).
float warpedPosition(float m, float M, float left, float middle, float right) {
    const float u = m / M;
    return left * (1.0f - u) * (1.0f - 2.0f * u) + middle * 4.0f * u * (1.0f - u) +
           right * u * (2.0f * u - 1.0f);
}

} // namespace

void HMMBarcodeDecoder::partial_decode_digit(const KiroImageView<float>& signal, unsigned position,
                                             float left, float right, PartialDigitDecode& pd, float middle) {
    const SymbolPlacement at = place_symbol(position, left, right, middle);
    if (params->debug_print_positions) print_position(position, at);
    sample_edge_levels(signal, at);
    // The candidates of a position mostly share their length and margins,
    // and so the window they are fitted to at each shift.
    shift_windows.resize(size_t(shift_count()));
    for (ShiftWindow& w : shift_windows) w.valid = false;
    for (LaneWindows& w : lane_windows) w.valid = false;
    fit_prior_terms = FitPriorTerms(*params);
    const std::vector<uint8_t>& allowed = format.allowed_symbols[position];
    const size_t C = allowed.size();
    for (size_t k = 0; k < C; ++k) fit_candidate(signal, at, templates->get_symbol_template(allowed[k]), k);
    rank_candidates(C);
    // The lead of the best candidate over the first one not kept (over the
    // last one when all are kept).
    const size_t beyond = std::min(C - 1, size_t(std::max(0, params->max_symbol_candidates)));
    pd.margin = candidate_totals[0].first - candidate_totals[beyond].first;
    for (size_t rank = 0; rank < pd.symbols.size(); ++rank) {
        const size_t k = size_t(candidate_totals[rank].second);
        pd.symbols[rank] = allowed[k];
        const BestShift best = write_observation(k, rank, *pd.position_potential);
        store_fit_statistics(k, rank, best, pd);
    }
}

// A straight grid between the limits, or the warped one of a symbol seen in
// perspective, whose local module width is that of the position itself.
HMMBarcodeDecoder::SymbolPlacement HMMBarcodeDecoder::place_symbol(unsigned position, float left, float right,
                                                                   float middle) const {
    const float M = float(format.total_modules());
    const std::pair<uint32_t, uint32_t>& range = format.module_ranges[position];
    SymbolPlacement at;
    at.module = (right - left) / M;
    at.start = left + float(range.first) * at.module;
    at.end = left + float(range.second) * at.module;
    if (!std::isnan(middle)) {
        at.start = warpedPosition(float(range.first), M, left, middle, right);
        at.end = warpedPosition(float(range.second), M, left, middle, right);
        at.module = (at.end - at.start) / float(range.second - range.first);
    }
    at.step = at.module * params->shift_step;
    return at;
}

void HMMBarcodeDecoder::print_position(unsigned position, const SymbolPlacement& at) const {
    std::cout << format.names[position] << ": [" << at.start << ", " << at.end << ")" << std::endl;
    std::cout << "\tValid Symbols: ";
    for (uint8_t code : format.allowed_symbols[position]) std::cout << unsigned(code) << " ";
    std::cout << std::endl;
}

// The signal just inside the symbol's two edges at each shift, the same for
// every candidate; where an edge lies off the signal the placement is
// impossible and the level is read at the nearest sample.
void HMMBarcodeDecoder::sample_edge_levels(const KiroImageView<float>& signal, const SymbolPlacement& at) {
    const int K = shift_steps();
    const uint32_t width = signal.width;
    for (int j = 0; j < shift_count(); ++j) {
        const float s = float(j - K);
        const float li = std::floor(at.start + s * at.step + 0.5f);
        const float ri = std::floor(at.end + s * at.step + 0.5f) - 1.0f;
        shift_edges_inside[size_t(j)] = isSampleIndex(li, width) && isSampleIndex(ri, width);
        shift_left_levels[size_t(j)] = width > 0 ? signal.data[clampedIndex(li, width)] : 0.0f;
        shift_right_levels[size_t(j)] = width > 0 ? signal.data[clampedIndex(ri, width)] : 0.0f;
    }
}

// The samples of T's window at shift j, taken for an earlier candidate of
// the same length and margins or now.
const HMMBarcodeDecoder::ShiftWindow& HMMBarcodeDecoder::window_samples(const KiroImageView<float>& signal,
                                                                        const Template* T, int j, float start,
                                                                        float end) {
    ShiftWindow& w = shift_windows[size_t(j)];
    const unsigned n = T->get_n_samples();
    if (!w.valid || w.n != n || w.left != T->get_left_padding() || w.right != T->get_right_padding()) {
        w.values.resize(n);
        w.mean = Template::sample_window(signal, start, end, n, w.values.data());
        w.n = n;
        w.left = T->get_left_padding();
        w.right = T->get_right_padding();
        w.valid = true;
    }
    return w;
}

// Candidate k's template T (null when the set lacks it) at every shift: the
// likelihood of its window plus the prior on the fit, and the fit's gain and
// offset. A placement whose window or edges leave the signal is impossible.
// The windows of the other shifts are fitted side by side, fit_lanes at a
// time.
void HMMBarcodeDecoder::fit_candidate(const KiroImageView<float>& signal, const SymbolPlacement& at,
                                      Template* T, size_t k) {
    const int K = shift_steps();
    const int S = shift_count();
    const float l = T ? float(T->get_left_padding()) : 0.0f;
    const float r = T ? float(T->get_right_padding()) : 0.0f;
    int pending[8];
    unsigned count = 0;
    size_t group = 0;
    for (int j = 0; j < S; ++j) {
        const float s = float(j - K);
        const float a0 = at.start + s * at.step;
        const float b0 = at.end + s * at.step;
        const float windowStart = a0 - l * at.module;
        const float windowEnd = b0 + r * at.module;
        const size_t index = k * size_t(S) + size_t(j);
        // The likelihood interpolates between sample floor(x) and the next
        // one; keep a sample of room for the rounding of its position.
        const bool inside = T != nullptr && shift_edges_inside[size_t(j)] && windowStart >= 0.0f &&
                            windowEnd <= float(signal.width) - 2.0f;
        if (!inside) {
            shift_scores[index] = impossible;
            shift_gains[index] = 1.0f;
            shift_offsets[index] = 0.0f;
            continue;
        }
        if (!T->can_fit(signal)) {
            Template::FitResult fit;
            const float ll = T->fit_and_score(signal, windowStart, windowEnd, fit);
            store_shift_fit(index, fit, ll);
            continue;
        }
        window_samples(signal, T, j, windowStart, windowEnd);
        pending[count++] = j;
        if (count == fit_lanes) {
            fit_shift_lanes(pending, count, T, k, group++);
            count = 0;
        }
    }
    if (count > 0) fit_shift_lanes(pending, count, T, k, group);
}

// The windows of T at `count` (1 to fit_lanes) shifts, sampled for T,
// interleaved; the lanes past count repeat the last window. Group g of a
// candidate's shifts is kept in slot g for the next candidate.
const HMMBarcodeDecoder::LaneWindows&
HMMBarcodeDecoder::interleaved_windows(const int* shifts, unsigned count, const Template* T, size_t group) {
    if (lane_windows.size() <= group) lane_windows.resize(group + 1);
    LaneWindows& f = lane_windows[group];
    const unsigned n = T->get_n_samples();
    if (f.valid && f.count == count && f.n == n && f.left == T->get_left_padding() &&
        f.right == T->get_right_padding() && std::equal(shifts, shifts + count, f.shifts))
        return f;
    const unsigned L = fit_lanes;
    f.values.resize(L * size_t(n));
    for (unsigned q = 0; q < L; ++q) {
        const int j = shifts[std::min(q, count - 1)];
        const ShiftWindow& w = shift_windows[size_t(j)];
        for (unsigned i = 0; i < n; ++i) f.values[L * size_t(i) + q] = w.values[i];
        f.means[q] = w.mean;
        f.shifts[q] = j;
    }
    f.count = count;
    f.n = n;
    f.left = T->get_left_padding();
    f.right = T->get_right_padding();
    f.valid = true;
    return f;
}

// Candidate k's windows at `count` (1 to fit_lanes) shifts fitted side by
// side; one at a time for a template without the tables that takes.
void HMMBarcodeDecoder::fit_shift_lanes(const int* shifts, unsigned count, Template* T, size_t k,
                                        size_t group) {
    const LaneWindows& windows = interleaved_windows(shifts, count, T, group);
    Template::FitResult fits[8];
    float scores[8];
    const bool together = fit_lanes == 8
                              ? T->fit_and_score_eight(windows.values.data(), windows.means, fits, scores)
                              : T->fit_and_score_four(windows.values.data(), windows.means, fits, scores);
    const size_t S = size_t(shift_count());
    for (unsigned q = 0; q < count; ++q) {
        const ShiftWindow& w = shift_windows[size_t(shifts[q])];
        if (!together) scores[q] = T->fit_and_score(w.values.data(), w.mean, fits[q]);
        store_shift_fit(k * S + size_t(shifts[q]), fits[q], scores[q]);
    }
}

// A fit's score at one shift: its likelihood plus the prior on the fit.
void HMMBarcodeDecoder::store_shift_fit(size_t index, const Template::FitResult& fit, float ll) {
    const float prior =
        ::compute_log_fit_prior(fit_prior_terms, fit.a, (fit.a - 1.0f) * fit.signal_mean + fit.b);
    const float score = ll + prior;
    shift_scores[index] = std::isnan(score) ? -inf : score;
    shift_gains[index] = fit.a;
    shift_offsets[index] = fit.b;
}

// Each of the first C candidates' total over its shifts (log-sum-exp), best
// first.
void HMMBarcodeDecoder::rank_candidates(size_t C) {
    const int S = shift_count();
    for (size_t k = 0; k < C; ++k) {
        const float* scores = &shift_scores[k * size_t(S)];
        float best = scores[0];
        for (int j = 1; j < S; ++j)
            if (scores[j] > best) best = scores[j];
        float total = best;
        if (best != -inf) {
            float sum = 0.0f;
            for (int j = 0; j < S; ++j) sum += std::exp(scores[j] - best);
            total = best + std::log(sum);
        }
        candidate_totals[k] = {total, int32_t(k)};
    }
    std::sort(candidate_totals.begin(), candidate_totals.begin() + std::ptrdiff_t(C), rankedBefore<int32_t>);
}

// Candidate k's shift scores into row `rank` of the position's observation
// potential; a candidate that no placement explains scores impossible at
// every shift. Returns its best shift (the first maximum) and score.
HMMBarcodeDecoder::BestShift HMMBarcodeDecoder::write_observation(size_t k, size_t rank, Potential& P) {
    const int S = shift_count();
    float* scores = &shift_scores[k * size_t(S)];
    BestShift best{0, -inf};
    for (int j = 0; j < S; ++j) {
        if (scores[j] > best.score) {
            best.score = scores[j];
            best.shift = j;
        }
    }
    if (best.score == -inf) {
        std::fill(scores, scores + S, impossible);
        best.score = impossible;
    }
    const std::vector<int>& strides = P.get_strides();
    std::vector<Prob>& data = P.get_data();
    for (int j = 0; j < S; ++j) data[size_t(int(rank) * strides[0] + j * strides[1])] = Prob(scores[j]);
    return best;
}

// Candidate k's gain, offset and edge levels (plain and mapped by the fit),
// averaged over its shifts weighted by their likelihood, or taken at its best
// shift.
void HMMBarcodeDecoder::store_fit_statistics(size_t k, size_t rank, BestShift best,
                                             PartialDigitDecode& pd) const {
    const int S = shift_count();
    const float* scores = &shift_scores[k * size_t(S)];
    const float* gains = &shift_gains[k * size_t(S)];
    const float* offsets = &shift_offsets[k * size_t(S)];
    const bool average = params->average_fit_over_shifts;
    float W = 0, ga = 0, of = 0, ll = 0, rl = 0, lm = 0, rm = 0;
    for (int j = 0; j < S; ++j) {
        if (!average && j != best.shift) continue;
        const float w = average ? std::exp(scores[j] - best.score) : 1.0f;
        const float leftLevel = shift_left_levels[size_t(j)];
        const float rightLevel = shift_right_levels[size_t(j)];
        W += w;
        ga += w * gains[j];
        of += w * offsets[j];
        ll += w * leftLevel;
        rl += w * rightLevel;
        lm += w * (gains[j] * leftLevel + offsets[j]);
        rm += w * (gains[j] * rightLevel + offsets[j]);
    }
    pd.gains[rank] = ga / W;
    pd.offsets[rank] = of / W;
    pd.left_levels[rank] = ll / W;
    pd.right_levels[rank] = rl / W;
    pd.left_mapped[rank] = lm / W;
    pd.right_mapped[rank] = rm / W;
}

// How well the intensity mappings of two neighbouring candidates agree at
// their common boundary, as a distribution of the next symbol given this one.
void HMMBarcodeDecoder::fill_symbol_transition(size_t position, PartialDigitDecode& a,
                                               const PartialDigitDecode& b) {
    if (a.transition_potential == nullptr) return;
    const bool guard = !(format.is_digit[position] && format.is_digit[position + 1]);
    const int model = guard ? params->guard_boundary_model : params->digit_boundary_model;
    const float sigma = guard ? params->guard_boundary_sigma : params->digit_boundary_sigma;
    Potential& P = *a.transition_potential;
    const std::vector<int>& strides = P.get_strides();
    std::vector<Prob>& data = P.get_data();
    for (size_t c1 = 0; c1 < a.symbols.size(); ++c1) {
        for (size_t c2 = 0; c2 < b.symbols.size(); ++c2) {
            float y1, y2;
            if (params->boundary_from_edge_levels) {
                const float v = (a.right_levels[c1] + b.left_levels[c2]) * 0.5f;
                y1 = v * a.gains[c1] + a.offsets[c1];
                y2 = v * b.gains[c2] + b.offsets[c2];
            } else {
                y1 = a.right_mapped[c1];
                y2 = b.left_mapped[c2];
            }
            data[size_t(int(c1) * strides[0] + int(c2) * strides[1])] =
                Prob(boundaryLog(model, y2 - y1, sigma));
        }
    }
    P.normalize(symbol_only[position + 1]);
}

void HMMBarcodeDecoder::partial_decode_all(const KiroImageView<float>& signal, float left, float right,
                                           std::vector<PartialDigitDecode>& pds, float middle) {
    const size_t n = std::min(format.size(), pds.size());
    for (size_t i = 0; i < n; ++i) partial_decode_digit(signal, unsigned(i), left, right, pds[i], middle);
    if (!params->use_symbol_transitions) return;
    for (size_t i = 0; i + 1 < n; ++i) fill_symbol_transition(i, pds[i], pds[i + 1]);
}
