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

    // The scan-line attempt of the hybrid algorithm.
    bool scanLineRead(const KiroImageView<KiroRGB>& working, DecodeResult& result, BCTypes type, short rowOffset,
                      float curvature)
    {
        DecodeResult scanned;
        scanLine.decode(working, scanned, type, rowOffset, curvature, {});
        scanned.usedWholeImageWidth = false;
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

    // The one-row signal of the whole frame, its limits and blur features.
    void prepareSignal(const KiroImageView<KiroRGB>& frame, short rowOffset)
    {
        hmm.get_preprocessor().preprocess_and_find_limits(frame, rowOffset, temp);
        if (temp.stage <= 2) return;
        const float* values = temp.signal.row(0);
        temp.signalValues.assign(values, values + temp.signal.width);
        // A signal without usable limits or contrast gets no features and no
        // blur estimate: the frame stays at stage 3.
        if (hmm.get_blur_detector().compute_features(temp.signalValues, temp.leftLimit, temp.rightLimit,
                                                      temp.blurFeatures))
            temp.stage = 4;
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
    bool read = algorithm == DECODE_HYBRID && steps.scanLineRead(working, result, type, rowOffset, curvature);
    if (!read) {
        // The HMM path reads the whole frame: cropWidth does not reach it.
        steps.prepareSignal(frame, rowOffset);
        steps.decide();
        read = steps.hmmRead(result);
    }
    if (!read) result = choice.chosen();
    if (fillRunInfo) fillRunInfos(records, result);
}
