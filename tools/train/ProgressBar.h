#pragma once
// A one-line progress bar on standard error, redrawn in place.

#include <chrono>
#include <cstddef>
#include <string>

namespace train {

class ProgressBar {
public:
    // Redraws when the stage changes, at each whole percent, and at most
    // ten times a second otherwise.
    void update(const char* stage, size_t done, size_t total);
    // Ends the line.
    void finish();

private:
    std::string stage_;
    int lastPercent_ = -1;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

} // namespace train
