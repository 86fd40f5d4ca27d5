#pragma once
// The edges found along one profile, as the readers take them.

#include <vector>

namespace vexo::edge {

// The edges of one profile, in profile order. Sample i of a profile covers
// [i, i + 1), so positions lie in [0, count]. Edges alternate: falling (light
// to dark, a bar begins when read forward) and rising.
struct EdgeList {
    std::vector<double> pos;
    // Grey levels between the extremes on either side of each edge.
    std::vector<float> step;
    bool firstFalling = true;
    // Samples in the profile the edges came from.
    double length = 0.0;

    int size() const { return int(pos.size()); }
    bool falling(int i) const { return firstFalling == ((i & 1) == 0); }
    void clear();
    // This list read from the profile's far end: positions mirrored, order
    // and polarity reversed.
    void reverseInto(EdgeList& out) const;
    // Samples from edge i back to the previous edge of at least `realStep`
    // grey levels, or to the profile's start; lightAfter likewise forward.
    double lightBefore(int i, float realStep) const;
    double lightAfter(int i, float realStep) const;
};

} // namespace vexo::edge
