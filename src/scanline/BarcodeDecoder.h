#pragma once

#include "image/KiroImageView.h"
#include "image/KiroPixel.h"
#include "scanline/BandPreparation.h"
#include "scanline/BarcodeDecodeOptions.h"
#include "scanline/EdgeSearch.h"
#include "scanline/PreparedBand.h"
#include "scanline/ReadingJudge.h"
#include "scanline/RowMatcher.h"
#include "symbology/BCDTypes.h"
#include "symbology/BCTypes.h"
#include "symbology/DecodeResult.h"

#include <cstdint>
#include <vector>

template <typename T>
class BarcodeDecoder;

// The scan-line template decoder, for sharp frames.
//
// A frame is prepared once (setupDecode, the BandPreparation stage): a thin
// band around its centre row is cut out, resampled to bandWidth columns,
// sharpened and scaled to [0, 1]. Then, per barcode type (decodeType), the
// row sets of the band are walked: EdgeSearch finds the symbol's edges in
// each, RowMatcher stretches the row set to the nominal symbol width
// (optionally aligning the centre guard or straightening a symbol printed on
// a cylinder) and correlates every digit position with rendered patches of
// the allowed character codes, and ReadingJudge enumerates the valid
// combinations of the candidate digits, scores the best one and judges it
// against the type's thresholds. decode() runs the whole sequence for one
// frame, the expected type first.
//
// The stages keep their working images between frames and reallocate them
// only when a size changes. One thread at a time.
template <>
class BarcodeDecoder<float> {
public:
    explicit BarcodeDecoder(unsigned char deviceProfile);
    BarcodeDecoder(const BarcodeDecoder&) = delete;
    BarcodeDecoder& operator=(const BarcodeDecoder&) = delete;

    // The options every stage reads; they may be tuned before a decode.
    BarcodeDecodeOptions options;
    // Whether the last setupDecode prepared a band.
    bool ready = true;
    // The band centre relative to the frame's centre row, read by setupDecode.
    int16_t rowOffset = 0;

    // A whole decode of one frame: the types of `types` (or of the options'
    // lists when empty, or the curved list at a positive curvature), the
    // expected type first, until one gives a valid reading. A negative
    // curvature tries each type's list of angles. rowOffset is stored.
    template <typename Pixel>
    void decode(const KiroImageView<Pixel>& frame, DecodeResult& result, BCTypes type, short rowOffset,
                float curvature, std::vector<BCDTypes> types);

    // Prepares a grey (unsigned char) or colour (KiroRGB) frame at rowOffset
    // and starts its results; ready tells whether the band fits into the
    // frame and resampling succeeded.
    template <typename Pixel>
    void setupDecode(const KiroImageView<Pixel>& frame);

    // Decodes one type on a prepared band at one curvature (negative: each
    // of the type's angles, every row finishing its own attempts); the best
    // result of the frame so far is best().
    void decodeType(const PreparedBand& band, BCDTypes type, float curvature);

    const DecodeResult& best() const { return bestResult; }
    const BandPreparation& bandPreparation() const { return bands; }
    const RowMatcher& rowMatcher() const { return rows; }

private:
    // The walk over the band's row sets for one type; true when some row set
    // was matched. With singlePass every row finishes its own attempts and
    // the walk stops at the first valid bestResult.
    bool decodeMultiRowSets(const PreparedBand& band, BCDTypes type, const std::vector<float>& angles,
                            bool singlePass);
    bool decodeRowSet(const PreparedBand& band, BCDTypes type, unsigned short row, unsigned short width,
                      const std::vector<float>& angles, bool singlePass);
    bool decodeRow(const PreparedBand& band, BCDTypes type, unsigned short row, unsigned short left,
                   unsigned short right, short shiftOffset, short secondShiftOffset,
                   const std::vector<float>& angles, bool singlePass);
    void resetAttempt(BCDTypes type, unsigned short left, unsigned short right);

    BandPreparation bands;
    EdgeSearch edges;
    RowMatcher rows;
    ReadingJudge judge;

    // The result of the row set or angle being finished (positions in band
    // columns until it is judged), and the best result of the frame.
    DecodeResult currentResult;
    DecodeResult bestResult;
    // The curvature angles tried for the current type when a single one is
    // given.
    std::vector<float> activeAngles{0.0f};
};
