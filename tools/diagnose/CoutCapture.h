#pragma once
// Collects what is written to std::cout while it lives: the library reports
// unreadable model files there, which would break the tool's JSON output.

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace diagnose {

class CoutCapture {
public:
    CoutCapture() : saved(std::cout.rdbuf(buffer.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(saved); }
    CoutCapture(const CoutCapture&) = delete;
    CoutCapture& operator=(const CoutCapture&) = delete;

    // The non-empty lines written so far.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::istringstream in(buffer.str());
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) out.push_back(line);
        return out;
    }

private:
    std::ostringstream buffer;
    std::streambuf* saved;
};

} // namespace diagnose
