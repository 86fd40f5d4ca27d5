#include "train/TemplateLearner.h"

#include "train/TrainingPlan.h"

#include "image/KiroImageView.h"
#include "models/SymbolTemplateSet.h"

#include <algorithm>
#include <cmath>

namespace train {

namespace {

// Covariance floor: noise the windows may lack (a real camera's), in
// template units, plus a fraction of the mean variance.
constexpr double varianceFloor = 2.0 * 2.0;
constexpr double relativeFloor = 0.02;
// Histogram smoothing (Gaussian, in bins) and the share of probability spread
// evenly over all bins, so that no bin is empty.
constexpr double smoothingBins = 1.0;
constexpr double uniformShare = 0.02;
// The decoder adds the log probabilities of all N samples of a window as if
// they were independent, but at three samples a module, joined by linear
// interpolation, neighbouring samples carry nearly the same evidence. Each
// distribution is therefore tempered (p to the power 1/3, normalised again)
// so that a module's evidence counts about once; without it the beliefs are
// overconfident, and on frames blurred by sigma 1.3 modules the decoder read
// 50 % with misreads instead of close to 90 % without.
constexpr double likelihoodTemper = 1.0 / samplesPerModule;

std::vector<double> meanOf(const std::vector<std::vector<float>>& windows, unsigned n) {
    std::vector<double> mean(n, 0.0);
    for (const std::vector<float>& w : windows)
        for (unsigned i = 0; i < n; ++i) mean[i] += w[i];
    for (double& m : mean) m /= double(windows.size());
    return mean;
}

std::vector<double> covarianceOf(const std::vector<std::vector<float>>& windows,
                                 const std::vector<double>& mean) {
    const unsigned n = unsigned(mean.size());
    std::vector<double> cov(size_t(n) * n, 0.0);
    std::vector<double> d(n);
    for (const std::vector<float>& w : windows) {
        for (unsigned i = 0; i < n; ++i) d[i] = w[i] - mean[i];
        for (unsigned i = 0; i < n; ++i)
            for (unsigned j = 0; j <= i; ++j) cov[size_t(i) * n + j] += d[i] * d[j];
    }
    const double scale = 1.0 / double(windows.size() - 1);
    for (unsigned i = 0; i < n; ++i)
        for (unsigned j = 0; j <= i; ++j) {
            const double c = cov[size_t(i) * n + j] * scale;
            cov[size_t(i) * n + j] = c;
            cov[size_t(j) * n + i] = c;
        }
    return cov;
}

// Gaussian-smoothed histogram of values in [0, 255] with a uniform share, as
// log probabilities.
std::vector<float> logHistogram(const std::vector<float>& values, unsigned bins) {
    std::vector<double> counts(bins, 0.0);
    const double width = 255.0 / double(bins);
    for (float v : values) {
        const double x = std::clamp(double(v), 0.0, 255.0) / width;
        counts[std::min(unsigned(x), bins - 1)] += 1.0;
    }
    std::vector<double> smooth(bins, 0.0);
    const int reach = int(std::ceil(3.0 * smoothingBins));
    for (int b = 0; b < int(bins); ++b)
        for (int k = -reach; k <= reach; ++k) {
            // Mass that would fall outside the range is folded back in.
            int t = b + k;
            if (t < 0) t = -t - 1;
            if (t >= int(bins)) t = 2 * int(bins) - t - 1;
            t = std::clamp(t, 0, int(bins) - 1);
            smooth[size_t(t)] +=
                counts[size_t(b)] * std::exp(-0.5 * double(k * k) / (smoothingBins * smoothingBins));
        }
    double total = 0.0;
    for (double s : smooth) total += s;
    std::vector<double> tempered(bins);
    double sum = 0.0;
    for (unsigned b = 0; b < bins; ++b) {
        const double p =
            (1.0 - uniformShare) * (total > 0 ? smooth[b] / total : 1.0 / bins) + uniformShare / bins;
        sum += (tempered[b] = std::pow(p, likelihoodTemper));
    }
    std::vector<float> out(bins);
    for (unsigned b = 0; b < bins; ++b) out[b] = float(std::log(tempered[b] / sum));
    return out;
}

} // namespace

std::vector<double> invertSpd(std::vector<double> a, unsigned n) {
    // Cholesky factor L (lower), then the inverse column by column.
    std::vector<double> l(size_t(n) * n, 0.0);
    for (unsigned i = 0; i < n; ++i)
        for (unsigned j = 0; j <= i; ++j) {
            double s = a[size_t(i) * n + j];
            for (unsigned k = 0; k < j; ++k) s -= l[size_t(i) * n + k] * l[size_t(j) * n + k];
            if (i == j) {
                if (!(s > 0.0)) return {};
                l[size_t(i) * n + i] = std::sqrt(s);
            } else {
                l[size_t(i) * n + j] = s / l[size_t(j) * n + j];
            }
        }
    std::vector<double> inv(size_t(n) * n, 0.0);
    std::vector<double> y(n);
    for (unsigned c = 0; c < n; ++c) {
        for (unsigned i = 0; i < n; ++i) {
            double s = i == c ? 1.0 : 0.0;
            for (unsigned k = 0; k < i; ++k) s -= l[size_t(i) * n + k] * y[k];
            y[i] = s / l[size_t(i) * n + i];
        }
        for (unsigned i = n; i-- > 0;) {
            double s = y[i];
            for (unsigned k = i + 1; k < n; ++k) s -= l[size_t(k) * n + i] * inv[size_t(k) * n + c];
            inv[size_t(i) * n + c] = s / l[size_t(i) * n + i];
        }
    }
    // Exactly symmetric, as the fit reads one triangle for the cost.
    for (unsigned i = 0; i < n; ++i)
        for (unsigned j = 0; j < i; ++j) {
            const double s = 0.5 * (inv[size_t(i) * n + j] + inv[size_t(j) * n + i]);
            inv[size_t(i) * n + j] = s;
            inv[size_t(j) * n + i] = s;
        }
    return inv;
}

SymbolTemplate<float> learnTemplate(const TemplateHeader& h, const std::vector<std::vector<float>>& windows,
                                    synth::Random& rng) {
    const unsigned n = unsigned(windows.front().size());
    SymbolTemplate<float> t(h.id, h.symbol, h.encoding, h.blur, n, h.leftPadding, h.rightPadding);
    const std::vector<double> mean = meanOf(windows, n);
    std::vector<double> cov = covarianceOf(windows, mean);
    double trace = 0.0;
    for (unsigned i = 0; i < n; ++i) trace += cov[size_t(i) * n + i];
    const double floor = varianceFloor + relativeFloor * trace / double(n);
    for (unsigned i = 0; i < n; ++i) cov[size_t(i) * n + i] += floor;
    const std::vector<double> precision = invertSpd(cov, n);
    for (unsigned i = 0; i < n; ++i) t.get_mean()[i] = float(mean[i]);
    for (size_t i = 0; i < precision.size(); ++i) t.get_precision()[i] = float(precision[i]);

    // Fit every window, seen through a random brightness change, as the
    // decoder fits the signal, and collect the mapped values per sample.
    SymbolTemplateSet<float> holder;
    holder.add_template(t);
    holder.set_fit_sigmas(h.gainSigma, h.offsetSigma);
    SymbolTemplate<float>& fitter = holder.get_templates().front();
    std::vector<std::vector<float>> mapped(n);
    std::vector<float> seen(n);
    for (const std::vector<float>& w : windows) {
        const float gain = float(rng.uniform(0.85, 1.15));
        const float offset = float(rng.uniform(-15.0, 15.0));
        for (unsigned i = 0; i < n; ++i) seen[i] = (w[i] - offset) / gain;
        KiroImageView<float> view(n, 1, n, seen.data());
        SymbolTemplate<float>::FitResult fit;
        fitter.fit_signal(view, 0.0f, float(n - 1), fit, false);
        for (unsigned i = 0; i < n; ++i) mapped[i].push_back(fit.a * seen[i] + fit.b);
    }
    for (unsigned i = 0; i < n; ++i) {
        NPDistribution<float, float>& d = t.get_distributions()[i];
        d.set_domain(0.0f, 255.0f, distributionBins);
        d.bins = logHistogram(mapped[i], distributionBins);
    }
    return t;
}

} // namespace train
