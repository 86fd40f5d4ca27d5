#pragma once
// The stages of a diagnosis that look at the whole frame: the band and the
// scan-line attempt, the HMM signal, the blur estimates, and the facade's
// own decode for comparison.

#include "diagnose/Diagnosis.h"
#include "diagnose/Settings.h"
#include "hmm/HMMBarcodeMultiDecoder.h"
#include "hmm/TempDecodeData.h"
#include "symbology/DecodeResult.h"

#include <string>
#include <vector>

namespace diagnose {

// A decoder's result with its edges turned into pixels of a frame `width` wide.
Reading readingOf(const DecodeResult& result, uint32_t width);

// The frame, the rows the HMM signal averages, and the scan-line decoder's
// attempt on the colour frame.
FrameStage frameStage(const std::string& file, int channels, ColourFrame& frame, const Settings& settings,
                      const HMMBarcodeParameters& params);

// The signal the HMM path prepared in temp.
SignalStage signalStage(const TempDecodeData<float>& temp, const HMMBarcodeParameters& params);

// The blur estimate per type and the colour pipeline's decision on it.
BlurStage blurStage(HMMBarcodeMultiDecoder& hmm, const TempDecodeData<float>& temp,
                    const Settings& settings);

// The facade's colour decode of the frame with its per-type report; what
// the library printed while loading its models goes to notes.
PipelineStage pipelineStage(ColourFrame& frame, const Settings& settings, std::vector<std::string>& notes);

} // namespace diagnose
