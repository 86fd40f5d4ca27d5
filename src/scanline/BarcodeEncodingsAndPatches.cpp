#include "scanline/BarcodeEncodingsAndPatches.h"

#include "image/Convolution.h"
#include "image/KiroImageOps.h"
#include "image/KiroKernel.h"

template <typename T>
void BarcodeEncodingsAndPatches<T>::assign(const EncodingRecord& record) {
    modules = record.modules;
    filler = record.filler;
    digit = record.digit;
    encodingType = record.encodingType;
}

template <typename T>
void BarcodeEncodingsAndPatches<T>::generateEncodedPatch(unsigned short kernelSize, float sigma,
                                                         unsigned short patchWidth,
                                                         unsigned short moduleWidth,
                                                         unsigned short patchHeight) {
    const uint32_t half = kernelSize / 2u;
    const uint32_t P = 2 * half;
    const uint32_t c = patchWidth;
    const uint32_t d = moduleWidth;
    const uint32_t W = c + 2 * (d + P);
    const uint32_t H = patchHeight + 2 * P;

    if (patchImage.ownsData) patchImage = KiroImage<T>(W, H);
    if (!patchImage.hasBuffer() || patchImage.width < W || patchImage.height < H) {
        patch = KiroImageView<T>();
        return;
    }
    const uint32_t stride = patchImage.width;
    patch = KiroImageView<T>(W, H, stride, patchImage.data);

    // Each row: the left flank in the colour of the first module, the seven
    // modules (a bar is dark, 0), the right flank in the colour of the last
    // module. Neighbouring characters show the opposite colour there. The row
    // is filled to W whatever the widths, so the drawing never overruns it.
    for (uint32_t y = 0; y < H; ++y) {
        T* row = patch.row(y);
        uint32_t x = 0;
        auto put = [&](uint32_t count, T value) {
            for (uint32_t i = 0; i < count && x < W; ++i) row[x++] = value;
        };
        put(P + d, T(modules[0]));
        for (uint8_t m : modules) put(d, T(1 - m));
        put(W - x, T(modules[6]));
    }

    // Blur: the horizontal pass reads the scratch copy, whose frame still holds
    // the flanks; the vertical pass reads the image, whose frame rows still
    // hold the drawing. All rows are equal, so every interior row comes out as
    // the horizontally blurred profile.
    KiroImage<T> scratch(W, H);
    KiroImageView<T> scratchAll(W, H, W, scratch.data);
    copyView<T>(patch, scratchAll);
    const KiroImageView<T> interior = patch.subView(half, half, W - 2 * half, H - 2 * half);
    const KiroImageView<T> scratchInterior = scratchAll.subView(half, half, W - 2 * half, H - 2 * half);
    KiroKernel<T> kernel = makeGaussianKernel<T>(kernelSize, sigma);
    kernel.normalize();
    convolveImageSameNoExtraPadding<T, T>(interior, scratchInterior, kernel, kernel);
    copyView<T>(scratchInterior, interior);

    // The template: the module columns with one column on each side, the
    // middle patchHeight rows; the outer columns become the markers.
    patch = patch.subView(P + d - 1, P, c + 2, patchHeight);
    for (uint32_t y = 0; y < patch.height; ++y) {
        patch.row(y)[0] = T(0);
        patch.row(y)[c + 1] = T(1);
    }
    normalizeView<T>(patch);
}

template struct BarcodeEncodingsAndPatches<float>;
