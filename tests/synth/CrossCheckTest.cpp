// Other readers (zbar's zbarimg, zxing-cpp's ZXingReader) read sharp renders
// of every type: evidence that the renderer draws true symbols.
//
// Readers report the same symbol in different forms, so readings are compared
// as full numbers: EAN-13 and UPC-A as 13 digits (zbar reports a UPC-A symbol
// as the EAN-13 with a leading 0, zxing-cpp as 12 digits), UPC-E as the 12
// digits of the UPC-A number it stands for (zbar expands it to the 13-digit
// EAN-13 form unless told otherwise, zxing-cpp reports the 8 digits), EAN-8
// as its 8 digits.

#include "ToolRunner.h"

#include "synth/Symbol.h"

#include <gtest/gtest.h>

#include <cctype>
#include <iostream>
#include <memory>
#include <ostream>
#include <string>

namespace {

using namespace synthtest;

std::string digitsOf(const std::string& text) {
    std::string d;
    for (char c : text)
        if (std::isdigit(static_cast<unsigned char>(c))) d += c;
    return d;
}

// The full number of a reading of a symbol of `type`; empty if it is not
// one.
std::string fullNumber(const std::string& type, const std::string& digits) {
    if (type == "ean13" || type == "upca") {
        if (digits.size() == 12) return "0" + digits;
        return digits.size() == 13 ? digits : std::string();
    }
    if (type == "upce") {
        if (digits.size() == 8) return synth::expandUpce(digits);
        if (digits.size() == 13 && digits[0] == '0') return digits.substr(1);
        return digits.size() == 12 ? digits : std::string();
    }
    return digits;
}

// The first line of zbarimg's output, or ZXingReader's text between quotes.
std::string zbarText(const std::string& output) {
    return output.substr(0, output.find('\n'));
}
std::string zxingText(const std::string& output) {
    size_t open = output.find('"'), close = output.rfind('"');
    return open != std::string::npos && close > open ? output.substr(open + 1, close - open - 1)
                                                     : std::string();
}

struct Reader {
    const char* program;
    const char* options; // fixed; the file name follows
    std::string (*text)(const std::string&);
    // zbar reads UPC-E of number system 0 only; number system 1 symbols are
    // left out of its count.
    bool upceSystemZeroOnly;
};

// Names the reader in test listings.
void PrintTo(const Reader& reader, std::ostream* os) {
    *os << reader.program;
}

class CrossCheckTest : public ::testing::TestWithParam<Reader> {
protected:
    // One set of frames for both readers: grey and colour, all four types,
    // at most 0.3 modules of blur, bars over 50 to 80 % of a 640 x 480 frame,
    // and a grey level of sensor noise (ZXingReader 1.4 aborts on an
    // assertion when many rows of a frame are exactly alike).
    static void SetUpTestSuite() {
        if (!haveVexoSynth()) return;
        dir_ = std::make_unique<ScratchDir>();
        const std::string common =
            " --types ean13,upca,ean8,upce --blur 0:0.3 --span 0.5:0.8 --noise 1 --size 640x480";
        const std::string synth = quote(vexoSynthPath());
        ok_ = dir_->ok() &&
              run(synth + " --out-dir " + quote(*dir_ / "grey") + " --count 80 --seed 11" + common +
                  " >/dev/null") == 0 &&
              run(synth + " --out-dir " + quote(*dir_ / "colour") + " --count 40 --seed 12 --colour" +
                  common + " >/dev/null") == 0;
    }
    static void TearDownTestSuite() { dir_.reset(); }

    static std::unique_ptr<ScratchDir> dir_;
    static bool ok_;
};

std::unique_ptr<ScratchDir> CrossCheckTest::dir_;
bool CrossCheckTest::ok_ = false;

TEST_P(CrossCheckTest, ReadsSharpFramesOfEveryType) {
    const Reader& reader = GetParam();
    if (!haveVexoSynth()) GTEST_SKIP() << "vexo-synth is not built";
    if (!haveProgram(reader.program)) GTEST_SKIP() << reader.program << " is not installed";
    ASSERT_TRUE(ok_) << "vexo-synth failed to render the frames";

    int counted = 0, read = 0, leftOut = 0;
    for (const char* set : {"grey", "colour"}) {
        const std::string dir = *dir_ / set;
        Table t = readTable(dir + "/index.tsv");
        ASSERT_FALSE(t.rows.empty());
        for (size_t r = 0; r < t.rows.size(); ++r) {
            const std::string type = t.at(r, "type"), digits = t.at(r, "digits");
            if (reader.upceSystemZeroOnly && type == "upce" && digits[0] == '1') {
                ++leftOut;
                continue;
            }
            const std::string out = *dir_ / "reader.txt";
            run(std::string(reader.program) + " " + reader.options + " " +
                quote(dir + "/" + t.at(r, "file")) + " >" + quote(out) + " 2>/dev/null");
            const std::string got = fullNumber(type, digitsOf(reader.text(readFile(out))));
            const std::string expected = fullNumber(type, digits);
            ASSERT_FALSE(expected.empty()) << type << " " << digits;
            ++counted;
            if (got == expected)
                ++read;
            else
                std::cout << reader.program << ": " << set << "/" << t.at(r, "file") << " " << type << " "
                          << digits << " read as '" << got << "'\n";
        }
    }
    std::cout << reader.program << " read " << read << " of " << counted << " sharp frames";
    if (leftOut) std::cout << " (" << leftOut << " UPC-E of number system 1 left out)";
    std::cout << "\n";
    EXPECT_GE(read * 100, counted * 95);
}

INSTANTIATE_TEST_SUITE_P(Readers, CrossCheckTest,
                         ::testing::Values(Reader{"zbarimg", "--nodbus -q --raw", zbarText, true},
                                           Reader{"ZXingReader", "-1", zxingText, false}),
                         [](const auto& info) { return std::string(info.param.program); });

} // namespace
