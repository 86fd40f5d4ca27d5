#pragma once
// Edges along a grey profile: where it turns from light to dark or back by
// more than the noise and the contrast around allow, each placed to a
// fraction of a sample by the amount of light on either side of it.

#include "edge/EdgeList.h"

#include <cstddef>
#include <vector>

namespace vexo::edge {

// A profile longer than this is not read (no image line comes near it).
constexpr std::size_t kMaxProfileSamples = std::size_t(1) << 24;

struct EdgeFinderOptions {
    // A step between a light and a dark extreme counts as an edge when it is
    // at least this many grey levels...
    float minStep = 6.0f;
    // ...and at least this fraction of the contrast where it ends (the grey
    // range within about 40 samples either side), so that faint labels keep
    // their edges while glare next to them does not add any.
    float relativeStep = 0.15f;
    // The profile's noise is the mean difference of neighbouring samples in
    // its flattest block (about half the noise's sigma, as the flattest
    // block is picked). A step counts only when it is this many times the
    // noise...
    float noiseStep = 8.0f;
    // ...and where the contrast around is less than this many times the
    // noise there are no edges at all: noise on a blank area gives none.
    float noiseGate = 14.0f;
    // Neither hides contrast above this many grey levels (a profile without
    // a blank block has no noise estimate to trust).
    float maxGate = 32.0f;
};

// Finds edges, keeping its buffers between calls.
class EdgeFinder {
public:
    explicit EdgeFinder(const EdgeFinderOptions& options = {}) : options_(options) {}

    // Non-finite samples count as 0; values are clamped to +-1e7. Fills
    // `out` (cleared first); nothing for fewer than 2 samples or more than
    // kMaxProfileSamples.
    void find(const float* profile, std::size_t count, EdgeList& out);

private:
    void computeThresholds(std::size_t count);
    void addEdge(std::size_t from, std::size_t to, float step, EdgeList& out) const;

    EdgeFinderOptions options_;
    std::vector<float> clean_;
    std::vector<float> blockMin_, blockMax_;
    // For each block: the step an edge must make there, and the light and
    // dark levels around.
    std::vector<float> threshold_, light_, dark_;
};

} // namespace vexo::edge
