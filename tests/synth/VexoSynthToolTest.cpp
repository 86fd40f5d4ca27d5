/*
 * Tests the vexo-synth program from outside: it runs the built binary through a shell and judges
 * it by its exit status, its printed text and the bytes of the files it writes. A fixture gives
 * each test a scratch directory, and the tool runs inside it, so relative names in the arguments
 * and in the checks mean the same files. Video frames are compared with frames rendered directly
 * through the synth library, while batch frames are rendered again from their row of index.tsv and
 * compared byte for byte. The checks tell three exit statuses apart: 0 for success, 1 for a file
 * that cannot be written and 2 for bad arguments.
 */
#include "ToolRunner.h"

#include "synth/FrameRenderer.h"
#include "synth/Symbol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace synthtest;

// The frames of a YUV4MPEG2 file of 4:2:0 frames of `width` x `height`:
// each the "FRAME" line and the Y, U and V planes after it.
std::vector<std::string> videoFrames(const std::string& file, int width, int height) {
    // Six bytes for "FRAME" and its newline, then a full Y plane and two quarter-size planes: 160
    // x 120 gives 6 + 19200 + 4800 + 4800 = 28806. The halves come out exact only for even sizes.
    const size_t frameSize = 6 + static_cast<size_t>(width) * height * 3 / 2;
    std::vector<std::string> frames;
    // The first newline ends the stream header, so frames start right after it. A partial frame at
    // the end is dropped silently, which is why a caller that cares about the exact length has to
    // check the file size itself.
    for (size_t at = file.find('\n') + 1; at + frameSize <= file.size(); at += frameSize)
        frames.push_back(file.substr(at, frameSize));
    return frames;
}

// The Y plane of a frame of videoFrames().
std::string lumaOf(const std::string& frame, int width, int height) {
    // Skips the six bytes of the "FRAME" line; the Y plane comes first after it, one byte per
    // pixel.
    return frame.substr(6, static_cast<size_t>(width) * height);
}

// The pixels of the EAN-13 symbol 400638133393 rendered with `settings`.
std::string rendered(const synth::RenderSettings& settings, uint64_t seed) {
    auto frame =
        synth::renderFrame(*synth::makeSymbol(synth::SymbolType::EAN13, "400638133393"), settings, seed);
    // A refused render becomes an empty string, which cannot equal a luma plane, so a comparison
    // fails instead of reading a missing frame.
    return frame ? std::string(frame->pixels.begin(), frame->pixels.end()) : std::string();
}

// GoogleTest builds a new fixture for each test, so no test sees the files of another and names
// such as f.png can be used again.
class VexoSynthToolTest : public ::testing::Test {
protected:
    // A skip or a failed assertion here keeps the test body from running. The directory check
    // matters because with an empty path dir_ / "f.png" would be a name relative to the test's own
    // working directory.
    void SetUp() override {
        if (!haveVexoSynth()) GTEST_SKIP() << "vexo-synth is not built (" << vexoSynthPath() << ")";
        ASSERT_TRUE(dir_.ok());
    }

    // Runs vexo-synth with `args` in the scratch directory; its output goes
    // to files there.
    int synth(const std::string& args) {
        return run("cd " + quote(dir_.path().string()) + " && " + quote(vexoSynthPath()) + " " + args +
                   " >stdout.txt 2>stderr.txt");
    }
    // Each run overwrites both output files, so these two hold the text of the latest synth() call
    // only and must be read before the next one.
    std::string stdoutText() const { return readFile(dir_ / "stdout.txt"); }
    std::string stderrText() const { return readFile(dir_ / "stderr.txt"); }

    ScratchDir dir_;
};

// Each rejected command line must give status 2 and a message that carries the program's name, and
// must leave no output file behind.
TEST_F(VexoSynthToolTest, BadArgumentsExitWithStatusTwoAndAMessage) {
    // Most cases are close to a valid command line, so that one flaw decides the result. For the
    // wrong check digit: the weighted sum of 400638133393 is 89, so the digit that completes it to
    // 90 is 1, and the 2 given here must be refused.
    const char* cases[] = {
        "",                                                                            // neither mode
        "--bogus",                                                                     // unknown option
        "--type code39 --digits 123 --out f.png",                                      // unknown type
        "--type ean13 --digits 4006381333932 --out f.png",                             // wrong check digit
        "--type ean13 --digits 400638133393",                                          // no --out
        "--type ean13 --digits 400638133393 --out f.png --blur 0:1",                   // range for one frame
        "--type ean13 --digits 400638133393 --out f.png --blur -1",                    // out of range
        "--type ean13 --digits 400638133393 --out f.png --blur abc",                   // not a number
        "--type ean13 --digits 400638133393 --out f.png --size 640",                   // not WxH
        "--type ean13 --digits 400638133393 --out f.png --dark 1,2",                   // not V or R,G,B
        "--type ean13 --digits 400638133393 --out f.png --count 3",                    // batch option
        "--out-dir d --count 0",                                                       // no frames
        "--out-dir d --count 3 --span 0.8:0.5",                                        // LO above HI
        "--out-dir d --count 3 --curve 0:200",                                         // end out of range
        "--out-dir d --count 3 --types ean13,qr",                                      // unknown type
        "--out-dir d --count 3 --digits 400638133393",                                 // one-frame option
        "--type ean13 --digits 400638133393 --out f.png --defocus -1",                 // negative defocus
        "--type ean13 --digits 400638133393 --out f.png --perspective 1",              // |perspective| >= 1
        "--type ean13 --digits 400638133393 --out f.png --perspective 0.2 --curve 20", // not flat
        "--type ean13 --digits 400638133393 --out f.png --add-on 123",      // neither 2 nor 5 digits
        "--type ean13 --digits 400638133393 --out f.png --add-on ??",       // random in one frame
        "--type ean13 --digits 400638133393 --out f.png --add-on 12,34",    // choices in one frame
        "--type ean13 --digits 400638133393 --out f.png --glare-width 0",   // no width
        "--out-dir d --count 3 --add-on ,??,1?3",                           // a bad choice
        "--out-dir d --count 3 --perspective -1:0.5",                       // end out of range
        "--type ean13 --digits 400638133393 --out f.png --rotate 2e6",      // beyond a million degrees
        "--out-dir d --count 3 --rotate 90:-90",                            // LO above HI
        "--no-barcode text",                                                // nowhere to write
        "--no-barcode lines --out f.png",                                   // unknown kind
        "--no-barcode mixed --out f.png",                                   // mixed in one frame
        "--no-barcode text --type ean13 --digits 400638133393 --out f.png", // a symbol too
        "--out-dir d --count 3 --no-barcode stripes --noise -1",            // bad setting
    };
    // --video, its options and its frame size.
    const char* videoCases[] = {
        "--type ean13 --digits 400638133393 --video v.y4m --frames 0",            // no frames
        "--type ean13 --digits 400638133393 --video v.y4m --frames 10001",        // too many
        "--type ean13 --digits 400638133393 --video v.y4m --fps 0",               // no frame rate
        "--type ean13 --digits 400638133393 --video v.y4m --size 641x480",        // odd width (4:2:0)
        "--type ean13 --digits 400638133393 --video v.y4m --size 640x481",        // odd height
        "--type ean13 --digits 400638133393 --video v.y4m --out-dir d --count 3", // batch options
        "--type ean13 --digits 400638133393 --video v.y4m --out f.png",           // and one frame
        "--video v.y4m",                                                          // no symbol
        "--type ean13 --digits 400638133393 --video v.y4m --no-barcode text",     // and no symbol
        "--type ean13 --digits 400638133393 --video v.y4m --add-on ??",           // random add-on
        "--type ean13 --digits 400638133393 --out f.png --frames 10",             // no video
        // The ends render, the frames between them not (a curved symbol in perspective).
        "--type ean13 --digits 400638133393 --video v.y4m --perspective -0.2:0 --curve 0:20",
    };
    // Both lists go through the same loop, so a new case needs only a line in one of the arrays.
    std::vector<std::string> all(std::begin(cases), std::end(cases));
    all.insert(all.end(), std::begin(videoCases), std::end(videoCases));
    for (const std::string& args : all) {
        // EXPECT rather than ASSERT lets the remaining cases run after a failure, and `args` in
        // the message tells which one failed.
        EXPECT_EQ(synth(args), 2) << args;
        EXPECT_NE(stderrText().find("vexo-synth: "), std::string::npos) << args << ": " << stderrText();
    }
    // Checked once after the loop, as all cases share one directory. The last video case matters
    // most here: its end frames are fine and only a frame between them fails, yet no v.y4m may
    // remain.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "f.png"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "v.y4m"));
    // Shows that status 2 is an answer to bad arguments and not simply what any run in this
    // directory gives.
    EXPECT_EQ(synth("--help"), 0);
}

// The eleven digits get their check digit from the tool: the odd places sum to 14, times 3 is 42,
// the even places add 16, and 58 needs 2 to reach 60, hence 036000291452.
TEST_F(VexoSynthToolTest, OneFramePrintsItsReading) {
    ASSERT_EQ(synth("--type upca --digits 03600029145 --out f.png --blur 0.4 --colour"), 0) << stderrText();
    EXPECT_EQ(stdoutText(), "036000291452\n");
    // A PNG file starts with a non-text byte and then the letters PNG, so the comparison begins at
    // index 1.
    EXPECT_EQ(readFile(dir_ / "f.png").substr(1, 3), "PNG");
    // A file that cannot be written is not a usage error.
    EXPECT_EQ(synth("--type upca --digits 03600029145 --out no/such/dir/f.png"), 1);
}

// Checks the container first, then the pixels, since the plane offsets used below hold only if the
// header and the file size are exact.
TEST_F(VexoSynthToolTest, VideoIsAY4mFileWhoseFirstFrameIsTheOneFrameOfItsSettings) {
    ASSERT_EQ(synth("--type ean13 --digits 400638133393 --video v.y4m --frames 4 --fps 25 --size 160x120 "
                    "--noise 3 --blur 0.5 --seed 7"),
              0)
        << stderrText();
    EXPECT_EQ(stdoutText(), "4006381333931\n");
    const std::string file = readFile(dir_ / "v.y4m");
    const std::string header = "YUV4MPEG2 W160 H120 F25:1 Ip A1:1 C420jpeg\n";
    ASSERT_EQ(file.substr(0, header.size()), header);
    // Catches missing or surplus bytes that videoFrames() would skip: the header is 43 bytes and
    // four frames take 4 x 28806 = 115224, so the file must have 115267.
    ASSERT_EQ(file.size(), header.size() + 4 * (6 + 160 * 120 * 3 / 2));
    const std::vector<std::string> frames = videoFrames(file, 160, 120);
    ASSERT_EQ(frames.size(), 4u);
    for (const std::string& frame : frames) {
        EXPECT_EQ(frame.substr(0, 6), "FRAME\n");
        EXPECT_EQ(frame.substr(6 + 160 * 120), std::string(2 * 80 * 60, '\x80')); // grey: U = V = 128
    }
    // Frame 0 is the frame of these settings and seed, as --out renders it; the
    // next has noise of its own.
    synth::RenderSettings settings;
    // These four values must repeat the command line above. All other settings keep their library
    // defaults, so the comparison also requires the tool to start from the same defaults.
    settings.width = 160;
    settings.height = 120;
    settings.noise = 3;
    settings.blur = 0.5;
    EXPECT_EQ(lumaOf(frames[0], 160, 120), rendered(settings, 7));
    // No option here is a range, so noise is what can make two frames of this video differ.
    EXPECT_NE(lumaOf(frames[1], 160, 120), lumaOf(frames[0], 160, 120));

    // Colour in BT.601 full range: a red background is Y 76, U 85, V 255.
    ASSERT_EQ(synth("--type ean13 --digits 400638133393 --video c.y4m --frames 1 --size 160x120 --colour "
                    "--background 255,0,0"),
              0)
        << stderrText();
    // at() throws when the file holds no whole frame, which fails the test instead of reading past
    // the vector.
    const std::string colour = videoFrames(readFile(dir_ / "c.y4m"), 160, 120).at(0);
    // The first sample of each plane belongs to the top left corner, which shows background: bytes
    // 6, 19206 and 24006. For red, Y is 0.299 x 255 = 76.2, U is 128 - 43.03 = 84.97, and V would
    // be 255.5 and is held at 255. The casts are needed because plain char may be signed and would
    // turn 255 into -1.
    EXPECT_EQ(static_cast<uint8_t>(colour[6]), 76);
    EXPECT_EQ(static_cast<uint8_t>(colour[6 + 160 * 120]), 85);
    EXPECT_EQ(static_cast<uint8_t>(colour[6 + 160 * 120 + 80 * 60]), 255);

    // A file that cannot be written, or that fills up, is not a usage error.
    EXPECT_EQ(synth("--type ean13 --digits 400638133393 --video no/such/dir/v.y4m"), 1);
    // On Linux, writes to /dev/full fail as if the disk were full, so this reaches errors that
    // come after a successful open. Systems without the device skip the block.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_EQ(synth("--type ean13 --digits 400638133393 --video /dev/full --frames 2"), 1);
        EXPECT_NE(stderrText().find("cannot write /dev/full"), std::string::npos) << stderrText();
        EXPECT_TRUE(std::filesystem::exists("/dev/full")); // not a file of its own to remove
    }
}

// In a video a range is a path through time and not a random draw: the first frame has the low
// end, the last has the high end, and the steps between are equal.
TEST_F(VexoSynthToolTest, VideoMovesARangeFromItsLowToItsHighEnd) {
    ASSERT_EQ(synth("--type ean13 --digits 400638133393 --video m.y4m --frames 3 --size 160x120 "
                    "--offset-x -40:40 --rotate -5:5"),
              0)
        << stderrText();
    const std::vector<std::string> frames = videoFrames(readFile(dir_ / "m.y4m"), 160, 120);
    ASSERT_EQ(frames.size(), 3u);
    synth::RenderSettings settings;
    settings.width = 160;
    settings.height = 120;
    for (int k = 0; k < 3; ++k) {
        // With three frames the step is half the range: the offset runs -40, 0, 40 and the
        // rotation -5, 0, 5. These values are exact in floating point, so the pixels can be
        // compared for equality.
        settings.offsetX = -40.0 + 40.0 * k;
        settings.rotation = -5.0 + 5.0 * k;
        // The command gives no --seed; the expected frames are rendered with seeds 1, 2 and 3.
        EXPECT_EQ(lumaOf(frames[k], 160, 120), rendered(settings, 1 + k)) << k;
    }
    // Makes sure the range has a visible effect; the loop alone would also pass if both sides
    // ignored offset and rotation.
    EXPECT_NE(lumaOf(frames[0], 160, 120), lumaOf(frames[2], 160, 120));
}

// The same options go to two directories to show that a batch is repeatable, then sample rows go
// back through one-frame mode to show that the index is complete.
TEST_F(VexoSynthToolTest, BatchWritesFramesReadingsAndAnIndexThatRendersThemAgain) {
    const std::string batch = "--count 12 --seed 5 --blur 0:1.2 --span 0.4:0.8 --noise 3 --curve 0:60 "
                              "--tilt -2:2 --size 320x240";
    ASSERT_EQ(synth("--out-dir a " + batch), 0) << stderrText();
    ASSERT_EQ(synth("--out-dir b " + batch), 0) << stderrText();
    const std::string index = readFile(dir_ / "a/index.tsv");
    EXPECT_EQ(index, readFile(dir_ / "b/index.tsv")); // a seed gives the same batch

    Table t = readTable(dir_ / "a/index.tsv");
    ASSERT_EQ(t.rows.size(), 12u);
    for (size_t r = 0; r < t.rows.size(); ++r) {
        // Also guards at(), which returns an empty string for a short row. readTable() drops an
        // empty cell at the end of a line, so equal sizes require the last column to be filled in.
        ASSERT_EQ(t.rows[r].size(), t.header.size()) << r;
        // Pads the row number to four digits: 7 becomes "0007" and 11 becomes "0011". The
        // subtraction is unsigned, so this works up to row 9999.
        const std::string stem = std::string(4 - std::to_string(r).size(), '0') + std::to_string(r);
        EXPECT_EQ(t.at(r, "file"), stem + ".png");
        EXPECT_EQ(readFile(dir_ / ("a/" + stem + ".txt")), t.at(r, "reading") + "\n");
        EXPECT_EQ(readFile(dir_ / ("a/" + stem + ".png")), readFile(dir_ / ("b/" + stem + ".png")));
    }

    // Every row holds all it takes to render its frame again in one-frame mode.
    for (size_t r : {0u, 7u}) {
        // Column names double as option names here, so renaming either one breaks the round trip.
        // Values are quoted so that an empty cell, such as a row without an add-on, still arrives
        // as an argument of its own.
        std::string args = "--out again.png";
        for (const char* column :
             {"type",         "digits",     "seed",       "size",  "span",       "module-px",  "offset-x",
              "offset-y",     "bar-height", "dark",       "light", "background", "blur",       "ink-spread",
              "noise",        "gradient-x", "gradient-y", "tilt",  "curve",      "defocus",    "perspective",
              "label-margin", "add-on",     "add-on-gap", "glare", "glare-x",    "glare-width"})
            args += std::string(" --") + column + " " + quote(t.at(r, column));
        // These two options are flags without a value, so a "1" in the column turns into the bare
        // option and anything else leaves it out.
        if (t.at(r, "colour") == "1") args += " --colour";
        if (t.at(r, "rotate180") == "1") args += " --rotate180";
        ASSERT_EQ(synth(args), 0) << args << ": " << stderrText();
        EXPECT_EQ(stdoutText(), t.at(r, "reading") + "\n");
        // Equal bytes need every number in the index to be written with enough digits to read back
        // as the value that was used; a rounded blur or offset could show up here.
        EXPECT_EQ(readFile(dir_ / "again.png"), readFile(dir_ / ("a/" + t.at(r, "file")))) << args;
    }
}

TEST_F(VexoSynthToolTest, PhotoEffectsHaveOptionsAndColumnsAfterTheOldOnes) {
    // These 27 names must stay first and in this order, so that a reader that goes by position
    // keeps working. The closing tab makes sure the last name is complete and that another column
    // follows.
    const std::string oldColumns =
        "file\treading\ttype\tdigits\tseed\tsize\tcolour\tspan\tmodule-px\toffset-x\toffset-y\t"
        "bar-height\tdark\tlight\tbackground\tblur\tink-spread\tnoise\tgradient-x\tgradient-y\t"
        "tilt\tcurve\trotate180\tsymbol-left\tsymbol-right\tmodule-width-px\tblur-sigma-px\t";
    const std::string batch = "--count 10 --seed 9 --size 320x240 --defocus 0.3:1.5 --perspective -0.3:0.3 "
                              "--label-margin -1:12 --add-on ,??,????? --add-on-gap 7:12 --glare 0:90 "
                              "--glare-x 0.2:0.8 --glare-width 0.05:0.2 --noise 2";
    ASSERT_EQ(synth("--out-dir a " + batch), 0) << stderrText();
    const std::string index = readFile(dir_ / "a/index.tsv");
    ASSERT_EQ(index.substr(0, oldColumns.size()), oldColumns);
    Table t = readTable(dir_ / "a/index.tsv");
    const std::vector<std::string> added = {"defocus", "glare-x", "glare-width", "add-on-left",
                                            "add-on-right"};
    // The search starts at column 27, so a new name placed among the old ones counts as missing.
    for (const std::string& column : added)
        EXPECT_NE(std::find(t.header.begin() + 27, t.header.end(), column), t.header.end()) << column;
    // Pins the position as well as the name: columns 27 to 36 are the ten up to and including
    // add-on-right, and later additions have to come after it.
    EXPECT_EQ(t.header[36], "add-on-right");

    // Drawn per frame: add-ons of each kind, the ranges within their ends.
    std::set<size_t> addOnLengths;
    ASSERT_EQ(t.rows.size(), 10u);
    for (size_t r = 0; r < t.rows.size(); ++r) {
        addOnLengths.insert(t.at(r, "add-on").size());
        const double defocus = std::stod(t.at(r, "defocus"));
        EXPECT_TRUE(defocus >= 0.3 && defocus <= 1.5) << defocus;
        // Defocus is measured in modules and the sigma in pixels: 0.5 at 2 pixels per module gives
        // 1 pixel. The batch sets no --blur, so defocus alone is expected to account for the
        // sigma.
        EXPECT_DOUBLE_EQ(std::stod(t.at(r, "blur-sigma-px")),
                         defocus * std::stod(t.at(r, "module-width-px")));
        const bool hasAddOn = !t.at(r, "add-on").empty();
        // The add-on stands to the right of the symbol, so its right edge lies beyond the symbol's
        // exactly when there is one. The column needs a number even in rows without an add-on, as
        // std::stod throws on empty text.
        EXPECT_EQ(std::stod(t.at(r, "add-on-right")) > std::stod(t.at(r, "symbol-right")), hasAddOn) << r;
    }
    // Ten frames of seed 9 have to draw all three kinds. Another seed, a smaller count or a new
    // order of random draws can miss one, although each frame may still be right.
    EXPECT_EQ(addOnLengths, (std::set<size_t>{0, 2, 5}));

    // Any row renders again in one-frame mode from its columns.
    for (size_t r = 0; r < t.rows.size(); ++r) {
        // Every row is rendered again, not a sample, because rows differ in add-on kind and only
        // some of them might fail.
        std::string args = "--out again.png";
        for (const char* column :
             {"type",         "digits",     "seed",       "size",  "span",       "module-px",  "offset-x",
              "offset-y",     "bar-height", "dark",       "light", "background", "blur",       "ink-spread",
              "noise",        "gradient-x", "gradient-y", "tilt",  "curve",      "defocus",    "perspective",
              "label-margin", "add-on",     "add-on-gap", "glare", "glare-x",    "glare-width"})
            args += std::string(" --") + column + " " + quote(t.at(r, column));
        ASSERT_EQ(synth(args), 0) << args << ": " << stderrText();
        EXPECT_EQ(readFile(dir_ / "again.png"), readFile(dir_ / ("a/" + t.at(r, "file")))) << args;
    }
}

// Covers two batches, one with symbols turned to any angle and one with frames that hold no
// barcode; both must leave enough in the index to repeat each frame.
TEST_F(VexoSynthToolTest, TurnedAndBarcodeFreeFramesAreRecordedAndRenderAgain) {
    // The columns that every row renders again from, in one-frame mode.
    const std::vector<std::string> settings = {
        "seed",       "size",    "span",        "module-px", "offset-x",    "offset-y",     "bar-height",
        "dark",       "light",   "background",  "blur",      "ink-spread",  "noise",        "gradient-x",
        "gradient-y", "tilt",    "curve",       "defocus",   "perspective", "label-margin", "add-on-gap",
        "glare",      "glare-x", "glare-width", "rotate"};
    // Builds the arguments that both batches share. `what` names either a symbol or a barcode-free
    // scene, because the tool refuses the two together; that is why type and digits are not in
    // `settings`.
    auto again = [&](const Table& t, size_t r, const std::string& what) {
        std::string args = "--out again.png " + what;
        for (const std::string& column : settings) args += " --" + column + " " + quote(t.at(r, column));
        if (t.at(r, "colour") == "1") args += " --colour";
        return args;
    };
    // Runs around the box from the top left, x before y, so corner k is at 2k and 2k + 1: k = 2 is
    // the bottom right, entries 4 and 5.
    const std::vector<std::string> corners = {"corner-tl-x", "corner-tl-y", "corner-tr-x", "corner-tr-y",
                                              "corner-br-x", "corner-br-y", "corner-bl-x", "corner-bl-y"};

    ASSERT_EQ(
        synth("--out-dir turned --count 6 --seed 3 --size 320x240 --rotate -180:180 --blur 0:0.5 --colour"),
        0)
        << stderrText();
    Table t = readTable(dir_ / "turned/index.tsv");
    ASSERT_EQ(t.rows.size(), 6u);
    EXPECT_EQ(t.header.back(), "scene");
    for (size_t r = 0; r < t.rows.size(); ++r) {
        ASSERT_EQ(t.rows[r].size(), t.header.size()) << r;
        EXPECT_EQ(t.at(r, "scene"), "symbol");
        const double rotate = std::stod(t.at(r, "rotate"));
        EXPECT_TRUE(rotate >= -180 && rotate <= 180) << rotate;
        // The corners are a box as wide as the symbol's bars (its extent
        // bounds them), and lie around the symbol's turn centre.
        double x[4], y[4];
        for (int k = 0; k < 4; ++k) {
            x[k] = std::stod(t.at(r, corners[2 * k]));
            y[k] = std::stod(t.at(r, corners[2 * k + 1]));
        }
        // The mean of four box corners is its centre, which turning does not move. No --offset-y
        // is given, so it must lie at half the height of 240.
        EXPECT_NEAR(0.25 * (y[0] + y[1] + y[2] + y[3]), 120.0, 1e-6) << r;
        // At an arbitrary angle any of the four corners can be the leftmost one, so the minimum is
        // taken over all of them.
        EXPECT_NEAR(std::stod(t.at(r, "symbol-left")), std::min({x[0], x[1], x[2], x[3]}), 1e-9) << r;
        const std::string args = again(t, r, "--type " + t.at(r, "type") + " --digits " + t.at(r, "digits"));
        ASSERT_EQ(synth(args), 0) << args << ": " << stderrText();
        EXPECT_EQ(readFile(dir_ / "again.png"), readFile(dir_ / ("turned/" + t.at(r, "file")))) << args;
    }

    ASSERT_EQ(
        synth("--out-dir none --count 12 --seed 4 --size 200x150 --no-barcode mixed --noise 0:3 --blur 0:1"),
        0)
        << stderrText();
    t = readTable(dir_ / "none/index.tsv");
    ASSERT_EQ(t.rows.size(), 12u);
    std::set<std::string> scenes;
    for (size_t r = 0; r < t.rows.size(); ++r) {
        // Most symbol columns are empty in these rows, but the tabs between them must remain. The
        // scene in the last column is filled in, so readTable() loses no cell.
        ASSERT_EQ(t.rows[r].size(), t.header.size()) << r;
        scenes.insert(t.at(r, "scene"));
        EXPECT_EQ(t.at(r, "reading"), "");
        EXPECT_EQ(t.at(r, "digits"), "");
        EXPECT_EQ(t.at(r, "type"), "none");
        EXPECT_EQ(t.at(r, "symbol-left"), "");
        EXPECT_EQ(t.at(r, "corner-tl-x"), "");
        // Takes the name up to its first dot, "0003" from "0003.png", to find the text file beside
        // the image.
        const std::string stem = t.at(r, "file").substr(0, t.at(r, "file").find('.'));
        EXPECT_EQ(readFile(dir_ / ("none/" + stem + ".txt")), "\n");
        // The index holds the kind that was drawn and not the word "mixed", which one-frame mode
        // would refuse.
        const std::string args = again(t, r, "--no-barcode " + t.at(r, "scene"));
        ASSERT_EQ(synth(args), 0) << args << ": " << stderrText();
        EXPECT_EQ(stdoutText(), "\n"); // the empty reading
        EXPECT_EQ(readFile(dir_ / "again.png"), readFile(dir_ / ("none/" + t.at(r, "file")))) << args;
    }
    // The set ignores repeats, so twelve frames of seed 4 must show each of the four kinds at
    // least once and no other; like the add-on lengths, this depends on the seed and the count.
    EXPECT_EQ(scenes, (std::set<std::string>{"text", "texture", "stripes", "random-bars"}));
}

} // namespace
