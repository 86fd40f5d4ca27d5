#include "scanline/BarcodeDecoder.h"

#include "image/ConvertToGrayMeanWVar.h"
#include "image/FloatQuad.h"
#include "image/KiroImageOps.h"
#include "image/LanczosResize.h"
#include "symbology/SymbologyTables.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

BarcodeDecoder<float>::BarcodeDecoder(unsigned char deviceProfile) : options(deviceProfile, 0.0f) {
    for (int k = 0; k < numEncodings; ++k) {
        digitPatches[k].assign(allEncodings[k]);
        digitPatches[k].generateEncodedPatch(options.digitBlurKernelSize, options.digitBlurSigma,
                                             options.digitWidth, options.moduleWidth, options.patchHeight);
    }

    // The centre pattern is matched without its marker columns.
    middlePatch.assign(middlePattern);
    middlePatch.generateEncodedPatch(options.middleBlurKernelSize, options.middleBlurSigma,
                                     options.digitWidth, options.moduleWidth, options.patchHeight);
    KiroImageView<float>& centre = middlePatch.patch;
    if (centre.width >= 2) {
        centre = centre.subView(1, 0, centre.width - 2, centre.height);
        normalizeView<float>(centre);
    }

    buildPositionEncodings();
    initFirstDigitTables();
    sharpenKernel = makeGaussianKernel<float>(options.sharpenKernelSize, options.sharpenSigma);
    sharpenKernel.normalize();
    digitCandidates.resize(12);
}

void BarcodeDecoder<float>::buildPositionEncodings() {
    for (int t = 0; t < 3; ++t) {
        for (int p = 1; p <= 12; ++p) {
            PositionEncodings& entry = positionEncodings[t][p - 1];
            entry.position = uint16_t(p);
            entry.allowedEncodings.clear();
            for (int field = 1; field <= 2; ++field) {
                const int16_t set = allPositionsToEncodingTypes[t][p - 1][field];
                for (int k = 0; k < numEncodings; ++k)
                    if (set != ENC_NONE && digitPatches[k].encodingType == uint16_t(set))
                        entry.allowedEncodings.push_back(uint16_t(k));
            }
            std::sort(entry.allowedEncodings.begin(), entry.allowedEncodings.end());
        }
    }
}

void BarcodeDecoder<float>::clearInputImages() {
    for (ImagePair* p : {&bandRed, &bandGreen, &bandBlue, &bandGray}) p->release();
}

void BarcodeDecoder<float>::clearFullImages() {
    for (ImagePair* p : {&resampledRed, &resampledGreen, &resampledBlue, &resampledGray}) p->release();
}

void BarcodeDecoder<float>::clearCroppedImages() {
    for (ImagePair& p : croppedRows) p.release();
}

namespace {

float toFloat(unsigned char v) {
    return float(v);
}

// Copies n rows of the frame, from row top, into the band planes as floats.
void copyBand(const KiroImageView<unsigned char>& frame, uint32_t top, uint32_t n,
              ImagePair* const planes[3]) {
    for (uint32_t y = 0; y < n; ++y) {
        const unsigned char* src = frame.row(top + y);
        float* dst = planes[0]->view.row(y);
        for (uint32_t x = 0; x < frame.width; ++x) dst[x] = toFloat(src[x]);
    }
}

void copyBand(const KiroImageView<KiroRGB>& frame, uint32_t top, uint32_t n, ImagePair* const planes[3]) {
    for (uint32_t y = 0; y < n; ++y) {
        const KiroRGB* src = frame.row(top + y);
        float* r = planes[0]->view.row(y);
        float* g = planes[1]->view.row(y);
        float* b = planes[2]->view.row(y);
        for (uint32_t x = 0; x < frame.width; ++x) {
            r[x] = toFloat(src[x].r);
            g[x] = toFloat(src[x].g);
            b[x] = toFloat(src[x].b);
        }
    }
}

} // namespace

bool BarcodeDecoder<float>::prepareBand(uint32_t w, uint32_t n, bool colour) {
    const uint32_t b = options.sharpenKernelHalf;
    if (colour) {
        if (bandRed.fits(w, n, b) && bandGreen.fits(w, n, b) && bandBlue.fits(w, n, b) &&
            bandGray.fits(w, n, b)) {
            for (ImagePair* p : {&bandRed, &bandGreen, &bandBlue, &bandGray}) p->frame(w, n, b);
        } else {
            clearInputImages();
            for (ImagePair* p : {&bandRed, &bandGreen, &bandBlue, &bandGray}) p->allocate(w, n, b);
        }
        return !bandRed.view.empty() && !bandGreen.view.empty() && !bandBlue.view.empty();
    }
    if (bandGray.fits(w, n, b)) {
        bandGray.frame(w, n, b);
    } else {
        clearInputImages();
        bandGray.allocate(w, n, b);
    }
    return !bandGray.view.empty();
}

bool BarcodeDecoder<float>::resampleBand(uint32_t w, uint32_t n, bool colour) {
    // W is computed exactly as the resampler computes its output width, so
    // the two always agree (for some widths, 540 among them, that is one
    // column more than bandWidth; positions are still fractions of
    // bandWidth).
    const float sx = float(options.bandWidth) / float(w);
    const float sy = float(options.bandHeight) / float(n);
    const uint32_t W = uint32_t(std::ceil(float(w) * sx));
    const uint32_t H = uint32_t(std::ceil(float(n) * sy));
    const uint32_t b = options.sharpenKernelHalf;

    if (!colour) {
        if (!resampledGray.framed(W, H)) {
            clearFullImages();
            resampledGray.allocate(W, H, b);
        }
        return resizeImageKiroLanczos<float>(bandGray.view, resampledGray.view, sx, sy, options.antialias,
                                             bandLanczos);
    }
    if (!(resampledRed.framed(W, H) && resampledGreen.framed(W, H) && resampledBlue.framed(W, H) &&
          resampledGray.framed(W, H))) {
        clearFullImages();
        for (ImagePair* p : {&resampledRed, &resampledGreen, &resampledBlue, &resampledGray})
            p->allocate(W, H, b);
    }
    bool ok = resizeImageKiroLanczos<float>(bandRed.view, resampledRed.view, sx, sy, options.antialias,
                                            bandLanczos);
    ok = resizeImageKiroLanczos<float>(bandGreen.view, resampledGreen.view, sx, sy, options.antialias,
                                       bandLanczos) &&
         ok;
    ok = resizeImageKiroLanczos<float>(bandBlue.view, resampledBlue.view, sx, sy, options.antialias,
                                       bandLanczos) &&
         ok;
    return ok;
}

template <typename Pixel>
void BarcodeDecoder<float>::setupDecode(const KiroImageView<Pixel>& frame) {
    constexpr bool colour = std::is_same<Pixel, KiroRGB>::value;
    ready = true;
    currentResult.reset();
    bestResult.reset();
    const uint32_t w = frame.width;
    const uint32_t h = frame.height;
    inputWidth = uint16_t(w);
    grayInput = !colour;

    // Widths are handled as 16-bit values by the edge search.
    if (w == 0 || h == 0 || w > 65535 || frame.data == nullptr) {
        ready = false;
        return;
    }

    const uint32_t n = std::min<uint32_t>(options.bandHeight, h);
    const int64_t half = n / 2;
    if (!prepareBand(w, n, colour)) {
        ready = false;
        return;
    }

    const int64_t c = int64_t(std::floor(0.5f * float(h) + 0.5f) + float(rowOffset) - 1.0f);
    if (c + half > int64_t(h) - 1 || c - half < 0) {
        ready = false;
        return;
    }
    ImagePair* const planes[3] = {colour ? &bandRed : &bandGray, &bandGreen, &bandBlue};
    copyBand(frame, uint32_t(c - half), n, planes);

    ready = ready && resampleBand(w, n, colour);
    if (!ready) return;

    const KiroImageView<float>& gray = resampledGray.view;
    if (colour) {
        for (ImagePair* p : {&resampledRed, &resampledGreen, &resampledBlue})
            scale0to1<float>(p->view, p->view);
        transformView<float, float, float, float>(resampledRed.view, resampledGreen.view, resampledBlue.view,
                                                  gray, convertToGray_Mean_w_Var<float>());
    } else {
        scale0to1<float>(gray, gray);
    }
    sharpen(gray);
    scale0to1<float>(gray, gray);
}

namespace {

// Makes `pair` a w x h interior inside a frame of `border`, reusing the
// buffer when it is large enough. With zeroSides the frame columns beside
// the interior rows are set to zero: sharpen's horizontal pass reads them, and
// after a change of size they may hold pixels of an earlier interior. Nothing
// reads the rest of the frame (the vertical pass reads interior rows only),
// so it is left as it is.
void frameScratch(ImagePair& pair, uint32_t w, uint32_t h, uint32_t border, bool zeroSides) {
    const bool placed = pair.framed(w, h) &&
                        pair.view.data == pair.image.data + std::size_t(border) * pair.image.width + border;
    if (!placed) {
        if (pair.fits(w, h, border)) {
            pair.frame(w, h, border);
        } else {
            pair.release();
            pair.allocate(w, h, border);
        }
    }
    if (!zeroSides || pair.view.empty()) return;
    for (uint32_t y = 0; y < h; ++y) {
        float* row = pair.view.row(y);
        std::fill(row - border, row, 0.0f);
        std::fill(row + w, row + w + border, 0.0f);
    }
}

// Pixels sharpened side by side in one run.
constexpr uint32_t kSharpenRun = 16;

// For each of the 16 pixels i of a run, the sum from +0.0 of kernel[k] times
// src[i + k * step], k ascending; the sums are kept in registers.
void sharpenRun(const float* kernel, uint32_t taps, const float* src, std::ptrdiff_t step, float* out) {
    FloatQuad q0, q1, q2, q3;
    for (uint32_t k = 0; k < taps; ++k) {
        const float c = kernel[k];
        const float* s = src + std::ptrdiff_t(k) * step;
        q0.addScaled(c, s);
        q1.addScaled(c, s + 4);
        q2.addScaled(c, s + 8);
        q3.addScaled(c, s + 12);
    }
    q0.store(out);
    q1.store(out + 4);
    q2.store(out + 8);
    q3.store(out + 12);
}

// The same sum for one pixel.
float sharpenPixel(const float* kernel, uint32_t taps, const float* src, std::ptrdiff_t step) {
    float acc = 0.0f;
    for (uint32_t k = 0; k < taps; ++k) acc += kernel[k] * src[std::ptrdiff_t(k) * step];
    return acc;
}

} // namespace

void BarcodeDecoder<float>::sharpen(const KiroImageView<float>& image) {
    const uint32_t w = image.width;
    const uint32_t h = image.height;
    const uint32_t half = options.sharpenKernelHalf;
    const uint32_t K = sharpenKernel.size;
    if (w == 0 || h == 0 || K != 2 * half + 1) return;

    frameScratch(sharpenScratchA, w, h, half, true);
    frameScratch(sharpenScratchB, w, h, half, false);
    const KiroImageView<float>& a = sharpenScratchA.view;
    const KiroImageView<float>& b = sharpenScratchB.view;
    if (a.empty() || b.empty()) return;
    const float* kernel = sharpenKernel.data;
    copyView<float>(image, a);

    // Both passes give every pixel the sum from +0.0 of kernel[k] times the
    // pixel at offset k - half, k ascending, with zeros beyond the edges. The
    // loops run over a run of pixels outside and k inside, the run's sums kept
    // side by side, so each pixel keeps that order.
    //
    // Horizontal pass: reads into the zero columns of a's frame.
    for (uint32_t y = 0; y < h; ++y) {
        const float* src = a.row(y) - half;
        float* dst = b.row(y);
        uint32_t x = 0;
        for (; x + kSharpenRun <= w; x += kSharpenRun) sharpenRun(kernel, K, src + x, 1, dst + x);
        for (; x < w; ++x) dst[x] = sharpenPixel(kernel, K, src + x, 1);
    }

    // Vertical pass: only the rows that exist. A row beyond the edge would add
    // kernel[k] * 0.0, a zero (the kernel is finite), and adding a zero
    // changes no sum that starts at +0.0: such a sum is never -0.0, as x + y
    // is -0.0 only when both are -0.0. Each blurred pixel p' turns its pixel p
    // into p + p - p' at once.
    const std::ptrdiff_t stride = b.stride;
    for (uint32_t y = 0; y < h; ++y) {
        const uint32_t kFirst = y < half ? half - y : 0;
        const uint32_t kEnd = std::min<uint32_t>(K, half + h - y);
        const float* src = b.row(y + kFirst - half);
        float* p = image.row(y);
        float blurred[kSharpenRun];
        uint32_t x = 0;
        for (; x + kSharpenRun <= w; x += kSharpenRun) {
            sharpenRun(kernel + kFirst, kEnd - kFirst, src + x, stride, blurred);
            for (uint32_t i = 0; i < kSharpenRun; ++i) p[x + i] = p[x + i] + p[x + i] - blurred[i];
        }
        for (; x < w; ++x) {
            const float blurredPixel = sharpenPixel(kernel + kFirst, kEnd - kFirst, src + x, stride);
            p[x] = p[x] + p[x] - blurredPixel;
        }
    }
}

template <typename Pixel>
void BarcodeDecoder<float>::decode(const KiroImageView<Pixel>& frame, DecodeResult& result, BCTypes type,
                                   short rowOffset_, float curvature, std::vector<BCDTypes> types) {
    result.reset();
    rowOffset = rowOffset_;
    const BCDTypes expected = bcTypeToBCDType(type);
    // A curvature that is not a number would take no branch below; it is
    // read as flat.
    if (!std::isfinite(curvature)) curvature = 0.0f;

    setupDecode(frame);
    if (!ready) return;

    const std::vector<BCDTypes>& listed =
        curvature > 0 ? options.curvedTypes : (types.empty() ? options.flatTypes : types);
    typeOrder.assign(listed.begin(), listed.end());
    const auto first = std::find(typeOrder.begin(), typeOrder.end(), expected);
    if (first != typeOrder.end()) std::rotate(typeOrder.begin(), first, first + 1);

    for (BCDTypes t : typeOrder) {
        if (!isBCDType(t)) continue;
        if (curvature < 0) {
            activeAngles = options.curvatureAngles[t];
            ready = true;
            decodeMultiRowSets(t, true);
        } else {
            activeAngles.assign(1, curvature);
            ready = true;
            decodeMultiRowSets(t, false);
            finishDecode(curvature);
        }
        copyIfBetterResult(bestResult, result);
        if (result.valid) break;
    }
}

template void BarcodeDecoder<float>::setupDecode<unsigned char>(const KiroImageView<unsigned char>&);
template void BarcodeDecoder<float>::setupDecode<KiroRGB>(const KiroImageView<KiroRGB>&);
template void BarcodeDecoder<float>::decode<unsigned char>(const KiroImageView<unsigned char>&, DecodeResult&,
                                                           BCTypes, short, float, std::vector<BCDTypes>);
template void BarcodeDecoder<float>::decode<KiroRGB>(const KiroImageView<KiroRGB>&, DecodeResult&, BCTypes,
                                                     short, float, std::vector<BCDTypes>);
