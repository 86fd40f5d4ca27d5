#pragma once
// The comparison's one table: per set of frames and per reader the frames,
// readings, misreadings, median and 90th-percentile time per frame, and the
// ratio of this library's median time to each other reader's.

#include "compare/Section.h"

#include <ostream>
#include <string>
#include <vector>

namespace compare {

class ResultTable {
public:
    // `names` in reader order, this library's readers before `firstPeer`;
    // `ours` are the indices of this library's readers whose times the ratios
    // compare (the scan-line and, when there, the hybrid decoder).
    ResultTable(std::vector<std::string> names, std::size_t firstPeer, std::vector<std::size_t> ours);

    void printHeader(std::ostream& out) const;
    void printSection(std::ostream& out, const Section& section) const;

private:
    std::vector<std::string> names_;
    std::size_t firstPeer_;
    std::vector<std::size_t> ours_;
};

} // namespace compare
