#pragma once
// A frame being painted, as levels 0 to 255 per channel (grey, or RGB), in
// the continuous pixel coordinates of FrameRenderer.h: shapes paint over it,
// each pixel taking the shape's colour by the fraction of it that the shape
// covers, and a Gaussian blur runs over the whole.

#include "synth/FrameRenderer.h"

#include <array>
#include <vector>

namespace synth {

struct Canvas {
    int width = 0;
    int height = 0;
    int channels = 1;          // 1 grey, 3 RGB
    std::vector<float> levels; // row-major, channels interleaved
};

// A canvas filled with `fill` (its luminance on a grey canvas).
Canvas makeCanvas(int width, int height, bool colour, const Rgb& fill);

// Sets pixel (x, y), which must lie on the canvas, to `colour`.
void setLevel(Canvas& canvas, int x, int y, const Rgb& colour);

// Paints the upright rectangle [x0, x1) x [y0, y1), exactly by area.
void paintRect(Canvas& canvas, double x0, double y0, double x1, double y1, const Rgb& colour);

// Paints the convex quadrilateral with these corners (in order around it,
// either way): pixels wholly inside or outside exactly, the others by the
// fraction of 4 x 4 sub-samples inside.
void paintQuad(Canvas& canvas, const std::array<Point, 4>& corners, const Rgb& colour);

// The rectangle [u0, u1) x [v0, v1) of axes turned `degrees` clockwise about
// `centre` (u along the x axis, v down, before the turn), as a
// quadrilateral.
std::array<Point, 4> turnedRect(Point centre, double degrees, double u0, double u1, double v0, double v1);

// Gaussian blur of standard deviation `sigma` pixels, the canvas extended at
// its edges: the kernel integrated over each pixel up to a sigma of 3 pixels,
// three box blurs of that variance beyond.
void blurCanvas(Canvas& canvas, double sigma);

} // namespace synth
