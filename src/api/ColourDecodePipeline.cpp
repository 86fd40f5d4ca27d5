// The pipeline of the facade's hybrid and HMM algorithms, for colour and grey
// frames alike: the scan-line decoder first (except for DECODE_HMM), then the
// HMM decoder for the types whose blur estimate lies in the window where it
// reads better, then one result out of all that were made. A grey frame is
// taken as the luminance that the colour path computes from its pixels.

#include "api/VexoBarcodeDecoder.h"

#include "api/RunRecords.h"
#include "hmm/HMMBarcodeMultiDecoder.h"
#include "hmm/QuietZones.h"
#include "hmm/TempDecodeData.h"
#include "scanline/BarcodeDecoder.h"
#include "symbology/BCDTypes.h"

#include <algorithm>


using namespace vexo;

namespace {

// The most a quiet zone may vary, as a share of the contrast of the bars.
constexpr float quietZoneShare = 0.4f;

// Steps of the pipeline after the run records are set up; true when a valid
// reading was copied into result, otherwise the results made went to choice.
struct ColourSteps {
    DecodeAlgorithm algorithm;
    BarcodeDecoder<float>& scanLine;
    HMMBarcodeMultiDecoder& hmm;
    TempDecodeData<float>& temp;
    RunRecords& records;
    ResultChoice& choice;
    bool prepared = false; // the HMM signal of this frame is in temp
    int32_t scanLineType = -1; // the type of the scan-line decoder's unsettled reading, -1 for none

    // The scan-line attempt of the hybrid algorithm; true when it settles the
    // frame (result then holds its reading, valid or not). On a blurred frame
    // the scan-line decoder's valid readings are now and then wrong (1/7 and
    // 2/8 swaps that keep the check digit), so the HMM decoder checks them.
    // An EAN-8 or UPC-E reading first needs quiet zones beside it (the cheap
    // test, and one read from part of an EAN-13 fails it). Past
    // scanLineBlurLimit a reading is merely promising and the HMM path
    // decides (an EAN-8 reading, which that path does not decode, stands
    // when the HMM decoder reads the same number). Below it a short reading
    // must not read as the other short type too, and inside the HMM's window
    // a reading that the HMM decoder reads as another valid number, as any
    // type, or a short reading that the HMM decoder of its type does not
    // read, stands for neither.
    template <typename P>
    bool scanLineRead(const KiroImageView<P>& frame, const KiroImageView<P>& working, DecodeResult& result,
                      BCTypes type, short rowOffset, float curvature)
    {
        DecodeResult scanned;
        scanLine.decode(working, scanned, type, rowOffset, curvature, {});
        scanned.usedWholeImageWidth = false;
        bool settled = scanned.valid;
        if (scanned.valid) {
            const BCDTypes readType = bcTypeToBCDType(scanned.bcType);
            const float blur = blurOf(frame, rowOffset, readType);
            const bool shortType = readType != EAN13;
            if (shortType && !quietBeside(scanned, frame, working)) {
                scanned.valid = false;
                settled = false;
            } else if (blur > scanLineBlurLimit) {
                scanned.valid = readType == EAN8 && hmmReading(EAN8, blur).barcode == scanned.barcode;
                settled = scanned.valid;
            } else if (shortType && otherShortTypeReads(scanned, readType, working, type, rowOffset, curvature)) {
                scanned.valid = false;
                settled = false;
            } else if (blur > lowerBlurBound && hmmDisagrees(scanned, readType)) {
                scanned.valid = false;
            }
        }
        if (!settled) {
            scanLineType = scanned.bcType;
            choice.offer(scanned);
            return false;
        }
        for (RunRecord& record : records) {
            record.decision = 0;
            record.considered = true;
        }
        result = scanned;
        return true;
    }

    // Whether a short symbol (EAN-8, UPC-E) that the scan-line decoder read
    // has quiet zones beside it in the HMM signal: one read from part of a
    // longer symbol has bars there. The signal's own contrast between the
    // bars sets the level; working is the frame less its cropped columns.
    template <typename P>
    bool quietBeside(const DecodeResult& scanned, const KiroImageView<P>& frame, const KiroImageView<P>& working)
    {
        if (!scanned.hasBounds || temp.stage <= 2) return true;
        const float crop = float((frame.width - working.width) / 2);
        const float left = crop + scanned.leftPos * float(working.width);
        const float right = crop + scanned.rightPos * float(working.width);
        const float modules = bcTypeToBCDType(scanned.bcType) == EAN8 ? 67.0f : 51.0f;
        const KiroImageView<float>& s = temp.signal;
        if (!(left >= 0.0f && right < float(s.width) && right > left)) return true;
        const auto [lo, hi] = std::minmax_element(s.data + size_t(left), s.data + size_t(right) + 1);
        return quietZonesLevel(s, left, right, (right - left) / modules, quietZoneShare * (*hi - *lo));
    }

    // Whether the scan-line decoder also reads the other short type, as
    // another number: an EAN-8 and a UPC-E over the same bars are now and
    // then both valid, and then neither is to be trusted.
    template <typename P>
    bool otherShortTypeReads(const DecodeResult& scanned, BCDTypes readType, const KiroImageView<P>& working,
                             BCTypes type, short rowOffset, float curvature)
    {
        DecodeResult other;
        scanLine.decode(working, other, type, rowOffset, curvature, {readType == EAN8 ? UPCE : EAN8});
        return other.valid && other.barcode != scanned.barcode;
    }

    // Prepares the HMM signal (kept for the HMM path) and estimates its blur
    // with the model of the type read; -1 without an estimate.
    template <typename P>
    float blurOf(const KiroImageView<P>& frame, short rowOffset, BCDTypes readType)
    {
        hmm.prepare_signal(frame, rowOffset, temp);
        prepared = true;
        if (temp.stage <= 3) return -1.0f;
        return hmm.get_blur_detector().detect_blur(temp.blurFeatures, readType);
    }

    // Whether the HMM decoder reads the frame as another valid number, as any
    // type, or, for a short symbol, does not read it as its own type: blurred,
    // the scan-line decoder now and then reads a symbol as another type over
    // the same bars (an EAN-8 as a UPC-E, an EAN-13 as an EAN-8 and the
    // reverse, a UPC-A's whole width as a UPC-E whose modules are its bar
    // pairs). A short symbol that the scan-line decoder reads in this window
    // the HMM decoder reads too.
    bool hmmDisagrees(const DecodeResult& scanned, BCDTypes readType)
    {
        for (BCDTypes t : {EAN13, UPCE, EAN8}) {
            const DecodeResult check = hmmReading(t, hmm.get_blur_detector().detect_blur(temp.blurFeatures, t));
            if (check.valid && check.barcode != scanned.barcode) return true;
            if (t == readType && readType != EAN13 && !check.valid) return true;
        }
        return false;
    }

    bool scanLineTakesAnotherType(BCDTypes type) const
    {
        return scanLineType != -1 && bcTypeToBCDType(scanLineType) != type;
    }

    // The HMM decoder's valid reading of the prepared frame as this type, or
    // an invalid result.
    DecodeResult hmmReading(BCDTypes readType, float blur)
    {
        DecodeResult check;
        HMMBarcodeDecoder* decoder = hmm.get_decoder(readType);
        if (decoder == nullptr || temp.stage <= 3) return check;
        temp.blur = blur;
        temp.blurHint = false;
        temp.stage = 5;
        decoder->decode(check, temp);
        if (!check.valid) check.barcode.clear();
        return check;
    }

    void decide()
    {
        for (RunRecord& record : records) {
            if (!record.enabled) {
                record.decision = 0;
                continue;
            }
            if (hmm.get_decoder(record.type) == nullptr) {
                record.decision = -1;
                continue;
            }
            float estimate = -1.0f;
            if (temp.stage > 3) {
                estimate = hmm.get_blur_detector().detect_blur(temp.blurFeatures, record.type);
                temp.blurHint = false;
                temp.blur = estimate;
                temp.stage = 5;
            }
            record.blur = estimate;
            record.decision = algorithm == DECODE_HMM ? 1 : hybridDecision(estimate);
        }
    }

    // The HMM decodes per type, EAN-13 first. A short symbol's reading is not
    // valid where the EAN-13 decoder came close to reading the same signal
    // (a promising reading), or where the scan-line decoder's attempt took
    // the bars for another type: the short templates then fit a longer
    // symbol's bar pairs as their modules, and which type the bars hold is
    // open.
    bool hmmRead(DecodeResult& result)
    {
        bool longerPromising = false;
        for (RunRecord& record : records) {
            if (record.decision == -1) continue;
            record.considered = true;
            if (record.decision != 1) continue;
            temp.blur = record.blur;
            DecodeResult decoded;
            hmm.get_decoder(record.type)->decode(decoded, temp);
            decoded.usedWholeImageWidth = true;
            if (record.type == EAN13) longerPromising = decoded.promising && !decoded.valid;
            else if (longerPromising || scanLineTakesAnotherType(record.type)) decoded.valid = false;
            if (decoded.valid) {
                result = decoded;
                return true;
            }
            choice.offer(decoded);
        }
        return false;
    }
};

} // namespace

template <typename P>
void VexoBarcodeDecoder::decodePipeline(const KiroImageView<P>& frame, const KiroImageView<P>& working,
                                        DecodeResult& result, BCTypes type, short rowOffset, float curvature,
                                        bool fillRunInfo)
{
    result.reset();
    if (hmmDecoder)
        for (BCDTypes t : {EAN13, UPCE, EAN8})
            if (HMMBarcodeDecoder* d = hmmDecoder->get_decoder(t)) d->clear_candidates();
    if (algorithm == DECODE_SCANLINE && scanLineDecoder) {
        scanLineDecoder->decode(working, result, type, rowOffset, curvature, {});
        result.usedWholeImageWidth = false;
        return;
    }
    if ((algorithm != DECODE_HYBRID && algorithm != DECODE_HMM) || !scanLineDecoder || !hmmDecoder || !tempData)
        return;

    RunRecords records = makeRunRecords(algorithm);
    ResultChoice choice;
    ColourSteps steps{algorithm, *scanLineDecoder, *hmmDecoder, *tempData, records, choice};
    bool read =
        algorithm == DECODE_HYBRID && steps.scanLineRead(frame, working, result, type, rowOffset, curvature);
    if (!read) {
        // The HMM path reads the whole frame: cropWidth does not reach it.
        if (!steps.prepared) hmmDecoder->prepare_signal(frame, rowOffset, *tempData);
        steps.decide();
        read = steps.hmmRead(result);
    }
    if (!read) result = choice.chosen();
    if (fillRunInfo) fillRunInfos(records, result);
}

template void VexoBarcodeDecoder::decodePipeline<KiroRGB>(const KiroImageView<KiroRGB>&,
                                                          const KiroImageView<KiroRGB>&, DecodeResult&, BCTypes,
                                                          short, float, bool);
template void VexoBarcodeDecoder::decodePipeline<unsigned char>(const KiroImageView<unsigned char>&,
                                                                const KiroImageView<unsigned char>&, DecodeResult&,
                                                                BCTypes, short, float, bool);
