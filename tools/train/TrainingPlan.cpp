/*
 * Builds the full and quick training plans, which set everything except the thread count, left at
 * its default of 1.
 */
#include "train/TrainingPlan.h"

namespace train {

namespace {

std::vector<float> levels(float first, float step, int count) {
    std::vector<float> out;
    // Computed from the index, not by repeated adding, so rounding errors do not build up.
    for (int i = 0; i < count; ++i) out.push_back(first + step * float(i));
    return out;
}

} // namespace

TrainingPlan fullPlan(uint64_t seed) {
    TrainingPlan p;
    p.seed = seed;
    p.blurLevels = levels(0.3f, 0.2f, 10); // 0.3 .. 2.1
    p.windowsPerTemplate = 4000;
    p.framesPerType = 2500;
    p.classifierSteps = 3000;
    return p;
}

TrainingPlan quickPlan(uint64_t seed) {
    TrainingPlan p;
    p.seed = seed;
    // Listed in ascending order, as blurLevels requires.
    p.blurLevels = {0.7f, 1.2f};
    p.windowsPerTemplate = 150;
    p.framesPerType = 40;
    p.classifierSteps = 100;
    return p;
}

} // namespace train
