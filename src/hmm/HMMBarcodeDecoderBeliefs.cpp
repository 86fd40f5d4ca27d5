// Reading extraction: per-digit candidate probabilities from the calibrated
// network, then an enumeration of likely combinations, least certain digit
// fastest, keeping the valid readings.
#include "hmm/HMMBarcodeDecoder.h"

#include "hmm/NanSafeOrder.h"
#include "models/SymbolTemplateSet.h"
#include "symbology/DecodeResult.h"
#include "symbology/IsValidEncoding.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <string>

using BeliefPropagation::BPVariable;
using BeliefPropagation::BPVariableSet;
using BeliefPropagation::BPVariableStates;

namespace {

// The symbol index of a code: 10 x (set - 1) + digit for digits, -1 for the
// three guards of EAN.
int encodingOfCode(int code) {
    using namespace SymbolCodes;
    // Codes above a guard move down by one for each guard they have passed, so that digit indices
    // run without gaps. MIDDLE_GUARD is tested before START_GUARD because a code beyond the middle
    // guard has passed both.
    if (code == START_GUARD || code == MIDDLE_GUARD || code == END_GUARD) return -1;
    if (code > MIDDLE_GUARD) return code - 2;
    if (code > START_GUARD) return code - 1;
    return code;
}

} // namespace

// Ranks the kept candidates of one position by their marginal probability and writes the best into
// out, as many as it has room for. Needs a calibrated network. An empty out is allowed: the call
// then only updates pd.belief and prints.
void HMMBarcodeDecoder::extract_bp_belief_digit(unsigned position, PartialDigitDecode& pd,
                                                std::vector<DigitResult>& out) {
    // Work on a copy: the factor keeps its joint belief, which print_belief_details reads again
    // for the shift variable that is summed out here.
    pd.belief = *factors[position].get_belief();
    pd.belief.sum_out(all_but_symbol[position]);
    pd.belief.normalize(symbol_only[position]);

    const std::vector<Prob>& marginal = pd.belief.get_data();
    const size_t kept = pd.symbols.size();
    rank_order.clear();
    for (size_t r = 0; r < kept; ++r) {
        // If the belief did not reduce to one variable, or has fewer values than there are
        // candidates, the log is minus infinity. The candidate then gets probability 0 and stays
        // in the ranking instead of being read out of bounds.
        const float logp = r < marginal.size() && pd.belief.get_n_variables() == 1
                               ? marginal[r].value
                               : -std::numeric_limits<float>::infinity();
        rank_order.emplace_back(std::exp(logp), uint32_t(r));
    }
    // From here j is the place in the ranking and rank the candidate's index in pd.
    // extract_bp_belief_all relies on the best candidate being in out[0], as it measures the
    // others against it.
    std::sort(rank_order.begin(), rank_order.end(), rankedBefore<uint32_t>);

    const bool debug = params->debug_print_beliefs;
    if (debug) std::cout << "Position: " << position << "\t\"" << format.names[position] << "\"" << std::endl;
    for (size_t j = 0; j < rank_order.size(); ++j) {
        const float probability = rank_order[j].first;
        const uint32_t rank = rank_order[j].second;
        const int code = pd.symbols[rank];
        const Template* T = code >= 0 ? templates->get_symbol_template(unsigned(code)) : nullptr;
        // A slot without a symbol (code -1) or without a template writes nothing, so out[j] keeps
        // the value the caller put there.
        if (T == nullptr) continue;
        if (j < out.size()) {
            DigitResult& d = out[j];
            d.digit = uint16_t(T->get_symbol() - '0');
            d.encoding = uint16_t(encodingOfCode(code));
            // Scores are natural logs, so adding them over the digits multiplies the
            // probabilities: two digits at 0.5 give -0.693 each and -1.386 together, the log of
            // 0.25.
            d.score = std::log(probability);
            // The shift was summed out of the marginal, so there is no single placement to report.
            d.shift = 0;
            d.secondShift = 0;
            d.encodingType = uint16_t(T->get_encoding() + 1);
        }
        if (debug) {
            std::cout << (j == 0 ? "\t***P(s = " : "\t   P(s = ") << T->get_name() << ") = " << probability
                      << std::endl;
            print_belief_details(position, pd, rank);
        }
    }
}

// The shift posterior of one candidate (the factor's belief reduced to the
// candidate and summed over the other variables) and its fit statistics.
void HMMBarcodeDecoder::print_belief_details(unsigned position, const PartialDigitDecode& pd, unsigned rank) {
    BPVariable* shift = shift_var(position);
    // Also a copy, since reduce and sum_out change the potential they are called on.
    Potential b = *factors[position].get_belief();
    if (b.get_n_variables() == 0) return;
    b.reduce(BPVariableStates{{symbol_var(position), int(rank)}});
    // Whatever else the factor spans, such as the next position's shift, is summed out, leaving
    // only this position's shift.
    BPVariableSet others = b.get_variables();
    others.erase(shift);
    b.sum_out(others);
    b.normalize(BPVariableSet{shift});
    std::cout << "\t\tshift: ";
    float expected = 0.0f;
    for (size_t s = 0; s < shift->values.size() && s < b.get_data().size(); ++s) {
        const float p = std::exp(b.get_data()[s].value);
        // The probability-weighted mean of the shifts: 0 at 0.75 and 0.5 at 0.25 give 0.125.
        expected += p * shift->values[s];
        std::cout << shift->values[s] << ":" << p << " ";
    }
    std::cout << "(mean " << expected << ")" << std::endl;
    std::cout << "\t\ta = " << pd.gains[rank] << std::endl;
    std::cout << "\t\tb = " << pd.offsets[rank] << std::endl;
    std::cout << "\t\tleft_y = " << pd.left_levels[rank] << std::endl;
    std::cout << "\t\tright_y = " << pd.right_levels[rank] << std::endl;
    std::cout << "\t\tleft*a+b = " << pd.left_mapped[rank] << std::endl;
    std::cout << "\t\tright*a+b = " << pd.right_mapped[rank] << std::endl;
}

// keep_candidates merges into the list and does not empty it, so without this call numbers from an
// earlier decode would compete with the new ones.
void HMMBarcodeDecoder::clear_candidates() {
    last_candidates.clear();
    last_limits = {0.0f, 0.0f};
}

// count must be the number of readings found by the current enumeration, not the size of
// valid_readings, whose tail may hold readings of earlier frames.
void HMMBarcodeDecoder::keep_candidates(size_t count) {
    const size_t D = format.num_digits;
    // Best first, the earlier of equal scores first, the best few kept; in
    // place, as a decode allocates nothing once its buffers have grown.
    const auto before = [](const Candidate& a, const Candidate& b) { return scoresBefore(a.score, b.score); };
    for (size_t i = 0; i < count; ++i) {
        const BarcodeResult& r = valid_readings[i];
        Candidate c{std::string(), r.score};
        // A value of -1 marks a first or check digit that the reading does not have.
        if (r.firstDigit != -1) c.number += char('0' + r.firstDigit);
        for (size_t k = 0; k < D; ++k) c.number += char('0' + r.digits[k]);
        if (r.checkDigit != -1) c.number += char('0' + r.checkDigit);
        // A number found on both grids keeps its better score.
        auto known = std::find_if(last_candidates.begin(), last_candidates.end(),
                                  [&](const Candidate& k) { return k.number == c.number; });
        if (known != last_candidates.end()) {
            // On equal scores the known entry stays. A better one is erased first, so that the
            // number cannot appear twice and the insertion point is found in the list without it.
            if (!before(c, *known)) continue;
            last_candidates.erase(known);
        }
        // upper_bound lands behind entries of equal score, which keeps the earlier one ahead. With
        // four kept and a new one that is not better than the last, it returns index 4 and the
        // candidate is dropped.
        const auto at = std::upper_bound(last_candidates.begin(), last_candidates.end(), c, before);
        if (size_t(at - last_candidates.begin()) >= maxCandidates) continue;
        last_candidates.insert(at, std::move(c));
        if (last_candidates.size() > maxCandidates) last_candidates.pop_back();
    }
}

// Turns the beliefs into at most one reading. Every early return leaves result as it was, so the
// caller sees a reading only if one was chosen.
void HMMBarcodeDecoder::extract_bp_belief_all(std::vector<PartialDigitDecode>& pds, DecodeResult& result) {
    const size_t D = format.num_digits;
    const size_t listSize = size_t(std::max(0, params->max_digit_results));
    digit_candidates.resize(D);
    digit_gaps.resize(D);
    candidate_counts.assign(D, 1);
    candidate_choice.assign(D, 0);
    std::vector<DigitResult> none;

    size_t d = 0;
    // i counts positions including guards, while d counts digits only; the digit vectors are
    // indexed by d.
    for (size_t i = 0; i < format.size() && i < pds.size(); ++i) {
        if (!format.is_digit[i]) {
            if (params->debug_print_beliefs) extract_bp_belief_digit(unsigned(i), pds[i], none);
            continue;
        }
        std::vector<DigitResult>& list = digit_candidates[d];
        list.assign(listSize, DigitResult{});
        extract_bp_belief_digit(unsigned(i), pds[i], list);
        // Only the kept candidates are real; the rest of the list is filler.
        const size_t real = std::min(list.size(), pds[i].symbols.size());
        // The log ratio between the two best candidates measures certainty. A digit with a single
        // candidate gets 0 and so sorts as uncertain, but having one choice it merely passes the
        // carry on in the counter below.
        digit_gaps[d] = {real >= 2 ? list[0].score - list[1].score : 0.0f, uint32_t(d)};
        int32_t count = 1;
        // Only alternatives close enough to the best are enumerated. With a limit of 3 and scores
        // -0.1, -2 and -5 the differences are 1.9 and 4.9, so count becomes 2.
        for (size_t j = 1; j < real; ++j)
            if (list[0].score - list[j].score <= params->alternative_log_ratio) count = int32_t(j + 1);
        candidate_counts[d] = count;
        ++d;
    }
    if (d != D || D == 0 || listSize == 0) return;

    // Most certain digit first; the last entry varies fastest.
    std::sort(digit_gaps.begin(), digit_gaps.end(), rankedBefore<uint32_t>);

    size_t valid_count = 0;
    if (!enumerated || enumerated->type != type) enumerated.emplace(type);
    BarcodeResult& reading = *enumerated;
    if (reading.digits.size() < D) return;
    // The limit bounds the work, as the combinations multiply: twelve digits with two choices each
    // already make 4096. The first pass has all choices at 0, the best candidate of every digit.
    for (int32_t iteration = 0; iteration < params->max_combinations; ++iteration) {
        // The score is accumulated over the digits below, so each combination has to start from a
        // fresh reading.
        reading.reset();
        for (size_t k = 0; k < D; ++k) {
            const DigitResult& c = digit_candidates[k][size_t(candidate_choice[k])];
            reading.digits[k] = short(c.digit);
            reading.digitScores[k] = c.score;
            reading.shifts[k] = c.shift;
            reading.secondShifts[k] = c.secondShift;
            reading.encodings[k] = short(c.encoding);
            reading.encodingTypes[k] = short(c.encodingType);
            reading.score += c.score;
        }
        if (isValidEncoding(type, reading, reading.firstDigit, reading.checkDigit)) {
            // The kept readings are assigned over old ones, whose storage they reuse.
            if (valid_count < valid_readings.size())
                valid_readings[valid_count] = reading;
            else
                valid_readings.push_back(reading);
            ++valid_count;
        }

        // Mixed-radix counter over the candidate choices.
        bool exhausted = false;
        // For two digits with 2 and 3 choices, the second less certain, the choices run (0,0),
        // (0,1), (0,2), then 3 / 3 carries 1 and 3 % 3 resets to give (1,0). After (1,2) the carry
        // leaves the first digit and the enumeration ends.
        ++candidate_choice[digit_gaps[D - 1].second];
        for (size_t e = D; e-- > 0;) {
            const uint32_t digit = digit_gaps[e].second;
            const int32_t carry = candidate_choice[digit] / candidate_counts[digit];
            candidate_choice[digit] %= candidate_counts[digit];
            if (carry == 0) break;
            if (e == 0)
                exhausted = true;
            else
                candidate_choice[digit_gaps[e - 1].second] += carry;
        }
        if (exhausted) break;
    }
    if (valid_count == 0) return;
    // Done before the ambiguity test, which may return without a reading.
    keep_candidates(valid_count);

    // The first two of a stable sort by score: the earliest best reading, and
    // the earliest best of the others.
    size_t first = 0;
    for (size_t i = 1; i < valid_count; ++i)
        if (scoresBefore(valid_readings[i].score, valid_readings[first].score)) first = i;
    // valid_count serves as the mark for no second reading.
    size_t second = valid_count;
    for (size_t i = 0; i < valid_count; ++i) {
        if (i != first &&
            (second == valid_count || scoresBefore(valid_readings[i].score, valid_readings[second].score)))
            second = i;
    }
    // A lone reading has an infinite gap and passes any finite limit. Scores of -1.2 and -1.5 give
    // 0.3, which a limit of 0.5 rejects.
    const float gap = second < valid_count ? valid_readings[first].score - valid_readings[second].score
                                           : std::numeric_limits<float>::infinity();
    // Written as a negation so that a NaN gap, as from two scores of minus infinity, is also
    // rejected.
    if (!(gap >= params->min_reading_log_gap)) return;

    const BarcodeResult& best = valid_readings[first];
    // Only the number and its score are settled here; the flags and limits are reset, not judged.
    result.valid = false;
    result.promising = false;
    result.leftPos = 0.0f;
    result.rightPos = 0.0f;
    result.score = best.score;
    std::string text;
    if (best.firstDigit != -1) text += std::to_string(best.firstDigit);
    for (size_t k = 0; k < D; ++k) text += std::to_string(best.digits[k]);
    if (best.checkDigit != -1) text += std::to_string(best.checkDigit);
    result.barcode = text;
}
