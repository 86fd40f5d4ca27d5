/*
 * Tests the decoder facade from outside, feeding rendered frames through its grey and colour entry
 * points and comparing the results with the rendered reading. Most tests run without model files,
 * which leaves the scan-line decoder to do the reading; the last two load the models and blur the
 * frames to reach the HMM decoder. Many decodes start from a deliberately stale result, so that a
 * field the facade fails to write shows up.
 */
#include "api/VexoBarcodeDecoder.h"

#include "FacadeFrames.h"
#include "symbology/BCDTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The expected values come from reset() itself, so the tests follow it if its placeholder text or
// default positions change.
DecodeResult resetResult()
{
    DecodeResult r;
    r.reset();
    return r;
}

void expectReset(const DecodeResult& r)
{
    // The flags and the run lines are checked against fixed values, the other fields against
    // whatever reset() gives.
    const DecodeResult reset = resetResult();
    EXPECT_FALSE(r.valid);
    EXPECT_EQ(r.barcode, reset.barcode);
    EXPECT_EQ(r.score, reset.score);
    EXPECT_EQ(r.probability, reset.probability);
    EXPECT_EQ(r.leftPos, reset.leftPos);
    EXPECT_EQ(r.rightPos, reset.rightPos);
    EXPECT_EQ(r.bcType, reset.bcType);
    EXPECT_FALSE(r.promising);
    EXPECT_FALSE(r.hasBounds);
    EXPECT_FALSE(r.usedWholeImageWidth);
    EXPECT_TRUE(r.runInfos.empty());
}

// A result that every decode must overwrite.
DecodeResult staleResult()
{
    DecodeResult r;
    r.valid = true;
    r.barcode = "stale";
    r.probability = 0.5f;
    r.bcType = BCT_EAN8;
    // Five lines differ from both counts a decode leaves in these tests, 0 and 3, so leftovers
    // cannot pass for fresh ones.
    r.runInfos.resize(5);
    return r;
}

// The frame is rendered once, on first use, and shared by the tests through a const reference that
// stays valid until the program ends. A failed rendering would leave it empty, which is why some
// callers assert on its pixels first.
const FacadeFrame& sharpEan13()
{
    static const FacadeFrame frame = renderFacadeFrame(synth::SymbolType::EAN13, "4006381333931");
    return frame;
}

} // namespace

TEST(Facade, DefaultCopyAndUnknownAlgorithmDecodeNothing)
{
    const FacadeFrame& f = sharpEan13();
    ASSERT_FALSE(f.gray.empty());

    VexoBarcodeDecoder original(DECODE_SCANLINE, "", "", 0);
    // Copying does not carry the decoder over: the copy of a working scan-line facade behaves like
    // a default-constructed one. Code that needs a second working facade has to construct it or
    // move one.
    VexoBarcodeDecoder copy(original);
    VexoBarcodeDecoder empty;
    VexoBarcodeDecoder unknown(static_cast<DecodeAlgorithm>(7), "", "", 0);
    EXPECT_EQ(empty.getAlgorithm(), DECODE_HYBRID);
    // Each of the three must still write the result on both paths, replacing the stale one,
    // instead of returning early and leaving it as it was.
    for (VexoBarcodeDecoder* facade : {&copy, &empty, &unknown}) {
        DecodeResult r = staleResult();
        facade->decodeGray(f.gray.data(), f.width, f.height, 0, r, BCT_EAN13, 0, 0.0f, false);
        expectReset(r);
        r = staleResult();
        facade->decode(f.rgba.data(), f.width, f.height, 0, r, BCT_EAN13, 0, 0.0f, true);
        expectReset(r);
    }

    // Assignment leaves the target as it was: the original still decodes.
    original = empty;
    DecodeResult r;
    original.decodeGray(f.gray.data(), f.width, f.height, 0, r, BCT_EAN13, 0, 0.0f, false);
    EXPECT_TRUE(r.valid);
    EXPECT_EQ(r.barcode, f.reading);
}

TEST(Facade, MovedFacadesKeepDecodingAndTheirSourcesAreEmpty)
{
    const FacadeFrame& f = sharpEan13();
    ASSERT_FALSE(f.gray.empty());
    // Starts from a stale result that is already valid, so the barcode comparison is what proves
    // that this facade did the reading.
    auto reads = [&](VexoBarcodeDecoder& facade) {
        DecodeResult r = staleResult();
        facade.decodeGray(f.gray.data(), f.width, f.height, 0, r, BCT_EAN13, 0, 0.0f, false);
        return r.valid && r.barcode == f.reading;
    };
    // One facade per thread, kept in a vector that grows: every element moves.
    std::vector<VexoBarcodeDecoder> facades;
    for (int i = 0; i < 5; ++i) facades.emplace_back(DECODE_SCANLINE, "", "", 0);
    // std::swap needs a move construction and two move assignments, so this also assigns into
    // facades that have just been moved from.
    std::swap(facades[0], facades[4]);
    for (VexoBarcodeDecoder& facade : facades) EXPECT_TRUE(reads(facade));

    VexoBarcodeDecoder moved(std::move(facades[1]));
    EXPECT_TRUE(reads(moved));
    // Reading from the moved-from facade is intended. It must stay usable, decode nothing and
    // report the same algorithm as a default-constructed one.
    EXPECT_FALSE(reads(facades[1]));
    EXPECT_EQ(facades[1].getAlgorithm(), DECODE_HYBRID);
    // A moved-from facade can be filled again by move assignment, and the emptiness passes to the
    // source.
    facades[1] = std::move(moved);
    EXPECT_TRUE(reads(facades[1]));
    EXPECT_FALSE(reads(moved));
}

TEST(Facade, GreyPathReadsWithEveryAlgorithm)
{
    // Without model files the hybrid facade reads a sharp frame with its
    // scan-line decoder, and reports its run lines as the colour path does;
    // the HMM algorithm alone has nothing to read with.
    const FacadeFrame& f = sharpEan13();
    for (DecodeAlgorithm algorithm : {DECODE_HYBRID, DECODE_HMM, DECODE_SCANLINE}) {
        SCOPED_TRACE(algorithm);
        VexoBarcodeDecoder facade(algorithm, "", "", 0);
        DecodeResult r = staleResult();
        facade.decodeGray(f.gray.data(), f.width, f.height, 0, r, BCT_EAN13, 0, 0.0f, true);
        // The HMM facade only has to report an invalid result here; its other fields are not
        // checked.
        if (algorithm == DECODE_HMM) {
            EXPECT_FALSE(r.valid);
            continue;
        }
        EXPECT_TRUE(r.valid);
        EXPECT_EQ(r.barcode, f.reading);
        EXPECT_EQ(r.bcType, BCT_EAN13);
        EXPECT_FALSE(r.usedWholeImageWidth);
        // Only the hybrid algorithm reports run lines, one for each of its three records. For the
        // scan-line algorithm the five stale lines must be gone.
        EXPECT_EQ(r.runInfos.size(), algorithm == DECODE_HYBRID ? 3u : 0u);
    }
}

TEST(Facade, BadFramesGiveTheResetResult)
{
    VexoBarcodeDecoder facade(DECODE_SCANLINE, "", "", 0);
    // 256 bytes hold one 8 by 8 frame at four bytes per pixel, the largest frame here that may be
    // read on the colour path.
    std::vector<unsigned char> pixels(64 * 4, 128);
    struct Case {
        const unsigned char* pixels;
        unsigned int width, height, cropWidth;
    };
    // Each row breaks one rule. The crops of 8 and 9 leave no column of the 8, and the 70000 rows
    // claim far more pixels than the buffer holds, so they must be refused before any pixel is
    // touched.
    const Case cases[] = {
        {nullptr, 8, 8, 0}, {pixels.data(), 0, 8, 0},  {pixels.data(), 8, 0, 0},
        {pixels.data(), 8, 8, 8}, {pixels.data(), 8, 8, 9}, {pixels.data(), 70000, 1, 0},
        {pixels.data(), 1, 70000, 0},
    };
    for (const Case& c : cases) {
        DecodeResult r = staleResult();
        facade.decodeGray(c.pixels, c.width, c.height, c.cropWidth, r, BCT_EAN13, 0, 0.0f, false);
        expectReset(r);
        r = staleResult();
        facade.decode(c.pixels, c.width, c.height, c.cropWidth, r, BCT_EAN13, 0, 0.0f, false);
        expectReset(r);
    }
    DecodeResult r = staleResult();
    // The casts choose between the grey view and the RGB view overloads, since a bare nullptr
    // would not say which one is meant.
    facade.decode(static_cast<const KiroImageView<unsigned char>*>(nullptr), 0, r, BCT_EAN13, 0, 0.0f, false);
    expectReset(r);
    r = staleResult();
    facade.decode(static_cast<const KiroImageView<KiroRGB>*>(nullptr), 0, r, BCT_EAN13, 0, 0.0f, false);
    expectReset(r);

    // Tiny frames, bands far outside the frame and odd curvatures decode to nothing.
    for (short rowOffset : {short(0), short(-32768), short(32767)})
        for (float curvature : {0.0f, -1.0f, 90.0f, NAN, INFINITY}) {
            // These frames have acceptable sizes, so they get past the frame check and exercise
            // the later steps with the extreme values of a short and with non-finite curvatures.
            // Only validity is checked, not the whole reset result.
            r = staleResult();
            facade.decodeGray(pixels.data(), 8, 8, 0, r, BCT_EAN13, rowOffset, curvature, false);
            EXPECT_FALSE(r.valid);
            r = staleResult();
            facade.decode(pixels.data(), 8, 8, 0, r, BCT_EAN13, rowOffset, curvature, true);
            EXPECT_FALSE(r.valid);
        }
}

TEST(Facade, ServerRetriesDoNothing)
{
    VexoBarcodeDecoder facade(DECODE_SCANLINE, "", "", 0);
    DecodeResult r = staleResult();
    // Unlike the frame overloads, these return false and leave the result alone, so the stale
    // values must survive. A caller cannot take a valid result after such a call as a new reading.
    EXPECT_FALSE(facade.decode(nullptr, r, SERVER_RETRY_NONE, 3));
    EXPECT_FALSE(facade.decode(nullptr, r));
    EXPECT_EQ(r.barcode, "stale");
    EXPECT_TRUE(r.valid);
    EXPECT_EQ(r.runInfos.size(), 5u);

    ASSERT_EQ(std::size(serverRetryInfos), 24u);
    const float pairs[6][2] = {{0, 0}, {0, 0.15f}, {0.125f, 0}, {-0.125f, 0}, {0.25f, 0}, {-0.25f, 0}};
    // The table is four kinds of six pairs each, in the same pair order for every kind. Entry 8,
    // for example, has kind 8 / 6 = 1 and pair 8 % 6 = 2, which is {0.125, 0}.
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(serverRetryInfos[i].kind, i / 6);
        EXPECT_EQ(serverRetryInfos[i].first, pairs[i % 6][0]);
        EXPECT_EQ(serverRetryInfos[i].second, pairs[i % 6][1]);
    }
}

// Every type read through both paths, and the colour pipeline's report when
// the scan-line decoder reads the frame.
TEST(Facade, ReadsEveryTypeOnBothPaths)
{
    struct Case {
        synth::SymbolType type;
        const char* digits;
        BCTypes bcType;
    };
    const Case cases[] = {
        {synth::SymbolType::EAN13, "4006381333931", BCT_EAN13},
        {synth::SymbolType::UPCA, "036000291452", BCT_UPCA},
        {synth::SymbolType::EAN8, "96385074", BCT_EAN8},
        {synth::SymbolType::UPCE, "01234565", BCT_UPCE},
    };
    VexoBarcodeDecoder scanline(DECODE_SCANLINE, "", "", 0);
    VexoBarcodeDecoder hybrid(DECODE_HYBRID, "", "", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.digits);
        const FacadeFrame f = renderFacadeFrame(c.type, c.digits);
        ASSERT_FALSE(f.gray.empty());
        // The expected type is no filter: the right type, EAN-13 for every symbol and the
        // out-of-range value 17 must all give the same reading and report the type actually found.
        for (BCTypes expected : {c.bcType, BCT_EAN13, static_cast<BCTypes>(17)}) {
            DecodeResult r;
            scanline.decodeGray(f.gray.data(), f.width, f.height, 0, r, expected, 0, 0.0f, false);
            EXPECT_TRUE(r.valid);
            EXPECT_EQ(r.barcode, f.reading);
            EXPECT_EQ(r.bcType, c.bcType);

            // Cleared between the two paths, so that a valid grey reading cannot stand in for a
            // failed colour one.
            r = DecodeResult();
            scanline.decode(f.rgba.data(), f.width, f.height, 0, r, expected, 0, 0.0f, false);
            EXPECT_TRUE(r.valid);
            EXPECT_EQ(r.barcode, f.reading);
        }

        DecodeResult r;
        hybrid.decode(f.rgba.data(), f.width, f.height, 0, r, c.bcType, 0, 0.0f, true);
        ASSERT_TRUE(r.valid);
        EXPECT_EQ(r.barcode, f.reading);
        EXPECT_FALSE(r.usedWholeImageWidth);
        ASSERT_EQ(r.runInfos.size(), 3u);
        const BCTypes lineTypes[] = {BCT_EAN13, BCT_UPCE, BCT_EAN8};
        for (int i = 0; i < 3; ++i) {
            const BCTypeRunInfo& line = r.runInfos[i];
            EXPECT_EQ(line.bcType, lineTypes[i]);
            EXPECT_EQ(line.blur, -1.0f);
            // With the blur left at -1 the decision is 0, not the initial -1: the line was
            // considered and decided against.
            EXPECT_EQ(line.decision, 0);
            EXPECT_TRUE(line.considered);
            // Types are compared after conversion, because there is no line for UPC-A. A UPC-A
            // result marks the EAN-13 line, and each other type marks its own.
            EXPECT_EQ(line.isResultType, bcTypeToBCDType(lineTypes[i]) == bcTypeToBCDType(c.bcType));
        }
    }
}

// The decoders see only the window left by cropWidth: a crop that cuts into
// the symbol loses it, one that spares it keeps the reading.
TEST(Facade, CropWidthNarrowsTheWindow)
{
    synth::RenderSettings settings;
    settings.span = 0.5; // the bars over columns 160 .. 480 of 640
    const FacadeFrame f = renderFacadeFrame(synth::SymbolType::EAN13, "4006381333931", settings);
    VexoBarcodeDecoder facade(DECODE_SCANLINE, "", "", 0);
    DecodeResult r;
    // The crop leaves columns 50 to 590, which contain the bars at 160 to 480.
    facade.decodeGray(f.gray.data(), f.width, f.height, 100, r, BCT_EAN13, 0, 0.0f, false);
    EXPECT_TRUE(r.valid) << "50 columns off each side spare the symbol";
    // The crop leaves columns 200 to 440, so bars are lost at both ends. The result object still
    // holds the valid reading from before, so this also shows that a failed decode overwrites it.
    facade.decodeGray(f.gray.data(), f.width, f.height, 400, r, BCT_EAN13, 0, 0.0f, false);
    EXPECT_FALSE(r.valid) << "200 columns off each side cut into it";
    facade.decode(f.rgba.data(), f.width, f.height, 400, r, BCT_EAN13, 0, 0.0f, false);
    EXPECT_FALSE(r.valid);
}

// Frames of changing sizes through one facade, each read.
TEST(Facade, FrameCopiesFollowTheFrameSize)
{
    VexoBarcodeDecoder facade(DECODE_SCANLINE, "", "", 0);
    // 640 comes back after a larger and after a smaller frame, so buffers kept from the previous
    // size must not leak their width or height into the next decode.
    for (int width : {640, 1080, 640, 320, 640}) {
        synth::RenderSettings settings;
        settings.width = width;
        settings.height = width * 3 / 4;
        const FacadeFrame f = renderFacadeFrame(synth::SymbolType::EAN13, "4006381333931", settings);
        DecodeResult grey, colour;
        facade.decodeGray(f.gray.data(), f.width, f.height, 0, grey, BCT_EAN13, 0, 0.0f, false);
        facade.decode(f.rgba.data(), f.width, f.height, 0, colour, BCT_EAN13, 0, 0.0f, false);
        EXPECT_EQ(grey.barcode, f.reading) << width;
        EXPECT_EQ(colour.barcode, f.reading) << width;
    }
}

// A decode reads its frame alone: what a facade decoded before changes no
// later result, to the last bit of its score. The HMM decoder keeps many
// buffers between frames (the window samples of each shift among them).
TEST(Facade, ResultsDoNotDependOnTheFramesBefore)
{
    const std::string models = std::string(VEXO_SOURCE_DIR) + "/data/models/";
    const std::string templates = models + "symbol_templates.bin", blurModel = models + "blur_model.bin";
    struct Case {
        synth::SymbolType type;
        const char* digits;
        double blur;
    };
    // The four frames differ in type and blur, so anything left over from one of them would not
    // suit the next.
    const Case cases[] = {{synth::SymbolType::EAN13, "4006381333931", 1.2},
                          {synth::SymbolType::UPCE, "01234565", 1.0},
                          {synth::SymbolType::EAN8, "96385074", 0.9},
                          {synth::SymbolType::UPCA, "036000291452", 1.3}};
    std::vector<FacadeFrame> frames;
    for (const Case& c : cases) {
        synth::RenderSettings settings;
        settings.blur = c.blur;
        frames.push_back(renderFacadeFrame(c.type, c.digits, settings));
        ASSERT_FALSE(frames.back().rgba.empty());
    }
    auto decode = [&](VexoBarcodeDecoder& facade, const FacadeFrame& f) {
        DecodeResult r;
        facade.decode(f.rgba.data(), f.width, f.height, 0, r, BCT_NONE, 0, 0.0f, false);
        return r;
    };
    for (DecodeAlgorithm algorithm : {DECODE_HYBRID, DECODE_HMM}) {
        std::vector<DecodeResult> alone;
        for (const FacadeFrame& f : frames) {
            // A new facade for each frame gives the reference result, one that no earlier frame
            // can have influenced.
            VexoBarcodeDecoder fresh(algorithm, templates.c_str(), blurModel.c_str(), 0);
            alone.push_back(decode(fresh, f));
        }
        // Only the first frame has to be read. The others may fail, but they must then fail in the
        // same way on the shared facade.
        EXPECT_TRUE(alone[0].valid) << algorithm;
        VexoBarcodeDecoder facade(algorithm, templates.c_str(), blurModel.c_str(), 0);
        for (int pass = 0; pass < 2; ++pass) {
            for (std::size_t k = 0; k < frames.size(); ++k) {
                // The second pass runs backwards, which changes what each frame follows: frame 1
                // comes after frame 0 in the first pass and after frame 2 in the second. Frame 3
                // is decoded twice in a row where the passes meet.
                const std::size_t i = pass == 0 ? k : frames.size() - 1 - k;
                SCOPED_TRACE(std::to_string(algorithm) + " frame " + std::to_string(i));
                const DecodeResult r = decode(facade, frames[i]);
                EXPECT_EQ(r.valid, alone[i].valid);
                EXPECT_EQ(r.barcode, alone[i].barcode);
                EXPECT_EQ(r.bcType, alone[i].bcType);
                // Compares the bytes, because == would accept 0.0 for -0.0 and would reject a NaN
                // that came out identical.
                EXPECT_EQ(std::memcmp(&r.score, &alone[i].score, sizeof r.score), 0)
                    << r.score << " " << alone[i].score;
                EXPECT_EQ(r.leftPos, alone[i].leftPos);
                EXPECT_EQ(r.rightPos, alone[i].rightPos);
            }
        }
    }
}

// Follows the candidate list through one hybrid facade: empty before any decode, filled by a
// blurred frame, and emptied again by a sharp frame that needs no HMM reading.
TEST(Facade, HmmCandidatesAreTheLastFramesOnly)
{
    const std::string models = std::string(VEXO_SOURCE_DIR) + "/data/models/";
    const std::string templates = models + "symbol_templates.bin", blurModel = models + "blur_model.bin";
    synth::RenderSettings blurred;
    blurred.blur = 1.2;
    const FacadeFrame frame = renderFacadeFrame(synth::SymbolType::EAN13, "4006381333931", blurred);
    ASSERT_FALSE(frame.rgba.empty());
    auto decode = [](VexoBarcodeDecoder& facade, const FacadeFrame& f) {
        DecodeResult r;
        facade.decode(f.rgba.data(), f.width, f.height, 0, r, BCT_NONE, 0, 0.0f, false);
        return r;
    };
    VexoBarcodeDecoder facade(DECODE_HYBRID, templates.c_str(), blurModel.c_str(), 0);
    EXPECT_TRUE(facade.hmmCandidates().empty());
    const DecodeResult r = decode(facade, frame);
    // Scan-line readings leave usedWholeImageWidth false, so this flag confirms that the reading
    // came from the HMM decoder before its candidates are examined.
    ASSERT_TRUE(r.valid && r.usedWholeImageWidth);
    const auto candidates = facade.hmmCandidates();
    // Has to stop the test here, since calling front() on an empty list is undefined.
    ASSERT_FALSE(candidates.empty());
    // The reading is the best EAN-13 candidate, with all 13 digits, where
    // the reading has its extent.
    EXPECT_EQ(candidates.front().type, BCT_EAN13);
    EXPECT_EQ(candidates.front().number, "4006381333931");
    EXPECT_FLOAT_EQ(candidates.front().leftPos, r.leftPos);
    EXPECT_FLOAT_EQ(candidates.front().rightPos, r.rightPos);
    for (const auto& c : candidates) {
        EXPECT_LT(c.leftPos, c.rightPos);
        // EAN-13 candidates carry 13 digits and those of the other types 8.
        EXPECT_EQ(c.number.size(), c.type == BCT_EAN13 ? 13u : 8u);
    }
    // A sharp frame the scan-line decoder reads leaves none from before.
    EXPECT_TRUE(decode(facade, sharpEan13()).valid);
    EXPECT_TRUE(facade.hmmCandidates().empty());
    VexoBarcodeDecoder scanLine(DECODE_SCANLINE, "", "", 0);
    // Whether this blurred frame is read does not matter. A scan-line facade must offer no
    // candidates either way.
    decode(scanLine, frame);
    EXPECT_TRUE(scanLine.hmmCandidates().empty());
}
