#pragma once

#include "bp/BPFactor.h"
#include "bp/BPFactorGraph.h"
#include "bp/BPPotential.h"
#include "bp/BPVariable.h"
#include "bp/ProbabilityLogStored32.h"
#include "hmm/BarcodeFormatPositions.h"
#include "hmm/HMMBarcodeParameters.h"
#include "hmm/PartialDigitDecode.h"
#include "hmm/TempDecodeData.h"
#include "image/KiroImage.h"
#include "image/KiroImageView.h"
#include "models/SymbolTemplate.h"
#include "symbology/BCDTypes.h"
#include "symbology/BarcodeResult.h"
#include "symbology/DigitResult.h"

#include <array>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

struct DecodeResult;
template <typename T>
class SymbolTemplateSet;

// Decodes one barcode type from the signal that the preprocessor left in
// TempDecodeData: picks the templates of the frame's blur, refines the limits
// by fitting the two guard templates, normalises the contrast between the
// guards, resamples the signal, fits every allowed symbol at shifted
// placements, calibrates a chain-shaped factor graph over the positions with
// max-product belief propagation, and extracts the best valid reading.
//
// Holds references to the parameters and both template sets (owned by the
// multi-decoder). Not copyable or movable: its network points into its own
// vectors.
class HMMBarcodeDecoder {
public:
    using Prob = BeliefPropagation::ProbabilityLogStored32;
    using Potential = BeliefPropagation::BPPotential<Prob>;
    using Factor = BeliefPropagation::BPFactor<Prob>;
    using Graph = BeliefPropagation::BPFactorGraph<Prob>;
    using Template = SymbolTemplate<float>;

    HMMBarcodeDecoder(unsigned char device_profile, const HMMBarcodeParameters& params, BCDTypes type,
                      SymbolTemplateSet<float>& templates, SymbolTemplateSet<float>& guard_templates);
    HMMBarcodeDecoder(const HMMBarcodeDecoder&) = delete;
    HMMBarcodeDecoder& operator=(const HMMBarcodeDecoder&) = delete;
    ~HMMBarcodeDecoder();

    // One decode of the frame in temp into result. Needs temp.stage > 4 (a
    // blur estimate); sets it to 9 when the belief network was reached.
    void decode(DecodeResult& result, TempDecodeData<float>& temp);

    // Fits the left and right guard templates around the first limits and
    // returns the refined limits (0, -1 when a side could not be fitted, the
    // nine outputs then untouched).
    std::pair<float, float> refine_limits(const KiroImageView<float>& signal, float left, float right,
                                          float& left_level, float& right_level, float& outer_left,
                                          float& outer_right, float& left_gain, float& left_offset,
                                          float& right_gain, float& right_offset, float& guard_score);

    // The signal resampled to four samples per pixel; limits in its samples.
    std::pair<float, float> resize_1d_signal(const KiroImageView<float>& signal, float left, float right,
                                             KiroImage<float>& out) const;
    float compute_log_fit_prior(float a, float d) const;

    // Network construction, run once by the constructor.
    void init_bp();
    void fill_bp_potentials();
    void init_partial_decodes();

    // Observation stage: fits the allowed symbols of a position (or of all
    // positions, then fills the symbol transitions). Positions lie on a
    // straight grid between the limits, or, with a middle (not NaN), on the
    // quadratic through the limits and the symbol's middle.
    void partial_decode_digit(const KiroImageView<float>& signal, unsigned position, float left, float right,
                              PartialDigitDecode& result, float middle = kStraight);
    void partial_decode_all(const KiroImageView<float>& signal, float left, float right,
                            std::vector<PartialDigitDecode>& pds, float middle = kStraight);
    // Where the middle guard fits best within a few modules of the straight
    // grid's middle, in samples; NaN for a type without a middle guard or
    // when no placement could be fitted.
    float fit_middle_guard(const KiroImageView<float>& signal, float left, float right);
    static constexpr float kStraight = std::numeric_limits<float>::quiet_NaN();

    // Reading extraction after calibration.
    void extract_bp_belief_digit(unsigned position, PartialDigitDecode& pd, std::vector<DigitResult>& out);
    void extract_bp_belief_all(std::vector<PartialDigitDecode>& pds, DecodeResult& result);

    // Read access for tests and diagnostics.
    BCDTypes get_type() const { return type; }
    bool is_initialised() const { return initialised; }
    const BarcodeFormatPositions& get_format() const { return format; }
    const std::vector<BeliefPropagation::BPVariable>& get_variables() const { return variables; }
    const std::vector<Potential>& get_potentials() const { return potentials; }
    const std::vector<Factor>& get_factors() const { return factors; }
    std::vector<PartialDigitDecode>& get_partial_decodes() { return partial_decodes; }
    const std::vector<int32_t>& get_observation_index() const { return observation_index; }
    const std::vector<int32_t>& get_symbol_transition_index() const { return symbol_transition_index; }
    const std::vector<int32_t>& get_shift_transition_index() const { return shift_transition_index; }
    const std::vector<int32_t>& get_fit_a_index() const { return fit_a_index; }
    const std::vector<int32_t>& get_shift_var_index() const { return shift_var_index; }
    const std::vector<int32_t>& get_symbol_var_index() const { return symbol_var_index; }
    Graph& get_graph() { return graph; }

private:
    // K (never below 0) and the 2K + 1 placements of a symbol.
    int shift_steps() const;
    int shift_count() const { return 2 * shift_steps() + 1; }
    // Number of candidates kept at a position.
    size_t kept_count(size_t position) const;
    BeliefPropagation::BPVariable* symbol_var(size_t position) {
        return &variables[symbol_var_index[position]];
    }
    BeliefPropagation::BPVariable* shift_var(size_t position) {
        return &variables[shift_var_index[position]];
    }
    void add_potential(size_t position, std::vector<int32_t>& index, BeliefPropagation::BPVariable* v1,
                       BeliefPropagation::BPVariable* v2);
    void fill_symbol_transition(size_t position, PartialDigitDecode& a, const PartialDigitDecode& b);
    void print_belief_details(unsigned position, const PartialDigitDecode& pd, unsigned rank);
    static void reset_result(DecodeResult& result);
    bool read_resized(const KiroImageView<float>& signal, std::pair<float, float> limits, float middle, float blur,
                      DecodeResult& result);

    uint8_t device_profile;
    BCDTypes type;
    const HMMBarcodeParameters* params;
    SymbolTemplateSet<float>* templates;
    SymbolTemplateSet<float>* guard_templates;
    bool initialised = false;
    BarcodeFormatPositions format;

    Potential::IndexCache index_cache;
    std::vector<BeliefPropagation::BPVariable> variables;
    std::vector<Potential> potentials;
    std::vector<Factor> factors;
    Graph graph;

    // Scratch of the observation stage: entry k * (2K + 1) + j is candidate k
    // at shift index j.
    std::vector<float> shift_scores;
    std::vector<float> shift_gains;
    std::vector<float> shift_offsets;
    std::vector<std::pair<float, int32_t>> candidate_totals;
    std::vector<float> shift_left_levels;
    std::vector<float> shift_right_levels;
    std::vector<uint8_t> shift_edges_inside;

    std::vector<int32_t> shift_var_index;
    std::vector<int32_t> symbol_var_index;
    std::vector<int32_t> observation_index;
    std::vector<int32_t> symbol_transition_index;
    std::vector<int32_t> fit_a_index;
    std::vector<int32_t> fit_b_index;
    std::vector<int32_t> shift_transition_index;

    std::vector<PartialDigitDecode> partial_decodes;

    // Scratch of the reading extraction, kept between frames.
    std::vector<std::vector<DigitResult>> digit_candidates;
    std::vector<std::pair<float, uint32_t>> digit_gaps;
    std::vector<int32_t> candidate_counts;
    std::vector<int32_t> candidate_choice;
    std::vector<BarcodeResult> valid_readings;
    std::vector<std::pair<float, uint32_t>> rank_order;

    // Scratch of the limit refinement.
    std::vector<float> guard_scores_left;
    std::vector<float> guard_scores_right;
    std::vector<Template::FitResult> guard_fits_left;
    std::vector<Template::FitResult> guard_fits_right;
};
