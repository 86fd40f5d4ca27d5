// vexo-decode on the real camera photos beside the project (../shared/realset,
// present on the project's machines, not in a user's clone): no wrong number
// in any folder, by default or with --plain, and the strongly blurred photos
// read with --scan.
#include "ToolRunner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tooltest::runTool;
using tooltest::ScratchDir;

const fs::path realSet = fs::path(VEXO_SOURCE_DIR) / ".." / "shared" / "realset";

struct Tally {
    int photos = 0, read = 0;
    std::vector<std::string> wrong;
};

Tally decodeFolder(const std::string& folder, std::vector<std::string> options) {
    std::vector<fs::path> photos;
    for (const fs::directory_entry& e : fs::directory_iterator(realSet / folder))
        if (e.path().extension() == ".png") photos.push_back(e.path());
    std::sort(photos.begin(), photos.end());
    options.insert(options.end(), {"--json", "--jobs", "0"});
    for (const fs::path& p : photos) options.push_back(p.string());
    ScratchDir scratch;
    const tooltest::RunResult run = runTool("vexo-decode", options, scratch.root());
    Tally t;
    t.photos = int(photos.size());
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.value("valid", false)) continue;
        fs::path expected = j.value("file", "");
        expected.replace_extension(".txt");
        std::ifstream in(expected);
        std::string number;
        in >> number;
        if (j.value("barcode", "") == number)
            ++t.read;
        else
            t.wrong.push_back(fs::path(j.value("file", "")).filename().string() + " read as " +
                              j.value("barcode", ""));
    }
    return t;
}

class RealPhotos : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::is_directory(realSet)) GTEST_SKIP() << "no real photos at " << realSet;
    }
};

TEST_F(RealPhotos, NoFolderGetsAWrongNumber) {
    // The scan that finds the barcode anywhere (the default), and the one band of --plain.
    for (const char* mode : {"", "--plain"}) {
        for (const char* folder : {"ean13-1", "ean13-3", "ean8-1", "upca-1", "upca-2", "upca-6", "upce-1", "upce-2"}) {
            if (!fs::is_directory(realSet / folder)) continue;
            const Tally t = decodeFolder(folder, *mode ? std::vector<std::string>{mode} : std::vector<std::string>{});
            EXPECT_TRUE(t.wrong.empty()) << folder << " " << mode << ": " << ::testing::PrintToString(t.wrong);
        }
    }
}

TEST_F(RealPhotos, TheBlurredPhotosReadWithAScan) {
    if (!fs::is_directory(realSet / "upca-6")) GTEST_SKIP() << "no upca-6";
    const Tally t = decodeFolder("upca-6", {"--scan"});
    EXPECT_TRUE(t.wrong.empty()) << ::testing::PrintToString(t.wrong);
    EXPECT_GE(t.read, 12) << "of " << t.photos;
}

} // namespace
