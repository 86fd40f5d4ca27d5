/*
 * Converts in whole numbers; the weights sum to 1000, so white stays 255.
 */
#include "compare/CompareFrame.h"

namespace compare {

void CompareFrame::makeGray() {
    gray.resize(colour.size());
    for (std::size_t i = 0; i < colour.size(); ++i) {
        const KiroRGB p = colour[i];
        gray[i] = uint8_t((299 * p.r + 587 * p.g + 114 * p.b + 500) / 1000);
    }
}

} // namespace compare
