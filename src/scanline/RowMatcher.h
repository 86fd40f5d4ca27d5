#pragma once

#include "image/KiroImageView.h"
#include "image/LanczosResize.h"
#include "scanline/BarcodeDecodeOptions.h"
#include "scanline/DigitPatterns.h"
#include "scanline/ImagePair.h"
#include "scanline/PreparedBand.h"
#include "scanline/Sharpener.h"
#include "symbology/BCDTypes.h"
#include "symbology/DigitResults.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class ReadingJudge;

// Where a row set's centre guard lies in the row set stretched to nominal
// width, and which placements of it the matching may use.
struct RowAlignment {
    int bestX = 0;      // the column that matched the guard best
    float score = 0.0f; // its correlation; 0 for a type that is not aligned
    bool flatAligned = false;   // a flat strip may be split at bestX
    bool canStraighten = false; // the strip is wide enough to straighten
    std::array<int, 3> guards{}; // bestX, then echoes that rival it on a curved symbol
    int guardCount = 1;
};

// Row matching: one row set of the prepared band, between two edges, is cut
// out, sharpened and stretched to the type's nominal width; then per angle
// it is aligned on its centre guard or straightened, and every encoded
// position is correlated with the patches allowed there. The candidates go
// to one list per position (candidates()), which collect over the rows,
// edges and angles of a type until clearCandidates.
//
// Every working image is kept between rows and frames. One thread at a time.
class RowMatcher {
public:
    explicit RowMatcher(const BarcodeDecodeOptions& options);
    RowMatcher(const RowMatcher&) = delete;
    RowMatcher& operator=(const RowMatcher&) = delete;

    const DigitPatterns& patterns() const { return tables; }

    // Empties the candidate lists; at least numEncodedDigits[type] are kept.
    void clearCandidates(BCDTypes type);
    const std::vector<DigitResults>& candidates() const { return digitCandidates; }

    // Cuts the row set centred on `row` between the band columns left and
    // right (both included), sharpens it and stretches it to the nominal
    // width of `type`; false when it does not lie inside the band or the
    // stretching fails.
    bool prepareRow(const PreparedBand& band, BCDTypes type, unsigned short row, unsigned short left,
                    unsigned short right);
    // The centre guard of the prepared row (searched for the curved types
    // only).
    RowAlignment alignRow(BCDTypes type);
    // Matches the prepared row at one angle (degrees; 0 or less flat) and
    // adds its candidates to the lists; returns the band column of the
    // symbol's centre (warpCentre) for a row whose edges lie at the band
    // columns leftPos and rightPos. With onlyContribution set, the caller
    // enumerates these lists alone, so a position without a candidate ends
    // the matching. A curved row with rival guard placements enumerates them
    // with judge and keeps the one that reads best.
    float matchAngle(BCDTypes type, float angle, short shiftOffset, short secondShiftOffset,
                     const RowAlignment& alignment, bool onlyContribution, ReadingJudge& judge, float leftPos,
                     float rightPos);

    // Matches the digit expected at startColumn of `strip`, at a few offsets,
    // against the patches allowed at position (1-based), offering the best to
    // results.
    void decodeDigit(const KiroImageView<float>& strip, BCDTypes type, unsigned short position,
                     unsigned short startColumn, unsigned short endColumn, short shiftOffset,
                     short secondShiftOffset, float curvatureAngle, DigitResults& results);

    // The band column of column x of a strip of W columns stretched between
    // the band columns leftPos and rightPos: leftPos + ((rightPos - leftPos)
    // x x) / W, in that order.
    static float bandColumn(float leftPos, float rightPos, int x, int W);

    // Frees the row set images.
    void clearCroppedImages();

    // The working buffers, for checks that a stream of frames reuses them.
    template <typename Visit>
    void visitBuffers(Visit&& visit) const {
        for (const ImagePair* p : {&rowWork, &rowStrip, &digitStrip, &centreWindow, &sharpener.scratchA(),
                                   &sharpener.scratchB()})
            visit(*p);
        for (const ImagePair& p : croppedRows) visit(p);
    }

private:
    bool cutRowSet(const PreparedBand& band, unsigned short row, unsigned short left, uint32_t n);
    // sharpen and scale0to1 of a cut row set, or the kept result of the last
    // one when its pixels were the same.
    void sharpenRowSet(const KiroImageView<float>& gray);
    // The row resampler's tables for a source of sourceWidth columns brought
    // to width: the held ones when some were built for those sizes.
    LanczosWorkspace& rowWorkspace(uint32_t sourceWidth, uint32_t width);
    void alignCentre(BCDTypes type, int& bestX, float& score);
    int guardEchoes(int bestX, std::array<int, 2>& echoes) const;
    int strongestPlacement(BCDTypes type, int count, ReadingJudge& judge);
    void straighten(float angle, int bestX);
    bool splitAtCentre(int bestX);
    // Matches every encoded position of rowStrip into lists (one list per
    // position, emptied first); returns the sum of each position's best
    // score. mergeCandidates then offers them to digitCandidates. With
    // stopAtEmpty set, the first position without a candidate ends the
    // matching and leaves the later lists empty: for a caller whose lists are
    // the only ones enumerated, that row can yield no reading whatever the
    // later positions hold.
    float matchPositions(BCDTypes type, short shiftOffset, short secondShiftOffset, float angle,
                         std::vector<DigitResults>& lists, bool stopAtEmpty);
    void mergeCandidates(BCDTypes type, const std::vector<DigitResults>& lists);

    const BarcodeDecodeOptions& options;
    const DigitPatterns tables;
    Sharpener sharpener;

    std::array<ImagePair, 4> croppedRows; // red, green, blue, grey row set
    ImagePair rowWork;                    // the row set at nominal symbol width
    ImagePair rowStrip;                   // the aligned strip that digit matching reads
    ImagePair digitStrip;                 // one digit's strip with its marker columns
    ImagePair centreWindow;               // the window correlated with the centre guard

    // One candidate list per encoded position of the current type. The vector
    // keeps its 12 lists from type to type (only the first
    // numEncodedDigits[type] are used), so that their storage survives.
    std::vector<DigitResults> digitCandidates;
    std::array<std::vector<DigitResults>, 3> placementCandidates; // per guard placement
    DigitResults offsetCandidates;
    // One batch of patches scored together by decodeDigit.
    std::array<uint16_t, numEncodings> batchEncodings{};
    std::array<const KiroImageView<float>*, numEncodings> batchPatches{};
    std::array<float, numEncodings> batchScores{};

    // Resampler tables of a row set brought to nominal width and of the two
    // halves split at the centre guard. Row sets of a frame share a few
    // source widths, and each type has its own nominal width, so a few row
    // tables are kept (see rowWorkspace); the halves keep one each.
    std::array<LanczosWorkspace, 8> rowLanczos;
    std::size_t rowLanczosNext = 0; // the table replaced next
    std::array<LanczosWorkspace, 2> splitLanczos;
    // The last row set sharpened, before and after: the types of a frame
    // often find the same edges and cut the same row set.
    std::vector<float> lastRowSet;
    std::vector<float> lastSharpenedRowSet;
    uint32_t lastRowSetWidth = 0;
    std::vector<float> centreScores; // centre-guard correlation per searched column
    int centreFrom = 0;              // the first searched column
};
