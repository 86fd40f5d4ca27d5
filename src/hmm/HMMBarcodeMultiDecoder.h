#pragma once

#include "hmm/HMMBarcodeDecoder.h"
#include "hmm/HMMBarcodeParameters.h"
#include "hmm/HMMBarcodePreprocessor.h"
#include "models/BlurDetector.h"
#include "models/SymbolTemplateSet.h"
#include "symbology/BCDTypes.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// Everything the HMM path shares between barcode types: the parameters, the
// preprocessor, the blur detector and the two template sets read from the
// model files at construction, and one decoder per requested type.
//
// A template file that cannot be opened is reported to the log sink
// (vexo/Log.h) and leaves both template sets empty; the decoders are built all the same and
// then find no blur level to decode with. Not copyable or movable: the
// preprocessor and the decoders refer to its members.
class HMMBarcodeMultiDecoder {
public:
    HMMBarcodeMultiDecoder(unsigned char device_profile, const char* template_model_path,
                           const char* blur_model_path, std::vector<BCDTypes> types);
    // The same with a parameter record prepared by the caller (its
    // device_profile is used as the profile).
    HMMBarcodeMultiDecoder(const HMMBarcodeParameters& params, const char* template_model_path,
                           const char* blur_model_path, std::vector<BCDTypes> types);
    HMMBarcodeMultiDecoder(const HMMBarcodeMultiDecoder&) = delete;
    HMMBarcodeMultiDecoder& operator=(const HMMBarcodeMultiDecoder&) = delete;
    ~HMMBarcodeMultiDecoder();

    // The decoder of a type, or null when the type was not requested.
    HMMBarcodeDecoder* get_decoder(BCDTypes type) const;

    // The frame's one-row signal at the band row_offset rows from the centre
    // row, its first limits (temp.stage 3) and its blur features (stage 4,
    // when the signal has usable limits and contrast).
    // P is KiroRGB or unsigned char (a grey frame).
    template <typename P>
    void prepare_signal(const KiroImageView<P>& frame, int row_offset, TempDecodeData<float>& temp);

    // Both template sets and a blur model were read from the model files.
    bool models_loaded() const {
        return templates.get_n_templates() > 0 && guard_templates.get_n_templates() > 0 &&
               !blur_detector.get_models().empty();
    }

    HMMBarcodePreprocessor& get_preprocessor() { return preprocessor; }
    BlurDetector& get_blur_detector() { return blur_detector; }
    const HMMBarcodeParameters& get_params() const { return params; }
    SymbolTemplateSet<float>& get_templates() { return templates; }
    SymbolTemplateSet<float>& get_guard_templates() { return guard_templates; }

private:
    void load_templates();

    uint8_t device_profile;
    std::string template_model_path;
    std::string blur_model_path;
    HMMBarcodeParameters params;
    HMMBarcodePreprocessor preprocessor;
    BlurDetector blur_detector;
    SymbolTemplateSet<float> templates;
    SymbolTemplateSet<float> guard_templates;
    std::map<BCDTypes, std::unique_ptr<HMMBarcodeDecoder>> decoders;
};
