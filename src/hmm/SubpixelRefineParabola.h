#pragma once

#include <utility>

// The vertex of the parabola through (-1, y_minus), (0, y_zero), (1, y_plus):
// (offset, value). Three collinear samples have no vertex and give offset 0
// and value y_zero.
std::pair<float, float> subpixel_refine_parabola(float y_minus, float y_zero, float y_plus);
