// The colour path of the facade: the scan-line decoder first (except for
// DECODE_HMM), then the HMM decoder for the types whose blur estimate lies in
// the window where it reads better, then one result out of all that were made.

#include "api/VexoBarcodeDecoder.h"

#include "api/RunRecords.h"
#include "hmm/HMMBarcodeMultiDecoder.h"
#include "hmm/TempDecodeData.h"
#include "scanline/BarcodeDecoder.h"
#include "symbology/BCDTypes.h"


using namespace vexo;

namespace {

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

    // The scan-line attempt of the hybrid algorithm. On a frame blurred past
    // kScanLineBlurLimit the scan-line decoder's valid readings are now and
    // then wrong (1/7 and 2/8 swaps that keep the check digit), so there its
    // reading is offered as merely promising and the HMM path decides.
    bool scanLineRead(const KiroImageView<KiroRGB>& frame, const KiroImageView<KiroRGB>& working,
                      DecodeResult& result, BCTypes type, short rowOffset, float curvature)
    {
        DecodeResult scanned;
        scanLine.decode(working, scanned, type, rowOffset, curvature, {});
        scanned.usedWholeImageWidth = false;
        const BCDTypes readType = bcTypeToBCDType(scanned.bcType);
        if (scanned.valid && tooBlurredForScanLine(frame, rowOffset, readType))
            scanned.valid = readType == EAN8 && hmmAgrees(scanned);
        if (!scanned.valid) {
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

    // Prepares the HMM signal (kept for the HMM path) and asks whether its
    // blur, as the model of the type read sees it, is past the scan-line limit.
    bool tooBlurredForScanLine(const KiroImageView<KiroRGB>& frame, short rowOffset, int32_t readType)
    {
        hmm.prepare_signal(frame, rowOffset, temp);
        prepared = true;
        if (temp.stage <= 3) return false;
        return hmm.get_blur_detector().detect_blur(temp.blurFeatures, readType) > scanLineBlurLimit;
    }

    // The hybrid algorithm does not run the HMM decoder for EAN-8 on its
    // own; a blurred EAN-8 reading of the scan-line decoder stands when the
    // HMM decoder reads the same number from the frame.
    bool hmmAgrees(const DecodeResult& scanned)
    {
        HMMBarcodeDecoder* decoder = hmm.get_decoder(EAN8);
        if (decoder == nullptr || temp.stage <= 3) return false;
        temp.blur = hmm.get_blur_detector().detect_blur(temp.blurFeatures, EAN8);
        temp.blurHint = false;
        temp.stage = 5;
        DecodeResult check;
        decoder->decode(check, temp);
        return check.valid && check.barcode == scanned.barcode;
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

    bool hmmRead(DecodeResult& result)
    {
        for (RunRecord& record : records) {
            if (record.decision == -1) continue;
            record.considered = true;
            if (record.decision != 1) continue;
            temp.blur = record.blur;
            DecodeResult decoded;
            hmm.get_decoder(record.type)->decode(decoded, temp);
            decoded.usedWholeImageWidth = true;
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

void VexoBarcodeDecoder::decodeColour(const KiroImageView<KiroRGB>& frame, const KiroImageView<KiroRGB>& working,
                                      DecodeResult& result, BCTypes type, short rowOffset, float curvature,
                                      bool fillRunInfo)
{
    result.reset();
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
