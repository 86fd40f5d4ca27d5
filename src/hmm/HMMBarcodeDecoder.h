#pragma once

#include "bp/BPFactor.h"
#include "bp/BPFactorGraph.h"
#include "bp/BPPotential.h"
#include "bp/BPVariable.h"
#include "bp/ProbabilityLogStored32.h"
#include "hmm/BarcodeFormatPositions.h"
#include "hmm/GuardFit.h"
#include "hmm/HMMBarcodeParameters.h"
#include "hmm/LogFitPrior.h"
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
#include <optional>
#include <string>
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

    // The valid numbers the last decode's beliefs combined into, best score
    // first (at most maxCandidates), whether or not it took one as its
    // reading (two that score alike are not), with the guards it fitted in
    // signal samples: for a check of the numbers against the signal as a
    // whole. Empty until a decode reaches the network, and after
    // clear_candidates.
    struct Candidate {
        std::string number; // every digit, the EAN-13 first digit or UPC-E number system first
        float score = 0.0f;
    };
    static constexpr size_t maxCandidates = 4;
    const std::vector<Candidate>& candidates() const { return last_candidates; }
    std::pair<float, float> candidate_limits() const { return last_limits; }
    void clear_candidates();

    // Fits the left and right guard templates around the first limits and
    // returns the refined limits with the fits (not found, limits (0, -1),
    // when a side could not be fitted).
    GuardFit refine_limits(const KiroImageView<float>& signal, float left, float right);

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
                              PartialDigitDecode& result, float middle = straightGrid);
    void partial_decode_all(const KiroImageView<float>& signal, float left, float right,
                            std::vector<PartialDigitDecode>& pds, float middle = straightGrid);
    // Where the middle guard fits best within a few modules of the straight
    // grid's middle, in samples; NaN for a type without a middle guard or
    // when no placement could be fitted.
    float fit_middle_guard(const KiroImageView<float>& signal, float left, float right);
    static constexpr float straightGrid = std::numeric_limits<float>::quiet_NaN();

    // Reading extraction after calibration.
    void extract_bp_belief_digit(unsigned position, PartialDigitDecode& pd, std::vector<DigitResult>& out);
    // Adds the best of the first `count` valid readings to last_candidates.
    void keep_candidates(size_t count);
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
    // Steps of partial_decode_digit. A symbol's edges at shift 0, its module
    // width there in samples, and the step between two shifts.
    struct SymbolPlacement {
        float start = 0.0f;
        float end = 0.0f;
        float module = 0.0f;
        float step = 0.0f;
    };
    struct BestShift {
        int shift;
        float score;
    };
    SymbolPlacement place_symbol(unsigned position, float left, float right, float middle) const;
    void print_position(unsigned position, const SymbolPlacement& at) const;
    void sample_edge_levels(const KiroImageView<float>& signal, const SymbolPlacement& at);
    void fit_candidate(const KiroImageView<float>& signal, const SymbolPlacement& at, Template* T, size_t k);
    struct ShiftWindow;
    struct LaneWindows;
    void fit_shift_lanes(const int* shifts, unsigned count, Template* T, size_t k, size_t group);
    const LaneWindows& interleaved_windows(const int* shifts, unsigned count, const Template* T,
                                           size_t group);
    void store_shift_fit(size_t index, const Template::FitResult& fit, float ll);
    const ShiftWindow& window_samples(const KiroImageView<float>& signal, const Template* T, int j,
                                      float start, float end);
    void rank_candidates(size_t C);
    BestShift write_observation(size_t k, size_t rank, Potential& P);
    void store_fit_statistics(size_t k, size_t rank, BestShift best, PartialDigitDecode& pd) const;
    void fill_symbol_transition(size_t position, PartialDigitDecode& a, const PartialDigitDecode& b);
    void print_belief_details(unsigned position, const PartialDigitDecode& pd, unsigned rank);
    static void reset_result(DecodeResult& result);

    // Steps of decode.
    bool select_blur_level(float blur, bool hint);
    float first_right_limit(const TempDecodeData<float>& temp) const;
    static void record_guard_fit(const GuardFit& guards, TempDecodeData<float>& temp);
    bool guards_usable(const GuardFit& guards) const;
    static void normalise_contrast(const KiroImageView<float>& signal, const GuardFit& guards,
                                   KiroImage<float>& out);
    static void print_limits(std::pair<float, float> limits, std::pair<float, float> resized);
    // Whether a reading was made (the network reached), and the middle of
    // the grid it was made on (straightGrid for the straight one).
    struct GridReading {
        bool reached;
        float middle;
    };
    GridReading read_on_best_grid(const KiroImageView<float>& signal, std::pair<float, float> limits,
                                  float blur, DecodeResult& result);
    bool read_resized(const KiroImageView<float>& signal, std::pair<float, float> limits, float middle,
                      float blur, DecodeResult& result);
    float smallest_digit_margin() const;
    void score_reading(float blur, DecodeResult& result) const;
    bool quiet_zones_clear(const KiroImageView<float>& normalised, std::pair<float, float> limits) const;

    // Steps of refine_limits. The search has count = 2 * half + 1 shifts;
    // the windows include the guards' paddings.
    struct GuardWindows {
        int64_t half = 0;
        int64_t count = 0;
        Template* left_guard = nullptr;
        Template* right_guard = nullptr;
        int64_t left_length = 0; // window lengths in samples
        int64_t right_length = 0;
        int64_t padding = 0;    // the left guard's left padding in samples
        int64_t left_start = 0; // window starts at shift 0
        int64_t right_start = 0;
    };
    // One side of the search: window k starts at first_start + direction * k.
    struct GuardSide {
        Template* guard;
        int64_t first_start;
        int64_t direction;
        int64_t length;
        std::vector<float>& scores;
        std::vector<Template::FitResult>& fits;
        int64_t best = -1;
        float best_score = -std::numeric_limits<float>::infinity();
    };
    // The best window of a side after the parabola refinement: its
    // sub-sample shift, score, gain and offset.
    struct RefinedWindow {
        float shift;
        float score;
        float gain;
        float offset;
    };
    std::optional<GuardWindows> guard_windows(const KiroImageView<float>& signal, float left,
                                              float right) const;
    static void fit_guard_window(const KiroImageView<float>& signal, GuardSide& side, int64_t k);
    static RefinedWindow refine_guard_window(const GuardSide& side, int64_t count);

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
    // The window samples of one position at each shift, and the template
    // length and margins they were taken for.
    struct ShiftWindow {
        bool valid = false;
        unsigned n = 0;
        int left = 0, right = 0;
        float mean = 0.0f;
        std::vector<float> values;
    };
    std::vector<ShiftWindow> shift_windows;
    // Up to `lanes` (4 or 8) shifts' windows, interleaved sample by sample
    // for fitting them side by side, and what they were taken for: like the
    // windows themselves, the candidates of a position mostly share them.
    struct LaneWindows {
        bool valid = false;
        unsigned count = 0, n = 0;
        int left = 0, right = 0;
        int shifts[8] = {};
        float means[8] = {};
        std::vector<float> values;
    };
    std::vector<LaneWindows> lane_windows;
    unsigned fit_lanes = 4;        // windows fitted side by side: 8 where the processor can
    FitPriorTerms fit_prior_terms; // of the parameters, taken anew for each position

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
    std::vector<BarcodeResult> valid_readings; // the first ones of a frame are its readings; more are old
    std::optional<BarcodeResult> enumerated;   // the reading being enumerated
    // Per position: its symbol variable alone, and its factor's other
    // variables; the sets that each frame's marginals sum over.
    std::vector<BeliefPropagation::BPVariableSet> symbol_only;
    std::vector<BeliefPropagation::BPVariableSet> all_but_symbol;
    std::vector<std::pair<float, uint32_t>> rank_order;
    std::vector<Candidate> last_candidates;
    std::pair<float, float> last_limits{0.0f, 0.0f};

    // Scratch of the limit refinement.
    std::vector<float> guard_scores_left;
    std::vector<float> guard_scores_right;
    std::vector<Template::FitResult> guard_fits_left;
    std::vector<Template::FitResult> guard_fits_right;
};
