#pragma once

#include "image/KiroImageView.h"
#include "image/KiroPixel.h"
#include "image/LanczosResize.h"
#include "scanline/BarcodeDecodeOptions.h"
#include "scanline/ImagePair.h"
#include "scanline/PreparedBand.h"
#include "scanline/Sharpener.h"

#include <cstdint>

// The first stage of the scan-line decoder: a thin band around a frame's
// centre row (moved by a row offset) is cut out, resampled to bandWidth
// columns and bandHeight rows, sharpened and scaled to [0, 1].
//
// Its images are kept from frame to frame: the band images while they are
// large enough, the resampled ones while their size stays. One thread at a
// time.
class BandPreparation {
public:
    explicit BandPreparation(const BarcodeDecodeOptions& options);
    BandPreparation(const BandPreparation&) = delete;
    BandPreparation& operator=(const BandPreparation&) = delete;

    // Prepares a grey (unsigned char) or colour (KiroRGB) frame; false when
    // the frame is empty or wider than 65535, the band does not fit into it,
    // or resampling fails.
    template <typename Pixel>
    bool setupDecode(const KiroImageView<Pixel>& frame, int16_t rowOffset);

    // The band of the last setupDecode; its views are valid until the next.
    PreparedBand prepared() const;

    // The band cut out of the frame, as floats 0 to 255: the grey band, or
    // the three colour planes.
    const KiroImageView<float>& cutGray() const { return bandGray.view; }
    const KiroImageView<float>& cutRed() const { return bandRed.view; }

    // Frees the band images, or the resampled ones.
    void clearInputImages();
    void clearFullImages();

    // The working buffers, for checks that a stream of frames reuses them.
    template <typename Visit>
    void visitBuffers(Visit&& visit) const {
        for (const ImagePair* p : {&bandRed, &bandGreen, &bandBlue, &bandGray, &resampledRed, &resampledGreen,
                                   &resampledBlue, &resampledGray, &sharpener.scratchA(), &sharpener.scratchB()})
            visit(*p);
    }

private:
    bool prepareBand(uint32_t w, uint32_t n, bool colour);
    bool resampleBand(uint32_t w, uint32_t n, bool colour);

    const BarcodeDecodeOptions& options;
    // The band cut out of the frame (floats 0 to 255) and after resampling;
    // resampledGray is the prepared band.
    ImagePair bandRed, bandGreen, bandBlue, bandGray;
    ImagePair resampledRed, resampledGreen, resampledBlue, resampledGray;
    Sharpener sharpener;
    LanczosWorkspace bandLanczos;
    uint16_t inputWidth = 0;
    bool grayInput = false;
};
