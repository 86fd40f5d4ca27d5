/*
 * Mirrors an edge list and measures gaps between edges, passing over weak ones.
 */
#include "edge/EdgeList.h"

namespace vexo::edge {

void EdgeList::clear() {
    pos.clear();
    step.clear();
    firstFalling = true;
    length = 0.0;
}

void EdgeList::reverseInto(EdgeList& out) const {
    const int n = size();
    // `out` must be another list: writes would overtake unread edges.
    out.pos.resize(pos.size());
    out.step.resize(step.size());
    for (int i = 0; i < n; ++i) {
        out.pos[i] = length - pos[n - 1 - i];
        out.step[i] = step[n - 1 - i];
    }
    // A last rising edge, crossed backwards, becomes a falling first one.
    out.firstFalling = n > 0 ? !falling(n - 1) : firstFalling;
    out.length = length;
}

double EdgeList::lightBefore(int i, float realStep) const {
    int j = i - 1;
    while (j >= 0 && step[j] < realStep) --j;
    return pos[i] - (j >= 0 ? pos[j] : 0.0);
}

double EdgeList::lightAfter(int i, float realStep) const {
    const int n = size();
    // With steps 40, 3, 50 and realStep 12, edge 0 measures to edge 2.
    int j = i + 1;
    while (j < n && step[j] < realStep) ++j;
    return (j < n ? pos[j] : length) - pos[i];
}

} // namespace vexo::edge
