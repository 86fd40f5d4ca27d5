/*
 * Builds the decoders an algorithm needs and turns the supported frame layouts into two views, the
 * whole frame and its cropped window, which go to decodePipeline together. The frame overloads
 * share one order: reset the result, refuse a frame that does not fit, then work inside
 * resetOnFailure. Packed frames are first copied into an image the facade keeps for the next call,
 * whereas view frames are used in place. hmmCandidates reads what the last HMM run left in the
 * decoders and in tempData, so it has to be called before the next frame.
 */
#include "api/VexoBarcodeDecoder.h"

#include "api/DecodeWindow.h"
#include "hmm/HMMBarcodeMultiDecoder.h"
#include "hmm/TempDecodeData.h"
#include "image/KiroImage.h"
#include "scanline/BarcodeDecoder.h"

#include <cstddef>
#include <cstring>
#include <exception>
#include <vector>

using namespace vexo;

namespace {

// The private copy of a packed frame, replaced only when the size changes.
template <typename T>
KiroImage<T>& frameCopy(std::unique_ptr<KiroImage<T>>& image, unsigned int width, unsigned int height)
{
    // Width and height are compared, not the area: going from 640 x 480 to 480 x 640 allocates
    // anew although the pixel count is equal.
    if (!image || !image->hasBuffer() || image->width != width || image->height != height)
        image = std::make_unique<KiroImage<T>>(width, height);
    return *image;
}

// A frame too large for the memory at hand gives the reset result, like any
// other frame the decoders cannot take: no exception leaves a decode call.
// Every buffer is replaced only once its successor exists, so the facade
// stays usable for the next frame.
template <typename Decode>
void resetOnFailure(DecodeResult& result, Decode&& decode)
{
    try {
        decode();
    } catch (const std::exception&) {
        // The decode may have filled part of the result before it threw; the reset drops that
        // part.
        result.reset();
    }
}

} // namespace

VexoBarcodeDecoder::VexoBarcodeDecoder() : algorithm(DECODE_HYBRID) {}

VexoBarcodeDecoder::VexoBarcodeDecoder(DecodeAlgorithm algorithm_, const char* templateModelPath,
                                       const char* blurModelPath, int deviceProfile)
    : algorithm(algorithm_)
{
    // Keeps the low byte: 257 becomes profile 1, and -1 becomes 255.
    const auto profile = static_cast<unsigned char>(deviceProfile);
    if (algorithm == DECODE_SCANLINE) {
        scanLineDecoder = std::make_unique<BarcodeDecoder<float>>(profile);
        // hmmDecoder and tempData stay null here, which hmmCandidates() checks before it uses
        // them.
        return;
    }
    if (algorithm != DECODE_HYBRID && algorithm != DECODE_HMM) return; // builds nothing

    // The hybrid algorithm decodes EAN-8 with the HMM only to check a
    // scan-line reading of a blurred frame.
    std::vector<BCDTypes> hmmTypes = {EAN13, UPCE, EAN8};
    // The HMM side always uses its parameter set 1, whatever the camera profile.
    hmmDecoder = std::make_unique<HMMBarcodeMultiDecoder>(1, templateModelPath ? templateModelPath : "",
                                                          blurModelPath ? blurModelPath : "", hmmTypes);
    scanLineDecoder = std::make_unique<BarcodeDecoder<float>>(profile);
    tempData = std::make_unique<TempDecodeData<float>>();
}

// The source's algorithm is not taken over either: a copy of a DECODE_SCANLINE facade reports
// DECODE_HYBRID.
VexoBarcodeDecoder::VexoBarcodeDecoder(const VexoBarcodeDecoder& /*other*/) : VexoBarcodeDecoder() {}

VexoBarcodeDecoder& VexoBarcodeDecoder::operator=(const VexoBarcodeDecoder& /*other*/) { return *this; }

VexoBarcodeDecoder::VexoBarcodeDecoder(VexoBarcodeDecoder&& other) noexcept : VexoBarcodeDecoder()
{
    *this = std::move(other);
}

VexoBarcodeDecoder& VexoBarcodeDecoder::operator=(VexoBarcodeDecoder&& other) noexcept
{
    // Without this test a self-move would run on to the last assignment and leave a facade with
    // another algorithm than its decoders were built for.
    if (this == &other) return *this;
    algorithm = other.algorithm;
    // Each of these assignments also destroys what this facade owned before.
    scanLineDecoder = std::move(other.scanLineDecoder);
    hmmDecoder = std::move(other.hmmDecoder);
    rgbFrame = std::move(other.rgbFrame);
    grayFrame = std::move(other.grayFrame);
    tempData = std::move(other.tempData);
    other.algorithm = DECODE_HYBRID;
    return *this;
}

// Must be defined where the owned types are complete: the header only declares them, and
// unique_ptr needs the full type to delete its object.
VexoBarcodeDecoder::~VexoBarcodeDecoder()
{
    scanLineDecoder.reset();
    hmmDecoder.reset();
    rgbFrame.reset();
    grayFrame.reset();
    tempData.reset();
}

std::vector<VexoBarcodeDecoder::HmmCandidate> VexoBarcodeDecoder::hmmCandidates() const
{
    std::vector<HmmCandidate> out;
    // A signal width of 0 means there is nothing to report, and it would be the divisor of the
    // positions below.
    if (!hmmDecoder || !tempData || tempData->signal.width == 0) return out;
    const float width = float(tempData->signal.width);
    const std::pair<BCDTypes, BCTypes> types[] = {{EAN13, BCT_EAN13}, {UPCE, BCT_UPCE}, {EAN8, BCT_EAN8}};
    for (const auto& [hmmType, type] : types) {
        const HMMBarcodeDecoder* d = hmmDecoder->get_decoder(hmmType);
        if (!d) continue;
        const std::pair<float, float> limits = d->candidate_limits();
        // Candidates of one type share the same limits: 160 and 480 in a signal 640 wide become
        // 0.25 and 0.75. The list is grouped by type in the order of the table above, so its first
        // entry need not have the best score overall.
        for (const HMMBarcodeDecoder::Candidate& c : d->candidates())
            out.push_back({type, c.number, c.score, limits.first / width, limits.second / width});
    }
    return out;
}

void VexoBarcodeDecoder::decode(const KiroImageView<unsigned char>* frame, unsigned int cropWidth,
                                DecodeResult& result, BCTypes type, short rowOffset, float curvature,
                                bool fillRunInfo)
{
    // Comes before the check, so that a refused frame cannot leave the previous frame's reading in
    // the result.
    result.reset();
    if (!viewFits(frame, cropWidth)) return;
    resetOnFailure(result, [&] {
        // Both views point into the caller's pixels, which must stay valid and unchanged until the
        // call returns. For a width of 640 and a cropWidth of 5, the working view starts 2 pixels
        // in and is 635 wide, with the stride unchanged.
        decodePipeline(*frame, workingView(*frame, cropWidth), result, type, rowOffset, finiteCurvature(curvature),
                       fillRunInfo);
    });
}

void VexoBarcodeDecoder::decodeGray(const unsigned char* pixels, unsigned int width, unsigned int height,
                                    unsigned int cropWidth, DecodeResult& result, BCTypes type, short rowOffset,
                                    float curvature, bool fillRunInfo)
{
    result.reset();
    if (!frameFits(pixels, width, height, cropWidth, 1)) return;
    resetOnFailure(result, [&] {
        KiroImage<unsigned char>& copy = frameCopy(grayFrame, width, height);
        // One block copy is enough because packed rows have no padding; a frame with a larger
        // stride has to come in through the view overload.
        std::memcpy(copy.data, pixels, std::size_t(width) * height);
        const KiroImageView<unsigned char> whole(copy);
        decodePipeline(whole, workingView(whole, cropWidth), result, type, rowOffset, finiteCurvature(curvature),
                       fillRunInfo);
    });
}

void VexoBarcodeDecoder::decode(const KiroImageView<KiroRGB>* frame, unsigned int cropWidth, DecodeResult& result,
                                BCTypes type, short rowOffset, float curvature, bool fillRunInfo)
{
    result.reset();
    if (!viewFits(frame, cropWidth)) return;
    resetOnFailure(result, [&] {
        decodePipeline(*frame, workingView(*frame, cropWidth), result, type, rowOffset,
                       finiteCurvature(curvature), fillRunInfo);
    });
}

void VexoBarcodeDecoder::decode(const unsigned char* pixels, unsigned int width, unsigned int height,
                                unsigned int cropWidth, DecodeResult& result, BCTypes type, short rowOffset,
                                float curvature, bool fillRunInfo)
{
    result.reset();
    // The 4 is the size of a packed pixel. With a 32-bit size_t a 40000 x 40000 frame is refused,
    // since its 6.4 billion bytes cannot be counted, and so the offset 4 * i below cannot wrap.
    if (!frameFits(pixels, width, height, cropWidth, 4)) return;
    resetOnFailure(result, [&] {
        KiroImage<KiroRGB>& copy = frameCopy(rgbFrame, width, height); // a new image starts with zero pixels
        const std::size_t count = std::size_t(width) * height;
        for (std::size_t i = 0; i < count; ++i) {
            // Pixel 2, for example, is read from bytes 8 to 10, and byte 11 is skipped.
            const unsigned char* p = pixels + 4 * i;
            copy.data[i] = KiroRGB{p[0], p[1], p[2]};
        }
        const KiroImageView<KiroRGB> whole(copy);
        decodePipeline(whole, workingView(whole, cropWidth), result, type, rowOffset, finiteCurvature(curvature),
                       fillRunInfo);
    });
}

bool VexoBarcodeDecoder::decode(ImageByteData* /*data*/, DecodeResult& /*result*/, ServerRetries /*retries*/,
                                int /*attempt*/)
{
    // Unlike the frame overloads this does not reset the result, so an earlier reading stays in
    // it.
    return false;
}

bool VexoBarcodeDecoder::decode(ImageByteData* /*data*/, DecodeResult& /*result*/) { return false; }

bool VexoBarcodeDecoder::modelsLoaded() const {
    // An algorithm that needs no model files counts as loaded. An empty or moved-from facade is
    // marked DECODE_HYBRID but has no HMM decoder, so it answers false.
    if (algorithm != DECODE_HYBRID && algorithm != DECODE_HMM) return true;
    return hmmDecoder && hmmDecoder->models_loaded();
}
