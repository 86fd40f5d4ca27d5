#pragma once

#include <cstdint>

// One line of the colour pipeline's per-type report.
struct BCTypeRunInfo {
    int32_t bcType = -1;       // BCTypes value of this line, -1 = none
    float blur = -1.0f;        // blur estimate for this type, -1 = none made
    int32_t decision = -1;     // 1 = HMM decoder run, 0 = not run, -1 = no decoder for the type
    bool considered = false;   // a decision of 0 or 1 was taken and acted on
    bool isResultType = false; // this line's type is the type of the returned reading
};
