// vexo-decode on the real camera photos beside the project (../shared/realset,
// present on the project's machines, not in a user's clone): no wrong number
// in any folder, by default or with --plain, and at least the committed count
// of photos read in each (data/realset-expected.tsv).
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

// The folder lies beside the source tree, so its path does not depend on the directory the test is
// started from.
const fs::path realSet = fs::path(VEXO_SOURCE_DIR) / ".." / "shared" / "realset";

// `read` counts only numbers that matched; a photo with no valid reading enters neither `read` nor
// `wrong`, so the two together can come to less than `photos`.
struct Tally {
    int photos = 0, read = 0;
    std::vector<std::string> wrong;
};

// Runs the tool once over the whole folder and scores each output line marked valid against the
// text file next to the photo it names. `options` is taken by value because the photo paths are
// appended to it.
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
        // With exceptions turned off, a line that is not JSON comes back as discarded and is
        // passed over like a line without a valid reading.
        const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.value("valid", false)) continue;
        fs::path expected = j.value("file", "");
        // For a/b.png the number is the first word of a/b.txt. If that file is missing, `number`
        // stays empty and a barcode read from the photo is listed as wrong.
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
        // Skipping here keeps the test body from running, where listing a folder that is not there
        // would throw.
        if (!fs::is_directory(realSet)) GTEST_SKIP() << "no real photos at " << realSet;
    }
};

struct Expected {
    std::string folder;
    int photos = 0, byDefault = 0, plain = 0;
};

std::vector<Expected> expectedCounts() {
    std::ifstream in(fs::path(VEXO_SOURCE_DIR) / "tests" / "tools" / "data" / "realset-expected.tsv");
    std::vector<Expected> table;
    for (std::string line; std::getline(in, line);) {
        // Blank lines, # lines and the heading row are passed over, so a data row cannot name a
        // folder that begins with "folder".
        if (line.empty() || line[0] == '#' || line.rfind("folder", 0) == 0) continue;
        std::istringstream fields(line);
        Expected e;
        // A row needs all four fields, split at white space, so folder names cannot hold spaces. A
        // row "a 10 8 6" asks for at least 8 photos read by default and 6 with --plain.
        if (fields >> e.folder >> e.photos >> e.byDefault >> e.plain) table.push_back(e);
    }
    return table;
}

TEST_F(RealPhotos, EveryFolderReadsItsCountAndNoWrongNumber) {
    const std::vector<Expected> table = expectedCounts();
    ASSERT_FALSE(table.empty()) << "no table of expected counts";
    for (const Expected& e : table) {
        // A folder listed in the table but absent on this machine is passed over without failing.
        if (!fs::is_directory(realSet / e.folder)) continue;
        // The scan that finds the barcode anywhere (the default), and the one band of --plain.
        for (const bool plain : {false, true}) {
            const Tally t = decodeFolder(e.folder, plain ? std::vector<std::string>{"--plain"} : std::vector<std::string>{});
            const char* mode = plain ? " --plain" : "";
            EXPECT_TRUE(t.wrong.empty()) << e.folder << mode << ": " << ::testing::PrintToString(t.wrong);
            // The count is a floor, so reading more photos than the table says passes, while a
            // single wrong number already fails above.
            EXPECT_GE(t.read, plain ? e.plain : e.byDefault) << e.folder << mode << ", of " << t.photos;
        }
    }
}

} // namespace
