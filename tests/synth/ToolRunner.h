#pragma once
// Running vexo-synth and other programs from a test: a scratch directory that
// removes itself, and a shell command with its exit status.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace synthtest {

inline std::string vexoSynthPath() {
    return std::string(VEXO_BINARY_DIR) + "/bin/vexo-synth";
}

inline bool haveVexoSynth() {
    return std::filesystem::exists(vexoSynthPath());
}

// Whether `program` is on the PATH (a fixed program name, not user input).
inline bool haveProgram(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Quotes a path for the shell; the paths here come from mkdtemp and fixed
// names, but quoting keeps a space or a quote from breaking the command.
inline std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a shell command, returning its exit status (-1 if it did not exit).
inline int run(const std::string& command) {
    int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vexo-synth-test-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// A tab-separated table with a header row, as vexo-synth writes index.tsv.
struct Table {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;

    // The cell of `column` in row `r`; empty when there is none.
    std::string at(size_t r, const std::string& column) const {
        for (size_t c = 0; c < header.size(); ++c)
            if (header[c] == column && r < rows.size() && c < rows[r].size()) return rows[r][c];
        return {};
    }
};

inline Table readTable(const std::filesystem::path& path) {
    Table t;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        std::stringstream cellStream(line);
        for (std::string cell; std::getline(cellStream, cell, '\t');) cells.push_back(cell);
        if (t.header.empty())
            t.header = std::move(cells);
        else
            t.rows.push_back(std::move(cells));
    }
    return t;
}

} // namespace synthtest
