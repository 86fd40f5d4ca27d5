// What the facade does with the inputs its callers choose freely: model paths
// of every kind, any device profile, expected types, curvatures and row
// offsets outside their ranges. None of them may crash, and a reading marked
// valid must always be a well-formed number with a correct check digit.

#include "ThreadFrames.h"

#include "../fuzz/FacadeFuzzInput.h"
#include "../hmm/LogCapture.h"
#include "api/VexoBarcodeDecoder.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using threads::TestFrame;

const TestFrame& frameNamed(const std::string& name) {
    for (const TestFrame& f : threads::mixedFrames())
        if (f.name == name) return f;
    static const TestFrame none;
    return none;
}

DecodeResult decodeColour(VexoBarcodeDecoder& facade, const TestFrame& f, BCTypes type = BCT_EAN13,
                          short rowOffset = 0, float curvature = 0.0f) {
    DecodeResult r;
    facade.decode(f.rgba.data(), f.width, f.height, 0, r, type, rowOffset, curvature, true);
    return r;
}

// A copy of the first half of a template file: it ends inside a record.
std::string truncatedCopy(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string copy = std::string(VEXO_BINARY_DIR) + "/limits_truncated_templates.bin";
    std::ofstream(copy, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    return copy;
}

} // namespace

TEST(CallerLimits, ModelPathsOfEveryKindStillGiveAFacade) {
    const TestFrame& sharp = frameNamed("sharp EAN-13");
    const TestFrame& blurred = frameNamed("blurred EAN-13");
    ASSERT_FALSE(sharp.rgba.empty());
    ASSERT_FALSE(blurred.rgba.empty());
    const std::string good = threads::modelPaths().templates;
    const std::string truncated = truncatedCopy(good);
    // Files that are missing, empty, endless, a directory or cut short: the
    // facade starts, prints why, and its HMM decoder reads nothing.
    const char* badPaths[] = {nullptr,     "",          "/no/such/model.bin", VEXO_SOURCE_DIR,
                              "/dev/null", "/dev/zero", truncated.c_str()};
    for (DecodeAlgorithm algorithm : {DECODE_HYBRID, DECODE_HMM})
        for (const char* path : badPaths) {
            SCOPED_TRACE(std::string(path ? path : "null") + " algorithm " + std::to_string(algorithm));
            testlog::LogCapture log;
            VexoBarcodeDecoder facade(algorithm, path, path, 0);
            EXPECT_NE(log.text.find("Could not load data file"), std::string::npos) << log.text;
            EXPECT_FALSE(facade.modelsLoaded());

            // The scan-line attempt of the hybrid algorithm is unaffected.
            const DecodeResult s = decodeColour(facade, sharp);
            EXPECT_EQ(s.valid, algorithm == DECODE_HYBRID) << s.barcode;
            const DecodeResult b = decodeColour(facade, blurred);
            if (algorithm == DECODE_HMM) {
                EXPECT_FALSE(b.valid) << b.barcode;
            }
            EXPECT_EQ(fuzzinput::detail::checkValidReading(b), "");
        }
}

TEST(CallerLimits, AnyDeviceProfileDecodes) {
    const TestFrame& sharp = frameNamed("sharp EAN-13");
    ASSERT_FALSE(sharp.rgba.empty());
    VexoBarcodeDecoder profile0(DECODE_SCANLINE, "", "", 0);
    const DecodeResult expected = decodeColour(profile0, sharp);
    ASSERT_TRUE(expected.valid);
    // Only the low byte counts, and bytes beyond the defined profiles fall
    // back to profile 0.
    for (int profile : {256, -256, 6, 200, 255, -1, INT_MIN, INT_MAX}) {
        VexoBarcodeDecoder facade(DECODE_SCANLINE, "", "", profile);
        const DecodeResult r = decodeColour(facade, sharp);
        EXPECT_TRUE(fuzzinput::detail::sameResult(r, expected)) << profile << ": " << r.barcode;
    }
    for (int profile : {1, 2, 3, 4, 5}) {
        VexoBarcodeDecoder facade(DECODE_SCANLINE, "", "", profile);
        EXPECT_EQ(fuzzinput::detail::checkValidReading(decodeColour(facade, sharp)), "") << profile;
    }
}

TEST(CallerLimits, ArgumentsOutsideTheirRanges) {
    const threads::ModelPaths& models = threads::modelPaths();
    VexoBarcodeDecoder facades[] = {
        {DECODE_SCANLINE, "", "", 0},
        {DECODE_HYBRID, models.templates.c_str(), models.blurModel.c_str(), 0},
        {DECODE_HMM, models.templates.c_str(), models.blurModel.c_str(), 0},
    };
    const BCTypes types[] = {BCT_NONE, static_cast<BCTypes>(4), static_cast<BCTypes>(INT_MIN),
                             static_cast<BCTypes>(INT_MAX)};
    const float curvatures[] = {-0.0f, 1e-30f, 179.0f, 180.0f, 360.0f, 1e6f, FLT_MAX, -FLT_MAX, FLT_MIN};
    const short rowOffsets[] = {SHRT_MIN, -121, 119, 120, SHRT_MAX};
    for (const char* name : {"sharp EAN-13", "curved EAN-13", "blurred UPC-E"}) {
        const TestFrame& f = frameNamed(name);
        ASSERT_FALSE(f.rgba.empty()) << name;
        for (VexoBarcodeDecoder& facade : facades) {
            SCOPED_TRACE(std::string(name) + " algorithm " + std::to_string(facade.getAlgorithm()));
            for (BCTypes type : types) {
                const DecodeResult r = decodeColour(facade, f, type);
                EXPECT_EQ(fuzzinput::detail::checkValidReading(r), "") << type;
            }
            for (float curvature : curvatures) {
                const DecodeResult r = decodeColour(facade, f, BCT_EAN13, 0, curvature);
                EXPECT_EQ(fuzzinput::detail::checkValidReading(r), "") << curvature;
                DecodeResult g;
                facade.decodeGray(f.gray.data(), f.width, f.height, 0, g, BCT_EAN13, 0, curvature, false);
                EXPECT_EQ(fuzzinput::detail::checkValidReading(g), "") << curvature;
            }
            for (short rowOffset : rowOffsets) {
                const DecodeResult r = decodeColour(facade, f, BCT_EAN13, rowOffset);
                EXPECT_EQ(fuzzinput::detail::checkValidReading(r), "") << rowOffset;
                // A band that leaves the frame reads nothing on the scan-line path.
                if (facade.getAlgorithm() == DECODE_SCANLINE && std::abs(int(rowOffset)) > int(f.height)) {
                    EXPECT_FALSE(r.valid) << rowOffset;
                }
            }
        }
    }
}
