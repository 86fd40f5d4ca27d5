// vexo-diagnose run as a user runs it: every stage on a blurred frame, the
// JSON form of the same, and the errors.
#include "ToolRunner.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace tooltest;
using json = nlohmann::ordered_json;

namespace {

// Each test passes a command line through the fixture to runTool, then judges the exit status,
// standard output and error text held in the RunResult. The input picture is rendered during the
// test into the fixture's scratch directory, which is also handed to runTool. The number below is
// both drawn into that picture and searched for in the results, so the two ends cannot drift
// apart.
const std::string upca = "036000291452";

class DiagnoseTool : public ::testing::Test {
protected:
    RunResult diagnose(const std::vector<std::string>& args) {
        return runTool("vexo-diagnose", args, scratch.root());
    }

    // A colour UPC-A frame blurred beyond the scan-line decoder.
    std::string blurredImage() {
        synth::RenderSettings settings;
        settings.colour = true;
        // The first two tests pass this same value as --blur, and the text report shows it as
        // 1.30, so a change here has to be carried into both.
        settings.blur = 1.3;
        settings.span = 0.5;
        const std::string path = scratch.path("blurred.png");
        // An ASSERT macro returns without a value and would not compile in a function returning a
        // string, so a failed write is recorded and the path is still returned.
        EXPECT_TRUE(writeImage(path, fromFrame(renderSymbol(synth::SymbolType::UPCA, upca, settings))));
        return path;
    }

    // GoogleTest builds a new fixture for each test, so pictures from one test are not seen by
    // another.
    ScratchDir scratch;
};

TEST_F(DiagnoseTool, PrintsEveryStageAndTheReadingOfTheGivenBlur) {
    const RunResult run = diagnose({"--blur", "1.3", blurredImage()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string& out = run.out;
    // Each part is searched for from the start of the output, so their order is not checked.
    for (const char* part : {"== 1. Frame ==", "band:      rows 239 .. 241", "scan-line:", "== 2. HMM signal ==",
                             "first limits:", "quiet zones:", "contrast:", "== 3. Blur ==", "-- EAN-13 (blur 1.30) --",
                             "-- UPC-E (blur 1.30) --", "-- EAN-8 (blur 1.30) --", "templates:      blur level 1.30",
                             "refined limits:", "guard fit:", "Digit_12", "== 5. Pipeline",
                             "== 6. Whole-symbol check of the HMM candidates =="})
        EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
    // The EAN-13 decoder reads the UPC-A number.
    const std::size_t ean13 = out.find("-- EAN-13");
    // If the heading is missing, ean13 is npos and this search also yields npos, so the assertion
    // below covers both cases.
    const std::size_t reading = out.find("reading:", ean13);
    ASSERT_NE(reading, std::string::npos) << out;
    // Position 0 means the line has to begin with this text; more may follow it.
    EXPECT_EQ(out.substr(reading, out.find('\n', reading) - reading).find("reading:        " + upca + "  valid yes"),
              0u)
        << out;
}

TEST_F(DiagnoseTool, JsonHoldsTheSameStages) {
    const RunResult run = diagnose({"--json", "--blur", "1.3", "--algorithm", "hmm", blurredImage()});
    ASSERT_EQ(run.status, 0) << run.err;
    const json report = json::parse(run.out);
    for (const char* key : {"frame", "signal", "blur", "types", "pipeline", "verify", "notes"})
        EXPECT_TRUE(report.contains(key)) << key;
    // Indexing a const json array has no bounds check, so the size is settled before elements are
    // taken.
    ASSERT_EQ(report["types"].size(), 3u);
    const json& ean13 = report["types"][0];
    EXPECT_EQ(ean13["type"], "EAN-13");
    EXPECT_EQ(ean13["stop"], "none");
    EXPECT_EQ(ean13["reading"]["barcode"], upca);
    EXPECT_EQ(ean13["positions"].size(), 15u);
    EXPECT_EQ(report["pipeline"]["algorithm"], "hmm");
    EXPECT_EQ(report["blur"]["types"][2]["enabled"], true); // EAN-8 with --algorithm hmm
    // The reading, fitted to the rows as a whole symbol, beats its rivals.
    const json& verify = report["verify"];
    ASSERT_FALSE(verify["types"].empty());
    const json& fit = verify["types"][0]["together"];
    EXPECT_EQ(verify["types"][0]["type"], "EAN-13");
    // The whole-symbol fit reports 13 digits, 0036000291452, while the reading above keeps the 12
    // of the UPC-A number.
    EXPECT_EQ(fit["number"], "0" + upca);
    EXPECT_EQ(fit["accepted"], true);
    EXPECT_GT(fit["gap"].get<double>(), 10.0);
    EXPECT_GT(fit["rivals"].get<int>(), 500);
}

TEST_F(DiagnoseTool, BadInputIsAClearError) {
    const std::string notImage = scratch.path("notes.png");
    // The file exists and can be opened, so as a template file it reaches a different message from
    // a missing one.
    writeFile(notImage, "not an image\n");
    const std::string image = blurredImage();
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{scratch.path("missing.png")}, "cannot read image"},
        {{notImage}, "cannot read image"},
        {{"--templates", scratch.path("none.bin"), image}, "cannot read model file"},
        {{"--templates", notImage, image}, "no usable templates"},
        {{"--blur", "nan", image}, "--blur"},
    };
    for (const auto& c : cases) {
        const RunResult run = diagnose(c.args);
        EXPECT_EQ(run.status, 2) << c.args.back() << ": " << run.out;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

} // namespace
