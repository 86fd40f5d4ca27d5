#pragma once

// The library's native interface: one facade object per camera stream.
//
//     VexoBarcodeDecoder decoder(DECODE_SCANLINE, "", "", 0);
//     DecodeResult result;
//     decoder.decodeGray(pixels, width, height, 0, result, BCT_EAN13, 0, 0.0f, false);
//     if (result.valid) use(result.barcode);
//
// A facade serves one call at a time; distinct facades share no state, so
// each thread may own one.

#include "VexoExport.h"
#include "api/DecodeAlgorithm.h"
#include "api/ServerRetry.h"
#include "image/KiroImageView.h"
#include "image/KiroPixel.h"
#include "symbology/BCTypes.h"
#include "symbology/DecodeResult.h"

#include <memory>
#include <string>
#include <vector>

template <typename T>
class BarcodeDecoder;
class HMMBarcodeMultiDecoder;
template <typename T>
class KiroImage;
template <typename T>
struct TempDecodeData;

class VEXO_API VexoBarcodeDecoder {
public:
    // An empty facade: it owns no decoder and every decode returns the reset result.
    VexoBarcodeDecoder();
    // Builds the decoders the algorithm needs. The model paths are read only by
    // the HMM algorithms; the low byte of deviceProfile picks the camera profile.
    VexoBarcodeDecoder(DecodeAlgorithm algorithm, const char* templateModelPath, const char* blurModelPath,
                       int deviceProfile);
    // A copy is an empty facade: decoders are never shared between facades.
    VexoBarcodeDecoder(const VexoBarcodeDecoder& other);
    // Leaves this facade as it is.
    VexoBarcodeDecoder& operator=(const VexoBarcodeDecoder& other);
    // Moving takes the decoders and their buffers along; the source is left
    // an empty facade, as the default constructor builds it.
    VexoBarcodeDecoder(VexoBarcodeDecoder&& other) noexcept;
    VexoBarcodeDecoder& operator=(VexoBarcodeDecoder&& other) noexcept;
    ~VexoBarcodeDecoder();

    // The grey path: a luminance frame (a camera's Y plane), decoded by every
    // algorithm; with the HMM algorithms as the colour path decodes the
    // luminance of its pixels.
    //   cropWidth  columns left out, half of them (rounded down) on the left
    //   type       the expected type, tried first (outside 0..3: no preference)
    //   rowOffset  rows between the frame's centre row and the decoded band
    //   curvature  degrees of a cylindrical label; 0 flat, < 0 try every angle
    // Frames that are empty, wider or taller than 65535, or no wider than
    // cropWidth give the reset result.
    void decode(const KiroImageView<unsigned char>* frame, unsigned int cropWidth, DecodeResult& result,
                BCTypes type, short rowOffset, float curvature, bool fillRunInfo);
    // Copies a packed grey frame (rows of width bytes) and runs the grey path on it.
    void decodeGray(const unsigned char* pixels, unsigned int width, unsigned int height, unsigned int cropWidth,
                    DecodeResult& result, BCTypes type, short rowOffset, float curvature, bool fillRunInfo);
    // The colour path; with fillRunInfo it reports per type what it did.
    void decode(const KiroImageView<KiroRGB>* frame, unsigned int cropWidth, DecodeResult& result, BCTypes type,
                short rowOffset, float curvature, bool fillRunInfo);
    // Copies a packed frame of four bytes per pixel (r, g, b, ignored) and runs the colour path on it.
    void decode(const unsigned char* pixels, unsigned int width, unsigned int height, unsigned int cropWidth,
                DecodeResult& result, BCTypes type, short rowOffset, float curvature, bool fillRunInfo);

    // Server retries are not supported: these return false and touch nothing.
    bool decode(ImageByteData* data, DecodeResult& result, ServerRetries retries, int attempt);
    bool decode(ImageByteData* data, DecodeResult& result);

    DecodeAlgorithm getAlgorithm() const { return algorithm; }
    // The numbers the HMM decoders' beliefs combined into on the last frame,
    // whether or not a reading was taken from them (two numbers that score
    // alike give none), best first per type, with the symbol's guards as
    // fractions of the frame's width: for a check of each against the
    // signal as a whole. EAN-13 numbers have all 13 digits (a UPC-A number
    // its leading 0). Empty after a frame the HMM decoders did not read.
    struct HmmCandidate {
        BCTypes type = BCT_NONE;
        std::string number;
        float score = 0.0f;
        float leftPos = 0.0f, rightPos = 0.0f;
    };
    std::vector<HmmCandidate> hmmCandidates() const;
    // False when the algorithm runs the HMM decoder and its model files
    // could not be read whole; the facade then reads as without them.
    bool modelsLoaded() const;

private:
    // The pipeline of every algorithm on a colour (KiroRGB) or grey (unsigned
    // char) frame: the scan-line decoder reads the working view (the frame
    // less its cropped columns), the HMM path the whole frame.
    template <typename P>
    void decodePipeline(const KiroImageView<P>& frame, const KiroImageView<P>& working, DecodeResult& result,
                        BCTypes type, short rowOffset, float curvature, bool fillRunInfo);

    DecodeAlgorithm algorithm;
    std::unique_ptr<BarcodeDecoder<float>> scanLineDecoder;
    std::unique_ptr<HMMBarcodeMultiDecoder> hmmDecoder; // the HMM algorithms only
    std::unique_ptr<KiroImage<KiroRGB>> rgbFrame;
    std::unique_ptr<KiroImage<unsigned char>> grayFrame;
    std::unique_ptr<TempDecodeData<float>> tempData; // scratch of the HMM path
};
