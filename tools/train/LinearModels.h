#pragma once
// The two linear learners of the blur model file, on rows of features:
// ridge regression and a multinomial logistic classifier. Both standardise
// the features internally and return weights on the raw features, as the
// blur detector applies them (features minus their means, times weights).

#include <string>
#include <vector>

#include "models/BlurDetector.h"

namespace train {

using FeatureRows = std::vector<std::vector<float>>;

// Least squares with a small ridge penalty; the model predicts `targets`.
BlurDetector::BlurModel fitRegression(const std::string& name, const FeatureRows& rows,
                                      const std::vector<double>& targets);

// Softmax regression over the classes (labels index `classNames`), by a
// fixed number of full-batch gradient steps.
BlurDetector::BlurModel fitClassifier(const std::string& name, const FeatureRows& rows,
                                      const std::vector<int>& labels,
                                      const std::vector<std::string>& classNames, int steps);

} // namespace train
