#include "models/SymbolTemplate.h"

#include "image/Float4.h"
#include "models/AffineFitSolver.h"
#include "models/FitLanes.h"
#include "models/FitLanes8.h"
#include "models/ModelFileReader.h"
#include "models/ModelFileWriter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Counts in the file above this are read as this.
constexpr uint32_t maxCount = 65535;

// Bytes a template record needs after n_samples: the paddings, the mean, the
// precision matrix and N distribution records of at least 24 bytes each.
uint64_t recordBytesAfterCount(uint64_t n) {
    return 8 + 4 * n + 4 * n * n + 24 * n;
}

// The most bins of one distribution in the fit's bin table: every index up
// to this is a float exactly.
constexpr uint32_t maxTableBins = uint32_t(1) << 24;

// Index of the left sample of the interpolation at x, kept inside [0, w - 2].
unsigned leftSample(float x, uint32_t w) {
    const float k = std::floor(x);
    const float last = w >= 2 ? float(w - 2) : 0.0f;
    if (!(k > 0)) return 0;
    if (k > last) return unsigned(last);
    return unsigned(k);
}

} // namespace

template <typename T>
SymbolTemplate<T>::SymbolTemplate(int id, char sym, int enc, T blurLevel, unsigned n, int left, int right)
    : symbol_id(id), symbol(sym), encoding(enc), blur(blurLevel), n_samples(n), left_padding(left),
      right_padding(right) {
    setup_storage();
}

template <typename T>
void SymbolTemplate<T>::setup_storage() {
    mean.assign(n_samples, T(0));
    precision.assign(std::size_t(n_samples) * n_samples, T(0));
    fit_tables_stale = true;
    fit_prior_mean = {{1, 0}};
    fit_prior_precision = {{0, 0, 0, 0}};
    distributions.resize(n_samples);
}

template <typename T>
std::string SymbolTemplate<T>::get_name() const {
    const char suffix = encoding >= 0 && encoding <= 2 ? "abc"[encoding] : ' ';
    return std::string{symbol, suffix};
}

template <typename T>
void SymbolTemplate<T>::fit_signal(const KiroImageView<T>& signal, T start, T end, FitResult& result,
                                   bool want_cost) {
    if (!can_fit(signal)) {
        // Nothing to fit: the prior's gain and offset, an infinite misfit.
        result.a = fit_prior_mean[0];
        result.b = fit_prior_mean[1];
        result.cost = want_cost ? std::numeric_limits<T>::infinity() : T(-1);
        result.signal_mean = 0;
        return;
    }
    result.signal_mean = sample_window(signal, start, end, n_samples, solver->signal_column());
    solve_sampled(result, want_cost);
}

template <typename T>
T SymbolTemplate<T>::sample_window(const KiroImageView<T>& signal, T start, T end, unsigned n, T* samples) {
    const uint32_t w = signal.width;
    const T* S = signal.row(0);
    const T step = (end - start) / T(n - 1);
    T x = start;
    T sum = 0;
    for (unsigned i = 0; i < n; ++i) {
        const unsigned k = leftSample(x, w);
        const T f = x - T(k);
        const T value = (1 - f) * S[k] + f * S[k + 1];
        sum += value;
        samples[i] = value;
        x += step;
    }
    return sum / T(n);
}

template <typename T>
bool SymbolTemplate<T>::can_fit(const KiroImageView<T>& signal) const {
    return solver && solver->N == n_samples && n_samples > 0 && signal.width >= 2 && signal.height > 0;
}

// The solver at this template's arrays and prior; column 1 is all ones, so
// B1 is the precision's column sums, kept here.
template <typename T>
void SymbolTemplate<T>::point_solver() {
    fit_prior_precision[0] = 1 / (a_fit_sigma * a_fit_sigma);
    fit_prior_precision[3] = 1 / (b_fit_sigma * b_fit_sigma);
    solver->target = mean.data();
    solver->weights = precision.data();
    solver->prior_mean = fit_prior_mean.data();
    solver->prior_precision = fit_prior_precision.data();
    if (fit_tables_stale) refresh_fit_tables();
    solver->weight_column_sums = column_sums.size() == n_samples ? column_sums.data() : nullptr;
}

// The fit of the samples in the solver's signal column.
template <typename T>
void SymbolTemplate<T>::solve_sampled(FitResult& result, bool want_cost) {
    const unsigned N = n_samples;
    T* column1 = solver->ones_column();
    for (unsigned i = 0; i < N; ++i) column1[i] = 1.0f;
    point_solver();
    solver->solve(want_cost);
    solver->weight_column_sums = nullptr;
    result.a = solver->a;
    result.b = solver->b;
    result.cost = solver->cost;
}

template <typename T>
void SymbolTemplate<T>::refresh_fit_tables() {
    const unsigned N = n_samples;
    column_sums.clear();
    if (precision.size() >= std::size_t(N) * N) {
        column_sums.resize(N);
        AffineFitSolver::column_sums(precision.data(), N, column_sums.data());
    }
    bin_table.clear();
    bin_min.clear();
    bin_scale.clear();
    bin_last.clear();
    bin_offset.clear();
    // The table reads a bin as the distribution does only where its count is
    // the distribution's own and its last index a float holds exactly.
    std::size_t total = 0;
    const bool binned =
        distributions.size() >= N &&
        std::all_of(distributions.begin(), distributions.begin() + N,
                    [&total](const NPDistribution<T, T>& d) {
                        total += d.bins.size();
                        return !d.bins.empty() && d.bins.size() == d.n_bins && d.n_bins <= maxTableBins;
                    }) &&
        total <= std::size_t(std::numeric_limits<int32_t>::max());
    if (binned) {
        const std::size_t padded = (std::size_t(N) + 3) / 4 * 4;
        bin_min.assign(padded, T(0));
        bin_scale.assign(padded, T(0));
        bin_last.assign(padded, T(0));
        bin_offset.assign(padded, 0);
        for (unsigned i = 0; i < N; ++i) {
            const NPDistribution<T, T>& d = distributions[i];
            bin_min[i] = d.min;
            bin_scale[i] = d.inv_bin_width;
            bin_last[i] = T(d.bins.size() - 1);
            bin_offset[i] = int32_t(bin_table.size());
            bin_table.insert(bin_table.end(), d.bins.begin(), d.bins.end());
        }
    }
    fit_tables_stale = false;
}

// The likelihood of the samples as sample_log_likelihood sums it, from the
// bin table, four samples at a time. The bin is the distribution's
// compute_index without branches: a position that is not above 0 (NaN too)
// gives bin 0, and one at or past the last bin the last, which truncation
// then leaves alone. The clamps keep a NaN value as it is, as the scalar
// tests do; the bins are added in sample order.
template <typename T>
T SymbolTemplate<T>::table_log_likelihood(const T* samples, const FitResult& fit) const {
    const Float4 a = Float4::splat(fit.a), b = Float4::splat(fit.b);
    const Float4 top = Float4::splat(255.0f), zero = Float4::splat(0.0f);
    const T* bins = bin_table.data();
    T total = 0;
    for (unsigned i = 0; i < n_samples; i += 4) {
        const unsigned count = std::min(n_samples - i, 4u);
        const Float4 s = count == 4 ? Float4::load(samples + i) : Float4::load_first(samples + i, count);
        const Float4 value = max(zero, min(top, s * a + b));
        const Float4 position = (value - Float4::load(&bin_min[i])) * Float4::load(&bin_scale[i]);
        int32_t bin[4];
        min(max(position, zero), Float4::load(&bin_last[i])).store_truncated(bin);
        for (unsigned k = 0; k < count; ++k) total += bins[bin_offset[i + k] + bin[k]];
    }
    return total;
}

// The log probability of sample i mapped by the fit, held to [0, 255].
template <typename T>
T SymbolTemplate<T>::sample_log_likelihood(unsigned i, T sample, const FitResult& fit) const {
    T value = sample * fit.a + fit.b;
    if (value > T(255))
        value = T(255);
    else if (value < T(0))
        value = T(0);
    return distributions[i](value);
}

template <typename T>
T SymbolTemplate<T>::evaluate_likelihood(const KiroImageView<T>& signal, T start, T end,
                                         const FitResult& fit) const {
    const unsigned N = n_samples;
    const uint32_t w = signal.width;
    if (N == 0) return 0;
    if (w < 2 || signal.height == 0 || distributions.size() < N) return -std::numeric_limits<T>::infinity();
    const T* S = signal.row(0);
    const T step = (end - start) / T(N - 1);
    T x = start;
    T total = 0;
    for (unsigned i = 0; i < N; ++i) {
        const unsigned k = leftSample(x, w);
        const T f = x - T(k);
        total += sample_log_likelihood(i, (1 - f) * S[k] + f * S[k + 1], fit);
        x += step;
    }
    return total;
}

template <typename T>
T SymbolTemplate<T>::fit_and_score(const KiroImageView<T>& signal, T start, T end, FitResult& fit) {
    if (!can_fit(signal)) {
        fit_signal(signal, start, end, fit, false);
        return evaluate_likelihood(signal, start, end, fit);
    }
    fit.signal_mean = sample_window(signal, start, end, n_samples, solver->signal_column());
    return fit_and_score_sampled(fit);
}

template <typename T>
T SymbolTemplate<T>::fit_and_score(const T* samples, T mean, FitResult& fit) {
    std::copy(samples, samples + n_samples, solver->signal_column());
    fit.signal_mean = mean;
    return fit_and_score_sampled(fit);
}

// The fit and the likelihood of the samples in the solver's signal column.
template <typename T>
T SymbolTemplate<T>::fit_and_score_sampled(FitResult& fit) {
    solve_sampled(fit, false);
    const unsigned N = n_samples;
    if (distributions.size() < N) return -std::numeric_limits<T>::infinity();
    const T* samples = solver->signal_column();
    if (!bin_offset.empty()) return table_log_likelihood(samples, fit);
    T total = 0;
    for (unsigned i = 0; i < N; ++i) total += sample_log_likelihood(i, samples[i], fit);
    return total;
}

// The solver pointed at this template for a lane routine, which needs the
// column sums and the bin table; false (the solver let go) without them.
template <typename T>
bool SymbolTemplate<T>::point_solver_for_lanes() {
    point_solver();
    if (solver->weight_column_sums != nullptr && !bin_offset.empty()) return true;
    solver->weight_column_sums = nullptr;
    return false;
}

template <typename T>
FitLaneInputs SymbolTemplate<T>::lane_inputs() const {
    FitLaneInputs in = solver->lane_inputs();
    in.bins = bin_table.data();
    in.bin_min = bin_min.data();
    in.bin_scale = bin_scale.data();
    in.bin_last = bin_last.data();
    in.bin_offset = bin_offset.data();
    return in;
}

template <typename T>
bool SymbolTemplate<T>::fit_and_score_four(const T* windows, const T* means, FitResult* fits, T* scores) {
    if (!point_solver_for_lanes()) return false;
    T a[4], b[4];
    solver->solve_four(windows, a, b);
    score_lanes<Float4>(lane_inputs(), windows, a, b, scores);
    solver->weight_column_sums = nullptr;
    for (int q = 0; q < 4; ++q) fits[q] = {a[q], b[q], T(-1), means[q]};
    return true;
}

template <typename T>
bool SymbolTemplate<T>::fit_and_score_eight(const T* windows, const T* means, FitResult* fits, T* scores) {
    if (!eightFitLanes() || !point_solver_for_lanes()) return false;
    T a[8], b[8];
    fitAndScoreEight(lane_inputs(), windows, solver->work_lanes.data(), a, b, scores);
    solver->weight_column_sums = nullptr;
    for (int q = 0; q < 8; ++q) fits[q] = {a[q], b[q], T(-1), means[q]};
    return true;
}

template <typename T>
bool SymbolTemplate<T>::load(std::istream& in, std::string* error) {
    ModelFileReader reader(in);
    const bool ok = load(reader);
    if (!ok && error) *error = "template: " + reader.error();
    return ok;
}

template <typename T>
bool SymbolTemplate<T>::load(ModelFileReader& reader) {
    fit_tables_stale = true;
    float blurLevel = 0;
    uint32_t n = 0;
    if (!reader.read_i32(symbol_id) || !reader.read_bytes(&symbol, 1) || !reader.read_i32(encoding) ||
        !reader.read_f32(blurLevel) || !reader.read_u32(n))
        return false;
    blur = blurLevel;
    if (n > maxCount) n = maxCount;
    if (!reader.fits(recordBytesAfterCount(n)))
        return reader.fail("template of " + std::to_string(n) + " samples ends past the end of the file");

    if (n != n_samples) {
        n_samples = n;
        if (reader.size_known()) {
            setup_storage();
        } else {
            // The arrays grow as the data arrives.
            mean.clear();
            precision.clear();
            distributions.clear();
            fit_prior_mean = {{1, 0}};
            fit_prior_precision = {{0, 0, 0, 0}};
        }
    }
    if (!reader.read_i32(left_padding) || !reader.read_i32(right_padding) || !reader.read_floats(mean, n) ||
        !reader.read_floats(precision, std::size_t(n) * n))
        return false;
    if (distributions.size() > n) distributions.resize(n);
    for (unsigned i = 0; i < n; ++i) {
        if (i == distributions.size()) distributions.emplace_back();
        if (!distributions[i].load(reader)) return false;
    }
    return true;
}

template <typename T>
bool SymbolTemplate<T>::save(std::ostream& out) const {
    if (mean.size() != n_samples || precision.size() != std::size_t(n_samples) * n_samples ||
        distributions.size() != n_samples)
        return false;
    ModelFileWriter writer(out);
    writer.write_i32(symbol_id);
    writer.write_byte(symbol);
    writer.write_i32(encoding);
    writer.write_f32(blur);
    writer.write_u32(n_samples);
    writer.write_i32(left_padding);
    writer.write_i32(right_padding);
    writer.write_floats(mean.data(), mean.size());
    writer.write_floats(precision.data(), precision.size());
    for (const NPDistribution<T, T>& d : distributions)
        if (!d.save(out)) return false;
    return writer.good();
}

template class SymbolTemplate<float>;
