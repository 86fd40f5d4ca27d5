#pragma once

#include "image/KiroImage.h"
#include "image/KiroKernel.h"
#include "image/KiroPixel.h"
#include "image/LanczosResize.h"
#include "scanline/BarcodeDecodeOptions.h"
#include "scanline/BarcodeEncodingsAndPatches.h"
#include "scanline/ImagePair.h"
#include "scanline/PositionEncodings.h"
#include "symbology/BCDTypes.h"
#include "symbology/BCTypes.h"
#include "symbology/BarcodeResult.h"
#include "symbology/DecodeResult.h"
#include "symbology/DigitResults.h"
#include "symbology/SymbologyTables.h"

#include <array>
#include <cstdint>
#include <vector>

template <typename T>
class BarcodeDecoder;

// The scan-line template decoder, for sharp frames.
//
// A frame is prepared once (setupDecode): a thin band around its centre row
// is cut out, resampled to bandWidth columns, sharpened and scaled to [0, 1].
// Then, per barcode type, decodeMultiRowSets finds the symbol's edges in the
// band, stretches the row set to the nominal symbol width (optionally
// aligning the centre guard or straightening a symbol printed on a cylinder)
// and correlates every digit position with rendered patches of the allowed
// character codes; finishDecode enumerates the valid combinations of the
// candidate digits, scores the best one and judges it against the type's
// thresholds. decode() runs the whole sequence for one frame.
//
// Every working image is kept between frames and reallocated only when a size
// changes. The members are open because the facade drives the stages itself.
// One thread at a time.
template <>
class BarcodeDecoder<float> {
public:
    explicit BarcodeDecoder(unsigned char deviceProfile);
    BarcodeDecoder(const BarcodeDecoder&) = delete;
    BarcodeDecoder& operator=(const BarcodeDecoder&) = delete;

    BarcodeDecodeOptions options;
    std::array<BarcodeEncodingsAndPatches<float>, 30> digitPatches;     // entry k renders allEncodings[k]
    BarcodeEncodingsAndPatches<float> middlePatch;                      // centre guard, markers dropped
    std::array<std::array<PositionEncodings, 12>, 3> positionEncodings; // [type][position - 1]
    KiroKernel<float> sharpenKernel;

    // The band cut out of the frame (floats 0 to 255) and after resampling;
    // resampledGray is the prepared band that all later stages read.
    ImagePair bandRed, bandGreen, bandBlue, bandGray;
    ImagePair resampledRed, resampledGreen, resampledBlue, resampledGray;
    ImagePair sharpenScratchA, sharpenScratchB;
    std::array<ImagePair, 4> croppedRows; // red, green, blue, grey row set of the row decoder
    ImagePair rowWork;                    // the row set at nominal symbol width
    ImagePair rowStrip;                   // the aligned strip that digit matching reads
    ImagePair digitStrip;                 // one digit's strip with its marker columns
    ImagePair centreWindow;               // the window correlated with the centre guard

    BCDTypes currentType = EAN13;
    // One candidate list per encoded position of the current type. The vector
    // keeps its 12 lists from type to type (only the first
    // numEncodedDigits[type] are used), so that their storage survives.
    std::vector<DigitResults> digitCandidates;
    uint32_t combinationCount = 0;
    // The valid readings of the last enumeration are the first
    // candidateCount entries; later entries are storage kept for reuse.
    std::vector<BarcodeResult> candidateReadings;
    std::size_t candidateCount = 0;
    BarcodeResult bestReading{EAN13};
    DecodeResult currentResult;
    DecodeResult bestResult;
    bool ready = true;
    int16_t rowOffset = 0; // band centre relative to the frame's centre row
    std::vector<float> activeAngles{0.0f};
    uint16_t inputWidth = 0;
    bool grayInput = false;

    void clearInputImages();
    void clearFullImages();
    void clearCroppedImages();

    // Prepares a grey (unsigned char) or colour (KiroRGB) frame; clears ready
    // when the band does not fit into the frame or resampling fails.
    template <typename Pixel>
    void setupDecode(const KiroImageView<Pixel>& frame);

    // Unsharp mask with sharpenKernel, in place.
    void sharpen(const KiroImageView<float>& image);

    // A whole decode of one frame: the types of `types` (or of the options'
    // lists when empty, or the curved list at a positive curvature), the
    // expected type first, until one gives a valid reading. A negative
    // curvature tries each type's list of angles.
    template <typename Pixel>
    void decode(const KiroImageView<Pixel>& frame, DecodeResult& result, BCTypes type, short rowOffset,
                float curvature, std::vector<BCDTypes> types);

    // Encoding enumeration: the best valid combination of digitCandidates goes
    // to bestReading; ready is cleared when there is none.
    bool isValidEncoding(BCDTypes type, const BarcodeResult& result, short& firstDigit,
                         short& checkDigit) const;
    void generateAllValidEncodings(BCDTypes type);
    void generateEncodings(BCDTypes type, BarcodeResult& work, unsigned short lastPosition,
                           unsigned short position, unsigned short limit);

    // Matches the digit expected at startColumn of rowStrip, at a few offsets,
    // against the patches allowed at position (1-based), offering the best to
    // results.
    void decodeDigit(BCDTypes type, unsigned short position, unsigned short startColumn,
                     unsigned short endColumn, short shiftOffset, short secondShiftOffset,
                     float curvatureAngle, DigitResults& results);

    // Decodes the row set centred on `row` between the band columns left and
    // right, once per angle of activeAngles.
    // The row resampler's tables for a source of sourceWidth columns brought
    // to width: the held ones when some were built for those sizes.
    LanczosWorkspace& rowWorkspace(uint32_t sourceWidth, uint32_t width);
    bool decodeRow(BCDTypes type, unsigned short row, unsigned short left, unsigned short right,
                   short shiftOffset, short secondShiftOffset, bool singlePass);
    // sharpen and scale0to1 of a cut row set, or the kept result of the last
    // one when its pixels were the same.
    void sharpenRowSet(const KiroImageView<float>& gray);

    void decodeMultiRowSets(BCDTypes type, bool singlePass);
    bool decodeRowSet(BCDTypes type, unsigned short row, unsigned short width, bool singlePass);
    // Turns bestReading into currentResult and keeps the better of it and
    // bestResult; tells whether bestResult was replaced.
    bool finishDecode(float curvatureAngle);

private:
    void buildPositionEncodings();
    // Another reading that keeps the check digit can be made of bestReading
    // by taking, at one or more positions, a candidate that matched nearly
    // as well as (or better than) the chosen digit, or the enumeration found
    // one that scored nearly as well.
    bool hasNearTieAlternative();
    bool nearTieSearch(std::size_t position, bool changed, unsigned& leavesLeft);
    bool prepareBand(uint32_t w, uint32_t n, bool colour);
    bool resampleBand(uint32_t w, uint32_t n, bool colour);
    void resetAttempt(BCDTypes type, unsigned short left, unsigned short right);
    bool cutRowSet(unsigned short row, unsigned short left, uint32_t n);
    void alignCentre(BCDTypes type, int& bestX, float& score);
    int guardEchoes(int bestX, std::array<int, 2>& echoes) const;
    int strongestPlacement(BCDTypes type, int count);
    void finishAttempt(float angle);
    void straighten(float angle, int bestX);
    bool splitAtCentre(int bestX);
    bool decodeAngles(BCDTypes type, unsigned short left, unsigned short right, short shiftOffset,
                      short secondShiftOffset, bool singlePass);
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

    // Empties the candidate lists; the first numEncodedDigits[type] are used.
    void clearCandidates(BCDTypes type);
    void prepareWorkReading(BCDTypes type);

    // Scratch kept so that a stream of frames allocates nothing.
    DigitResults offsetCandidates;
    // One batch of patches scored together by decodeDigit.
    std::array<uint16_t, numEncodings> batchEncodings{};
    std::array<const KiroImageView<float>*, numEncodings> batchPatches{};
    std::array<float, numEncodings> batchScores{};
    std::array<std::vector<DigitResults>, 3> placementCandidates; // per guard placement
    BarcodeResult workReading{EAN13};
    std::vector<BCDTypes> typeOrder;
    std::vector<float> profile;
    std::vector<float> nextProfile;
    std::vector<float> reversedProfile;
    // The stretched copies of the searched parts of profile and
    // reversedProfile, held while profileStretched.
    std::vector<float> edgeScratch;
    std::vector<float> reversedEdgeScratch;
    bool profileStretched = false;
    // Resampler tables of the band, of a row set brought to nominal width and
    // of the two halves split at the centre guard. Row sets of a frame share
    // a few source widths, and each type has its own nominal width, so a few
    // row tables are kept (see rowWorkspace); the halves keep one each.
    LanczosWorkspace bandLanczos;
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
