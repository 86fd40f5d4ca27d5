/*
 * Prints a section as a Markdown table with one column per reader: first the frames read in each
 * group, then misreads and timings over the whole section. The rows go through printRow, with
 * their cells built by one helper that asks for each reader in turn.
 */
#include "compare/ResultTable.h"

#include <cstdio>
#include <functional>

namespace compare {

namespace {

std::string micros(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

} // namespace

void ResultTable::printRow(std::ostream& out, const std::string& label, const std::string& frames,
                           const std::vector<std::string>& cells) const {
    out << "| " << label << " | " << frames << " |";
    for (const std::string& cell : cells) out << ' ' << cell << " |";
    out << '\n';
}

void ResultTable::print(std::ostream& out, const Section& section) const {
    out << "\n" << section.name() << ": " << section.frames() << " frames\n\n";
    // Also protects the group rows, which take their frame count from reader 0.
    if (section.frames() == 0 || section.readers() == 0) return;
    // The header uses names_ while the rows use the section's readers, so both must have the same
    // number and order.
    printRow(out, "group", "n", names_);
    out << "|---|--:|";
    for (std::size_t r = 0; r < names_.size(); ++r) out << "--:|";
    out << '\n';

    std::vector<Tally> all;
    // Whole-section tallies are computed once here, as several rows share them.
    for (std::size_t r = 0; r < section.readers(); ++r) all.push_back(section.tally(r));
    auto cells = [&](const std::function<std::string(std::size_t)>& cell) {
        std::vector<std::string> c;
        for (std::size_t r = 0; r < section.readers(); ++r) c.push_back(cell(r));
        return c;
    };
    const std::vector<std::string> groups = section.groups();
    for (const std::string& g : groups) {
        const int n = section.tally(0, g).frames;
        printRow(out, g, std::to_string(n),
                 cells([&](std::size_t r) { return std::to_string(section.tally(r, g).read); }));
    }
    // With a single group this row would only repeat it.
    if (groups.size() > 1)
        printRow(out, "all", std::to_string(section.frames()),
                 cells([&](std::size_t r) { return std::to_string(all[r].read); }));
    printRow(out, "misread", "", cells([&](std::size_t r) { return std::to_string(all[r].misread); }));
    printRow(out, "median µs", "", cells([&](std::size_t r) { return micros(all[r].median); }));
    printRow(out, "p90 µs", "", cells([&](std::size_t r) { return micros(all[r].p90); }));
    printRow(out, "max µs", "", cells([&](std::size_t r) { return micros(all[r].max); }));
}

} // namespace compare
