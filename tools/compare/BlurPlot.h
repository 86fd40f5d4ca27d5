#pragma once
// The read rate of every reader against blur: a CSV file and, drawn from it
// by gnuplot, a PNG.

#include <string>
#include <vector>

namespace compare {

struct BlurRates {
    double blur = 0.0;         // sigma in modules
    std::vector<double> rates; // per reader, percent of frames read
};

// Writes `png` with the CSV (and the gnuplot script) beside it, same name
// with .csv (.gp). Returns an empty string on success, else what went wrong;
// without gnuplot the CSV and the script are still written.
std::string writeBlurPlot(const std::string& png, const std::vector<std::string>& readers,
                          const std::vector<BlurRates>& rows);

} // namespace compare
