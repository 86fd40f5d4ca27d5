#pragma once

#include <cstddef>

namespace decodetool {

// A one-line progress bar on standard error, redrawn in place. Disabled, it
// prints nothing.
class ProgressBar {
public:
    ProgressBar(std::size_t total, bool enabled) : total(total), enabled(enabled) {}
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;
    ~ProgressBar() { clear(); }

    void show(std::size_t done);
    // Erases the bar so that other text can go to standard error.
    void clear();

private:
    std::size_t total;
    bool enabled;
    bool shown = false;
};

} // namespace decodetool
