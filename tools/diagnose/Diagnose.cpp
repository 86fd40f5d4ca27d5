#include "diagnose/Diagnose.h"

#include "diagnose/CoutCapture.h"
#include "diagnose/Stages.h"
#include "diagnose/TypeStage.h"
#include "diagnose/VerifyStage.h"
#include "hmm/HMMBarcodeMultiDecoder.h"
#include "hmm/TempDecodeData.h"

#include <memory>

namespace diagnose {

namespace {

// The facade builds its HMM side with parameter set 1 whatever the camera
// profile, and so does the diagnosis, to see what the facade sees.
constexpr unsigned char hmmParameterSet = 1;

// The HMM side with all three types; the library's messages about the model
// files go to notes.
std::unique_ptr<HMMBarcodeMultiDecoder> makeHmm(const Settings& settings, std::vector<std::string>& notes,
                                                std::string& error) {
    CoutCapture capture;
    auto hmm = std::make_unique<HMMBarcodeMultiDecoder>(hmmParameterSet, settings.templates.c_str(),
                                                        settings.blurModel.c_str(),
                                                        std::vector<BCDTypes>{EAN13, UPCE, EAN8});
    for (const std::string& line : capture.lines()) notes.push_back("models: " + line);
    if (hmm->get_templates().get_blurs().empty() || hmm->get_guard_templates().get_blurs().empty())
        error = "the template file " + settings.templates + " holds no usable templates";
    else if (hmm->get_blur_detector().get_models().empty())
        error = "the blur model file " + settings.blurModel + " holds no usable model";
    return error.empty() ? std::move(hmm) : nullptr;
}

} // namespace

std::optional<Diagnosis> diagnoseImage(const std::string& file, const decodetool::LoadedImage& image,
                                       const Settings& settings, std::string& error) {
    Diagnosis d;
    std::unique_ptr<HMMBarcodeMultiDecoder> hmm = makeHmm(settings, d.notes, error);
    if (!hmm) return std::nullopt;

    ColourFrame frame(image);
    d.frame = frameStage(file, image.channels, frame, settings, hmm->get_params());

    TempDecodeData<float> temp;
    hmm->prepare_signal(frame.view(), settings.rowOffset, temp);
    d.signal = signalStage(temp, hmm->get_params());
    d.blur = blurStage(*hmm, temp, settings);
    for (const TypeBlur& blur : d.blur.types) d.types.push_back(decodeType(*hmm, frame.view(), settings.rowOffset, blur));

    d.pipeline = pipelineStage(frame, settings, d.notes);
    d.verify = verifyStage(frame, settings.rowOffset, d.types);
    return d;
}

} // namespace diagnose
