/*
 * Turns a finished diagnosis into one JSON object, with a helper for each stage that builds its
 * own subtree and jsonReport joining them. The helpers only read the plain values the stages left,
 * and decode nothing themselves. Floats that may lack a value pass through number(), and a value
 * that was not measured becomes null when a flag, an index or a negative marker says so. Keys keep
 * the order in which they are inserted, so moving an assignment changes the printed order.
 */
#include "diagnose/Report.h"

#include "diagnose/SymbolNames.h"

#include <cmath>

namespace diagnose {

namespace {

using json = nlohmann::ordered_json;

// NaN and infinite values become null.
json number(float v) {
    // Both branches are wrapped in json because the conditional operator needs a common type.
    return std::isfinite(v) ? json(v) : json(nullptr);
}

json readingJson(const Reading& r) {
    json j;
    j["barcode"] = r.barcode;
    j["valid"] = r.valid;
    j["promising"] = r.promising;
    j["score"] = number(r.score);
    j["probability"] = number(r.probability);
    j["type"] = readingTypeName(r.bcType);
    // Two plain numbers in braces make an array, while pairs that start with a string, as in the
    // band below, make an object.
    j["edges"] = r.hasEdges ? json{number(r.leftPx), number(r.rightPx)} : json(nullptr);
    return j;
}

json frameJson(const FrameStage& f) {
    json j;
    j["file"] = f.file;
    j["width"] = f.width;
    j["height"] = f.height;
    j["channels"] = f.channels;
    j["profile"] = f.profile;
    j["rowOffset"] = f.rowOffset;
    j["band"] = {{"rows", f.bandRows}, {"first", f.bandFirst}, {"last", f.bandLast}, {"inside", f.bandInside}};
    j["scanLine"] = readingJson(f.scanLine);
    // Added after readingJson has filled the object, since assigning scanLine later would replace
    // it and drop this key.
    j["scanLine"]["usedByPipeline"] = f.scanLineUsed;
    return j;
}

json signalJson(const SignalStage& s) {
    json j;
    j["stage"] = s.stage;
    j["expectedEdges"] = {number(s.expectedLeft), number(s.expectedRight)};
    // A signal that stopped before stage 3 prints 0 for limits and quiet zones, the defaults
    // signalStage leaves; the stage value tells this from measured zeros.
    j["limits"] = {number(s.left), number(s.right)};
    j["quietZones"] = {{"at", {number(s.outerLeft), number(s.outerRight)}},
                       {"levels", {number(s.leftLevel), number(s.rightLevel)}}};
    j["contrast"] = s.hasContrast ? json{{"min", number(s.min)}, {"max", number(s.max)}} : json(nullptr);
    return j;
}

json blurJson(const BlurStage& b) {
    json j;
    j["window"] = {number(b.lowerBound), number(b.upperBound)};
    // Starting from json::array() makes an empty list print as [] instead of null.
    json types = json::array();
    for (const TypeBlur& t : b.types) {
        // Both blurs are kept: with an override, used differs from estimate, while runHmm still
        // follows the pipeline's decision and not the override.
        types.push_back({{"type", hmmTypeName(t.type)},
                         {"enabled", t.enabled},
                         {"estimate", number(t.estimate)},
                         {"overridden", t.overridden},
                         {"used", number(t.used)},
                         {"runHmm", t.decision == 1},
                         {"why", t.why}});
    }
    j["types"] = types;
    return j;
}

// The margin is given for digits only, so a guard shows null. A negative posterior means that
// belief propagation did not run: -1 becomes null, but 0 stays 0.
json positionJson(const Position& p) {
    json candidates = json::array();
    for (const Candidate& c : p.candidates)
        candidates.push_back({{"code", c.code},
                              {"symbol", c.symbol},
                              {"fitScore", number(c.fitScore)},
                              {"posterior", c.posterior < 0.0f ? json(nullptr) : number(c.posterior)}});
    return {{"name", p.name},
            {"digit", p.digit},
            {"margin", p.digit ? number(p.margin) : json(nullptr)},
            {"lowMargin", p.lowMargin},
            {"candidates", candidates}};
}

json typeJson(const TypeDecode& t) {
    json j;
    j["type"] = hmmTypeName(t.type);
    j["blur"] = number(t.blur);
    // An index of -1 means that no template was chosen, and its blur then prints as null so that
    // the default 0 is not taken for a sharp template.
    j["templates"] = {{"index", t.templateIndex},
                      {"blur", t.templateIndex < 0 ? json(nullptr) : number(t.templateBlur)},
                      {"guardIndex", t.guardIndex},
                      {"guardBlur", t.guardIndex < 0 ? json(nullptr) : number(t.guardBlur)},
                      {"levels", t.templateLevels}};
    j["refinedLimits"] = t.refined ? json{number(t.refinedLeft), number(t.refinedRight)} : json(nullptr);
    // NaN here is a meaningful value, the straight grid between the refined limits, and the reader
    // sees it as null.
    j["middle"] = std::isnan(t.middle) ? json(nullptr) : json(number(t.middle));
    j["totalModules"] = t.totalModules;
    // The module width depends on the refined limits, so both are null together when refinement
    // did not happen.
    j["pxPerModule"] = t.refined ? number(t.modulePx) : json(nullptr);
    j["guardFit"] = t.guardFit ? json{{"leftGain", number(t.leftGain)},
                                      {"leftOffset", number(t.leftOffset)},
                                      {"rightGain", number(t.rightGain)},
                                      {"rightOffset", number(t.rightOffset)},
                                      {"score", number(t.guardScore)}}
                               : json(nullptr);
    j["stop"] = t.stop;
    j["stopDetail"] = t.stopDetail;
    j["reachedNetwork"] = t.reachedNetwork;
    j["bestPerPosition"] = t.bestPerPosition;
    json positions = json::array();
    for (const Position& p : t.positions) positions.push_back(positionJson(p));
    j["positions"] = positions;
    j["reading"] = readingJson(t.reading);
    return j;
}

json pipelineJson(const PipelineStage& p) {
    json j;
    j["algorithm"] = p.algorithm;
    j["reading"] = readingJson(p.reading);
    // This is "scanline" whenever fromHmm is false, even if the reading is not valid, so look at
    // valid in the reading first.
    j["decoder"] = p.fromHmm ? "hmm" : "scanline";
    json infos = json::array();
    // Run infos carry the reading type codes and need readingTypeName; the HMM stages use BCDTypes
    // and hmmTypeName. The two sets of codes must not be mixed.
    for (const BCTypeRunInfo& info : p.runInfos)
        infos.push_back({{"type", readingTypeName(info.bcType)},
                         {"blur", number(info.blur)},
                         {"decision", info.decision},
                         {"considered", info.considered},
                         {"isResultType", info.isResultType}});
    j["runInfos"] = infos;
    return j;
}

// The fit's doubles are narrowed to float to pass through number(), which leaves about seven
// significant digits in the report.
json fitJson(const SymbolFitReport& f) {
    return {{"number", f.number},
            {"accepted", f.accepted},
            {"plausible", f.plausible},
            {"rms", number(float(f.rms))},
            {"contrast", number(float(f.contrast))},
            {"light", number(float(f.light))},
            {"dark", number(float(f.dark))},
            {"gap", number(float(f.gap))},
            {"rival", f.rival},
            {"rivals", f.rivals},
            {"x0", number(float(f.x0))},
            {"modulePx", number(float(f.modulePx))},
            {"perspective", number(float(f.perspective))},
            {"sigma", number(float(f.sigma))},
            {"radius", number(float(f.radius))},
            {"growth", number(float(f.growth))}};
}

json verifyJson(const VerifyStage& v) {
    json types = json::array();
    for (const VerifyType& t : v.types) {
        // Each candidate's own fit goes into alone, which may be empty; together is a single fit
        // and is written even when it was not accepted, with its flags showing that.
        json alone = json::array();
        for (const SymbolFitReport& f : t.alone) alone.push_back(fitJson(f));
        types.push_back({{"type", hmmTypeName(t.type)}, {"alone", alone}, {"together", fitJson(t.together)}});
    }
    return {{"firstRow", v.firstRow}, {"rows", v.rows}, {"noise", number(float(v.noise))}, {"types", types}};
}

} // namespace

nlohmann::ordered_json jsonReport(const Diagnosis& d) {
    json j;
    j["frame"] = frameJson(d.frame);
    j["signal"] = signalJson(d.signal);
    j["blur"] = blurJson(d.blur);
    json types = json::array();
    // Entries follow the order of the types in the blur section, because diagnoseImage decodes one
    // type for each blur entry.
    for (const TypeDecode& t : d.types) types.push_back(typeJson(t));
    j["types"] = types;
    j["pipeline"] = pipelineJson(d.pipeline);
    j["verify"] = verifyJson(d.verify);
    j["notes"] = d.notes;
    return j;
}

} // namespace diagnose
