/*
 * Times a reader by repeating its call on one frame and dividing the elapsed time by the calls.
 */
#include "compare/Timing.h"

#include <chrono>

namespace compare {

double timeReader(Reader& reader, const CompareFrame& frame, std::vector<std::string>& out) {
    using Clock = std::chrono::steady_clock;
    constexpr double budget = 2e-3; // seconds
    constexpr int fewest = 3, most = 2000;
    const Clock::time_point start = Clock::now();
    int calls = 0;
    double elapsed = 0.0;
    // Calls of 5 ms stop after three, at 15 ms; calls of 0.5 µs stop at 2000, after about 1 ms.
    do {
        reader.read(frame, out);
        ++calls;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (calls < fewest || (elapsed < budget && calls < most));
    return 1e6 * elapsed / calls;
}

} // namespace compare
