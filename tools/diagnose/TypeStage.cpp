/*
 * Decodes one barcode type and explains where the decode ended. decodeType prepares a new signal,
 * puts in the chosen blur, repeats the guard fit for its gains, and then lets the decoder run on
 * the same TempDecodeData. The order matters, because the decoder rescales that signal in place
 * and leaves its results in itself and in the temp data. Positions and candidates are read from
 * there afterwards, and explainStop compares the collected values with the decoder's thresholds to
 * name the first check that failed.
 */
#include "diagnose/TypeStage.h"

#include "diagnose/Stages.h"
#include "diagnose/SymbolNames.h"
#include "hmm/TempDecodeData.h"
#include "symbology/DecodeResult.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

namespace diagnose {

namespace {

// The fit score of each kept candidate: the log-sum over its shifted
// placements, as the position potential (rank, shift) holds them.
std::vector<float> fitScores(const PartialDigitDecode& pd) {
    // Ranks that get no score keep minus infinity, which is also the answer when the potential is
    // absent or does not have two dimensions.
    std::vector<float> scores(pd.symbols.size(), -std::numeric_limits<float>::infinity());
    if (pd.position_potential == nullptr) return scores;
    const PartialDigitDecode::Potential& P = *pd.position_potential;
    const std::vector<int>& dims = P.get_dimensions();
    const std::vector<int>& strides = P.get_strides();
    if (dims.size() != 2 || strides.size() != 2) return scores;
    const auto& data = P.get_data();
    for (std::size_t rank = 0; rank < scores.size() && int(rank) < dims[0]; ++rank) {
        float best = -std::numeric_limits<float>::infinity();
        std::vector<float> values;
        for (int j = 0; j < dims[1]; ++j) {
            // The table is flat, so the strides give the place: with strides 1 and 3, rank 2 and
            // shift 4 are at 2 * 1 + 4 * 3 = 14.
            const std::size_t at = std::size_t(int(rank) * strides[0] + j * strides[1]);
            if (at >= data.size()) continue;
            values.push_back(data[at].value);
            best = std::max(best, data[at].value);
        }
        // When no placement has a finite value the score stays minus infinity; going on would
        // subtract infinity from infinity and give NaN.
        if (!std::isfinite(best)) continue;
        // The best value is taken out before the exponentials and added back after the logarithm.
        // Two values of -1000 would both underflow to 0 if raised directly; here each adds 1 and
        // the score is -1000 + log(2), about -999.3.
        float sum = 0.0f;
        for (float v : values) sum += std::exp(v - best);
        scores[rank] = best + std::log(sum);
    }
    return scores;
}

// The positions as the observation stage left them; posteriors only once
// belief propagation ran.
std::vector<Position> positionsOf(HMMBarcodeDecoder& decoder, bool reachedNetwork, float minMargin) {
    std::vector<Position> positions;
    const BarcodeFormatPositions& format = decoder.get_format();
    const std::vector<PartialDigitDecode>& pds = decoder.get_partial_decodes();
    // Format and partial decodes are walked in parallel, up to the end of the shorter one.
    for (std::size_t i = 0; i < format.size() && i < pds.size(); ++i) {
        const PartialDigitDecode& pd = pds[i];
        Position p;
        p.name = format.names[i];
        p.digit = format.is_digit[i];
        p.margin = pd.margin;
        // Written as a negated comparison so that a NaN margin counts as low too. Guards are never
        // marked, which keeps explainStop from blaming one for a digit margin.
        p.lowMargin = p.digit && !(pd.margin >= minMargin);
        const std::vector<float> scores = fitScores(pd);
        // A belief is usable as posteriors only when it covers this one position; otherwise the
        // candidates keep their default posterior.
        const bool beliefs = reachedNetwork && pd.belief.get_n_variables() == 1;
        for (std::size_t r = 0; r < pd.symbols.size(); ++r) {
            Candidate c;
            c.code = pd.symbols[r];
            c.symbol = symbolName(c.code);
            c.fitScore = scores[r];
            // Beliefs are stored as logarithms, in the same order as the symbols: -0.693 becomes a
            // posterior of about 0.5.
            if (beliefs && r < pd.belief.get_data().size()) c.posterior = std::exp(pd.belief.get_data()[r].value);
            p.candidates.push_back(c);
        }
        positions.push_back(std::move(p));
    }
    return positions;
}

// The most probable candidate of every digit position (by posterior once
// belief propagation ran, else by fit), e.g. "0L 7L 1G ...".
std::string bestPerPosition(const std::vector<Position>& positions) {
    std::string text;
    for (const Position& p : positions) {
        // Guards and digits without candidates are skipped, so the text can hold fewer symbols
        // than the format has digits; validBestReading then rejects it by its length.
        if (!p.digit || p.candidates.empty()) continue;
        const auto best = std::max_element(p.candidates.begin(), p.candidates.end(),
                                           [](const Candidate& a, const Candidate& b) {
                                               // Before belief propagation the posteriors all have
                                               // the same default, so the fit score decides. After
                                               // it the fit score only breaks ties.
                                               if (a.posterior != b.posterior) return a.posterior < b.posterior;
                                               return a.fitScore < b.fitScore;
                                           });
        text += (text.empty() ? "" : " ") + best->symbol;
    }
    return text;
}

// The number the most probable digits spell when it is a valid EAN-13 (the
// first digit from the parities of the left half) or EAN-8; empty otherwise
// and for UPC-E.
std::string validBestReading(BCDTypes type, const std::string& best) {
    std::istringstream in(best);
    std::string digits, parities;
    for (std::string symbol; in >> symbol;) {
        // Each symbol must have a digit and then a parity letter, as in "7G"; the two are
        // collected into separate strings of equal length.
        digits += symbol[0];
        parities += symbol[1];
    }
    if (type == EAN13 && digits.size() == 12) {
        // The place of a pattern in this table is the first digit it encodes, so the order must
        // not change: LLGLGG is at index 1 and gives a leading 1.
        static const char* const patterns[10] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                                 "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
        const auto first = std::find(patterns, patterns + 10, parities.substr(0, 6));
        // The left half must match a pattern and the right half must be all R; otherwise the
        // digits cannot be an EAN-13.
        if (first == patterns + 10 || parities.substr(6) != "RRRRRR") return "";
        digits.insert(digits.begin(), char('0' + (first - patterns)));
    } else if (!(type == EAN8 && digits.size() == 8 && parities == "LLLLRRRR")) {
        return "";
    }
    // Weights 3 and 1 from the right, the check digit included, sum to a multiple of 10.
    int sum = 0;
    // Index i counts from the right, so the check digit has weight 1 and its neighbour 3. For
    // 12345670 the sum is 0 + 21 + 6 + 15 + 4 + 9 + 2 + 3 = 60, which is valid.
    for (std::size_t i = 0; i < digits.size(); ++i)
        sum += (digits[digits.size() - 1 - i] - '0') * (i % 2 == 1 ? 3 : 1);
    return sum % 10 == 0 ? digits : "";
}

// Returns void, so a caller can record the reason and leave in one return statement. The key is a
// fixed word and the detail is text for the reader.
void stopAt(TypeDecode& t, const char* key, const std::string& detail) {
    t.stop = key;
    t.stopDetail = detail;
}

// The checks of HMMBarcodeDecoder::decode, in its order, on the values it
// left behind; the first that fails is where it stopped.
void explainStop(TypeDecode& t, HMMBarcodeDecoder& decoder, const std::pair<float, float>& guardFit) {
    std::ostringstream why;
    // The order of the checks is the result: a later one may fail merely because an earlier step
    // did not deliver, so each returns at once.
    if (!decoder.is_initialised()) return stopAt(t, "uninitialised", "the decoder of this type is not initialised");
    if (t.templateIndex < 0 || t.guardIndex < 0)
        return stopAt(t, "no_templates", "the template file has no blur level to decode with");
    // The pair (0, -1) is the mark for guards that were not placed. It has to be tested before the
    // span, which would otherwise be reported as limits out of order.
    if (guardFit.first == 0.0f && guardFit.second == -1.0f)
        return stopAt(t, "guard_fit",
                      "a guard template could not be placed inside the signal around the first limits");
    const float span = t.refinedRight - t.refinedLeft;
    // The negated comparison catches NaN as well as zero and negative spans; the second test
    // catches infinity.
    if (!(span > 0.0f) || !std::isfinite(span)) {
        why << "refined limits out of order: left " << t.refinedLeft << " px, right " << t.refinedRight << " px";
        return stopAt(t, "limits_order", why.str());
    }
    // Both bounds are allowed values, and a NaN gain fails the comparison and is reported as out
    // of range.
    const auto inside = [&](float g) { return t.minGuardGain <= g && g <= t.maxGuardGain; };
    if (!(inside(t.leftGain) && inside(t.rightGain))) {
        why << "guard gain out of [" << t.minGuardGain << ", " << t.maxGuardGain << "]: left " << t.leftGain
            << ", right " << t.rightGain;
        return stopAt(t, "guard_gain", why.str());
    }
    if (!(span >= t.minWidth)) {
        why << "too narrow: refined span " << span << " px below " << t.minWidth << " px";
        return stopAt(t, "too_narrow", why.str());
    }
    // Only the first digit with a low margin is named, in format order; others may be low as well.
    for (const Position& p : t.positions) {
        if (!p.lowMargin) continue;
        why << "digit margin below " << t.minDigitMargin << ": " << p.name << " has " << p.margin
            << " (its best candidate is not clearly ahead of the dropped ones)";
        return stopAt(t, "digit_margin", why.str());
    }
    if (!t.reachedNetwork)
        return stopAt(t, "unknown", "the decoder stopped before belief propagation at a step not checked here");
    if (t.reading.barcode.empty()) {
        // Separates two causes of an empty reading. If the most probable digits already spell a
        // valid number, the decoder must have refused it for another reason than its check digit
        // or parities.
        const std::string best = validBestReading(t.type, t.bestPerPosition);
        if (!best.empty())
            why << "belief propagation ran but gave no reading: the most probable digits spell the valid " << best
                << ", so another valid reading came within the minimum score gap (ambiguous)";
        else
            why << "belief propagation ran but gave no reading: no valid combination of the likely digits"
                << (t.type == UPCE ? ", or two valid readings too close in score"
                                   : " (the most probable digits fail the parity pattern or check digit), or "
                                     "two valid readings too close in score");
        return stopAt(t, "no_reading", why.str());
    }
    // There is a number, but its score did not make it valid; the detail adds whether it still
    // counts as promising.
    if (!t.reading.valid) {
        why << "score " << t.reading.score << " below the valid threshold " << t.validScore
            << (t.reading.promising ? " (promising)" : "");
        return stopAt(t, "low_score", why.str());
    }
    stopAt(t, "none", "read");
}

// Copies the thresholds out of the decoder's own parameters, so that explainStop and the report
// compare with the values the decode used.
TypeDecode prepared(HMMBarcodeMultiDecoder& hmm, const TypeBlur& blur) {
    const HMMBarcodeParameters& params = hmm.get_params();
    TypeDecode t;
    t.type = blur.type;
    t.blur = blur.used;
    t.minGuardGain = params.min_guard_gain;
    t.maxGuardGain = params.max_guard_gain;
    t.minWidth = params.min_barcode_width;
    t.minDigitMargin = params.min_digit_margin;
    t.validScore = params.valid_log_score;
    t.promisingScore = params.promising_log_score;
    t.templateLevels = hmm.get_templates().get_blurs();
    return t;
}

// Picks the templates of the blur as the decoder does; false when a set has none.
bool selectTemplates(HMMBarcodeMultiDecoder& hmm, TypeDecode& t) {
    SymbolTemplateSet<float>& symbols = hmm.get_templates();
    SymbolTemplateSet<float>& guards = hmm.get_guard_templates();
    t.templateIndex = symbols.find_closest_blur_index(t.blur, false);
    t.guardIndex = guards.find_closest_blur_index(t.blur, false);
    // Both sets must have a level before either selection is changed. The indices found so far
    // stay in t, where a negative one tells explainStop that templates are lacking.
    if (t.templateIndex < 0 || t.guardIndex < 0) return false;
    // The selection is made in the sets that hmm hands out by reference, so it is still in force
    // after this function returns.
    symbols.select_blur_index(unsigned(t.templateIndex));
    guards.select_blur_index(unsigned(t.guardIndex));
    t.templateBlur = symbols.get_blurs()[std::size_t(t.templateIndex)];
    t.guardBlur = guards.get_blurs()[std::size_t(t.guardIndex)];
    return true;
}

} // namespace

TypeDecode decodeType(HMMBarcodeMultiDecoder& hmm, const KiroImageView<KiroRGB>& frame, int rowOffset,
                      const TypeBlur& blur) {
    // The thresholds and the blur are filled in first, so even the early returns give a usable
    // record.
    TypeDecode t = prepared(hmm, blur);
    HMMBarcodeDecoder* decoder = hmm.get_decoder(blur.type);
    if (decoder == nullptr) {
        stopAt(t, "no_decoder", "no HMM decoder for this type");
        return t;
    }
    t.totalModules = decoder->get_format().total_modules();

    TempDecodeData<float> temp;
    hmm.prepare_signal(frame, rowOffset, temp);
    if (temp.stage < 3) {
        stopAt(t, "no_signal", "the band of rows does not lie inside the frame");
        return t;
    }
    // A missing blur estimate ends the decode only when no blur was given by hand; with an
    // override the blur features are not needed.
    if (temp.stage < 4 && !blur.overridden) {
        stopAt(t, "no_blur", "no blur features (unusable limits or contrast), so no blur estimate; try --blur");
        return t;
    }
    // The blur is set directly and the stage moved on to 5, so the decode goes on from this value
    // and not from an estimate.
    temp.blur = blur.used;
    temp.blurHint = false;
    temp.stage = 5;

    // The guard fit as the decoder makes it, on the signal before it rescales it.
    GuardFit fit;
    // selectTemplates stands first so that the template indices are recorded even when the decoder
    // is not initialised.
    if (selectTemplates(hmm, t) && decoder->is_initialised()) {
        fit = decoder->refine_limits(temp.signal, temp.leftLimit, temp.rightLimit);
        t.guardFit = fit.found;
        if (fit.found) {
            t.leftGain = fit.left_gain;
            t.leftOffset = fit.left_offset;
            t.rightGain = fit.right_gain;
            t.rightOffset = fit.right_offset;
            t.guardScore = fit.guard_score;
        }
    }

    DecodeResult result;
    // From here on temp.signal is no longer the signal that the guard fit above was made on.
    decoder->decode(result, temp);
    t.reading = readingOf(result, uint32_t(temp.frameWidth));
    for (const HMMBarcodeDecoder::Candidate& c : decoder->candidates()) t.candidates.emplace_back(c.number, c.score);
    t.candidateLeft = decoder->candidate_limits().first;
    t.candidateRight = decoder->candidate_limits().second;
    // Stage 9 is taken as the sign that belief propagation was reached; posteriors and the middle
    // guard are used only then.
    t.reachedNetwork = temp.stage == 9;
    t.refined = t.guardFit;
    t.refinedLeft = temp.refinedLeft;
    t.refinedRight = temp.refinedRight;
    if (t.totalModules > 0) t.modulePx = (t.refinedRight - t.refinedLeft) / float(t.totalModules);
    // The resampled signal has four samples a pixel; NaN: the straight grid.
    t.middle = temp.stage == 9 ? temp.middle / 4.0f : std::numeric_limits<float>::quiet_NaN();

    // The observation stage ran when the guard checks passed.
    const float span = t.refinedRight - t.refinedLeft;
    // Repeats the guard and width conditions that explainStop tests. Without them the position
    // table could show partial decodes that do not belong to this signal. Comparisons with NaN are
    // false, so a NaN gain or span also counts as not observed.
    const bool observed = t.guardFit && span >= t.minWidth && std::isfinite(span) &&
                          t.minGuardGain <= t.leftGain && t.leftGain <= t.maxGuardGain &&
                          t.minGuardGain <= t.rightGain && t.rightGain <= t.maxGuardGain;
    if (observed) {
        t.positions = positionsOf(*decoder, t.reachedNetwork, t.minDigitMargin);
        t.bestPerPosition = bestPerPosition(t.positions);
    }
    // Comes last because it reads the reading, the positions and the best digits set above.
    explainStop(t, *decoder, fit.limits());
    return t;
}

} // namespace diagnose
