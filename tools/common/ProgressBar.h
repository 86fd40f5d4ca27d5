#pragma once
// A one-line progress bar on standard error, redrawn in place:
//
//     [#########                               ]  23%  230/1000    4.1 s
//
// with the name of the stage before it when one is given. Disabled, it
// prints nothing.

#include <chrono>
#include <cstddef>
#include <string>

namespace toolcommon {

class ProgressBar {
public:
    explicit ProgressBar(bool enabled = true) : enabled(enabled) {}
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;
    ~ProgressBar() { clear(); }

    // Draws the bar when it is not on the line, when the stage changes (the
    // last stage's bar then stays on a line of its own) and at each whole
    // percent.
    void show(std::size_t done, std::size_t total, const char* stage = "");
    // Erases the bar, so that other text can go to standard error; the next
    // show draws it again.
    void clear();
    // Ends the line, leaving the last bar on it.
    void finish();

private:
    bool enabled;
    bool drawn = false;
    int lastPercent = -1;
    std::string stage;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

} // namespace toolcommon
