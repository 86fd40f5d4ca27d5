/*
 * Writes the rates as CSV, then a gnuplot script that refers to that file by path, then runs
 * gnuplot on the script. Each step returns its own message on failure, so a later step runs only
 * when its input was written.
 */
#include "compare/BlurPlot.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace compare {

namespace fs = std::filesystem;

namespace {

// A gnuplot string in single quotes, where '' stands for one quote.
std::string gnuplotString(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

std::string shellWord(const std::string& s) {
    std::string out = "'";
    // A single quote can't be escaped inside single quotes in the shell, so the string is closed,
    // an escaped quote added and the string reopened.
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Reader names go into the CSV header: no commas or quotes there.
std::string csvField(std::string s) {
    for (char& c : s)
        if (c == ',' || c == '"') c = ' ';
    return s;
}

} // namespace

std::string writeBlurPlot(const std::string& png, const std::vector<std::string>& readers,
                          const std::vector<BlurRates>& rows) {
    fs::path csv = png, script = png;
    csv.replace_extension(".csv");
    script.replace_extension(".gp");

    std::error_code ec;
    // The error code is not read: if the directory can't be made, opening the CSV fails and is
    // reported below.
    if (csv.has_parent_path()) fs::create_directories(csv.parent_path(), ec);
    std::ofstream c(csv);
    c << "blur_modules";
    for (const std::string& r : readers) c << ',' << csvField(r);
    c << '\n';
    // Rates match readers by position, so each row needs them in the header's order.
    for (const BlurRates& row : rows) {
        c << row.blur;
        for (double rate : row.rates) c << ',' << rate;
        c << '\n';
    }
    // Closing flushes the buffer, so the test after it also catches a failed last write.
    c.close();
    if (!c) return "cannot write " + csv.string();

    std::ofstream g(script);
    // Column 1 holds the blur, so three readers are plotted from columns 2 to 4.
    g << "set terminal pngcairo size 900,560 font ',11'\n"
      << "set output " << gnuplotString(png) << "\n"
      << "set datafile separator ','\n"
      << "set title 'Frames read against blur (640 x 480, all four types)'\n"
      << "set xlabel 'blur: Gaussian sigma in modules'\n"
      << "set ylabel 'frames read (%)'\n"
      << "set yrange [0:105]\nset grid\nset key outside right top\n"
      << "plot for [i=2:" << readers.size() + 1 << "] " << gnuplotString(csv.string())
      << " using 1:i with linespoints lw 2 pt 7 title columnheader(i)\n";
    g.close();
    if (!g) return "cannot write " + script.string();

    if (std::system("command -v gnuplot >/dev/null 2>&1") != 0)
        return "gnuplot is not installed (Debian: apt-get install gnuplot-nox); wrote " + csv.string() +
               " and " + script.string();
    if (std::system(("gnuplot " + shellWord(script.string())).c_str()) != 0)
        return "gnuplot failed on " + script.string();
    return {};
}

} // namespace compare
