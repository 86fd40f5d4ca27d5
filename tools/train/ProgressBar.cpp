/*
 * Draws the bar over itself with a carriage return and starts a new line when the stage changes.
 * The last stage and percentage are kept between calls, so calls that would show neither a new
 * stage nor a new percentage return early.
 */
#include "train/ProgressBar.h"

#include <cstdio>

namespace train {

void ProgressBar::update(const char* stage, size_t done, size_t total) {
    // An empty stage counts as complete, which also avoids dividing by zero.
    const int percent = total ? int(100 * done / total) : 100;
    const bool newStage = stage_ != stage;
    if (!newStage && percent == lastPercent_) return;
    if (newStage && drawn_) std::fputc('\n', stderr);
    if (newStage) stage_ = stage;
    lastPercent_ = percent;
    constexpr int kWidth = 40;
    const int filled = percent * kWidth / 100;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    // At 50% the first precision prints 20 of the 40 marks and the empty string is padded to 20
    // spaces.
    std::fprintf(stderr, "\r%-16s [%.*s%*s] %3d%%  %zu/%zu  %6.1f s", stage, filled,
                 "########################################", kWidth - filled, "", percent, done, total,
                 seconds);
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressBar::finish() {
    if (drawn_) std::fputc('\n', stderr);
    drawn_ = false;
}

} // namespace train
