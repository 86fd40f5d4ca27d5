/*
 * Fills the whole-frame parts of a diagnosis, from the colour frame to the facade's own decode.
 * The scan-line attempt and the facade each work on the ColourFrame, while the signal and blur
 * stages read the TempDecodeData that prepare_signal filled earlier. The stage number in that data
 * decides which of its fields are read: limits from stage 3, blur features above 3. Results of
 * both decoders go through readingOf, so their edges share one unit.
 */
#include "diagnose/Stages.h"

#include "api/RunRecords.h"
#include "api/VexoBarcodeDecoder.h"
#include "diagnose/CoutCapture.h"
#include "diagnose/SymbolNames.h"
#include "scanline/BarcodeDecoder.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace diagnose {

// With three or more channels the first three are taken and the rest dropped; with one or two, the
// first is repeated as grey. In a two-channel image, pixel 5 starts at byte 10 and gives {p[0],
// p[0], p[0]}.
ColourFrame::ColourFrame(const decodetool::LoadedImage& image) : width(image.width), height(image.height) {
    // Widened before multiplying, so that the product is not computed in 32 bits.
    const std::size_t count = std::size_t(width) * height;
    pixels.resize(count);
    const int channels = image.channels;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* p = &image.pixels[i * std::size_t(channels)];
        pixels[i] = channels >= 3 ? KiroRGB{p[0], p[1], p[2]} : KiroRGB{p[0], p[0], p[0]};
    }
}

Reading readingOf(const DecodeResult& result, uint32_t width) {
    Reading r;
    r.barcode = result.barcode;
    r.valid = result.valid;
    r.promising = result.promising;
    r.score = result.score;
    r.probability = result.probability;
    r.bcType = result.bcType;
    // Edges count only when left is strictly below right, so equal positions mean none. Positions
    // are fractions of the width: 0.25 in a frame 640 wide gives 160 pixels.
    r.hasEdges = result.leftPos < result.rightPos;
    r.leftPx = result.leftPos * float(width);
    r.rightPx = result.rightPos * float(width);
    return r;
}

FrameStage frameStage(const std::string& file, int channels, ColourFrame& frame, const Settings& settings,
                      const HMMBarcodeParameters& params) {
    FrameStage s;
    s.file = file;
    s.width = frame.width;
    s.height = frame.height;
    s.channels = channels;
    s.profile = settings.profile;
    s.rowOffset = settings.rowOffset;
    // The rows HMMBarcodePreprocessor::extract_1d_signal averages.
    s.bandRows = params.num_signal_rows;
    // With a height of 480, 10 rows and no offset, the band is 240 - 5 = 235 to 244. An offset can
    // push it off the frame, which bandInside reports without moving the band.
    s.bandFirst = int(frame.height) / 2 - s.bandRows / 2 + settings.rowOffset;
    s.bandLast = s.bandFirst + s.bandRows - 1;
    s.bandInside = s.bandRows > 0 && s.bandFirst >= 0 && s.bandLast < int(frame.height);
    s.scanLineUsed = settings.algorithm == DECODE_HYBRID;

    // This attempt is made with either algorithm, for comparison; scanLineUsed tells whether the
    // pipeline makes one too.
    BarcodeDecoder<float> scanLine(static_cast<unsigned char>(settings.profile));
    DecodeResult result;
    scanLine.decode(frame.view(), result, BCT_NONE, short(settings.rowOffset), 0.0f, {});
    s.scanLine = readingOf(result, frame.width);
    return s;
}

SignalStage signalStage(const TempDecodeData<float>& temp, const HMMBarcodeParameters& params) {
    SignalStage s;
    s.stage = temp.stage;
    const float width = float(temp.frameWidth);
    s.expectedLeft = width * params.expected_left_fraction;
    s.expectedRight = width * params.expected_right_fraction;
    // The expected edges need only the frame width, so they are set even when the limits are not
    // there yet.
    if (temp.stage < 3) return s;
    s.left = temp.leftLimit;
    s.right = temp.rightLimit;
    s.outerLeft = temp.limitEstimates[0];
    s.outerRight = temp.limitEstimates[1];
    s.leftLevel = temp.limitEstimates[2];
    s.rightLevel = temp.limitEstimates[3];

    const int64_t n = int64_t(temp.signal.width);
    if (!(std::isfinite(s.left) && std::isfinite(s.right)) || n == 0) return s;
    // Limits are clamped as floats before the cast, because converting a float too large for
    // int64_t is undefined. With 100 samples, limits of 10.3 and 50.7 give samples 11 to 50.
    const int64_t first = std::max<int64_t>(0, int64_t(std::ceil(std::max(s.left, -1.0f))));
    const int64_t last = std::min<int64_t>(n - 1, int64_t(std::floor(std::min(s.right, float(n)))));
    // Limits such as 10.3 and 10.6 have no whole sample between them; hasContrast then stays
    // false.
    if (first > last) return s;
    const float* data = temp.signal.data;
    const auto range = std::minmax_element(data + first, data + last + 1);
    s.hasContrast = true;
    s.min = *range.first;
    s.max = *range.second;
    return s;
}

namespace {

// Why the pipeline does or does not run the HMM decoder of a type.
TypeBlur blurOf(BCDTypes type, bool enabled, float estimate, const Settings& settings) {
    TypeBlur b;
    b.type = type;
    b.enabled = enabled;
    b.estimate = estimate;
    b.overridden = settings.overrideBlur;
    // An override changes only the blur used for the decode; the decision and its reason below
    // still rest on the estimate.
    b.used = settings.overrideBlur ? settings.blur : estimate;
    std::ostringstream why;
    if (!enabled) {
        why << hmmTypeName(type) << " is decoded by the HMM only with --algorithm hmm";
    } else if (settings.algorithm == DECODE_HMM) {
        b.decision = 1;
        why << "--algorithm hmm runs every type";
    } else {
        // The reasons repeat the bounds by hand and must be kept in step with hybridDecision. A
        // missing estimate is handled first; the lower bound itself counts as outside the window,
        // the upper one as inside.
        b.decision = vexo::hybridDecision(estimate);
        if (estimate < 0.0f)
            why << "no blur estimate (no blur features or no blur model)";
        else if (estimate <= vexo::lowerBlurBound)
            why << "at or below " << vexo::lowerBlurBound << ": left to the scan-line decoder";
        else if (estimate > vexo::upperBlurBound)
            why << "above " << vexo::upperBlurBound << ": too blurred for the HMM decoder";
        else
            why << "inside the window: the HMM decoder runs after a failed scan-line attempt";
    }
    b.why = why.str();
    return b;
}

} // namespace

BlurStage blurStage(HMMBarcodeMultiDecoder& hmm, const TempDecodeData<float>& temp,
                    const Settings& settings) {
    BlurStage s;
    s.lowerBound = vexo::lowerBlurBound;
    s.upperBound = vexo::upperBlurBound;
    const BlurDetector& detector = hmm.get_blur_detector();
    for (const vexo::RunRecord& record : vexo::makeRunRecords(settings.algorithm)) {
        const float estimate = temp.stage > 3 ? detector.detect_blur(temp.blurFeatures, record.type) : -1.0f;
        s.types.push_back(blurOf(record.type, record.enabled, estimate, settings));
    }
    return s;
}

PipelineStage pipelineStage(ColourFrame& frame, const Settings& settings, std::vector<std::string>& notes) {
    PipelineStage s;
    s.algorithm = settings.algorithm == DECODE_HMM ? "hmm" : "hybrid";
    DecodeResult result;
    {
        // Declared before the facade so that it outlives it, and catches what its constructor and
        // decode print. The lines must be copied to notes before this block ends.
        CoutCapture capture;
        VexoBarcodeDecoder facade(settings.algorithm, settings.templates.c_str(), settings.blurModel.c_str(),
                                  settings.profile);
        const KiroImageView<KiroRGB> view = frame.view();
        facade.decode(&view, 0, result, BCT_NONE, short(settings.rowOffset), 0.0f, true);
        for (const std::string& line : capture.lines()) notes.push_back("facade: " + line);
    }
    s.reading = readingOf(result, frame.width);
    // The usedWholeImageWidth flag serves as the sign that the HMM side gave the result.
    s.fromHmm = result.usedWholeImageWidth;
    s.runInfos = result.runInfos;
    return s;
}

} // namespace diagnose
