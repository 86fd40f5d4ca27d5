/*
 * Fits the linear models that a BlurDetector stores, one by solving the normal equations and one
 * by gradient descent. Both fits first pass their rows through standardise(), work on features of
 * mean 0 and deviation 1, and multiply the resulting weights by the stored scale, so that the
 * model applies to raw features minus their means. The rows must not be empty and must share one
 * length, and there must be one target or label per row.
 */
#include "train/LinearModels.h"

#include "train/TemplateLearner.h"

#include <algorithm>
#include <cmath>

namespace train {

namespace {

// Penalties and step size act on standardised features, so one value suits features of very
// different ranges.
constexpr double ridge = 1e-3;
constexpr double classifierDecay = 1e-3;
constexpr double classifierRate = 0.5;

struct Standardised {
    std::vector<double> mean;
    std::vector<double> scale; // 1 / standard deviation, 0 for a constant feature
    std::vector<std::vector<double>> rows;
};

// Values 2 and 6 of a feature give mean 4, deviation 2 and scale 0.5, and so the rows -1 and 1.
// The first row sets the feature count.
Standardised standardise(const FeatureRows& rows) {
    const size_t d = rows.front().size();
    Standardised s;
    s.mean.assign(d, 0.0);
    s.scale.assign(d, 0.0);
    for (const std::vector<float>& r : rows)
        for (size_t i = 0; i < d; ++i) s.mean[i] += r[i];
    for (double& m : s.mean) m /= double(rows.size());
    std::vector<double> var(d, 0.0);
    for (const std::vector<float>& r : rows)
        for (size_t i = 0; i < d; ++i) var[i] += (r[i] - s.mean[i]) * (r[i] - s.mean[i]);
    for (size_t i = 0; i < d; ++i) {
        const double sd = std::sqrt(var[i] / double(rows.size()));
        // A constant feature would divide by zero; scale 0 turns its column into zeros and later
        // its raw weight into 0 as well.
        s.scale[i] = sd > 1e-12 ? 1.0 / sd : 0.0;
    }
    for (const std::vector<float>& r : rows) {
        std::vector<double> z(d);
        for (size_t i = 0; i < d; ++i) z[i] = (r[i] - s.mean[i]) * s.scale[i];
        s.rows.push_back(std::move(z));
    }
    return s;
}

std::vector<float> toFloats(const std::vector<double>& v) {
    return std::vector<float>(v.begin(), v.end());
}

} // namespace

// Solves (Z'Z / n + ridge * I) w = Z'(y - mean) / n. With one feature of values 2 and 6 and
// targets 1 and 3, the matrix is 1.001 and g is 1, so w is about 0.999 and the raw weight about
// 0.4995; the value 6 then predicts 2 + 2 * 0.4995, about 3.
BlurDetector::BlurModel fitRegression(const std::string& name, const FeatureRows& rows,
                                      const std::vector<double>& targets) {
    const Standardised s = standardise(rows);
    const unsigned d = unsigned(s.mean.size());
    const double n = double(rows.size());
    double ymean = 0.0;
    for (double y : targets) ymean += y;
    ymean /= n;

    std::vector<double> a(size_t(d) * d, 0.0), g(d, 0.0);
    for (size_t r = 0; r < s.rows.size(); ++r) {
        const std::vector<double>& z = s.rows[r];
        for (unsigned i = 0; i < d; ++i) {
            g[i] += z[i] * (targets[r] - ymean);
            for (unsigned j = 0; j < d; ++j) a[size_t(i) * d + j] += z[i] * z[j];
        }
    }
    for (double& v : a) v /= n;
    for (double& v : g) v /= n;
    // Without this, a constant or duplicated feature would make the matrix singular. It comes
    // after the division by n, so the penalty does not depend on the number of rows.
    for (unsigned i = 0; i < d; ++i) a[size_t(i) * d + i] += ridge;
    const std::vector<double> inv = invertSpd(a, d);

    BlurDetector::BlurModel m;
    m.name = name;
    m.model_type = 0;
    m.n_features = int32_t(d);
    m.feature_means = toFloats(s.mean);
    m.intercept = float(ymean);
    m.weights.assign(d, 0.0f);
    // When the inversion gives nothing, the weights stay 0 and the model predicts the mean target
    // for every input.
    if (inv.empty()) return m;
    for (unsigned i = 0; i < d; ++i) {
        double w = 0.0;
        for (unsigned j = 0; j < d; ++j) w += inv[size_t(i) * d + j] * g[j];
        m.weights[i] = float(w * s.scale[i]);
    }
    return m;
}

// Starts from zero weights, so with three classes the first step gives each a probability of 1/3,
// and the error is -2/3 for the true class and 1/3 for the others. The result depends on the rows
// and the step count alone, as nothing is random.
BlurDetector::BlurModel fitClassifier(const std::string& name, const FeatureRows& rows,
                                      const std::vector<int>& labels,
                                      const std::vector<std::string>& classNames, int steps) {
    const Standardised s = standardise(rows);
    const size_t d = s.mean.size();
    const size_t k = classNames.size();
    const double n = double(rows.size());
    // Per class: d weights, then the bias.
    std::vector<std::vector<double>> w(k, std::vector<double>(d + 1, 0.0));
    std::vector<std::vector<double>> grad(k, std::vector<double>(d + 1, 0.0));
    std::vector<double> z(k);
    for (int step = 0; step < steps; ++step) {
        for (std::vector<double>& gc : grad) std::fill(gc.begin(), gc.end(), 0.0);
        for (size_t r = 0; r < s.rows.size(); ++r) {
            const std::vector<double>& x = s.rows[r];
            // Subtracting the largest score makes the largest exponential 1, so it cannot overflow
            // and total is at least 1.
            double top = -1e300;
            for (size_t c = 0; c < k; ++c) {
                z[c] = w[c][d];
                for (size_t i = 0; i < d; ++i) z[c] += w[c][i] * x[i];
                top = std::max(top, z[c]);
            }
            double total = 0.0;
            // Overwrites the scores in z with their exponentials, which the error below divides by
            // total.
            for (double& v : z) total += (v = std::exp(v - top));
            for (size_t c = 0; c < k; ++c) {
                const double e = z[c] / total - (labels[r] == int(c) ? 1.0 : 0.0);
                for (size_t i = 0; i < d; ++i) grad[c][i] += e * x[i];
                grad[c][d] += e;
            }
        }
        // The weights change only after the gradient has been summed over all the rows.
        for (size_t c = 0; c < k; ++c)
            for (size_t i = 0; i <= d; ++i) {
                // The bias, at index d, is not decayed, so class frequencies are not pulled
                // towards equal.
                const double decay = i < d ? classifierDecay * w[c][i] : 0.0;
                w[c][i] -= classifierRate * (grad[c][i] / n + decay);
            }
    }

    BlurDetector::BlurModel m;
    m.name = name;
    m.model_type = 1;
    m.n_features = int32_t(d);
    m.n_classes = int32_t(k);
    m.class_names = classNames;
    m.feature_means = toFloats(s.mean);
    for (size_t c = 0; c < k; ++c) {
        std::vector<float> raw(d + 1);
        for (size_t i = 0; i < d; ++i) raw[i] = float(w[c][i] * s.scale[i]);
        // The bias needs no scaling, because the means are subtracted from the raw features before
        // the weights apply.
        raw[d] = float(w[c][d]);
        m.class_weights.push_back(std::move(raw));
    }
    return m;
}

} // namespace train
