#pragma once
// Finds the parts of a grey frame that hold bars, at any angle.
//
// Bars make the intensity gradient point one way (across them) over an
// area, where text, texture and noise make it point every way. The locator
// sums the gradient's structure tensor over square cells, smooths it over
// each cell's neighbours, marks the cells whose tensor is strong and
// coherent, and joins neighbouring marked cells of one direction into
// regions. Frames wider or taller than `maxWorkingSide` are first reduced
// by averaging blocks of pixels (a 12-megapixel frame by 3 a side, a
// 1080p one by 2). A symbol over 8 % of a 1080p frame's width, 1.6 pixels
// a module, still gives coherent cells in the reduced copy; the bands are
// cut from the frame itself.
//
// A locator owns its buffers and reuses them: frames of one size allocate
// nothing after the first.

#include "image/KiroImageView.h"
#include "locate/BarRegion.h"

#include <cstdint>
#include <vector>

namespace vexo {

class BarRegionLocator {
public:
    // The frame sides above which the frame is reduced, and the most
    // regions a frame gives (the strongest ones).
    static constexpr uint32_t maxWorkingSide = 1400;
    static constexpr std::size_t maxRegions = 8;

    // The regions of the frame, strongest first; empty for an empty frame.
    const std::vector<BarRegion>& locate(const KiroImageViewConst<unsigned char>& frame);

    // The cell size of the last frame, in frame pixels.
    float cellSize() const { return cellPixels; }

private:
    struct Tensor {
        float xx = 0.0f, yy = 0.0f, xy = 0.0f;
    };
    struct GroupSums {
        Tensor tensor;
        double x = 0.0, y = 0.0, coherence = 0.0;
        int cells = 0;
        float minA = 0.0f, maxA = 0.0f, minB = 0.0f, maxB = 0.0f;
    };

    // Adds the tensor sums of the reduced frame's row `row` (between
    // `above` and `below`, `w` pixels) to its row of `nx` cells of `c` pixels.
    void addRowTensors(const float* above, const float* row, const float* below, uint32_t w, uint32_t c,
                       uint32_t nx, Tensor* cellRow);
    // One region per group of cells in `labels`, in `regions`, with the
    // group's cell count in `sums`.
    void describeGroups(uint32_t nx, int32_t groups);
    // Joins groups whose regions continue each other along their bars'
    // direction (a wide bar or a gap in the print splits one symbol);
    // the new group count, or `groups` when none joined.
    int32_t mergeAlignedGroups(int32_t groups);

    std::vector<float> reduced;       // the frame, reduced when it is large
    std::vector<float> gxx, gyy, gxy; // gradient products along one row
    std::vector<Tensor> cells;        // tensor sums per cell
    std::vector<Tensor> smoothed;     // the same over 3 x 3 cells
    std::vector<float> angles;        // gradient angle per marked cell; NaN = unmarked
    std::vector<int32_t> labels;      // region index per cell, -1 = none
    std::vector<uint32_t> stack;      // flood fill's work list
    std::vector<GroupSums> sums;      // per group
    std::vector<int32_t> parents;     // union-find of groups to merge
    std::vector<BarRegion> regions;
    float cellPixels = 0.0f;
};

} // namespace vexo
