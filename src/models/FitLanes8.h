#pragma once
// Eight windows of one template fitted and scored at once, one window a lane
// of an AVX register: the floats of eight fits and likelihoods of the
// template, each lane as its window alone gives them (see FitLanes.h).

#include "models/FitLanes.h"

// Whether this build has the eight-lane routine and the processor runs it.
bool eightFitLanes();

// Window q's sample i at windows[8 i + q]; a, b and scores receive eight
// floats each. in must hold every array, the bins included; work holds
// 16 n floats. Only where eightFitLanes() is true.
void fitAndScoreEight(const FitLaneInputs& in, const float* windows, float* work, float* a, float* b,
                      float* scores);
