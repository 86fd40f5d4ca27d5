// vexo-decode run as a user runs it: the image formats, the options, the
// JSON lines, the exit status and the errors.
#include "ToolRunner.h"

#include "stb_image.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace tooltest;
using json = nlohmann::ordered_json;
using synth::SymbolType;

namespace {

// Its check digit holds: the first twelve digits, weighted 1 and 3 in turn, sum to 89, and the
// final 1 brings that to 90.
const std::string ean13 = "4006381333931";

// The columns and rows that a barcode's corners span.
struct Extent {
    // The limits start inverted, so the first corner replaces all four. An Extent without corners
    // keeps left greater than right.
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
};

// Runs the built program on images written to a scratch folder and checks its exit status,
// standard output and standard error. GoogleTest constructs a new fixture for each test, so no
// ScratchDir object is shared between tests.
class DecodeTool : public ::testing::Test {
protected:
    RunResult decode(const std::vector<std::string>& args) {
        return runTool("vexo-decode", args, scratch.root());
    }

    // The sharp EAN-13 frame, grey or colour, written as `name`.
    std::string sharpImage(const std::string& name, bool colour = false) {
        synth::RenderSettings settings;
        settings.colour = colour;
        return image(name, fromFrame(renderSymbol(SymbolType::EAN13, ean13, settings)));
    }

    std::string image(const std::string& name, const TestImage& pixels) {
        const std::string path = scratch.path(name);
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and compile
        // only in void functions. The path is returned even after a failed write, and the run that
        // follows then fails too.
        EXPECT_TRUE(writeImage(path, pixels)) << path;
        return path;
    }

    // A frame with nothing on it.
    std::string blankImage(const std::string& name) {
        return image(name, TestImage{320, 240, 1, std::vector<unsigned char>(320 * 240, 200)});
    }

    // Parses one JSON value per output line. A line that is not JSON makes parse throw, which
    // fails the test. No output gives an empty vector, so callers check the size before they
    // index.
    static std::vector<json> jsonLines(const std::string& out) {
        std::vector<json> lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
        return lines;
    }

    // The default scan of `path` in JSON: its EAN-13 read and the extent of
    // the corners given.
    Extent scannedExtent(const std::string& path) {
        const RunResult run = decode({"--algorithm", "scanline", "--json", path});
        EXPECT_EQ(run.status, 0) << run.err;
        const std::vector<json> lines = jsonLines(run.out);
        Extent e;
        // The size is tested first, so lines[0] is not touched when there is no line. ADD_FAILURE
        // records the error and the return ends the helper; the caller goes on with the inverted
        // Extent, but the test has already failed.
        if (lines.size() != 1 || !lines[0].contains("corners")) {
            ADD_FAILURE() << "no corners: " << run.out;
            return e;
        }
        EXPECT_EQ(lines[0]["barcode"], ean13);
        EXPECT_EQ(lines[0]["corners"].size(), 4u) << lines[0]["corners"];
        // Taking minima and maxima makes the result independent of the order in which the corners
        // are listed.
        for (const json& corner : lines[0]["corners"]) {
            e.left = std::min(e.left, corner[0].get<double>());
            e.right = std::max(e.right, corner[0].get<double>());
            e.top = std::min(e.top, corner[1].get<double>());
            e.bottom = std::max(e.bottom, corner[1].get<double>());
        }
        return e;
    }

    ScratchDir scratch;
};

// Encodes the same symbol in different containers and channel counts, one to four, and expects the
// same reading from each. With the stored JPEG that is nine files and two algorithms, so eighteen
// runs.
TEST_F(DecodeTool, ReadsEveryImageFormat) {
    const synth::Frame grey = renderSymbol(SymbolType::EAN13, ean13);
    synth::RenderSettings colourSettings;
    colourSettings.colour = true;
    const synth::Frame colour = renderSymbol(SymbolType::EAN13, ean13, colourSettings);

    const struct {
        const char* name;
        TestImage pixels;
    } cases[] = {
        {"grey.png", fromFrame(grey)},
        {"colour.png", fromFrame(colour)},
        {"grey-alpha.png", withAlpha(fromFrame(grey))},
        {"colour-alpha.png", withAlpha(fromFrame(colour))},
        {"grey.bmp", fromFrame(grey)},
        {"grey.gif", fromFrame(grey)},
        {"grey.pgm", fromFrame(grey)},
        {"colour.ppm", fromFrame(colour)},
    };
    std::vector<std::string> paths;
    for (const auto& c : cases) paths.push_back(image(c.name, c.pixels));
    // stb's JPEG writer shifts negative values, which the sanitizers stop,
    // so the JPEG frame was written once and is kept with the tests.
    paths.push_back(std::string(VEXO_SOURCE_DIR) + "/tests/tools/data/ean13.jpg");
    for (const std::string& path : paths) {
        for (const char* algorithm : {"scanline", "hybrid"}) {
            const RunResult run = decode({"--algorithm", algorithm, path});
            EXPECT_EQ(run.status, 0) << path << " " << algorithm << ": " << run.err;
            // The whole output is compared, so an extra line or a wrong type name fails as well as
            // a wrong number.
            EXPECT_EQ(run.out, path + ": " + ean13 + " (EAN-13)\n") << path << " " << algorithm;
        }
    }
}

TEST_F(DecodeTool, NamesEachTypeAndKeepsTheOrderOfTheFiles) {
    const struct {
        SymbolType type;
        const char* digits;
        const char* line;
    } cases[] = {
        {SymbolType::EAN13, "4006381333931", "4006381333931 (EAN-13)"},
        {SymbolType::UPCA, "036000291452", "036000291452 (UPC-A)"},
        {SymbolType::EAN8, "96385074", "96385074 (EAN-8)"},
        {SymbolType::UPCE, "04252614", "04252614 (UPC-E)"},
    };
    std::vector<std::string> files;
    std::string expected;
    for (int copy = 0; copy < 2; ++copy) {
        for (const auto& c : cases) {
            // The argument is evaluated before push_back grows the vector, so the names run from
            // 0.png to 7.png and the second copy of a type does not overwrite the first.
            files.push_back(
                image(std::to_string(files.size()) + ".png", fromFrame(renderSymbol(c.type, c.digits))));
            // Has to follow the push_back, since files.back() is the path just added.
            expected += files.back() + ": " + c.line + "\n";
        }
    }
    // Eight files are shared out differently by each job count, yet the lines must come in the
    // order of the arguments. With several jobs a later file may be finished first, so the output
    // must not follow the order of completion.
    for (const char* jobs : {"1", "3", "0"}) {
        std::vector<std::string> args{"--algorithm", "scanline", "--jobs", jobs};
        args.insert(args.end(), files.begin(), files.end());
        const RunResult run = decode(args);
        EXPECT_EQ(run.status, 0) << "--jobs " << jobs << ": " << run.err;
        EXPECT_EQ(run.out, expected) << "--jobs " << jobs;
    }
}

TEST_F(DecodeTool, WritesOneJsonObjectPerImage) {
    const std::string sharp = sharpImage("sharp.png");
    const std::string blank = blankImage("blank.png");
    const RunResult run = decode({"--algorithm", "scanline", "--plain", "--json", sharp, blank});
    // The status is 1 because the blank image has no barcode, although the other one was read.
    EXPECT_EQ(run.status, 1) << run.err;
    const std::vector<json> lines = jsonLines(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;

    // The keys are compared as a sequence, so their order is part of what is tested. That works
    // because `json` is ordered_json here, which keeps the order of the text; the plain
    // nlohmann::json would sort them by name. A new field has to be added here at its place in the
    // output.
    const std::vector<std::string> fields{"file",    "barcode",   "valid",     "promising",
                                          "type",    "addOn",     "score",     "probability",
                                          "leftPos", "rightPos",  "hasBounds", "usedWholeImageWidth",
                                          "decoder", "rowOffset", "ms"};
    for (const json& line : lines) {
        std::vector<std::string> keys;
        for (const auto& item : line.items()) keys.push_back(item.key());
        EXPECT_EQ(keys, fields);
    }

    const json& read = lines[0];
    EXPECT_EQ(read["file"], sharp);
    EXPECT_EQ(read["barcode"], ean13);
    EXPECT_EQ(read["valid"], true);
    EXPECT_EQ(read["type"], "EAN-13");
    EXPECT_EQ(read["hasBounds"], true);
    // Positions are compared with each other and not with fixed numbers, so the test does not
    // depend on where exactly the decoder puts the edges.
    EXPECT_LT(read["leftPos"].get<double>(), read["rightPos"].get<double>());
    EXPECT_GT(read["score"].get<double>(), 0.0);
    EXPECT_EQ(read["decoder"], "scanline");
    EXPECT_EQ(read["usedWholeImageWidth"], false);
    EXPECT_EQ(read["rowOffset"], 0);
    EXPECT_GE(read["ms"].get<double>(), 0.0);

    // A miss has no barcode, no position and no decoder.
    const json& none = lines[1];
    EXPECT_EQ(none["barcode"], "");
    EXPECT_EQ(none["valid"], false);
    EXPECT_FALSE(none.contains("candidate"));
    // These fields are present with a null value, not left out: the check of the keys above covers
    // the line of a miss too.
    for (const char* field : {"type", "leftPos", "rightPos", "decoder"})
        EXPECT_TRUE(none[field].is_null()) << field;
}

TEST_F(DecodeTool, FormatsVersionProfileAndTheHintAfterMisses) {
    const std::string sharp = sharpImage("sharp.png");
    const std::string blank = blankImage("blank.png");
    const RunResult version = decode({"--version"});
    EXPECT_EQ(version.status, 0);
    // rfind with start position 0 can match only at the beginning, so this tests for a prefix and
    // leaves the version itself open.
    EXPECT_EQ(version.out.rfind("vexo-decode ", 0), 0u) << version.out;
    EXPECT_EQ(decode({"--profile", "6", sharp}).status, 2);
    // One unknown name rejects the whole list, even though ean13 alone would be accepted.
    EXPECT_EQ(decode({"--formats", "ean13,qr", sharp}).status, 2);

    // Neither the case of the names nor their order matters.
    EXPECT_EQ(decode({"--formats", "upca,EAN13", sharp}).out, sharp + ": " + ean13 + " (EAN-13)\n");
    // Readings of a type left out are dropped; the hint after the misses
    // comes once per run and names what this run did not try.
    const RunResult only8 = decode({"--formats", "ean8", "--algorithm", "scanline", sharp, blank});
    EXPECT_EQ(only8.status, 1);
    EXPECT_EQ(only8.out, sharp + ": no barcode\n" + blank + ": no barcode\n");
    const std::string hint = "vexo-decode: no barcode in some images; try ";
    // The first and the last occurrence coincide, so the hint is not repeated for the second miss.
    // Two searches without a hit would be equal too; the loop below shows that the advice is
    // really there.
    EXPECT_EQ(only8.err.find(hint), only8.err.rfind(hint)) << only8.err;
    for (const char* option : {"--algorithm hybrid", "without --formats"})
        EXPECT_NE(only8.err.find(option), std::string::npos) << option << ": " << only8.err;
    // The scan is what runs without --plain, so the hint has no such option to offer;
    // RejectsBadUsage expects --scan to be refused.
    EXPECT_EQ(only8.err.find("--scan"), std::string::npos) << only8.err;
    EXPECT_EQ(decode({"--algorithm", "scanline", sharp}).err, "");
}

TEST_F(DecodeTool, ReadsAnImageFromStandardInput) {
    const std::string sharp = sharpImage("sharp.png");
    const std::string program = std::string(VEXO_BINARY_DIR) + "/bin/vexo-decode";
    // The last argument names the file fed to standard input, which the `decode` helper has no
    // parameter for. The same image is also given by path, so both ways in have to yield the same
    // reading, the first under the name \"-\".
    const RunResult run = runBinary(program, {"--algorithm", "scanline", "-", sharp}, scratch.root(), sharp);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "-: " + ean13 + " (EAN-13)\n" + sharp + ": " + ean13 + " (EAN-13)\n");
    const RunResult empty = runBinary(program, {"-"}, scratch.root());
    EXPECT_EQ(empty.status, 2);
    EXPECT_EQ(empty.err, "vexo-decode: -: cannot read image: empty file\n");
    // Standard input can be consumed once, so naming it twice is an error of usage.
    EXPECT_EQ(decode({"-", "-"}).status, 2);
}

TEST_F(DecodeTool, RunInfoAddsThePerTypeReport) {
    const std::string path = sharpImage("colour.png", true);
    // The frame is written in colour to go with --colour. The report is an array inside the
    // image's own JSON object, so one image still gives one line.
    const RunResult run = decode({"--json", "--run-info", "--colour", path});
    const std::vector<json> lines = jsonLines(run.out);
    ASSERT_EQ(lines.size(), 1u) << run.out << run.err;
    ASSERT_TRUE(lines[0].contains("runInfos"));
    EXPECT_TRUE(lines[0]["runInfos"].is_array());
    for (const json& info : lines[0]["runInfos"]) {
        for (const char* key : {"type", "blur", "decision", "considered", "isResultType"})
            EXPECT_TRUE(info.contains(key)) << info;
    }
}

TEST_F(DecodeTool, ExitStatusTellsWhetherEveryImageWasRead) {
    const std::string sharp = sharpImage("sharp.png");
    const std::string blank = blankImage("blank.png");
    const std::string missing = scratch.path("missing.png");

    EXPECT_EQ(decode({"--algorithm", "scanline", sharp, sharp}).status, 0);
    EXPECT_EQ(decode({"--algorithm", "scanline", sharp, blank}).status, 1);

    // A file that cannot be read fails the run, and the others are still decoded.
    const RunResult run = decode({"--algorithm", "scanline", sharp, missing, blank});
    // An unreadable file outweighs a miss: the blank image alone would give status 1, the missing
    // file raises it to 2.
    EXPECT_EQ(run.status, 2);
    // The missing file stands between the other two, so the blank image's line shows that decoding
    // went on after the error. The missing one itself gets no line on standard output.
    EXPECT_EQ(run.out, sharp + ": " + ean13 + " (EAN-13)\n" + blank + ": no barcode\n");
    EXPECT_NE(run.err.find(missing), std::string::npos) << run.err;
}

TEST_F(DecodeTool, NamesTheFileThatCannotBeRead) {
    const std::string text = scratch.path("notes.png");
    writeFile(text, "not an image at all\n");
    const std::string empty = scratch.path("empty.png");
    writeFile(empty, "");
    const std::string truncated = scratch.path("truncated.png");
    {
        // Opened in binary and copied through istreambuf_iterator, which takes the bytes
        // unformatted; a formatted read would skip bytes that look like white space. The first
        // third keeps the PNG signature, so the file is still recognised as a PNG but stops too
        // early.
        std::ifstream in(sharpImage("whole.png"), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        writeFile(truncated, bytes.substr(0, bytes.size() / 3));
    }
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {scratch.path("missing.png"), "no such file"},
        {text, ""},
        {empty, "empty file"},
        {truncated, ""},
        {scratch.root(), "is a directory"},
    };
    for (const auto& c : cases) {
        const RunResult run = decode({"--algorithm", "scanline", c.path});
        EXPECT_EQ(run.status, 2) << c.path;
        EXPECT_EQ(run.out, "") << c.path;
        // The message has to carry the path as it was given, so that a user with many files can
        // tell which one failed.
        EXPECT_NE(run.err.find("vexo-decode: " + c.path + ": cannot read image"), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;

        // In JSON mode the failure also appears on standard output, as an object with the file and
        // an error, so a program reading the lines gets one for this image too. The exit status
        // stays 2.
        const RunResult jsonRun = decode({"--algorithm", "scanline", "--json", c.path});
        const std::vector<json> lines = jsonLines(jsonRun.out);
        ASSERT_EQ(lines.size(), 1u) << jsonRun.out;
        EXPECT_EQ(lines[0]["file"], c.path);
        EXPECT_TRUE(lines[0].contains("error"));
        EXPECT_EQ(jsonRun.status, 2);
    }
}

TEST_F(DecodeTool, RejectsBadUsage) {
    const std::string sharp = sharpImage("sharp.png");
    // The cases cover a missing image, unknown names, options that exclude each other, numbers out
    // of range and text that is no finite number. In the last two the template file was never
    // written: a model file named by the user must exist, whereas missing default models only lead
    // to a fallback, as HybridFallsBackToScanLineWithoutModels shows.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--no-such-option", sharp},
        {"--algorithm", "magic", sharp},
        {"--type", "qr", sharp},
        {"--gray", "--colour", sharp},
        {"--row-offset", "40000", sharp},
        {"--profile", "256", sharp},
        {"--crop", "-3", sharp},
        {"--curvature", "nan", sharp},
        {"--jobs", "-1", sharp},
        {"--scan", sharp},
        {"--algorithm", "hmm", "--templates", scratch.path("none.bin"), sharp},
        {"--templates", scratch.path("none.bin"), sharp},
    };
    // Apart from the first case, the arguments include a readable image, so a bad option that was
    // merely ignored would show up as a reading and status 0.
    for (const auto& args : cases) {
        const RunResult run = decode(args);
        std::string joined;
        for (const std::string& a : args) joined += a + " ";
        EXPECT_EQ(run.status, 2) << joined;
        EXPECT_EQ(run.out, "") << joined;
        EXPECT_FALSE(run.err.empty()) << joined;
    }
    const RunResult help = decode({"--help"});
    // Help that was asked for is a success, unlike the same program run without arguments.
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--plain"), std::string::npos);
    EXPECT_EQ(help.out.find("--scan"), std::string::npos);
}

TEST_F(DecodeTool, HybridFallsBackToScanLineWithoutModels) {
    // A copy of the program in an installed layout whose model folder is
    // empty: the default models are looked for there, not in the source tree.
    const std::string root = scratch.path("prefix");
    std::filesystem::create_directories(root + "/bin");
    std::filesystem::create_directories(root + "/share/vexo/models");
    // The program looks for its models relative to its own place, from bin to
    // ../share/vexo/models, so it has to be run from the copied tree.
    const std::string program = root + "/bin/vexo-decode";
    // copy_file carries over the file's attributes with its contents, so the copy can be executed.
    std::filesystem::copy_file(std::string(VEXO_BINARY_DIR) + "/bin/vexo-decode", program);
    const std::string sharp = sharpImage("sharp.png");
    const RunResult run = runBinary(program, {sharp, sharp}, scratch.root());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, sharp + ": " + ean13 + " (EAN-13)\n" + sharp + ": " + ean13 + " (EAN-13)\n");
    // Two images are decoded but the text is compared whole, so the notice must come once per run
    // and not once per image.
    EXPECT_EQ(run.err, "vexo-decode: no model files in " + root +
                           "/share/vexo/models: decoding with --algorithm scanline\n");
    // The scan-line algorithm needs no models, so asking for it outright gives no notice.
    EXPECT_EQ(runBinary(program, {"--algorithm", "scanline", sharp}, scratch.root()).err, "");
}

TEST_F(DecodeTool, RowOffsetAndTheScanFindABandAwayFromTheCentre) {
    synth::RenderSettings settings;
    // The centre moves from row 240 to 390, and a quarter of 480 rows is 120, so the bars reach 60
    // rows to either side.
    settings.offsetY = 150.0; // the bars cover rows 330 to 450 of 480
    settings.barHeight = 0.25;
    const synth::Frame frame = renderSymbol(SymbolType::EAN13, ean13, settings);
    const std::string low = image("low.png", fromFrame(frame));

    // The plain band sits at the centre, row 240, well above the first bar row at 330. An offset
    // of 150 moves it to row 390, the middle of the bars.
    EXPECT_EQ(decode({"--algorithm", "scanline", "--plain", low}).out, low + ": no barcode\n");
    EXPECT_EQ(decode({"--algorithm", "scanline", "--row-offset", "150", low}).status, 0);

    // The scan's corners lie on the bars, away from the centre row.
    const Extent box = scannedExtent(low);
    // Both limits point inwards: the box may stick out of the bars by two rows at most, but it may
    // be shorter than they are.
    EXPECT_GE(box.top, frame.symbolTop - 2.0);
    EXPECT_LE(box.bottom, frame.symbolBottom + 2.0);
}

TEST_F(DecodeTool, TheScanReadsASmallSymbolAndGivesItsPlaceInTheFrame) {
    synth::RenderSettings settings;
    settings.span = 0.3;
    settings.offsetX = -120.0;
    const synth::Frame frame = renderSymbol(SymbolType::EAN13, ean13, settings);
    const std::string small = image("small.png", fromFrame(frame));
    // Establishes that the plain band misses this symbol, so the reading below is owed to the
    // scan.
    EXPECT_EQ(decode({"--algorithm", "scanline", "--plain", small}).status, 1);

    // The scan's corners, in the frame's pixels, about the bars' ends.
    const Extent box = scannedExtent(small);
    // The tolerance is given in modules, so it follows the size of the rendered symbol.
    // Coordinates relative to a cut-out or a scaled copy of the frame would miss it.
    EXPECT_NEAR(box.left, frame.symbolLeft, 3 * frame.moduleWidth);
    EXPECT_NEAR(box.right, frame.symbolRight, 3 * frame.moduleWidth);
}

TEST_F(DecodeTool, TheScanReadsATurnedFrame) {
    const TestImage upright = fromFrame(renderSymbol(SymbolType::EAN13, ean13));
    // After a quarter turn the bars lie along the rows, so a horizontal line no longer crosses
    // them one after the other. The plain band fails for that reason.
    const std::string sideways = image("sideways.png", turned90(upright));
    EXPECT_EQ(decode({"--algorithm", "scanline", "--plain", sideways}).status, 1);
    const RunResult scan = decode({"--algorithm", "scanline", sideways});
    EXPECT_EQ(scan.status, 0) << scan.err;
    EXPECT_EQ(scan.out, sideways + ": " + ean13 + " (EAN-13)\n");

    synth::RenderSettings settings;
    // Upside down, a row meets the symbol from its far end, and the digits must still come out in
    // the printed order.
    settings.rotate180 = true;
    const std::string upsideDown =
        image("upside-down.png", fromFrame(renderSymbol(SymbolType::EAN13, ean13, settings)));
    const RunResult turned = decode({"--algorithm", "scanline", upsideDown});
    EXPECT_EQ(turned.status, 0) << turned.out;
    EXPECT_EQ(turned.out, upsideDown + ": " + ean13 + " (EAN-13)\n");
}

TEST_F(DecodeTool, TheScanReadsNoWrongNumberFromABlurredCameraFrame) {
    // A frame of Chromium's fake camera showing a rendered UPC-A blurred by
    // 1.2 modules at 4 px a module (its luminance): two bands of the
    // scan-line decoder read 036000697452 on it, two digits wrong, a number
    // the whole symbol fits worse than the printed one.
    const std::string frame = std::string(VEXO_SOURCE_DIR) + "/tests/tools/data/blurred-upca-camera.png";
    // No option is given, so this is the default algorithm and scan. The check digit cannot expose
    // the wrong number: 036000697452 has the weighted sum 88 and the printed number 58, so a final
    // 2 fits both.
    const RunResult run = decode({frame});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, frame + ": 036000291452 (UPC-A)\n");
}

TEST_F(DecodeTool, PassesTypeCurvatureAndCropToTheDecoder) {
    synth::RenderSettings curved;
    curved.curvature = 90.0;
    curved.span = 0.5;
    const std::string can = image("can.png", fromFrame(renderSymbol(SymbolType::EAN13, ean13, curved)));
    // Here -1 is accepted as a value of its own and asks the decoder to try several angles; the
    // run is not told the 90 used for the rendering.
    const RunResult tryAngles = decode({"--algorithm", "scanline", "--curvature", "-1", can});
    EXPECT_EQ(tryAngles.out, can + ": " + ean13 + " (EAN-13)\n") << tryAngles.err;

    const std::string upca = image("upca.png", fromFrame(renderSymbol(SymbolType::UPCA, "036000291452")));
    EXPECT_EQ(decode({"--algorithm", "scanline", "--type", "UPCA", upca}).out,
              upca + ": 036000291452 (UPC-A)\n");

    // Cropping away the middle third of the frame's width cuts the symbol.
    const std::string sharp = sharpImage("sharp.png");
    EXPECT_EQ(decode({"--algorithm", "scanline", "--crop", "100", sharp}).status, 0);
    // The frame is 640 wide, so 639 leaves next to nothing of it, and 5000 exceeds it. Both count
    // as a miss and not as bad usage, unlike the negative crop in RejectsBadUsage.
    EXPECT_EQ(decode({"--algorithm", "scanline", "--crop", "639", sharp}).out, sharp + ": no barcode\n");
    EXPECT_EQ(decode({"--algorithm", "scanline", "--crop", "5000", sharp}).out, sharp + ": no barcode\n");
}

TEST_F(DecodeTool, FindsTheBarcodesAnywhereAndGivesTheirCorners) {
    // A small EAN-13 turned on its side in a corner, and a UPC-A in the other half.
    synth::RenderSettings settings;
    // Each symbol gets a frame 320 wide, half of the combined image. Both use the same settings,
    // so their heights agree and left.height serves for both.
    settings.width = 320;
    settings.span = 0.7;
    settings.barHeight = 0.3;
    const TestImage left = fromFrame(renderSymbol(SymbolType::EAN13, ean13, settings));
    const TestImage right = fromFrame(renderSymbol(SymbolType::UPCA, "036000291452", settings));
    TestImage both{640, left.height, 1, std::vector<unsigned char>(std::size_t(640) * left.height)};
    for (int y = 0; y < left.height; ++y) {
        // Copied row by row because the row lengths differ. Row 2 starts at 640 in either source;
        // in the combined image it starts at 1280 for the left half and at 1600 for the right.
        std::copy_n(&left.pixels[std::size_t(y) * 320], 320, &both.pixels[std::size_t(y) * 640]);
        std::copy_n(&right.pixels[std::size_t(y) * 320], 320, &both.pixels[std::size_t(y) * 640 + 320]);
    }
    const std::string two = image("two.png", both);

    const RunResult first = decode({"--algorithm", "scanline", "--json", two});
    EXPECT_EQ(first.status, 0) << first.err;
    const std::vector<json> lines = jsonLines(first.out);
    // Without --all one barcode is reported for the image. Which of the two it is stays open, so
    // the corners are checked against the half that belongs to the number read.
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0]["corners"].size(), 4u);
    // The corners of the symbol read lie in its half of the frame.
    const bool isLeft = lines[0]["barcode"] == ean13;
    for (const json& corner : lines[0]["corners"]) {
        const double x = corner[0].get<double>();
        // The halves meet at column 320; ten pixels of slack allow for corners estimated slightly
        // beyond the seam.
        EXPECT_TRUE(isLeft ? x < 330.0 : x > 310.0) << corner;
    }

    const RunResult all = decode({"--algorithm", "scanline", "--all", "--json", two});
    const std::vector<json> allLines = jsonLines(all.out);
    // With --all there is still one object per image, and the readings move into its \"barcodes\"
    // array.
    ASSERT_EQ(allLines.size(), 1u);
    std::vector<std::string> numbers;
    for (const json& b : allLines[0]["barcodes"]) numbers.push_back(b["barcode"]);
    // Sorted because the order in which the symbols are found is not part of the test;
    // 036000291452 comes before 4006381333931 as text.
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (std::vector<std::string>{"036000291452", ean13}));
    const RunResult text = decode({"--algorithm", "scanline", "--all", two});
    // In text mode each barcode has a line of its own, so one image gives two.
    EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'), 2) << text.out;

    // On its side, the default scan finds it; --plain reads the centre row only.
    const std::string sideways = image("sideways-two.png", turned90(both));
    EXPECT_EQ(decode({"--algorithm", "scanline", sideways}).status, 0);
    EXPECT_EQ(decode({"--algorithm", "scanline", "--plain", sideways}).status, 1);
    // The plain band's options exclude --all.
    for (const char* plainOption : {"--plain", "--gray", "--run-info"}) {
        const RunResult both = decode({"--algorithm", "scanline", plainOption, "--all", two});
        // The combination is refused before decoding, although either option is valid by itself.
        EXPECT_EQ(both.status, 2) << plainOption;
        EXPECT_EQ(both.out, "") << plainOption;
    }
}

TEST_F(DecodeTool, DebugImageShowsTheFrame) {
    const std::string sharp = sharpImage("sharp.png");
    const std::string blank = blankImage("blank.png");
    const std::string out = scratch.path("debug.png");
    ASSERT_EQ(decode({"--algorithm", "scanline", "--debug-image", out, sharp}).status, 0);
    int w = 0, h = 0, n = 0;
    ASSERT_TRUE(stbi_info(out.c_str(), &w, &h, &n)) << out;
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    // Three channels although the input is grey: the debug image is written in colour.
    EXPECT_EQ(n, 3);

    EXPECT_EQ(decode({"--algorithm", "scanline", "--debug-image", out, sharp, blank}).status, 1);
    // With several inputs the name gets a number from 1, so the second image does not overwrite
    // the first. A single input, as above, keeps the name as given.
    EXPECT_TRUE(std::filesystem::exists(scratch.path("debug-1.png")));
    EXPECT_TRUE(std::filesystem::exists(scratch.path("debug-2.png")));

    // A blurred frame that the HMM decoder reads in the plain band: a panel
    // below the frame plots the band's profile and the fitted symbol.
    synth::RenderSettings blurred;
    blurred.blur = 1.2;
    const std::string soft = scratch.path("soft.png");
    ASSERT_TRUE(writeImage(soft, fromFrame(renderSymbol(synth::SymbolType::EAN13, ean13, blurred))));
    ASSERT_EQ(decode({"--plain", "--debug-image", out, soft}).status, 0);
    // The final 3 asks stb for three channels in the buffer whatever the file holds, which the
    // indexing by 3 * i below relies on.
    unsigned char* pixels = stbi_load(out.c_str(), &w, &h, &n, 3);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 640);
    // The width stays that of the frame and the panel adds rows, so these begin at row 480.
    EXPECT_GT(h, 480);
    int orange = 0;
    // Starts at pixel 480 * 640 = 307200, the first one below the frame, so nothing drawn on the
    // frame itself is counted. Strong red, medium green and little blue make a pixel orange: (255,
    // 140, 0) would count, white and grey would not.
    for (int i = 480 * w; i < w * h; ++i)
        orange += pixels[3 * i] > 200 && pixels[3 * i + 1] > 60 && pixels[3 * i + 1] < 200 &&
                  pixels[3 * i + 2] < 80;
    // The buffer belongs to the caller of stbi_load and is not needed once the pixels are counted.
    stbi_image_free(pixels);
    EXPECT_GT(orange, 200) << "no fitted profile drawn";

    // The folder \"no\" was never created, so the image cannot be written. The reading is still
    // printed, and the failed write shows in the status and on standard error.
    const RunResult unwritable =
        decode({"--algorithm", "scanline", "--debug-image", scratch.path("no/dir.png"), sharp});
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_EQ(unwritable.out, sharp + ": " + ean13 + " (EAN-13)\n");
    EXPECT_NE(unwritable.err.find("cannot write"), std::string::npos);
}

} // namespace
