#include "edge/EdgeFinder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vexo::edge {

namespace {

// Samples a block of the contrast map; the contrast at a sample is the grey
// range of its block and the two blocks on either side.
constexpr std::size_t kBlock = 16;
constexpr int kBlockReach = 2;
constexpr float kClamp = 1e7f;
// A sample within this fraction of the contrast of the light or dark level
// is taken as wholly light or dark where an edge's transition ends.
constexpr float kPure = 0.2f;
// The threshold of blocks where the contrast is the noise's.
constexpr float kGated = std::numeric_limits<float>::max();

} // namespace

void EdgeFinder::computeThresholds(std::size_t count) {
    const std::size_t blocks = (count + kBlock - 1) / kBlock;
    blockMin_.resize(blocks);
    blockMax_.resize(blocks);
    threshold_.resize(blocks);
    light_.resize(blocks);
    dark_.resize(blocks);
    // The noise: the mean difference of neighbouring samples in the flattest
    // whole block, about half the noise's sigma on a blank area (and less
    // where there is none, so that it never hides a symbol).
    float noise = std::numeric_limits<float>::max();
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t end = std::min(count, (b + 1) * kBlock);
        float lo = clean_[b * kBlock], hi = lo, diffs = 0.0f;
        for (std::size_t i = b * kBlock + 1; i < end; ++i) {
            lo = std::min(lo, clean_[i]);
            hi = std::max(hi, clean_[i]);
            diffs += std::fabs(clean_[i] - clean_[i - 1]);
        }
        blockMin_[b] = lo;
        blockMax_[b] = hi;
        if (end - b * kBlock == kBlock) noise = std::min(noise, diffs / float(kBlock - 1));
    }
    if (noise == std::numeric_limits<float>::max()) noise = 0.0f;
    const float minStep = std::isfinite(options_.minStep) ? std::max(options_.minStep, 1e-3f) : 6.0f;
    const float relative =
        std::isfinite(options_.relativeStep) ? std::clamp(options_.relativeStep, 0.0f, 1.0f) : 0.15f;
    // A profile without a blank block (bars end to end, say) has no noise
    // estimate to trust: the gate stops at maxGate.
    const auto factor = [](float f, float fallback) {
        return std::isfinite(f) ? std::max(f, 0.0f) : fallback;
    };
    const float maxGate = factor(options_.maxGate, 32.0f);
    const float gate = std::min(factor(options_.noiseGate, 14.0f) * noise, maxGate);
    const float floor = std::max(minStep, std::min(factor(options_.noiseStep, 8.0f) * noise, maxGate));
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t first = b >= std::size_t(kBlockReach) ? b - kBlockReach : 0;
        const std::size_t last = std::min(blocks - 1, b + kBlockReach);
        float lo = blockMin_[first], hi = blockMax_[first];
        for (std::size_t j = first + 1; j <= last; ++j) {
            lo = std::min(lo, blockMin_[j]);
            hi = std::max(hi, blockMax_[j]);
        }
        const float contrast = hi - lo;
        threshold_[b] = contrast < gate ? kGated : std::max(floor, relative * contrast);
        light_[b] = hi;
        dark_[b] = lo;
    }
}

// The edge between the extremes at samples `from` and `to`, placed by the
// light it leaves on its light side: each sample is light in the fraction
// its grey level has between the dark and light levels around (the block
// contrast window's extremes), and the edge lies that much light past the
// last near-pure sample before it. Blur moves light about but keeps its
// amount, so a narrow bar or space keeps its width where its own extreme
// no longer reaches the full level. The sum runs over the transition only
// (from the last sample within kPure of the light level before the
// steepest step to the first within kPure of the dark level after it), so
// that noise on plateaus adds nothing; those two end samples count half,
// as if their light were centred in them.
void EdgeFinder::addEdge(std::size_t from, std::size_t to, float step, EdgeList& out) const {
    const float* v = clean_.data();
    const float sign = v[to] > v[from] ? 1.0f : -1.0f;
    std::size_t steepest = from;
    float slope = sign * (v[from + 1] - v[from]);
    for (std::size_t k = from + 1; k < to; ++k)
        if (sign * (v[k + 1] - v[k]) > slope) slope = sign * (v[k + 1] - v[k]), steepest = k;

    const std::size_t block = (steepest + 1) / kBlock;
    const float light = light_[block], dark = dark_[block];
    if (!(light > dark)) {
        out.pos.push_back(double(steepest) + 1.0);
        out.step.push_back(step);
        return;
    }
    // The part of sample k on the `from` side of the edge: light for a
    // falling edge, dark for a rising one.
    const float scale = 1.0f / (light - dark);
    const auto part = [&](std::size_t k) {
        const float f = std::clamp((v[k] - dark) * scale, 0.0f, 1.0f);
        return sign < 0.0f ? f : 1.0f - f;
    };
    std::size_t first = from, last = to;
    for (std::size_t k = steepest + 1; k-- > from;)
        if (part(k) >= 1.0f - kPure) {
            first = k;
            break;
        }
    for (std::size_t k = steepest + 1; k <= to; ++k)
        if (part(k) <= kPure) {
            last = k;
            break;
        }
    double pos = double(first) + 0.5 + 0.5 * double(part(first) + part(last));
    for (std::size_t k = first + 1; k < last; ++k) pos += double(part(k));
    out.pos.push_back(pos);
    out.step.push_back(step);
}

void EdgeFinder::find(const float* profile, std::size_t count, EdgeList& out) {
    out.clear();
    out.length = double(count);
    if (!profile || count < 2 || count > kMaxProfileSamples) return;
    clean_.resize(count);
    // Non-finite samples take the value before them (the first finite one at
    // the start), so that a lost sample reads as no change.
    float held = 0.0f;
    for (std::size_t i = 0; i < count; ++i)
        if (std::isfinite(profile[i])) {
            held = profile[i];
            break;
        }
    for (std::size_t i = 0; i < count; ++i) {
        // For a finite sample, max then min is the clamp, without branches.
        if (std::isfinite(profile[i])) held = std::min(std::max(profile[i], -kClamp), kClamp);
        clean_[i] = held;
    }
    computeThresholds(count);
    const float* v = clean_.data();

    // Extremes confirmed once the profile has moved the threshold away from
    // them; an edge lies between each confirmed extreme and the next.
    int state = 0; // +1 after a confirmed minimum, -1 after a maximum
    std::size_t hiI = 0, loI = 0, lastI = 0;
    float hiV = v[0], loV = v[0], lastV = v[0];
    const auto closeStep = [&] {
        if (state > 0 && hiI > lastI) addEdge(lastI, hiI, hiV - lastV, out);
        if (state < 0 && loI > lastI) addEdge(lastI, loI, lastV - loV, out);
        state = 0;
    };
    // Block by block, as the threshold is the block's. A block where the
    // contrast is the noise's closes the step under way, and the extreme the
    // next edge starts from is its last sample, on the side the last edge
    // left; sample by sample it would do the same, as a step closed at its
    // first sample leaves nothing for the others to close.
    const std::size_t blocks = threshold_.size();
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t begin = std::max<std::size_t>(1, b * kBlock),
                          end = std::min(count, (b + 1) * kBlock);
        if (begin >= end) continue;
        const float threshold = threshold_[b];
        if (threshold == kGated) {
            closeStep();
            const std::size_t i = end - 1;
            const float x = v[i];
            if (out.pos.empty())
                state = 0, hiI = loI = i, hiV = loV = x;
            else if (out.falling(out.size() - 1))
                state = 1, lastI = hiI = i, lastV = hiV = x;
            else
                state = -1, lastI = loI = i, lastV = loV = x;
            continue;
        }
        for (std::size_t i = begin; i < end; ++i) {
            const float x = v[i];
            if (state == 0) {
                if (x > hiV) hiV = x, hiI = i;
                if (x < loV) loV = x, loI = i;
                const bool fromMin = x - loV >= threshold, fromMax = hiV - x >= threshold;
                if (fromMin && (!fromMax || loI < hiI)) {
                    state = 1, lastI = loI, lastV = loV, hiV = x, hiI = i;
                    out.firstFalling = false;
                } else if (fromMax) {
                    state = -1, lastI = hiI, lastV = hiV, loV = x, loI = i;
                }
            } else if (state > 0) {
                if (x > hiV) {
                    hiV = x, hiI = i;
                } else if (hiV - x >= threshold) {
                    addEdge(lastI, hiI, hiV - lastV, out);
                    state = -1, lastI = hiI, lastV = hiV, loV = x, loI = i;
                }
            } else {
                if (x < loV) {
                    loV = x, loI = i;
                } else if (x - loV >= threshold) {
                    addEdge(lastI, loI, lastV - loV, out);
                    state = 1, lastI = loI, lastV = loV, hiV = x, hiI = i;
                }
            }
        }
    }
    // The profile's end closes the last step.
    closeStep();
}

} // namespace vexo::edge
