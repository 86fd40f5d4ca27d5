#pragma once
// What vexo-diagnose found at each stage of one frame's decode: plain values,
// filled by the stages and printed as text or JSON.

#include "symbology/BCDTypes.h"
#include "symbology/BCTypeRunInfo.h"

#include <cstdint>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace diagnose {

// A decoder's reading; edges in pixels of the frame.
struct Reading {
    std::string barcode;
    bool valid = false;
    bool promising = false;
    float score = 0.0f;
    float probability = 0.0f;
    int32_t bcType = -1;
    bool hasEdges = false;
    float leftPx = 0.0f;
    float rightPx = 0.0f;
};

// Stage 1: the frame, the band of rows, and the scan-line decoder's attempt.
struct FrameStage {
    std::string file;
    uint32_t width = 0;
    uint32_t height = 0;
    int channels = 0;
    int profile = 0;
    int rowOffset = 0;
    int bandRows = 0;  // rows averaged into the HMM signal
    int bandFirst = 0; // first and last of them
    int bandLast = 0;
    bool bandInside = false;
    bool scanLineUsed = true; // the pipeline runs the scan-line decoder (not with --algorithm hmm)
    Reading scanLine;
};

// Stage 2: the HMM path's one-row signal and its first limits.
struct SignalStage {
    int stage = 0;             // of TempDecodeData after prepare_signal
    float expectedLeft = 0.0f; // where the edge prior expects the edges, pixels
    float expectedRight = 0.0f;
    float left = 0.0f; // first limits
    float right = 0.0f;
    float outerLeft = 0.0f; // quiet-zone sample points and levels
    float outerRight = 0.0f;
    float leftLevel = 0.0f;
    float rightLevel = 0.0f;
    bool hasContrast = false; // min and max were taken between the limits
    float min = 0.0f;
    float max = 0.0f;
};

// Stage 3, per type: the blur estimate and what the hybrid algorithm does with it.
struct TypeBlur {
    BCDTypes type = EAN13;
    bool enabled = false;   // the pipeline considers the type with this algorithm
    float estimate = -1.0f; // -1: none made
    bool overridden = false;
    float used = -1.0f;    // the blur the decode below was given
    int32_t decision = 0;  // the pipeline's: 1 run the HMM decoder, 0 not
    std::string why;       // the reason for the decision
};

struct BlurStage {
    float lowerBound = 0.0f;
    float upperBound = 0.0f;
    std::vector<TypeBlur> types;
};

// One kept candidate symbol of a position.
struct Candidate {
    int32_t code = -1;
    std::string symbol;        // "7L", "0R", "start guard", ...
    float fitScore = 0.0f;     // log-sum over the shifted placements of the template fit
    float posterior = -1.0f;   // after belief propagation; -1 when it did not run
};

struct Position {
    std::string name;
    bool digit = false;
    float margin = 0.0f;
    bool lowMargin = false; // a digit below the decoder's minimum margin
    std::vector<Candidate> candidates;
};

// Stage 4: one type's HMM decode.
struct TypeDecode {
    BCDTypes type = EAN13;
    float blur = 0.0f;
    int templateIndex = -1;
    float templateBlur = 0.0f;
    std::vector<float> templateLevels;
    int guardIndex = -1;
    float guardBlur = 0.0f;
    bool refined = false;
    float refinedLeft = 0.0f;
    float refinedRight = 0.0f;
    // Where the reading's grid put the symbol's middle, in pixels; NaN when
    // it was the straight grid between the refined limits.
    float middle = 0.0f;
    uint32_t totalModules = 0;
    float modulePx = 0.0f;
    bool guardFit = false;
    float leftGain = 0.0f;
    float leftOffset = 0.0f;
    float rightGain = 0.0f;
    float rightOffset = 0.0f;
    float guardScore = 0.0f;
    float minGuardGain = 0.0f;
    float maxGuardGain = 0.0f;
    float minWidth = 0.0f;
    float minDigitMargin = 0.0f;
    float validScore = 0.0f;
    float promisingScore = 0.0f;
    std::string stop;       // short key of the step that ended the decode, "none" when it went through
    std::string stopDetail; // in words
    bool reachedNetwork = false;
    std::string bestPerPosition; // the most probable candidate of each digit, in order
    std::vector<Position> positions;
    Reading reading;
    // The valid numbers the beliefs combined into, best first, with the HMM
    // decoder's scores, and where it put the guards (pixels).
    std::vector<std::pair<std::string, float>> candidates;
    float candidateLeft = 0.0f, candidateRight = 0.0f;
};

// One number fitted to the band's rows as a whole symbol.
struct SymbolFitReport {
    std::string number;
    bool accepted = false;
    bool plausible = false; // blur and levels a symbol's
    double rms = 0.0;       // grey levels
    double contrast = 0.0;
    double gap = 0.0; // over the closest rival, in units of the larger of noise and residual
    std::string rival;
    std::size_t rivals = 0;
    double x0 = 0.0, modulePx = 0.0, perspective = 0.0; // the fitted grid, pixels and per module
    double sigma = 0.0, radius = 0.0, growth = 0.0;     // the blur and bar growth, modules
    double light = 0.0, dark = 0.0;                     // levels at the window's centre
};

// Stage 6, per type: the HMM decoder's candidates checked against its rows
// as whole symbols, each alone, and together as the reader checks them
// (with the numbers a digit or two from them that fit better).
struct VerifyType {
    BCDTypes type = EAN13;
    std::vector<SymbolFitReport> alone;
    SymbolFitReport together;
};
struct VerifyStage {
    int firstRow = 0, rows = 0;
    double noise = 0.0; // of the rows' mean, grey levels
    std::vector<VerifyType> types;
};

// Stage 5: the facade's colour decode of the same frame.
struct PipelineStage {
    std::string algorithm;
    Reading reading;
    bool fromHmm = false;
    std::vector<BCTypeRunInfo> runInfos;
};

struct Diagnosis {
    FrameStage frame;
    SignalStage signal;
    BlurStage blur;
    std::vector<TypeDecode> types;
    PipelineStage pipeline;
    VerifyStage verify;
    std::vector<std::string> notes; // messages the library printed while loading models
};

} // namespace diagnose
