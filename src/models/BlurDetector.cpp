/*
 * Turns a one-dimensional barcode signal into 35 features and applies linear models to them.
 * compute_span_features resamples the span between two limits and passes it to compute_features,
 * which levels the brightness in place, takes difference statistics and has
 * compute_autocorrelation fill the first 30 entries. detect_blur and detect_encoding then look up
 * a model by name and match its means and weights to the features by index, so the feature order
 * must stay as the models expect it.
 */
#include "models/BlurDetector.h"

#include "models/SpanResample.h"

#include <cmath>
#include <cstddef>

namespace {

const char* blurModelSuffix(BCDTypes type) {
    switch (type) {
    case EAN13:
        return "_EAN13";
    case EAN8:
        return "_EAN8";
    case UPCE:
        return "_UPCE";
    default:
        return "_ALL";
    }
}

// One window step of the autocorrelation: the mean and the sum of squared
// deviations of a W-sample window after sampleOut leaves and sampleIn enters.
void slideWindow(double& mean, double& sumSquares, float sampleOut, float sampleIn, int W) {
    const float w = float(W);
    const double oldMean = mean;
    mean = mean - double(sampleOut / w) + double(sampleIn / w);
    const float squares = sampleIn * sampleIn - sampleOut * sampleOut;
    // Rests on Σ(x − mean)² = Σx² − W·mean², hence the need for the old mean. For W = 2, {1, 3}
    // has mean 2 and sum 2; dropping 1 and taking 5 gives mean 4 and 2 + 24 + 2·(4 − 16) = 2, as
    // {3, 5} does.
    sumSquares = sumSquares + double(squares) + double(W) * (oldMean * oldMean - mean * mean);
}

} // namespace

bool BlurDetector::compute_features(std::vector<float>& s, float left, float right,
                                    std::vector<float>& features) const {
    const std::size_t n = s.size();
    if (n < 3) return false;

    // Left peak: the first largest value at or before left; right peak: the
    // last largest value at or after right.
    std::size_t pL = 0;
    float vL = s[0];
    for (std::size_t i = 1; i < n && float(i) <= left; ++i)
        if (s[i] > vL) {
            pL = i;
            vL = s[i];
        }
    // Starting at the last sample leaves a valid peak even when right lies beyond the signal.
    std::size_t pR = n - 1;
    float vR = s[n - 1];
    for (std::size_t i = 0; i < n; ++i)
        if (float(i) >= right && s[i] >= vR) {
            pR = i;
            vR = s[i];
        }
    // Must precede the ramp: equal positions or a zero peak would make it divide by zero.
    if (pL >= pR || vL == 0 || vR == 0) return false;

    features.resize(numFeatures, 0.0f);

    // Brightness ramp: a gain varying linearly from 255 / vL at the left peak
    // to 255 / vR at the right one, so that both peaks become 255.
    const float gainL = 255.0f / vL;
    // With vL = 51 at 10 and vR = 85 at 30, the gain runs from 5 to 3, falling 0.1 a sample, and
    // goes on at that slope outside the peaks. The index difference below is signed because it is
    // negative before pL.
    const float slope = (255.0f / vR - gainL) / float(pR - pL);
    for (std::size_t i = 0; i < n; ++i)
        s[i] = s[i] * (gainL + float(std::ptrdiff_t(i) - std::ptrdiff_t(pL)) * slope);

    // First differences from the third sample on; the divisor is n - 1.
    float sum = 0.0f;
    float sumSquares = 0.0f;
    float largest = -3.40282347e+38f;
    for (std::size_t i = 2; i < n; ++i) {
        const float d = std::fabs(s[i] - s[i - 1]);
        sum += d;
        sumSquares += d * d;
        if (d > largest) largest = d;
    }
    const float mean = sum / float(n - 1);
    float variance = sumSquares / float(n - 1) - mean * mean;
    if (variance < 0.0f) variance = 0.0f; // rounding; its root would be NaN

    // Below 61 samples compute_autocorrelation returns without writing, so a reused vector would
    // keep the previous signal's values without these zeros.
    if (n < std::size_t(2 * autocorrelationLags + 1))
        for (int k = 0; k < autocorrelationLags; ++k) features[k] = 0.0f;
    else
        compute_autocorrelation(s, features, autocorrelationLags);

    features[30] = largest;
    features[31] = mean;
    features[32] = std::sqrt(variance);
    features[33] = variance;
    features[34] = right - left;
    return true;
}

bool BlurDetector::compute_span_features(const float* signal, std::size_t n, float left, float right,
                                         std::vector<double>& prefix, std::vector<float>& scaled,
                                         std::vector<float>& features) const {
    const vexo::SpanResample grid = vexo::resampleSpan(signal, n, left, right, prefix, scaled);
    // Written as a negation so that a NaN step is refused too.
    if (!(grid.step > 0.0f)) return false;
    if (!compute_features(scaled, grid.left, grid.right, features)) return false;
    // Replaces the right − left that compute_features has just stored, so it must come after that
    // call.
    features[34] = 1.0f / grid.step;
    return true;
}

void BlurDetector::compute_autocorrelation(const std::vector<float>& s, std::vector<float>& features,
                                           int L) const {
    const std::size_t n = s.size();
    if (L <= 0 || n < 2 * std::size_t(L) + 1) return;
    if (features.size() < std::size_t(L)) features.resize(std::size_t(L), 0.0f);
    // This width keeps each shifted window inside the signal: for n = 100 and L = 30 the centre is
    // s[30..69], and at lag 30 the windows are s[60..99] and s[0..39].
    const int W = int(n) - 2 * L;
    const float* centre = s.data() + L; // s[L] ... s[n - L - 1]

    double sum = 0.0;
    for (int j = 0; j < W; ++j) sum += centre[j];
    const double mean0 = sum / W;
    double ss0 = 0.0;
    for (int j = 0; j < W; ++j) {
        const double d = centre[j] - mean0;
        ss0 += d * d;
    }

    // The forward window s[L + k ...] and the backward window s[L - k ...]
    // are slid one sample per lag instead of being summed afresh.
    double meanF = mean0, ssF = ss0;
    double meanB = mean0, ssB = ss0;
    for (int k = 1; k <= L; ++k) {
        // Both slides come before the products, which need this lag's means. In the same example,
        // at k = 1 the forward window drops s[30] for s[70] and the backward one s[69] for s[29].
        slideWindow(meanF, ssF, s[std::size_t(L + k - 1)], s[n - L - 1 + k], W);
        slideWindow(meanB, ssB, s[n - L - k], s[std::size_t(L - k)], W);
        double cF = 0.0, cB = 0.0;
        for (int j = 0; j < W; ++j) {
            const double c = centre[j] - mean0;
            cF += c * (centre[j + k] - meanF);
            cB += c * (centre[j - k] - meanB);
        }
        features[std::size_t(k - 1)] = float(0.5 * (cF / std::sqrt(ss0 * ssF) + cB / std::sqrt(ss0 * ssB)));
    }
}

// Falls back from the type's own model to ALL_ALL, then to the first in name order. The pointer
// refers into models, so replacing that entry changes what the caller sees.
const BlurDetector::BlurModel* BlurDetector::pick_blur_model(BCDTypes type) const {
    auto found = models.find(std::string("ALL") + blurModelSuffix(type));
    if (found == models.end()) found = models.find("ALL_ALL");
    if (found == models.end()) found = models.begin();
    return found == models.end() ? nullptr : &found->second;
}

const BlurDetector::BlurModel* BlurDetector::pick_encoding_model() const {
    if (device_profile == 1) {
        const auto found = models.find("IPHONE3G_ENC");
        if (found != models.end()) return &found->second;
    }
    const auto found = models.find("ALL_ENC");
    return found == models.end() ? nullptr : &found->second;
}

float BlurDetector::detect_blur(const std::vector<float>& features, BCDTypes type) const {
    const BlurModel* m = pick_blur_model(type);
    if (!m || m->feature_means.size() < features.size() || m->weights.size() < features.size()) return -1.0f;
    float sum = 0.0f;
    for (std::size_t i = 0; i < features.size(); ++i)
        sum += (features[i] - m->feature_means[i]) * m->weights[i];
    // The exponential is never negative, so -1.0 stays distinct as the failure value. A feature 2
    // above its mean with weight 0.5 and intercept -1 gives exp(0) = 1.
    return std::exp(sum + m->intercept);
}

BCDTypes BlurDetector::detect_encoding(const std::vector<float>& features) const {
    const BlurModel* m = pick_encoding_model();
    if (!m || m->class_weights.empty() || m->n_features < 0) return BCD_NONE;
    const std::size_t D = std::size_t(m->n_features);
    if (features.size() < D || m->feature_means.size() < D) return BCD_NONE;
    for (const std::vector<float>& w : m->class_weights)
        if (w.size() < D + 1) return BCD_NONE;

    std::vector<float> p(m->class_weights.size());
    float total = 0.0f;
    for (std::size_t c = 0; c < p.size(); ++c) {
        const std::vector<float>& w = m->class_weights[c];
        float z = 0.0f;
        for (std::size_t i = 0; i < D; ++i) z += (features[i] - m->feature_means[i]) * w[i];
        z += w[D];
        p[c] = std::exp(z);
        total += p[c];
    }
    std::size_t winner = 0;
    // Softmax: scores 0 and ln 3 become 1 and 3, then 0.25 and 0.75. The strict comparison below
    // gives a tie to the earlier class.
    for (std::size_t c = 0; c < p.size(); ++c) p[c] /= total;
    for (std::size_t c = 1; c < p.size(); ++c)
        if (p[c] > p[winner]) winner = c;

    const std::string name = winner < m->class_names.size() ? m->class_names[winner] : std::string();
    if (name == "EAN13") return EAN13;
    if (name == "UPCE") return UPCE;
    if (name == "EAN8") return EAN8;
    return BCD_NONE;
}
