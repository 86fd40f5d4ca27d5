/*
 * Ranks the rows of a frame by how much vertical edge structure runs through them and returns the
 * best as offsets from the centre. Pixels become luminance, then horizontal gradients, then one
 * score per row; a greedy pass over the sorted rows picks the winners.
 */
#include "decode/BarBands.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace decodetool {

namespace {

// Luminance of every pixel, at most maxColumns columns a row (wider frames
// are read every step-th column).
constexpr uint32_t maxColumns = 1024;

std::vector<float> luminanceRows(const LoadedImage& frame, uint32_t step, uint32_t columns) {
    std::vector<float> out(size_t(columns) * frame.height);
    for (uint32_t y = 0; y < frame.height; ++y) {
        for (uint32_t c = 0; c < columns; ++c) {
            const unsigned char* p = frame.pixels.data() + (size_t(y) * frame.width + size_t(c) * step) *
                                                               size_t(frame.channels);
            out[size_t(y) * columns + c] =
                frame.channels == 3 ? 0.3f * p[0] + 0.59f * p[1] + 0.11f * p[2] : float(p[0]);
        }
    }
    return out;
}

// The horizontal gradient of the three-row mean around each row.
std::vector<float> bandGradients(const std::vector<float>& lum, uint32_t columns, uint32_t height) {
    // The first and last rows and the last column have no full neighbourhood and stay zero.
    std::vector<float> out(size_t(columns) * height, 0.0f);
    for (uint32_t y = 1; y + 1 < height; ++y) {
        const float* a = &lum[size_t(y - 1) * columns];
        const float* b = &lum[size_t(y) * columns];
        const float* c = &lum[size_t(y + 1) * columns];
        float* g = &out[size_t(y) * columns];
        // The three rows are summed, not divided: a common factor leaves the ranking as it is.
        for (uint32_t x = 0; x + 1 < columns; ++x) g[x] = (a[x + 1] + b[x + 1] + c[x + 1]) - (a[x] + b[x] + c[x]);
    }
    return out;
}

} // namespace

std::vector<short> barBandOffsets(const LoadedImage& frame, int count) {
    const uint32_t h = frame.height;
    if (count <= 0 || frame.width < 3 || h < 8 || (frame.channels != 1 && frame.channels != 3)) return {};
    // Rounded up, so that columns stays within the limit: a width of 4000 gives step 4 and 1000
    // columns.
    const uint32_t step = (frame.width + maxColumns - 1) / maxColumns;
    const uint32_t columns = frame.width / step;
    const std::vector<float> g = bandGradients(luminanceRows(frame, step, columns), columns, h);

    // Rows a little apart: a bar's edge lies in both, a line of text is
    // shorter than the distance.
    const uint32_t d = std::max(2u, h / 48);
    std::vector<double> score(h, 0.0);
    // Keeps y - d and y + d off the first and last rows, whose gradients are unset; rows outside
    // this range keep score 0 and are never chosen.
    for (uint32_t y = d + 1; y + d + 1 < h; ++y) {
        const float* above = &g[size_t(y - d) * columns];
        const float* below = &g[size_t(y + d) * columns];
        double sum = 0.0;
        // Edges of the same direction in both rows add to the sum, opposite ones take from it.
        for (uint32_t x = 0; x < columns; ++x) sum += double(above[x]) * double(below[x]);
        score[y] = sum;
    }

    std::vector<uint32_t> rows(h);
    std::iota(rows.begin(), rows.end(), 0u);
    // Stable, so of rows with equal scores the upper one comes first.
    std::stable_sort(rows.begin(), rows.end(), [&](uint32_t a, uint32_t b) { return score[a] > score[b]; });
    const int spacing = int(std::max(3u, h / 36));
    std::vector<short> chosen;
    std::vector<int> taken;
    for (uint32_t y : rows) {
        // Rows are sorted, so once a score is not positive none after it is; fewer than `count`
        // offsets, or none, may come back.
        if (int(chosen.size()) == count || !(score[y] > 0.0)) break;
        // Neighbours of a strong row score nearly as well and would otherwise fill the list with
        // one band. At height 480 the spacing is 13 rows.
        const bool near = std::any_of(taken.begin(), taken.end(), [&](int t) { return std::abs(t - int(y)) < spacing; });
        if (near) continue;
        taken.push_back(int(y));
        // At height 480, row 200 becomes -40: negative is above the centre.
        chosen.push_back(short(int(y) - int(h / 2)));
    }
    return chosen;
}

} // namespace decodetool
