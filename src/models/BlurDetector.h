#pragma once

#include "symbology/BCDTypes.h"

#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <cstddef>
#include <string>
#include <vector>

// Estimates how blurred the one-dimensional signal of a frame is: the signal's
// brightness is levelled between the two quiet zones, 35 features are taken
// from it (autocorrelations and first-difference statistics) and a log-linear
// regression model chosen by barcode type maps them to a blur level on the
// scale of the symbol templates. The models come from the blur model file,
// which may also hold linear classifiers of the barcode type.
//
// Barcode types are the decoders' type codes: 0 EAN-13, 1 EAN-8, 2 UPC-E; any
// other value asks for the general model.
class BlurDetector {
public:
    // One named model of the blur model file.
    struct BlurModel {
        std::string name;
        int32_t model_type = 0; // 1: classifier; anything else: regression
        int32_t n_features = 0;
        int32_t n_classes = 0;
        std::vector<std::string> class_names;
        std::vector<float> feature_means;
        float intercept = 0;
        std::vector<float> weights;
        // Per class: n_features weights, then the bias.
        std::vector<std::vector<float>> class_weights;

        bool is_classifier() const { return model_type == 1; }
    };

    static constexpr int numFeatures = 35;
    static constexpr int autocorrelationLags = 30;

    explicit BlurDetector(unsigned char device_profile = 0) : device_profile(device_profile) {}

    // Reads a blur model file and adds its models (a model replaces one of the
    // same name). False when the file cannot be opened, or when it cannot be
    // read whole or holds a model that cannot be used; such a file adds
    // nothing, as if it were missing, and error (when given) says what was
    // wrong. A file that ends inside a model's name drops that record only.
    bool load(const char* path, std::string* error = nullptr);
    bool load(std::istream& in, std::string* error = nullptr);
    // Writes every model, in name order, in the layout load() reads. False for
    // a model whose sizes disagree or whose name holds a zero byte.
    bool save(std::ostream& out) const;
    bool save(const char* path) const;

    const std::map<std::string, BlurModel>& get_models() const { return models; }
    void set_model(const BlurModel& model) { models[model.name] = model; }

    // Normalises signal in place and fills features (35 entries). Computes
    // nothing and returns false for fewer than three samples, a left peak that
    // is not before the right peak, or a peak of value 0.
    bool compute_features(std::vector<float>& signal, float left, float right,
                          std::vector<float>& features) const;
    // The features of a frame's signal in module units: the span between the
    // first limits is resampled to a fixed grid (SpanResample.h) and the
    // features are taken there, feature 34 then holding the resampled
    // samples per pixel (the pixel grid's own blur, in module units, grows
    // with it). prefix and scaled are scratch. False as for compute_features,
    // and for limits that give no span.
    bool compute_span_features(const float* signal, std::size_t n, float left, float right,
                               std::vector<double>& prefix, std::vector<float>& scaled,
                               std::vector<float>& features) const;
    // Writes features[0 .. lags - 1] (growing features when it is shorter);
    // nothing when the signal has fewer than 2 * lags + 1 samples.
    void compute_autocorrelation(const std::vector<float>& signal, std::vector<float>& features,
                                 int lags) const;

    // The blur estimate, or -1.0 when there is no usable model.
    float detect_blur(const std::vector<float>& features, BCDTypes type) const;
    // The type code the classifier picks, or -1.
    BCDTypes detect_encoding(const std::vector<float>& features) const;

    // Null when no model fits.
    const BlurModel* pick_blur_model(BCDTypes type) const;
    const BlurModel* pick_encoding_model() const;

private:
    uint8_t device_profile = 0;
    std::map<std::string, BlurModel> models;
};
