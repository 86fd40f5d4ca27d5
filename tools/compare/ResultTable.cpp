#include "compare/ResultTable.h"

#include <cstdio>

namespace compare {

namespace {

std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

} // namespace

ResultTable::ResultTable(std::vector<std::string> names, std::size_t firstPeer, std::vector<std::size_t> ours)
    : names_(std::move(names)), firstPeer_(firstPeer), ours_(std::move(ours)) {}

void ResultTable::printHeader(std::ostream& out) const {
    out << "| set | reader | frames | read | misread | median µs | p90 µs |";
    for (std::size_t b : ours_) out << ' ' << names_[b].substr(names_[b].find(' ') + 1) << "/peer |";
    out << "\n|---|---|--:|--:|--:|--:|--:|";
    for (std::size_t i = 0; i < ours_.size(); ++i) out << "--:|";
    out << '\n';
}

void ResultTable::printSection(std::ostream& out, const Section& section) const {
    if (section.frames() == 0) {
        out << "| " << section.name() << " | (no frames) | 0 | | | | |";
        for (std::size_t i = 0; i < ours_.size(); ++i) out << " |";
        out << '\n';
        return;
    }
    std::vector<Tally> tallies;
    for (std::size_t r = 0; r < section.readers(); ++r) tallies.push_back(section.tally(r));
    for (std::size_t r = 0; r < section.readers(); ++r) {
        const Tally& t = tallies[r];
        out << "| " << section.name() << " | " << names_[r];
        if (t.failed > 0) out << " (failed on " << t.failed << ")";
        out << " | " << t.frames << " | " << t.read << " (" << format("%.1f", t.readRate()) << " %) | "
            << t.misread << " | " << format("%.0f", t.median) << " | " << format("%.0f", t.p90) << " |";
        for (std::size_t b : ours_) {
            if (r < firstPeer_ || t.median <= 0.0)
                out << " |";
            else
                out << ' ' << format("%.2f", tallies[b].median / t.median) << " |";
        }
        out << '\n';
    }
}

} // namespace compare
