#pragma once
// A part of a frame that holds parallel bars, as the locator finds it.

namespace vexo {

struct BarRegion {
    // Centre of the bars, in frame pixels (pixel (i, j) covers [i, i + 1) x [j, j + 1)).
    float cx = 0.0f;
    float cy = 0.0f;
    // Unit vector across the bars (the direction of the intensity gradient),
    // with ux >= 0: a symbol reads along it or against it.
    float ux = 1.0f;
    float uy = 0.0f;
    // Half the extent across the bars (along u) and along them, in pixels.
    float halfLength = 0.0f;
    float halfHeight = 0.0f;
    // How strongly the region looks like bars: its cells' share of coherent
    // gradient energy, summed over its cells. Regions are ranked by it.
    float score = 0.0f;
};

} // namespace vexo
