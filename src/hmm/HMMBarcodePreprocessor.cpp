#include "hmm/HMMBarcodePreprocessor.h"

#include <utility>

#include "hmm/TempDecodeData.h"
#include "image/Convolution.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace {

// Reallocates an owned image to width x 1 unless it already has that width
// and a buffer.
void ensureRow(KiroImage<float>& image, uint32_t width) {
    if (image.width == width && image.height == 1 && image.hasBuffer()) return;
    if (!image.ownsData) return;
    image = KiroImage<float>(width, 1);
}

// Odd kernel length covering +-1.5 sigma, at least 3.
uint32_t kernelLength(float sigma) {
    const float n = std::ceil(3.0f * sigma);
    if (!(n > 2.0f)) return 3;
    uint32_t length = n < 16777216.0f ? uint32_t(n) : 16777215u;
    if (length % 2 == 0) ++length;
    return length;
}

// The column whose pixels stand for column x: the outermost columns of a
// camera row are often broken, so columns 0 and width - 1 repeat their inner
// neighbours (for a 2-pixel row both read column 1).
uint32_t repairedColumn(uint32_t x, uint32_t width) {
    if (width < 3) return width - 1;
    return std::min(std::max(x, 1u), width - 2);
}

double luminance(const KiroRGB& p) {
    return 0.3 * p.r + 0.59 * p.g + 0.11 * p.b;
}

// A grey frame is its luminance already.
double luminance(unsigned char p) {
    return p;
}

// Parabola vertex offset through M[k-1], M[k], M[k+1]; 0 where the three are
// collinear (no vertex).
float parabolaVertex(float minus, float zero, float plus) {
    const float b = (plus - minus) * 0.5f;
    const float denominator = (plus - b - zero) * -2.0f;
    if (denominator == 0.0f) return 0.0f;
    return b / denominator;
}

} // namespace

HMMBarcodePreprocessor::HMMBarcodePreprocessor(const HMMBarcodeParameters& params) : params(&params) {}

template <typename P>
HMMBarcodePreprocessor::preprocess_data_t
HMMBarcodePreprocessor::preprocess_image(const KiroImageView<P>&, const KiroImageView<float>&) {
    return preprocess_data_t{};
}

template <typename P>
void HMMBarcodePreprocessor::preprocess_and_find_limits(const KiroImageView<P>& frame, int row_offset,
                                                        TempDecodeData<float>& temp) {
    temp.stage = 0;
    if (frame.width < 3 || frame.data == nullptr) return;
    const int32_t rows = params->num_signal_rows;
    const int64_t y0 = int64_t(frame.height) / 2 - rows / 2 + row_offset;
    if (rows > 0 && (y0 < 0 || y0 + rows > int64_t(frame.height))) return;

    generate_limits_kernel(int(frame.width));
    temp.frameWidth = int32_t(frame.width);

    if ((temp.floatImage.width != frame.width || temp.floatImage.height != frame.height) &&
        temp.floatImage.ownsData)
        temp.floatImage = KiroImage<float>(frame.width, frame.height);

    const uint32_t h1 = kernels.smoothing_length / 2;
    const uint32_t h2 = kernels.edge_length / 2;
    const uint32_t border = h1 + h2;
    const uint32_t padded = frame.width + 2 * border;
    // The layout is written once its buffer exists: a failed allocation
    // leaves the last frame's layout with its own buffer.
    ensureRow(temp.paddedSignal, padded);
    temp.padSizes = {h1, h2, border, padded};
    temp.signal = KiroImageView<float>(frame.width, 1, padded, temp.paddedSignal.data + border);

    temp.preprocessData = preprocess_image(frame, KiroImageView<float>(temp.floatImage));
    extract_1d_signal(frame, row_offset, temp.signal, temp.preprocessData);

    float* row = temp.paddedSignal.data;
    std::fill(row, row + border, temp.signal.data[0]);
    std::fill(row + border + frame.width, row + padded, temp.signal.data[frame.width - 1]);

    std::array<float, 4>& limits = temp.limitEstimates;
    limits[2] = 255.0f;
    limits[3] = 255.0f;
    const std::pair<float, float> found =
        find_limits(temp.paddedSignal, limits[2], limits[3], limits[0], limits[1]);
    temp.leftLimit = found.first;
    temp.rightLimit = found.second;
    temp.addOnRightLimit = std::numeric_limits<float>::quiet_NaN();
    temp.stage = 3;
}

template <typename P>
bool HMMBarcodePreprocessor::extract_1d_signal(const KiroImageView<P>& frame, int row_offset,
                                               const KiroImageView<float>& out, const preprocess_data_t&) {
    float* dst = out.data;
    const uint32_t width = std::min(frame.width, out.width);
    std::fill(dst, dst + out.width, 0.0f);
    const int32_t rows = params->num_signal_rows;
    if (rows < 1) return true;
    const int64_t y0 = int64_t(frame.height) / 2 - rows / 2 + row_offset;
    if (y0 < 0 || y0 + rows > int64_t(frame.height) || frame.data == nullptr) return false;

    const float divisor = float(rows);
    for (int32_t r = 0; r < rows; ++r) {
        const P* src = frame.row(uint32_t(y0 + r));
        for (uint32_t x = 0; x < width; ++x) {
            const float v = float(luminance(src[repairedColumn(x, frame.width)]));
            dst[x] += v / divisor;
        }
    }
    return true;
}

template bool HMMBarcodePreprocessor::extract_1d_signal<KiroRGB>(const KiroImageView<KiroRGB>&, int,
                                                                 const KiroImageView<float>&,
                                                                 const preprocess_data_t&);
template bool HMMBarcodePreprocessor::extract_1d_signal<unsigned char>(const KiroImageView<unsigned char>&,
                                                                       int, const KiroImageView<float>&,
                                                                       const preprocess_data_t&);
template void HMMBarcodePreprocessor::preprocess_and_find_limits<KiroRGB>(const KiroImageView<KiroRGB>&, int,
                                                                          TempDecodeData<float>&);
template void
HMMBarcodePreprocessor::preprocess_and_find_limits<unsigned char>(const KiroImageView<unsigned char>&, int,
                                                                  TempDecodeData<float>&);
template HMMBarcodePreprocessor::preprocess_data_t
HMMBarcodePreprocessor::preprocess_image<KiroRGB>(const KiroImageView<KiroRGB>&, const KiroImageView<float>&);
template HMMBarcodePreprocessor::preprocess_data_t
HMMBarcodePreprocessor::preprocess_image<unsigned char>(const KiroImageView<unsigned char>&,
                                                        const KiroImageView<float>&);

void HMMBarcodePreprocessor::generate_limits_kernel(int width) {
    if (width == kernels.width || width <= 0) return;
    // The current set becomes the other one; the other one, if it is of
    // this width, becomes current, else a new one is built. A set takes its
    // width only once it is complete, so a build that fails (an allocation)
    // leaves no set whose width promises kernels it does not hold.
    if (width == other_kernels.width) {
        std::swap(kernels, other_kernels);
        return;
    }
    KernelSet built;
    const float expected = float(width) * (params->expected_right_fraction - params->expected_left_fraction);
    built.smooth_sigma = expected * params->smooth_sigma_fraction;
    built.edge_sigma = expected * params->edge_sigma_fraction;
    const float offset = std::floor(expected * params->quiet_zone_offset_fraction + 0.5f);
    built.quiet_zone_offset = std::fabs(offset) < 1.0e9f ? int32_t(offset) : 0;

    built.smoothing_length = kernelLength(built.smooth_sigma);
    built.edge_length = kernelLength(built.edge_sigma);

    built.smoothing_kernel = makeGaussianKernel<float>(built.smoothing_length, built.smooth_sigma);
    built.smoothing_kernel.normalize();

    KiroKernel<float> g = makeGaussianKernel<float>(built.edge_length, built.edge_sigma);
    g.normalize();
    const uint32_t n = built.edge_length;
    std::vector<float> e(n);
    e[0] = -0.5f * g.data[1];
    for (uint32_t i = 1; i + 1 < n; ++i)
        e[i] = 0.5f * g.data[i - 1] + 0.0f * g.data[i] + -0.5f * g.data[i + 1];
    e[n - 1] = 0.5f * g.data[n - 2];
    built.edge_kernel = KiroKernel<float>(std::move(e));
    built.width = width;
    other_kernels = std::move(kernels);
    kernels = std::move(built);
}

// Edge search over the window of N' samples that starts at column B' of the
// padded signal; B' and the kernels are those of the padded width. Each strict
// local maximum of the rectified, mean-reduced edge response is a candidate:
// rising (dark-to-light) maxima in the right half for the right edge, any
// maximum in the left half for the left edge. A candidate scores the signal
// level a quiet-zone offset outside it plus its strength, weighted by a
// Gaussian prior around the expected edge position over a flat floor. The
// returned positions are window indices refined to the parabola vertex.
std::pair<float, float> HMMBarcodePreprocessor::find_limits(const KiroImage<float>& padded, float& left_level,
                                                            float& right_level, float& outer_left,
                                                            float& outer_right) {
    generate_limits_kernel(int(padded.width));
    const uint32_t h1 = kernels.smoothing_length / 2;
    const uint32_t h2 = kernels.edge_length / 2;
    const uint32_t border = h1 + h2;
    const int64_t windowWidth = int64_t(padded.width) - 2 * int64_t(border);
    const float off = float(kernels.quiet_zone_offset);

    float left = 0.0f;
    float right = 0.0f;
    if (windowWidth > 0 && padded.hasBuffer()) {
        const uint32_t n = uint32_t(windowWidth);
        ensureRow(smoothed_signal, n + 2 * h2);
        ensureRow(edge_response, n);
        ensureRow(edge_strength, n);

        const KiroImageViewConst<float> source(padded);
        convolveImageHorizSame<float>(source.subView(h1, 0, n + 2 * h2, 1),
                                      KiroImageView<float>(smoothed_signal), kernels.smoothing_kernel);
        convolveImageHorizSame<float>(source.subView(border, 0, n, 1), KiroImageView<float>(edge_response),
                                      kernels.edge_kernel);

        const float* D = edge_response.data;
        float* M = edge_strength.data;
        float sum = 0.0f;
        for (uint32_t i = 0; i < n; ++i) {
            M[i] = std::fabs(D[i]);
            sum += M[i];
        }
        const float mean = sum / float(n);
        for (uint32_t i = 0; i < n; ++i) {
            const float v = M[i] - mean;
            M[i] = v > 0.0f ? v : 0.0f;
        }

        if (n > 2) {
            const int64_t half = int64_t(n) / 2;
            const float* smoothed = smoothed_signal.data;
            const float sigma = params->edge_prior_sigma;
            const float weight = params->edge_prior_weight;
            const float logSigma = std::log(sigma);
            float bestLeft = -3.40282347e+38f;
            float bestRight = -3.40282347e+38f;
            int64_t leftIndex = 0;
            int64_t rightIndex = -1;
            for (int64_t i = 1; i < int64_t(n) - 1; ++i) {
                if (!(M[i] > M[i - 1] && M[i] > M[i + 1])) continue;
                const bool isRight = D[i] > 0.0f && i >= half;
                if (!isRight && i > half) continue;
                const int64_t j = isRight ? i + kernels.quiet_zone_offset : i - kernels.quiet_zone_offset;
                const float expected =
                    float(n) * (isRight ? params->expected_right_fraction : params->expected_left_fraction);
                const float level = smoothed[h2 + (j <= 0 ? 0 : std::min<int64_t>(j, int64_t(n) - 1))];
                const float x = (float(i) - expected) / sigma;
                const float p = std::exp(-0.5f * (x * x + 1.837877f) - logSigma);
                const float score = (level + M[i]) * ((1.0f - weight) + weight * p);
                if (isRight && score > bestRight) {
                    bestRight = score;
                    rightIndex = i;
                    right_level = level;
                } else if (!isRight && score > bestLeft) {
                    bestLeft = score;
                    leftIndex = i;
                    left_level = level;
                }
            }
            if (rightIndex > leftIndex) {
                const int64_t l = leftIndex;
                left = float(l) + parabolaVertex(M[l > 0 ? l - 1 : 0], M[l], M[l + 1]);
                const int64_t r = rightIndex;
                right = float(r) + parabolaVertex(M[r - 1], M[r], M[r + 1]);
            }
        }
    }
    outer_left = left - off;
    outer_right = off + right;
    return {left, right};
}
