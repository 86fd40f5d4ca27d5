#pragma once

#include "hmm/HMMBarcodeParameters.h"
#include "image/KiroImage.h"
#include "image/KiroImageView.h"
#include "image/KiroKernel.h"
#include "image/KiroPixel.h"

#include <cstdint>
#include <utility>

template <typename T>
struct TempDecodeData;

// Turns a colour frame into the HMM decoder's one-dimensional signal: the
// mean luminance of a thin band of rows, padded at both ends by edge
// replication, and a first estimate of the barcode's left and right edges
// from an edge detector weighted by a prior on where the edges are expected.
//
// Keeps its kernels and working rows between frames. Holds a reference to
// the parameters, which must outlive it.
class HMMBarcodePreprocessor {
public:
    // Result of the optional image preprocessing hook; it carries nothing.
    struct preprocess_data_t {};

    explicit HMMBarcodePreprocessor(const HMMBarcodeParameters& params);

    // The whole per-frame step; results in temp (signal, padding sizes, limits
    // and quiet-zone levels). temp.stage becomes 0 on entry and 3 when a
    // signal was made: a frame narrower than 3 pixels, or a band of rows that
    // does not lie inside the frame, leaves it at 0. The frame's pixels are
    // not changed.
    // Frames of KiroRGB or of grey (unsigned char, taken as luminance).
    template <typename P>
    void preprocess_and_find_limits(const KiroImageView<P>& frame, int row_offset, TempDecodeData<float>& temp);

    // Placeholder for an image preprocessing step: writes nothing.
    template <typename P>
    preprocess_data_t preprocess_image(const KiroImageView<P>& frame, const KiroImageView<float>& out);

    // Writes the mean luminance of the num_signal_rows rows around the frame's
    // centre row plus row_offset into out (frame-width samples, row 0). The
    // first and last columns are read from their inner neighbours (columns 1
    // and width - 2), which repairs the broken edge columns some cameras
    // deliver. False, with out all 0, when the band does not lie inside the
    // frame; with num_signal_rows < 1 out is all 0 and the answer true.
    template <typename P>
    bool extract_1d_signal(const KiroImageView<P>& frame, int row_offset, const KiroImageView<float>& out,
                           const preprocess_data_t& data);

    // (Re)builds the smoothing and edge kernels for a signal of this width.
    void generate_limits_kernel(int width);

    // Finds the barcode's edges in a padded signal; see the source for the
    // scoring. Returns (left, right), both 0 when no pair in order was found.
    std::pair<float, float> find_limits(const KiroImage<float>& padded, float& left_level, float& right_level,
                                        float& outer_left, float& outer_right);

    // Read access for tests and diagnostics.
    int get_last_width() const { return kernels.width; }
    float get_smooth_sigma() const { return kernels.smooth_sigma; }
    float get_edge_sigma() const { return kernels.edge_sigma; }
    int get_quiet_zone_offset() const { return kernels.quiet_zone_offset; }
    uint32_t get_smoothing_length() const { return kernels.smoothing_length; }
    uint32_t get_edge_length() const { return kernels.edge_length; }
    const KiroKernel<float>& get_smoothing_kernel() const { return kernels.smoothing_kernel; }
    const KiroKernel<float>& get_edge_kernel() const { return kernels.edge_kernel; }
    const KiroImage<float>& get_edge_response() const { return edge_response; }
    const KiroImage<float>& get_edge_strength() const { return edge_strength; }
    const KiroImage<float>& get_smoothed_signal() const { return smoothed_signal; }

private:
    const HMMBarcodeParameters* params;
    KiroImage<float> smoothed_signal;
    KiroImage<float> edge_response;
    KiroImage<float> edge_strength;

    // The kernels of a frame width, and what they were made from.
    struct KernelSet {
        int width = -1;
        KiroKernel<float> smoothing_kernel;
        KiroKernel<float> edge_kernel;
        float smooth_sigma = 0.0f;
        float edge_sigma = 0.0f;
        int32_t quiet_zone_offset = 0;
        uint32_t smoothing_length = 0;
        uint32_t edge_length = 0;
    };
    // The kernels in use, and those of the other width in use: every frame
    // asks for the kernels of the frame width and then of the padded width;
    // keeping both sets and swapping between them builds nothing once both
    // exist.
    KernelSet kernels;
    KernelSet other_kernels;
};
