/*
 * Fits a parabola and evaluates it at its vertex.
 */
#include "hmm/SubpixelRefineParabola.h"

std::pair<float, float> subpixel_refine_parabola(float y_minus, float y_zero, float y_plus) {
    const float b = (y_plus - y_minus) * 0.5f;
    const float a = (y_plus - b) - y_zero;
    const float denominator = a * -2.0f;
    // Samples 1, 3, 3 give b = 1, a = -1, offset 0.5, value 3.25.
    const float offset = denominator == 0.0f ? 0.0f : b / denominator;
    const float value = y_zero + (a * offset * offset + b * offset);
    return {offset, value};
}
