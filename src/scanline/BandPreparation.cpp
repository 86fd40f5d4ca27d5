/*
 * Cuts a few rows out of a frame and turns them into the normalised grey band that the decoder
 * reads. setupDecode drives the steps in a fixed order: size the band images, copy the rows as
 * floats, resample, scale, merge colour into grey, sharpen and scale again. Grey and colour frames
 * take separate planes at first but both end in resampledGray. prepared() hands out views of these
 * images rather than new ones, so it is meaningful after a setupDecode that returned true.
 */
#include "scanline/BandPreparation.h"

#include "image/ConvertToGrayMeanWVar.h"
#include "image/KiroImageOps.h"
#include "scanline/CentreIndex.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

// The options are kept by reference: they must outlive this object, and a value changed between
// frames takes effect at the next setupDecode.
BandPreparation::BandPreparation(const BarcodeDecodeOptions& options_) : options(options_), sharpener(options_) {}

void BandPreparation::clearInputImages() {
    for (ImagePair* p : {&bandRed, &bandGreen, &bandBlue, &bandGray}) p->release();
}

void BandPreparation::clearFullImages() {
    for (ImagePair* p : {&resampledRed, &resampledGreen, &resampledBlue, &resampledGray}) p->release();
}

namespace {

float toFloat(unsigned char v) {
    return float(v);
}

// Copies n rows of the frame, from row top, into the band planes as floats.
void copyBand(const KiroImageView<unsigned char>& frame, uint32_t top, uint32_t n,
              ImagePair* const planes[3]) {
    // A grey frame fills the first plane alone; the other two pointers are not touched.
    for (uint32_t y = 0; y < n; ++y) {
        const unsigned char* src = frame.row(top + y);
        float* dst = planes[0]->view.row(y);
        for (uint32_t x = 0; x < frame.width; ++x) dst[x] = toFloat(src[x]);
    }
}

// The colour form splits the interleaved pixels into one plane per channel, since the resampler
// works on single planes.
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

bool BandPreparation::prepareBand(uint32_t w, uint32_t n, bool colour) {
    // The border around the images is half the sharpening kernel.
    const uint32_t b = options.sharpenKernelHalf;
    if (colour) {
        // The four images are kept or replaced together: if one is too small, all are freed before
        // new ones are allocated, which keeps old and new from being held at the same time.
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
        // This frees the colour planes as well, so a larger grey frame does not leave those of an
        // earlier colour frame behind.
        clearInputImages();
        bandGray.allocate(w, n, b);
    }
    return !bandGray.view.empty();
}

bool BandPreparation::resampleBand(uint32_t w, uint32_t n, bool colour) {
    // W is computed exactly as the resampler computes its output width, so
    // the two always agree (for some widths, 540 among them, that is one
    // column more than bandWidth; positions are still fractions of
    // bandWidth).
    const float sx = float(options.bandWidth) / float(w);
    // A frame with fewer rows than bandHeight is stretched: 3 rows for a band of 5 give a factor
    // of 5/3. Otherwise n equals bandHeight and the factor is 1.
    const float sy = float(options.bandHeight) / float(n);
    const uint32_t W = uint32_t(std::ceil(float(w) * sx));
    const uint32_t H = uint32_t(std::ceil(float(n) * sy));
    const uint32_t b = options.sharpenKernelHalf;

    if (!colour) {
        // A change of size replaces the images; frames of one width and height go on using the
        // same ones.
        if (!resampledGray.framed(W, H)) {
            clearFullImages();
            resampledGray.allocate(W, H, b);
        }
        return resizeImageKiroLanczos<float>(bandGray.view, resampledGray.view, sx, sy, options.antialias,
                                             bandLanczos);
    }
    // The grey image is needed for colour too, because setupDecode merges the three resampled
    // planes into it.
    if (!(resampledRed.framed(W, H) && resampledGreen.framed(W, H) && resampledBlue.framed(W, H) &&
          resampledGray.framed(W, H))) {
        clearFullImages();
        for (ImagePair* p : {&resampledRed, &resampledGreen, &resampledBlue, &resampledGray})
            p->allocate(W, H, b);
    }
    bool ok = resizeImageKiroLanczos<float>(bandRed.view, resampledRed.view, sx, sy, options.antialias,
                                            bandLanczos);
    // The call stands before the && so that this plane is resampled even if the one before failed;
    // ok ends true only when all three succeed.
    ok = resizeImageKiroLanczos<float>(bandGreen.view, resampledGreen.view, sx, sy, options.antialias,
                                       bandLanczos) &&
         ok;
    ok = resizeImageKiroLanczos<float>(bandBlue.view, resampledBlue.view, sx, sy, options.antialias,
                                       bandLanczos) &&
         ok;
    return ok;
}

template <typename Pixel>
bool BandPreparation::setupDecode(const KiroImageView<Pixel>& frame, int16_t rowOffset) {
    constexpr bool colour = std::is_same<Pixel, KiroRGB>::value;
    const uint32_t w = frame.width;
    const uint32_t h = frame.height;
    inputWidth = uint16_t(w);
    grayInput = !colour;

    // Widths are handled as 16-bit values by the edge search.
    if (w == 0 || h == 0 || w > 65535 || frame.data == nullptr) return false;

    const uint32_t n = std::min<uint32_t>(options.bandHeight, h);
    // Signed 64-bit values let a row above the frame show as a negative number in the test below
    // instead of wrapping round.
    const int64_t half = n / 2;
    if (!prepareBand(w, n, colour)) return false;

    // With 480 rows and a band of 5, half is 2 and the centre row must lie in 2 to 477. A larger
    // offset is refused, not clamped.
    const int64_t c = int64_t(centreIndex(h)) + rowOffset;
    if (c + half > int64_t(h) - 1 || c - half < 0) return false;
    // The first plane is the grey band for a grey frame and the red one for colour, matching what
    // the two copyBand forms write.
    ImagePair* const planes[3] = {colour ? &bandRed : &bandGray, &bandGreen, &bandBlue};
    copyBand(frame, uint32_t(c - half), n, planes);

    if (!resampleBand(w, n, colour)) return false;

    const KiroImageView<float>& gray = resampledGray.view;
    if (colour) {
        // Each channel is stretched by itself before the merge, so that the three enter it on the
        // same 0 to 1 range.
        for (ImagePair* p : {&resampledRed, &resampledGreen, &resampledBlue})
            scale0to1<float>(p->view, p->view);
        transformView<float, float, float, float>(resampledRed.view, resampledGreen.view, resampledBlue.view,
                                                  gray, convertToGray_Mean_w_Var<float>());
    } else {
        scale0to1<float>(gray, gray);
    }
    sharpener.sharpen(gray);
    // Sharpening can push values beyond 0 and 1 next to steep edges, so the range is restored
    // afterwards.
    scale0to1<float>(gray, gray);
    return true;
}

PreparedBand BandPreparation::prepared() const {
    PreparedBand band;
    // The colour views of a grey frame are left as PreparedBand sets them up, since the resampled
    // colour planes may still hold an earlier frame.
    if (!grayInput) {
        band.red = resampledRed.view;
        band.green = resampledGreen.view;
        band.blue = resampledBlue.view;
    }
    band.gray = resampledGray.view;
    band.inputWidth = inputWidth;
    band.grayInput = grayInput;
    return band;
}

// The template's body is in this source file, so a further pixel type needs its own line here, and
// a copyBand form, before other sources can link to it.
template bool BandPreparation::setupDecode<unsigned char>(const KiroImageView<unsigned char>&, int16_t);
template bool BandPreparation::setupDecode<KiroRGB>(const KiroImageView<KiroRGB>&, int16_t);
