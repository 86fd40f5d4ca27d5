#pragma once

#include <utility>

// The two guard templates fitted around a symbol's first limits: the refined
// limits, the quiet-zone levels just outside them, and the gain and offset
// that map the signal at each guard to the templates' intensity units.
// Positions are in samples of the signal that was fitted.
struct GuardFit {
    // Both guards were fitted; otherwise the limits are (0, -1) and the other
    // fields keep these defaults.
    bool found = false;
    float left = 0.0f;
    float right = -1.0f;
    float left_level = 0.0f;
    float right_level = 0.0f;
    float outer_left = 0.0f;
    float outer_right = 0.0f;
    float left_gain = 0.0f;
    float left_offset = 0.0f;
    float right_gain = 0.0f;
    float right_offset = 0.0f;
    // Sum of the two best windows' scores (minus their fit costs).
    float guard_score = 0.0f;

    std::pair<float, float> limits() const { return {left, right}; }
};
