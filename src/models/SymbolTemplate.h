#pragma once

#include "image/KiroImageView.h"
#include "models/NPDistribution.h"

#include <array>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

class AffineFitSolver;
struct FitLaneInputs;
class ModelFileReader;

// The learned appearance of one symbol (a digit in one encoding, or a guard) at
// one blur level: the mean of an N-sample window of the signal, its precision
// (inverse covariance) matrix and, per sample, the distribution of the
// brightness-mapped signal value.
//
// The arrays are held by value, so a template copies and moves like any other
// value; the solver is shared with the other templates of its length and
// belongs to the set.
template <typename T>
class SymbolTemplate {
public:
    // Template value ≈ a × signal value + b over the window.
    struct FitResult {
        T a = 0;
        T b = 0;
        T cost = 0;        // sqrt of the weighted squared misfit, or -1.0 when not asked for
        T signal_mean = 0; // mean of the N sampled signal values
    };

    SymbolTemplate() = default;
    SymbolTemplate(int symbol_id, char symbol, int encoding, T blur, unsigned n_samples, int left_padding,
                   int right_padding);

    // Zeroed mean (N) and precision (N x N) arrays, the prior reset to gain 1
    // and offset 0, and N distributions.
    void setup_storage();

    int get_symbol_id() const { return symbol_id; }
    char get_symbol() const { return symbol; }
    int get_encoding() const { return encoding; }
    T get_blur() const { return blur; }
    unsigned get_n_samples() const { return n_samples; }
    int get_left_padding() const { return left_padding; }
    int get_right_padding() const { return right_padding; }
    const T* get_mean() const { return mean.data(); }
    T* get_mean() { return mean.data(); }
    // Writes through these are seen by the next fit: taking them marks the
    // tables the fit derives from the precision and the distributions stale.
    T* get_precision() {
        fit_tables_stale = true;
        return precision.data();
    }
    const T* get_precision() const { return precision.data(); }
    std::vector<NPDistribution<T, T>>& get_distributions() {
        fit_tables_stale = true;
        return distributions;
    }
    const std::vector<NPDistribution<T, T>>& get_distributions() const { return distributions; }

    void set_a_fit_sigma(T sigma) { a_fit_sigma = sigma; }
    void set_b_fit_sigma(T sigma) { b_fit_sigma = sigma; }
    void set_solver(AffineFitSolver* s) { solver = s; }
    AffineFitSolver* get_solver() const { return solver; }

    // The symbol character followed by a, b or c for the encodings 0, 1, 2 and
    // by a space for any other encoding.
    std::string get_name() const;

    // Fits gain and offset to the N samples taken evenly from start to end of
    // row 0 of the signal. Needs a solver of the template's length.
    void fit_signal(const KiroImageView<T>& signal, T start, T end, FitResult& result, bool want_cost);
    // Sum of the log probabilities of the window mapped by the fit.
    T evaluate_likelihood(const KiroImageView<T>& signal, T start, T end, const FitResult& fit) const;
    // fit_signal without the cost, then evaluate_likelihood of the window on
    // the samples the fit took: the same floats as the two calls, with the
    // window sampled once.
    T fit_and_score(const KiroImageView<T>& signal, T start, T end, FitResult& fit);

    // The n samples that a fit takes evenly from start to end of row 0 (the
    // signal at least 2 wide), into samples; returns their mean. Templates of
    // one length fitted to one window can share them.
    static T sample_window(const KiroImageView<T>& signal, T start, T end, unsigned n, T* samples);
    // Whether fit_signal fits this signal (a solver of the template's length,
    // a signal at least 2 wide) rather than giving the prior.
    bool can_fit(const KiroImageView<T>& signal) const;
    // fit_and_score of the window that sample_window turned into these
    // samples and their mean; needs can_fit.
    T fit_and_score(const T* samples, T mean, FitResult& fit);

    // Four windows at once, each fitted and scored as fit_and_score(samples,
    // mean, fit) would, to the last bit: window q's sample i at
    // windows[4 i + q], its mean at means[q]; fits[q] and scores[q] receive
    // its fit and likelihood. The windows share each pass over the
    // template's arrays. Needs can_fit; false, with nothing written, for a
    // template without the tables this reads (fit the windows one at a time).
    bool fit_and_score_four(const T* windows, const T* means, FitResult* fits, T* scores);
    // The same for eight windows (window q's sample i at windows[8 i + q]),
    // on x86 processors with AVX; false, with nothing written, elsewhere.
    bool fit_and_score_eight(const T* windows, const T* means, FitResult* fits, T* scores);

    // One template record; fails (error, when given, says why) on a record
    // that does not fit in the rest of the stream or holds a bad distribution.
    bool load(std::istream& in, std::string* error = nullptr);
    bool load(ModelFileReader& reader);
    bool save(std::ostream& out) const;

private:
    void point_solver();
    bool point_solver_for_lanes();
    FitLaneInputs lane_inputs() const;
    void solve_sampled(FitResult& result, bool want_cost);
    T fit_and_score_sampled(FitResult& fit);
    T sample_log_likelihood(unsigned i, T sample, const FitResult& fit) const;
    void refresh_fit_tables();
    T table_log_likelihood(const T* samples, const FitResult& fit) const;

    int32_t symbol_id = -1;
    char symbol = 0;
    int32_t encoding = 0;
    T blur = 0;
    uint32_t n_samples = 0;
    int32_t left_padding = 0;
    int32_t right_padding = 0;
    std::vector<T> mean;
    std::vector<T> precision;
    std::array<T, 2> fit_prior_mean{{1, 0}};
    std::array<T, 4> fit_prior_precision{{0, 0, 0, 0}};
    T a_fit_sigma = 1000;
    T b_fit_sigma = 1000;
    AffineFitSolver* solver = nullptr;
    std::vector<NPDistribution<T, T>> distributions;
    // Tables that depend on the template alone, built at the first fit after
    // the precision or the distributions changed: the column sums of the
    // precision (the fit's B1), and the distributions' bins in one array
    // (empty when a distribution has no bins, or more than the table takes;
    // the fits then read the distributions themselves).
    std::vector<T> column_sums;
    // Per sample, padded to a multiple of four: its distribution's min and
    // inverse bin width, its last bin's index, and where its bins start.
    std::vector<T> bin_table;
    std::vector<T> bin_min, bin_scale, bin_last;
    std::vector<int32_t> bin_offset;
    bool fit_tables_stale = true;
};
