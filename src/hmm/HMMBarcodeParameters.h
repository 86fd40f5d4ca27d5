#pragma once

#include <cstdint>
#include <string>

// The tuning constants of the HMM decoder. One record is built per
// multi-decoder from a device profile code and read, never written, by the
// preprocessor and every per-type decoder, which keep a reference to it.
//
// Lengths are in pixels unless a field says otherwise; "module" is the
// narrowest bar width; "log" is the natural logarithm.
struct HMMBarcodeParameters {
    uint8_t device_profile;

    // Smallest refined left-to-right distance: the shortest symbol (UPC-E, 51
    // modules) at the 0.9 pixels a module below which nothing reads.
    float min_barcode_width = 46.0f;
    int32_t num_signal_rows = 3;     // image rows averaged into the signal
    bool resize_antialias = true;    // widen the Lanczos kernel when shrinking
    int32_t resize_method = 1;       // 1 linear, 3 Lanczos; anything else linear

    float shift_step = 0.25f;    // step between candidate placements, modules
    int32_t max_shift_steps = 3; // K: placements at -K .. +K steps
    bool average_fit_over_shifts = true;

    // Fractions of the expected barcode width.
    float edge_sigma_fraction = 0.015f;
    float smooth_sigma_fraction = 0.0376f;
    float quiet_zone_offset_fraction = 0.0451f;
    float guard_search_fraction = 0.0526f;

    // Expected barcode edges, fractions of the frame width (profile-dependent).
    float expected_left_fraction;
    float expected_right_fraction;
    float edge_prior_sigma = 40.0f;
    float edge_prior_weight = 0.99f;

    float min_guard_gain = 0.25f;
    float max_guard_gain = 4.0f;
    int32_t bp_mode = 1; // BP_MAX_PRODUCT

    float digit_shift_sigma = 0.15f; // modules, between two digits
    float guard_shift_sigma = 0.25f; // modules, next to a guard
    float digit_boundary_sigma = 15.0f;
    float guard_boundary_sigma = 15.0f;
    int32_t guard_boundary_model = 1; // 1 normal, 3 Laplace, other flat
    int32_t digit_boundary_model = 1;
    bool boundary_from_edge_levels = true;
    bool use_symbol_transitions = true;
    bool use_fit_potentials = false;

    int32_t max_symbol_candidates = 5;
    int32_t max_digit_results = 5;
    float alternative_log_ratio = 2.9957323f; // log 20
    int32_t max_combinations = 1024;

    float valid_log_score = -0.69f;
    float promising_log_score = -1.19f;
    float low_blur_threshold = 1.3f;
    float low_blur_bonus = 0.0f;
    float min_reading_log_gap = 2.3025851f; // log 10
    float min_digit_margin = 0.6931472f;    // log 2

    float template_gain_sigma = 0.25f;
    float template_offset_sigma = 1000.0f;
    int32_t gain_prior_model = 2; // 2 gamma, other none
    float gain_prior_mode = 1.0f;
    float gain_prior_scale = 0.1f;
    int32_t offset_prior_model = 1; // 1 normal, 2 gamma, other none
    float offset_prior_mean = 0.0f;
    float offset_prior_sigma = 20.0f;

    // Directory and file-name prefix of the template dumps; empty = no dump.
    std::string debug_dir_prefix;

    // Multiply the final log score of a reading of each type.
    float ean13_score_factor = 1.0f;
    float upce_score_factor = 4.0f;
    float ean8_score_factor = 3.0f;

    bool debug_print_limits = false;
    bool debug_print_positions = false;
    bool debug_dump_templates = false;
    bool debug_print_beliefs = false;
    bool debug_print_loading = false;

    // Profile 0 expects the symbol across the whole frame width, every other
    // profile across its middle half.
    explicit HMMBarcodeParameters(unsigned char device_profile)
        : device_profile(device_profile), expected_left_fraction(device_profile == 0 ? 0.05f : 0.25f),
          expected_right_fraction(device_profile == 0 ? 0.95f : 0.75f) {}
};
