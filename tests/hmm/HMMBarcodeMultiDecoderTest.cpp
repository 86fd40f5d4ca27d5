/*
 * Checks HMMBarcodeMultiDecoder, which loads symbol and guard templates from one model file and
 * keeps a decoder for each requested type. The tests write a small model file, build the
 * multi-decoder from it, preprocess a rendered frame with its own preprocessor, set the blur
 * fields by hand and then decode. They also pin the exact log lines for absent or damaged files,
 * the debug output on stdout and the template dump. A failed load must still leave a usable object
 * whose decoders simply read nothing.
 */
#include "hmm/HMMBarcodeMultiDecoder.h"
#include "LogCapture.h"
#include "hmm/TemplateDump.h"
#include "symbology/DecodeResult.h"

#include "TinyModels.h"
#include "synth/FrameRenderer.h"
#include "synth/Symbol.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// Writes the tiny symbol and guard sets to a file named after the running test and returns its
// path, so it can only be called from inside a test.
std::string tinyModelFile() {
    // One file per test, so that tests run in parallel do not share it.
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    return tiny::writeModelFile("hmm_tiny_templates_" + name + ".bin", tiny::makeSymbolSet(),
                                tiny::makeGuardSet());
}

// Preprocesses a rendered colour frame with the multi-decoder's own
// preprocessor and marks it as blur-estimated at the templates' level.
struct Frame {
    synth::Frame frame;
    std::vector<KiroRGB> pixels;
    // The view points into pixels and owns nothing, so the Frame must outlive each use of it.
    KiroImageView<KiroRGB> view() {
        return KiroImageView<KiroRGB>(frame.width, frame.height, frame.width, pixels.data());
    }
};

// The digits must form a valid symbol that fits the frame, since both synth results are
// dereferenced directly.
Frame render(synth::SymbolType type, const char* digits) {
    synth::RenderSettings settings;
    settings.colour = true;
    settings.span = 0.45;
    settings.blur = tiny::blurModules;
    Frame f;
    f.frame = *synth::renderFrame(*synth::makeSymbol(type, digits), settings, 3);
    f.pixels.resize(size_t(f.frame.width) * f.frame.height);
    // As the size is counted in pixels, this relies on KiroRGB being three packed bytes.
    std::memcpy(f.pixels.data(), f.frame.pixels.data(), f.pixels.size() * 3);
    return f;
}

TEST(HMMBarcodeMultiDecoder, OneDecoderPerRequestedType) {
    const std::string path = tinyModelFile();
    // EAN13 is listed twice to show that a repeated type does no harm, and EAN8 is left out so
    // that its lookup must give null.
    HMMBarcodeMultiDecoder multi(1, path.c_str(), "", {EAN13, UPCE, EAN13});
    EXPECT_NE(multi.get_decoder(EAN13), nullptr);
    EXPECT_NE(multi.get_decoder(UPCE), nullptr);
    EXPECT_EQ(multi.get_decoder(EAN8), nullptr);
    EXPECT_EQ(multi.get_decoder(EAN13)->get_type(), EAN13);
    // The counts are those of the tiny sets written to the file, so symbols and guards were told
    // apart on loading.
    EXPECT_EQ(multi.get_templates().get_n_templates(), 34u);
    EXPECT_EQ(multi.get_guard_templates().get_n_templates(), 2u);
    EXPECT_EQ(multi.get_params().device_profile, 1);
}

TEST(HMMBarcodeMultiDecoder, DecodesFromTheModelFile) {
    const std::string path = tinyModelFile();
    HMMBarcodeMultiDecoder multi(1, path.c_str(), "", {EAN13, UPCE, EAN8});
    const struct {
        synth::SymbolType symbolType;
        BCDTypes type;
        const char* digits;
        const char* barcode;
    } cases[] = {{synth::SymbolType::EAN13, EAN13, "5901234123457", "5901234123457"},
                 {synth::SymbolType::UPCA, EAN13, "036000291452", "036000291452"},
                 {synth::SymbolType::UPCE, UPCE, "04252614", "04252614"},
                 {synth::SymbolType::EAN8, EAN8, "55123457", "55123457"}};
    // One object serves all four frames, as in a running scanner, so results left from one symbol
    // must not leak into the next.
    TempDecodeData<float> temp; // reused from frame to frame
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digits);
        Frame f = render(c.symbolType, c.digits);
        multi.get_preprocessor().preprocess_and_find_limits(f.view(), 0, temp);
        // Preprocessing must put the stage back to 3 even though the previous decode has moved it
        // on.
        ASSERT_EQ(temp.stage, 3);
        // Stands in for the blur estimation, which these tests do not run; the decoder needs stage
        // 5 and an exact blur level that the templates have.
        temp.stage = 5;
        temp.blur = tiny::blurLevel;
        temp.blurHint = false;
        DecodeResult result;
        multi.get_decoder(c.type)->decode(result, temp);
        EXPECT_EQ(result.barcode, c.barcode);
        EXPECT_TRUE(result.valid);
    }
}

namespace {
// The start-up line of a multi-decoder whose blur model file cannot be opened.
std::string noBlurModel(const std::string& path) {
    return "No blur model from '" + path + "': cannot be opened; the HMM decoder runs only for DECODE_HMM\n";
}
} // namespace

TEST(HMMBarcodeMultiDecoder, MissingTemplateFile) {
    const std::string path = std::string(VEXO_BINARY_DIR) + "/no_such_templates.bin";
    // The capture must exist before the multi-decoder is built, because the messages come from its
    // constructor.
    testlog::LogCapture log;
    testing::internal::CaptureStdout();
    HMMBarcodeMultiDecoder multi(1, path.c_str(), "/no/such/blur.bin", {EAN13, UPCE});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), ""); // the messages go to the log sink only
    // The whole text is compared, so the order counts as well: the blur model is reported before
    // the templates.
    EXPECT_EQ(log.text, noBlurModel("/no/such/blur.bin") + "Could not load data file: \n\t'" + path + "'\n");
    EXPECT_EQ(multi.get_templates().get_n_templates(), 0u);
    // Decoders are created even without templates, so callers need not treat a failed load as a
    // null decoder.
    ASSERT_NE(multi.get_decoder(EAN13), nullptr);

    // A blurred frame then gives no reading: there is no blur level.
    Frame f = render(synth::SymbolType::EAN13, "5901234123457");
    TempDecodeData<float> temp;
    multi.get_preprocessor().preprocess_and_find_limits(f.view(), 0, temp);
    temp.stage = 5;
    temp.blur = 1.0f;
    DecodeResult result;
    multi.get_decoder(EAN13)->decode(result, temp);
    EXPECT_FALSE(result.valid);
    EXPECT_EQ(result.barcode, "");
    // The decode stopped before the network, which would have moved the stage to 9.
    EXPECT_EQ(temp.stage, 5);
}

TEST(HMMBarcodeMultiDecoder, LoadingPrintsOnlyOnRequest) {
    const std::string path = tinyModelFile();
    HMMBarcodeParameters params(1);
    {
        // The inner scope ends this capture before the second one starts, so each sees only the
        // messages of its own multi-decoder. Even the quiet one logs the line about the blur
        // model; the flag only adds the two counts.
        testlog::LogCapture log;
        HMMBarcodeMultiDecoder quiet(params, path.c_str(), "", {EAN13});
        EXPECT_EQ(log.text, noBlurModel(""));
    }
    params.debug_print_loading = true;
    testlog::LogCapture log;
    HMMBarcodeMultiDecoder loud(params, path.c_str(), "", {EAN13});
    EXPECT_EQ(log.text, noBlurModel("") + "Loaded 34 symbols\nLoaded 2 guards\n");
}

// A template file cut short is rejected whole, with a line that says why.
TEST(HMMBarcodeMultiDecoder, TruncatedTemplateFileLeavesBothSetsEmpty) {
    std::ifstream whole(tinyModelFile(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    const std::string cut = std::string(VEXO_BINARY_DIR) + "/hmm_cut_templates.bin";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the multi-decoder opens the file. Dropping 10 bytes leaves the start of the file intact and
    // breaks only its end.
    std::ofstream(cut, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size() - 10));
    testlog::LogCapture log;
    HMMBarcodeMultiDecoder multi(1, cut.c_str(), "", {EAN13});
    const std::string& out = log.text;
    EXPECT_NE(out.find("Could not load data file: \n\t'" + cut + "'\n"), std::string::npos) << out;
    // Only the start of the line is checked, which leaves the wording of the reason free to
    // change.
    EXPECT_NE(out.find("Model file '" + cut + "' rejected: "), std::string::npos) << out;
    // Both sets must be empty, although most of the file could still be read: a half-loaded model
    // would decode with templates lacking.
    EXPECT_EQ(multi.get_templates().get_n_templates(), 0u);
    EXPECT_EQ(multi.get_guard_templates().get_n_templates(), 0u);
}

TEST(HMMBarcodeMultiDecoder, TemplateDumpNeedsAPrefix) {
    SymbolTemplateSet<float> guards = tiny::makeGuardSet();
    // The return value is the number of images written: none without a prefix, and two for the two
    // guards.
    EXPECT_EQ(dump_template_distributions(guards, ""), 0);
    const std::string prefix = std::string(VEXO_BINARY_DIR) + "/hmm_dump_";
    EXPECT_EQ(dump_template_distributions(guards, prefix + "guard_template"), 2);
    const std::string first = prefix + "guard_template" + guards.get_templates()[0].get_name() + "_blur1.pgm";
    std::ifstream in(first, std::ios::binary);
    std::string magic;
    in >> magic;
    // P5 is the magic number of a binary greyscale PGM file.
    EXPECT_EQ(magic, "P5");
    // Closed before removal, since some platforms refuse to delete an open file.
    in.close();
    std::remove(first.c_str());
    std::remove((prefix + "guard_template" + guards.get_templates()[1].get_name() + "_blur1.pgm").c_str());

    // The multi-decoder's own dump is off by default and needs a prefix.
    HMMBarcodeParameters params(1);
    params.debug_dump_templates = true;
    const std::string path = tinyModelFile();
    // The dump is switched on here but no prefix is set, and construction must still succeed. The
    // empty type list also gives a multi-decoder with no decoders at all.
    HMMBarcodeMultiDecoder noPrefix(params, path.c_str(), "", {});
    EXPECT_EQ(noPrefix.get_decoder(EAN13), nullptr);
}

// Turns on the three debug prints and looks for each label in the captured output. They go to
// stdout, unlike the loading messages, which go to the log sink.
TEST(HMMBarcodeMultiDecoder, DebugPrintsCarryTheirLabels) {
    const std::string path = tinyModelFile();
    HMMBarcodeParameters params(1);
    params.debug_print_limits = true;
    params.debug_print_positions = true;
    params.debug_print_beliefs = true;
    HMMBarcodeMultiDecoder multi(params, path.c_str(), "", {EAN8});
    Frame f = render(synth::SymbolType::EAN8, "55123457");
    TempDecodeData<float> temp;
    multi.get_preprocessor().preprocess_and_find_limits(f.view(), 0, temp);
    temp.stage = 5;
    temp.blur = tiny::blurLevel;
    DecodeResult result;
    testing::internal::CaptureStdout();
    multi.get_decoder(EAN8)->decode(result, temp);
    const std::string out = testing::internal::GetCapturedStdout();
    // Printing must not disturb the reading itself.
    EXPECT_EQ(result.barcode, "55123457");
    // The positions follow the layout of EAN-8: the start guard is position 0, four digits take 1
    // to 4, and the middle guard is position 5.
    for (const char* label :
         {"barcode start at: ", "barcode stop at:  ", "resized barcode start at: ",
          "resized barcode stop at:  ", "Start_Guard: [", "\tValid Symbols: 10 \n",
          "\tValid Symbols: 0 1 2 3 4 5 6 7 8 9 \n", "Position: 0\t\"Start_Guard\"\n",
          "Position: 5\t\"Middle_Guard\"\n", "\t***P(s = 5a) = ", "\t   P(s = ", "\t\tshift: ", "\t\ta = ",
          "\t\tb = ", "\t\tleft_y = ", "\t\tright_y = ", "\t\tleft*a+b = ", "\t\tright*a+b = "})
        EXPECT_NE(out.find(label), std::string::npos) << label;
}

TEST(HMMBarcodeMultiDecoder, BlankFrameStopsBeforeTouchingTheSignal) {
    // No edges: the first limits are (0, 0); the decode must stop without
    // dividing by an empty span.
    const std::string path = tinyModelFile();
    HMMBarcodeMultiDecoder multi(1, path.c_str(), "", {EAN13});
    // A uniform grey frame has no edges at all, yet preprocessing still reaches stage 3, so the
    // stage alone does not say that limits were found.
    std::vector<KiroRGB> pixels(size_t(640) * 480, KiroRGB{128, 128, 128});
    TempDecodeData<float> temp;
    multi.get_preprocessor().preprocess_and_find_limits(KiroImageView<KiroRGB>(640, 480, 640, pixels.data()),
                                                        0, temp);
    ASSERT_EQ(temp.stage, 3);
    EXPECT_EQ(temp.leftLimit, 0.0f);
    EXPECT_EQ(temp.rightLimit, 0.0f);
    temp.stage = 5;
    temp.blur = tiny::blurLevel;
    DecodeResult result;
    multi.get_decoder(EAN13)->decode(result, temp);
    EXPECT_FALSE(result.valid);
    EXPECT_EQ(result.barcode, "");
    // Dividing by the zero width between the limits would leave NaN or infinity in the samples,
    // which this loop would catch.
    for (uint32_t i = 0; i < temp.signal.width; ++i) ASSERT_TRUE(std::isfinite(temp.signal.data[i])) << i;
}

} // namespace
