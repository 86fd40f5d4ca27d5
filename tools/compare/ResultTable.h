#pragma once
// One table per set of frames, a column per reader: the frames each read,
// per group of the set and in all, the frames it misread (read a number
// that is not there), and the median, 90th-percentile and largest time per
// frame.

#include "compare/Section.h"

#include <ostream>
#include <string>
#include <vector>

namespace compare {

class ResultTable {
public:
    explicit ResultTable(std::vector<std::string> names) : names_(std::move(names)) {}

    void print(std::ostream& out, const Section& section) const;

private:
    void printRow(std::ostream& out, const std::string& label, const std::string& frames,
                  const std::vector<std::string>& cells) const;

    std::vector<std::string> names_;
};

} // namespace compare
