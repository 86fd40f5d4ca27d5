/*
 * Redraws a bar over itself on standard error, and remembers whether one is showing so that
 * clearing twice writes nothing.
 */
#include "decode/ProgressBar.h"

#include <cstdio>
#include <string>

namespace decodetool {

namespace {
constexpr std::size_t barWidth = 40;
}

void ProgressBar::show(std::size_t done) {
    if (!enabled || total == 0) return;
    // Rounded down: 3 of 8 fills 15 of the 40 cells.
    const std::size_t filled = done * barWidth / total;
    std::string line = "\r[" + std::string(filled, '#') + std::string(barWidth - filled, ' ') + "] " +
                       std::to_string(done) + "/" + std::to_string(total);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    shown = true;
}

void ProgressBar::clear() {
    if (!shown) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    shown = false;
}

} // namespace decodetool
