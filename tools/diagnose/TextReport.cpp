/*
 * Turns a finished Diagnosis into one plain-text report, section by section. textReport owns the
 * stream and hands it to the section writers in the order of the headings, so the printed numbers
 * 1 to 6 depend on the order of its calls. The writers only read the stage structs. Fields with a
 * marker value, such as a negative blur estimate, a negative template index or a NaN middle, are
 * printed as words or left out. Measured values go through num, which formats into a string of its
 * own, so the stream's precision is never changed.
 */
#include "diagnose/Report.h"

#include "diagnose/SymbolNames.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace diagnose {

namespace {

// A number with `digits` decimals; "none" for NaN and infinities.
std::string num(float v, int digits = 2) {
    // The C library may spell non-finite values in more than one way, so they get fixed words
    // here: nan, +inf or -inf.
    if (!std::isfinite(v)) return std::isnan(v) ? "nan" : (v > 0 ? "+inf" : "-inf");
    // The largest float has 39 digits before the point, so with a sign, a point and the few
    // decimals asked for here the text fits in 64 characters.
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, double(v));
    return text;
}

std::string yesNo(bool b) {
    return b ? "yes" : "no";
}

std::string readingLine(const Reading& r) {
    std::ostringstream out;
    out << (r.barcode.empty() ? "(none)" : r.barcode) << "  valid " << yesNo(r.valid) << ", promising "
        << yesNo(r.promising) << ", score " << num(r.score, 3) << ", probability " << num(r.probability, 3)
        << ", type " << readingTypeName(r.bcType);
    // Edge positions are printed only when the reading has them; otherwise the line ends after the
    // type.
    if (r.hasEdges) out << ", edges " << num(r.leftPx, 1) << " .. " << num(r.rightPx, 1) << " px";
    return out.str();
}

void frameText(std::ostream& out, const FrameStage& f) {
    out << "== 1. Frame ==\n";
    out << "file:      " << f.file << "\n";
    out << "frame:     " << f.width << " x " << f.height << " px, " << f.channels << " channel(s), profile "
        << f.profile << "\n";
    // The centre row is an integer division, so a frame of 481 rows shows 240; the row offset is
    // printed as its own term and not added in.
    out << "band:      rows " << f.bandFirst << " .. " << f.bandLast << " (" << f.bandRows
        << " rows averaged, centre row " << f.height / 2 << " + row offset " << f.rowOffset << ")"
        << (f.bandInside ? "" : "  -- OUTSIDE THE FRAME") << "\n";
    out << "scan-line: " << readingLine(f.scanLine) << (f.scanLineUsed ? "" : "  [not run by --algorithm hmm]")
        << "\n";
}

void signalText(std::ostream& out, const SignalStage& s) {
    out << "\n== 2. HMM signal ==\n";
    // Below stage 3 the signal fields have nothing to show, so the section ends here with the
    // reason.
    if (s.stage < 3) {
        out << "no signal (stage " << s.stage << "): the band does not lie inside the frame\n";
        return;
    }
    out << "first limits:  " << num(s.left, 1) << " .. " << num(s.right, 1) << " px (span "
        << num(s.right - s.left, 1) << " px; the edge prior expects " << num(s.expectedLeft, 1) << " .. "
        << num(s.expectedRight, 1) << " px)\n";
    out << "quiet zones:   level " << num(s.leftLevel, 1) << " at " << num(s.outerLeft, 1) << " px, level "
        << num(s.rightLevel, 1) << " at " << num(s.outerRight, 1) << " px\n";
    // Without samples between the limits min and max mean nothing, so the range is not computed
    // from them.
    if (s.hasContrast)
        out << "contrast:      min " << num(s.min, 1) << ", max " << num(s.max, 1) << " between the limits (range "
            << num(s.max - s.min, 1) << ")\n";
    else
        out << "contrast:      none (no samples between the limits)\n";
    out << "stage:         " << s.stage
        << (s.stage >= 4 ? " (blur features made)" : " (no blur features: limits or contrast unusable)") << "\n";
}

void blurText(std::ostream& out, const BlurStage& b) {
    out << "\n== 3. Blur ==\n";
    // The window is open below and closed above: a blur equal to the lower bound does not start
    // the HMM, one equal to the upper bound does.
    out << "hybrid window: the HMM decoder runs for a blur in (" << num(b.lowerBound) << ", " << num(b.upperBound)
        << "]\n";
    for (const TypeBlur& t : b.types) {
        // A negative estimate stands for no estimate. The decision shown is the pipeline's own,
        // which an overriding blur does not change; that blur is named separately as the one
        // section 4 decodes with.
        out << "  " << hmmTypeName(t.type) << ": estimate " << (t.estimate < 0 ? "none" : num(t.estimate))
            << " -> pipeline " << (t.decision == 1 ? "runs" : "does not run") << " the HMM (" << t.why << ")";
        if (t.overridden) out << "; decoded below with --blur " << num(t.used);
        out << "\n";
    }
}

void positionText(std::ostream& out, const Position& p) {
    char head[64];
    // The name is padded to 13 characters so that the columns line up. A longer name pushes its
    // row to the right, and snprintf cuts it only at the end of the buffer.
    std::snprintf(head, sizeof head, "  %-13s", p.name.c_str());
    out << head << (p.digit ? "margin " + num(p.margin) + (p.lowMargin ? " LOW" : "") : std::string("        "))
        << " |";
    // The first kept candidate is the reference, so it prints as 0.0 and the others as their
    // distance from it: fit scores of -12.0 and -15.5 print as 0.0 and -3.5. This relies on the
    // candidates being in best-first order.
    const float best = p.candidates.empty() ? 0.0f : p.candidates.front().fitScore;
    for (const Candidate& c : p.candidates) {
        out << " " << c.symbol << " " << num(c.fitScore - best, 1);
        // A negative posterior marks a candidate that has none. A computed one comes from an
        // exponential and cannot be negative, so zero is still printed.
        if (c.posterior >= 0.0f) out << " (p " << num(c.posterior, 3) << ")";
        out << ";";
    }
    out << "\n";
}

void typeText(std::ostream& out, const TypeDecode& t) {
    out << "\n-- " << hmmTypeName(t.type) << " (blur " << num(t.blur) << ") --\n";
    // A negative index means that no template blur level was chosen, so there is no level or guard
    // blur to show.
    if (t.templateIndex >= 0) {
        out << "templates:      blur level " << num(t.templateBlur) << " (index " << t.templateIndex << " of";
        for (float level : t.templateLevels) out << " " << num(level);
        out << "); guards at " << num(t.guardBlur) << "\n";
    }
    // These lines need a placed guard fit. The module width is the span over the module count:
    // limits 100 and 290 with 95 modules give 190 px and 2.000 px/module.
    if (t.refined) {
        out << "refined limits: " << num(t.refinedLeft, 1) << " .. " << num(t.refinedRight, 1) << " px (span "
            << num(t.refinedRight - t.refinedLeft, 1) << " px = " << num(t.modulePx, 3) << " px/module over "
            << t.totalModules << " modules)\n";
        // NaN means that the grid runs straight. Otherwise the midpoint of the limits is printed
        // beside the middle guard, so the bend can be read off: with limits 100 and 290 the
        // straight value is 195.0.
        out << "grid:           "
            << (std::isnan(t.middle) ? std::string("straight between the limits")
                                     : "bent through the middle guard at " + num(t.middle, 1) + " px (straight: " +
                                           num(0.5f * (t.refinedLeft + t.refinedRight), 1) + " px)")
            << "\n";
        out << "guard fit:      left gain " << num(t.leftGain, 3) << " offset " << num(t.leftOffset, 1)
            << ", right gain " << num(t.rightGain, 3) << " offset " << num(t.rightOffset, 1) << " (allowed "
            << num(t.minGuardGain) << " .. " << num(t.maxGuardGain) << "), score " << num(t.guardScore, 1) << "\n";
    }
    // The key "none" is the one explainStop sets for a successful decode; any other key is printed
    // with its detail.
    out << "outcome:        " << (t.stop == "none" ? "read" : "stopped [" + t.stop + "]: " + t.stopDetail) << "\n";
    // Positions are filled only when the observation stage ran, so an earlier stop leaves out the
    // whole table.
    if (!t.positions.empty()) {
        out << "positions (kept candidates best fit first: fit score relative to the best, posterior after belief "
               "propagation; digit margin = lead of the best over the first dropped one, min "
            << num(t.minDigitMargin) << "):\n";
        for (const Position& p : t.positions) positionText(out, p);
        out << "best per digit: " << t.bestPerPosition << "\n";
    }
    out << "reading:        " << readingLine(t.reading) << "\n";
}

void pipelineText(std::ostream& out, const PipelineStage& p) {
    out << "\n== 5. Pipeline (facade, --algorithm " << p.algorithm << ", estimated blur) ==\n";
    out << "result:   " << readingLine(p.reading) << " [" << (p.fromHmm ? "HMM" : "scan-line") << "]\n";
    // The decision has three outcomes: 1 is run, 0 is not run, and any other value is shown as
    // having no decoder.
    for (const BCTypeRunInfo& info : p.runInfos)
        out << "  " << readingTypeName(info.bcType) << ": blur " << (info.blur < 0 ? "none" : num(info.blur))
            << ", HMM " << (info.decision == 1 ? "run" : info.decision == 0 ? "not run" : "no decoder")
            << (info.considered ? "" : ", not considered") << (info.isResultType ? ", result type" : "") << "\n";
}

std::string fitLine(const SymbolFitReport& f) {
    // An empty number marks a report without a fit, whose remaining fields are not worth printing.
    if (f.number.empty()) return "no fit: no valid number, or its guards closer than a pixel a module";
    std::ostringstream out;
    // With no rivals there is no gap or rival number, so a sentence takes their place. The growth
    // gets a plus sign by hand because num writes only the minus: 0.05 prints as +0.05.
    out << (f.number.empty() ? "(none)" : f.number) << "  " << (f.accepted ? "ACCEPTED" : "refused") << ": rms "
        << num(float(f.rms), 1) << " of contrast " << num(float(f.contrast), 0) << " (light " << num(float(f.light), 0)
        << ", dark " << num(float(f.dark), 0) << (f.plausible ? "" : ", not a symbol's levels or blur")
        << "), "
        << (f.rivals == 0 ? std::string("too far from the band to compare with rivals")
                          : "gap " + num(float(f.gap), 1) + " over " + f.rival + " of " + std::to_string(f.rivals) +
                                " rivals")
        << "; grid " << num(float(f.x0), 1) << " px + " << num(float(f.modulePx), 3)
        << " px/module, slant " << num(float(f.perspective), 5) << "; blur sigma " << num(float(f.sigma))
        << " + disk " << num(float(f.radius)) << ", bars " << (f.growth >= 0 ? "+" : "") << num(float(f.growth))
        << " modules";
    return out.str();
}

void verifyText(std::ostream& out, const VerifyStage& v) {
    out << "\n== 6. Whole-symbol check of the HMM candidates ==\n";
    // The last row is inclusive: first row 236 with 8 rows prints 236 .. 243.
    out << "rows:     " << v.firstRow << " .. " << v.firstRow + v.rows - 1 << " (noise of their mean "
        << num(float(v.noise)) << " grey levels)\n";
    if (v.types.empty()) out << "no candidates: the HMM decoder combined no valid number\n";
    for (const VerifyType& t : v.types) {
        out << "  " << hmmTypeName(t.type) << ":\n";
        // The alone lines keep the order of the decoder's candidates, followed by the one verdict
        // on all of them together.
        for (const SymbolFitReport& f : t.alone) out << "    alone    " << fitLine(f) << "\n";
        out << "    together " << fitLine(t.together) << "\n";
    }
}

} // namespace

std::string textReport(const Diagnosis& d) {
    std::ostringstream out;
    frameText(out, d.frame);
    signalText(out, d.signal);
    blurText(out, d.blur);
    // This heading is written here and not in typeText, which runs once for each type.
    out << "\n== 4. HMM decode per type ==\n";
    for (const TypeDecode& t : d.types) typeText(out, t);
    out << "\n";
    pipelineText(out, d.pipeline);
    verifyText(out, d.verify);
    for (const std::string& note : d.notes) out << "note: " << note << "\n";
    return out.str();
}

} // namespace diagnose
