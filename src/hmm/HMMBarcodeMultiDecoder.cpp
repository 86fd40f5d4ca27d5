#include "hmm/HMMBarcodeMultiDecoder.h"

#include "hmm/AddOnLimit.h"

#include "hmm/TempDecodeData.h"
#include "log/Log.h"
#include "hmm/TemplateDump.h"
#include "models/NPDistribution.h"

#include <fstream>

HMMBarcodeMultiDecoder::HMMBarcodeMultiDecoder(unsigned char device_profile, const char* template_model_path,
                                               const char* blur_model_path, std::vector<BCDTypes> types)
    : HMMBarcodeMultiDecoder(HMMBarcodeParameters(device_profile), template_model_path, blur_model_path,
                             std::move(types)) {}

HMMBarcodeMultiDecoder::HMMBarcodeMultiDecoder(const HMMBarcodeParameters& parameters,
                                               const char* template_model_path, const char* blur_model_path,
                                               std::vector<BCDTypes> types)
    : device_profile(parameters.device_profile),
      template_model_path(template_model_path ? template_model_path : ""),
      blur_model_path(blur_model_path ? blur_model_path : ""), params(parameters), preprocessor(params),
      blur_detector(device_profile) {
    // A blur model file that cannot be read leaves the detector without
    // models; its estimates then say so (-1), and the hybrid algorithm runs
    // no HMM decode.
    std::string why;
    if (!blur_detector.load(this->blur_model_path.c_str(), &why))
        vexo::logMessage(vexo::LogLevel::Error, "No blur model from '" + this->blur_model_path + "'" +
                                                    (why.empty() ? "" : ": ") + why +
                                                    "; the HMM decoder runs only for DECODE_HMM");
    load_templates();

    templates.build_symbol_index();
    templates.set_fit_sigmas(params.template_gain_sigma, params.template_offset_sigma);
    guard_templates.build_symbol_index();
    guard_templates.set_fit_sigmas(1000.0f, 1000.0f);
    if (params.debug_dump_templates && !params.debug_dir_prefix.empty()) {
        dump_template_distributions(templates, params.debug_dir_prefix + "template");
        dump_template_distributions(guard_templates, params.debug_dir_prefix + "guard_template");
    }

    // A type listed twice keeps the decoder built last.
    for (BCDTypes type : types)
        decoders[type] =
            std::make_unique<HMMBarcodeDecoder>(device_profile, params, type, templates, guard_templates);
}

HMMBarcodeMultiDecoder::~HMMBarcodeMultiDecoder() = default;

namespace {

// Printable text of a message that may quote bytes of a damaged file:
// control and non-ASCII bytes become \xHH, so a sink that writes to a
// terminal or a JSON log gets plain text.
std::string printable(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f) {
            out += char(c);
            continue;
        }
        static const char hex[] = "0123456789abcdef";
        out += "\\x";
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

void reportUnreadable(const std::string& path, const std::string& why) {
    vexo::logMessage(vexo::LogLevel::Error, "Could not load data file: \n\t'" + printable(path) + "'");
    if (!why.empty())
        vexo::logMessage(vexo::LogLevel::Error, "Model file '" + printable(path) + "' rejected: " + printable(why));
}

} // namespace

// The file holds a distribution record (not used), the symbol templates and
// the guard templates. A file that cannot be read whole is rejected whole:
// both sets stay empty, as if the file were missing.
void HMMBarcodeMultiDecoder::load_templates() {
    std::ifstream in(template_model_path, std::ios::binary);
    if (!in) {
        reportUnreadable(template_model_path, "");
        return;
    }
    std::string why;
    NPDistribution<float, float> unused;
    bool loaded = unused.load(in, &why) && templates.load(in, &why);
    if (loaded && params.debug_print_loading)
        vexo::logMessage(vexo::LogLevel::Info, "Loaded " + std::to_string(templates.get_n_templates()) + " symbols");
    loaded = loaded && guard_templates.load(in, &why);
    if (loaded && params.debug_print_loading)
        vexo::logMessage(vexo::LogLevel::Info,
                         "Loaded " + std::to_string(guard_templates.get_n_templates()) + " guards");
    if (loaded) return;
    templates.clear();
    guard_templates.clear();
    reportUnreadable(template_model_path, why.empty() ? "the file ends early" : why);
}

HMMBarcodeDecoder* HMMBarcodeMultiDecoder::get_decoder(BCDTypes type) const {
    const auto it = decoders.find(type);
    return it == decoders.end() ? nullptr : it->second.get();
}

template <typename P>
void HMMBarcodeMultiDecoder::prepare_signal(const KiroImageView<P>& frame, int row_offset,
                                            TempDecodeData<float>& temp) {
    preprocessor.preprocess_and_find_limits(frame, row_offset, temp);
    if (temp.stage <= 2) return;
    // Where an EAN-13 or UPC-A would end before an add-on that the first
    // limits include.
    const float beforeAddOn = rightLimitBeforeAddOn(temp.signal, temp.leftLimit, temp.rightLimit);
    if (beforeAddOn != temp.rightLimit) temp.addOnRightLimit = beforeAddOn;
    // A signal without usable limits or contrast gets no features and no
    // blur estimate: the frame stays at stage 3.
    if (blur_detector.compute_span_features(temp.signal.row(0), temp.signal.width, temp.leftLimit,
                                            temp.rightLimit, temp.spanPrefix, temp.signalValues,
                                            temp.blurFeatures))
        temp.stage = 4;
}

template void HMMBarcodeMultiDecoder::prepare_signal<KiroRGB>(const KiroImageView<KiroRGB>&, int,
                                                              TempDecodeData<float>&);
template void HMMBarcodeMultiDecoder::prepare_signal<unsigned char>(const KiroImageView<unsigned char>&, int,
                                                                    TempDecodeData<float>&);
