/*
 * Redraws one line on standard error, with the drawn flag telling whether a bar is there to
 * replace, erase or end.
 */
#include "ProgressBar.h"

#include <algorithm>
#include <cstdio>

namespace toolcommon {

namespace {
constexpr int barWidth = 40;
}

void ProgressBar::show(std::size_t done, std::size_t total, const char* stageName) {
    if (!enabled) return;
    // An empty job counts as complete, and done beyond total stays at 100.
    const int percent = total ? int(100 * std::min(done, total) / total) : 100;
    const bool newStage = stage != stageName;
    if (drawn && !newStage && percent == lastPercent) return;
    if (drawn && newStage) std::fputc('\n', stderr);
    stage = stageName;
    lastPercent = percent;
    // At 23 percent, 23 * 40 / 100 gives 9 filled cells and 31 blanks.
    const int filled = percent * barWidth / 100;
    // Time runs from construction, across stages.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "\r%s%s[%s%*s] %3d%%  %zu/%zu  %6.1f s", stageName, *stageName ? "  " : "",
                 std::string(std::size_t(filled), '#').c_str(), barWidth - filled, "", percent, done, total,
                 seconds);
    std::fflush(stderr);
    drawn = true;
}

void ProgressBar::clear() {
    if (!drawn) return;
    // Returns to column one and erases to the line's end.
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    drawn = false;
}

void ProgressBar::finish() {
    if (!drawn) return;
    std::fputc('\n', stderr);
    std::fflush(stderr);
    drawn = false;
}

} // namespace toolcommon
