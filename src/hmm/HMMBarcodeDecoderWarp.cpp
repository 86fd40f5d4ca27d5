// Perspective: a symbol seen at an angle has modules that widen steadily from
// one end to the other, so its middle lies off the straight grid between the
// refined limits by up to several modules, more than the shifts of the
// observation stage absorb. The middle guard is fitted on its own to find
// where the middle lies; the positions then follow the quadratic through the
// two limits and the middle.
#include "hmm/HMMBarcodeDecoder.h"

#include "hmm/SubpixelRefineParabola.h"
#include "models/SymbolTemplateSet.h"

#include <cmath>
#include <limits>

namespace {

// Middles searched on either side of the straight grid's, in modules, and the
// step between them in modules.
constexpr int middleSteps = 20;
constexpr float middleStep = 0.25f;

} // namespace

float HMMBarcodeDecoder::fit_middle_guard(const KiroImageView<float>& signal, float left, float right) {
    const float none = std::numeric_limits<float>::quiet_NaN();
    size_t middle = format.size();
    for (size_t i = 0; i < format.size(); ++i)
        if (!format.is_digit[i] && i > 0 && i + 1 < format.size()) middle = i;
    if (middle == format.size() || signal.width == 0) return none;
    Template* T = templates->get_symbol_template(format.allowed_symbols[middle].front());
    if (T == nullptr) return none;

    const float M = float(format.total_modules());
    const float p = (right - left) / M;
    if (!(p > 0.0f) || !std::isfinite(p)) return none;
    const std::pair<uint32_t, uint32_t>& range = format.module_ranges[middle];
    const float centre = left + 0.5f * float(range.first + range.second) * p;
    const float before = (0.5f * float(range.second - range.first) + float(T->get_left_padding())) * p;
    const float after = (0.5f * float(range.second - range.first) + float(T->get_right_padding())) * p;

    float scores[2 * middleSteps + 1];
    int best = -1;
    for (int k = -middleSteps; k <= middleSteps; ++k) {
        const float c = centre + float(k) * middleStep * p;
        float& score = scores[k + middleSteps];
        score = -std::numeric_limits<float>::infinity();
        if (!(c - before >= 0.0f && c + after <= float(signal.width) - 2.0f)) continue;
        Template::FitResult fit;
        score = T->fit_and_score(signal, c - before, c + after, fit) +
                compute_log_fit_prior(fit.a, (fit.a - 1.0f) * fit.signal_mean + fit.b);
        if (std::isnan(score)) score = -std::numeric_limits<float>::infinity();
        if (best < 0 || score > scores[best]) best = k + middleSteps;
    }
    if (best < 0 || !std::isfinite(scores[best])) return none;
    float offset = 0.0f;
    if (best > 0 && best < 2 * middleSteps && std::isfinite(scores[best - 1]) &&
        std::isfinite(scores[best + 1]))
        offset = subpixel_refine_parabola(scores[best - 1], scores[best], scores[best + 1]).first;
    return centre + (float(best - middleSteps) + offset) * middleStep * p;
}
