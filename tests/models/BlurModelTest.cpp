/*
 * Builds blur model files in memory, loads them through BlurDetector and checks what it keeps,
 * picks and computes. The fixtures and rawRecord supply the bytes, loaded turns bytes that must
 * parse into a detector, and expectSameModel compares the result field by field. The file tests
 * fix the rules for loading: records follow one another until the stream ends, and a load that
 * fails leaves the detector's models as they were. The detector tests then use small models whose
 * winner or estimate can be worked out by hand.
 */
#include "ModelFixtures.h"

#include "models/ModelFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

using fixtures::classifierModel;
using fixtures::regressionModel;
using Model = BlurDetector::BlurModel;

// For bytes that must load: a refused file fails the calling test here. The profile goes to the
// constructor because it decides which encoding model is picked later.
BlurDetector loaded(const std::string& bytes, unsigned char profile = 0) {
    BlurDetector d(profile);
    std::istringstream in(bytes);
    EXPECT_TRUE(d.load(in));
    return d;
}

// Floats are compared exactly, since storing and reading back a model must not change a bit of
// them.
void expectSameModel(const Model& a, const Model& b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.model_type, b.model_type);
    EXPECT_EQ(a.n_features, b.n_features);
    EXPECT_EQ(a.n_classes, b.n_classes);
    EXPECT_EQ(a.class_names, b.class_names);
    EXPECT_EQ(a.feature_means, b.feature_means);
    EXPECT_EQ(a.intercept, b.intercept);
    EXPECT_EQ(a.weights, b.weights);
    EXPECT_EQ(a.class_weights, b.class_weights);
}

TEST(BlurModelFile, RoundTripAndTruncatedName) {
    const std::vector<Model> models = {regressionModel("ALL_ALL", 0.1f), regressionModel("", -0.3f, 40),
                                       classifierModel("ALL_ENC", {"EAN13", "EAN8", "UPCE"})};
    const std::string bytes = fixtures::saveModels(models);
    for (const std::string& file : {bytes, bytes + "ALL_EA"}) { // ends inside a name: that record is dropped
        const BlurDetector d = loaded(file);
        ASSERT_EQ(d.get_models().size(), 3u);
        for (const Model& m : models) expectSameModel(d.get_models().at(m.name), m);
    }
    std::ostringstream again;
    ASSERT_TRUE(loaded(bytes).save(again));
    EXPECT_EQ(again.str(), bytes);
}

// Two saved files joined end to end are again a valid file. An empty stream is valid too and holds
// no models, which differs from the refusals tested below.
TEST(BlurModelFile, LaterRecordOfTheSameNameWins) {
    const std::string bytes = fixtures::saveModels({regressionModel("ALL_ALL", 1.0f)}) +
                              fixtures::saveModels({regressionModel("ALL_ALL", 2.0f)});
    EXPECT_EQ(loaded(bytes).get_models().at("ALL_ALL").intercept, 2.0f);
    EXPECT_TRUE(loaded("").get_models().empty());
}

// Writes a record field by field with no checks, so that D and K can be values a real model could
// not have. A negative count is written as it is and its loops write nothing. For type 1 each
// class takes D + 1 floats, its weights and then its constant term.
std::string rawRecord(const std::string& name, int32_t type, int32_t D, int32_t K = 0) {
    std::ostringstream out;
    ModelFileWriter w(out);
    w.write_name(name);
    w.write_i32(type);
    w.write_i32(D);
    for (int i = 0; i < D; ++i) w.write_f32(0.0f);
    if (type == 1) {
        w.write_i32(K);
        for (int c = 0; c < K; ++c) w.write_name("EAN13");
        for (int i = 0; i < K * (D + 1); ++i) w.write_f32(0.0f);
    } else {
        w.write_f32(0.0f);
        for (int i = 0; i < D; ++i) w.write_f32(0.0f);
    }
    return out.str();
}

TEST(BlurModelFile, UnusableFilesAddNothing) {
    const std::string good = fixtures::saveModels({regressionModel("ALL_EAN13", 0.5f)});
    const std::string valid = rawRecord("X", 0, 35);
    // Each case puts a good record first, so a loader that stored records as it read them would be
    // caught. Cuts are counted in bytes: the class name case keeps 8 for the name and its zero, 4
    // for the type, 4 for D, 8 for two means, 4 for K, and then 2 letters of the class name, 30 in
    // all.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"cut after the name", good + "ALL_ALL" + std::string(1, '\0') + "\x01\x00"},
        {"cut inside the weights", good + valid.substr(0, valid.size() - 3)},
        {"a zero byte alone", good + std::string(1, '\0')},
        {"34 features", good + rawRecord("ALL_ALL", 0, 34)},
        {"negative features", good + rawRecord("ALL_ALL", 0, -1)},
        {"huge feature count", good + rawRecord("ALL_ALL", 0, 0).substr(0, 12) + "\xff\xff\xff\x7f" + valid},
        {"classifier without classes", good + rawRecord("ALL_ENC", 1, 35, 0)},
        {"negative classes", good + rawRecord("ALL_ENC", 1, 35, -2)},
        {"cut in a class name", good + rawRecord("ALL_ENC", 1, 2, 1).substr(0, 30)},
    };
    for (const auto& c : cases) {
        BlurDetector d;
        d.set_model(regressionModel("KEPT", 0.0f));
        std::istringstream in(c.bytes);
        std::string error;
        EXPECT_FALSE(d.load(in, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        ASSERT_EQ(d.get_models().size(), 1u) << c.what; // as if the file were missing
        EXPECT_EQ(d.get_models().count("KEPT"), 1u);
    }
    // A classifier may read fewer features than the blur models.
    EXPECT_EQ(loaded(rawRecord("ALL_ENC", 1, 3, 2)).get_models().at("ALL_ENC").n_classes, 2);
}

TEST(BlurModelFile, PathsThatGiveNoFile) {
    BlurDetector d;
    std::string error;
    EXPECT_FALSE(d.load(VEXO_BINARY_DIR "/no such blur model", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(d.load(VEXO_BINARY_DIR, &error)); // a directory reads as an error, not as endless records
    EXPECT_TRUE(d.get_models().empty());
    // An estimate is an exponential and so above zero, which leaves -1 free to mean that there is
    // none.
    EXPECT_EQ(d.detect_blur(std::vector<float>(35, 0.0f), EAN13), -1.0f);
}

TEST(BlurModelFile, PipeLoadsTheSame) {
    const std::string bytes =
        fixtures::saveModels({regressionModel("ALL_ALL", 0.1f), classifierModel("ALL_ENC", {"A"})});
    fixtures::PipeBuffer pipe(bytes);
    std::istream in(&pipe);
    BlurDetector d;
    ASSERT_TRUE(d.load(in));
    ASSERT_EQ(d.get_models().size(), 2u);
    expectSameModel(d.get_models().at("ALL_ENC"), classifierModel("ALL_ENC", {"A"}));
}

TEST(BlurDetector, ModelPicking) {
    const BlurDetector both =
        loaded(fixtures::saveModels({regressionModel("ALL_EAN13", 1.0f), regressionModel("ALL_ALL", 2.0f)}));
    EXPECT_EQ(both.pick_blur_model(EAN13)->name, "ALL_EAN13");
    EXPECT_EQ(both.pick_blur_model(UPCE)->name, "ALL_ALL");
    EXPECT_EQ(both.pick_blur_model(BCD_NONE)->name, "ALL_ALL");

    // A lone model serves every type asked for here, whatever its name.
    const BlurDetector single = loaded(fixtures::saveModels({regressionModel("SOMETHING", 1.0f)}));
    for (int32_t type : {0, 1, 2, -1, 7}) EXPECT_EQ(single.pick_blur_model(BCDTypes(type))->name, "SOMETHING");

    const std::string encoders = fixtures::saveModels(
        {classifierModel("IPHONE3G_ENC", {"EAN8"}), classifierModel("ALL_ENC", {"UPCE"})});
    EXPECT_EQ(loaded(encoders, 1).pick_encoding_model()->name, "IPHONE3G_ENC");
    EXPECT_EQ(loaded(encoders, 0).pick_encoding_model()->name, "ALL_ENC");
    // Encoding models get no such fallback: with profile 0 the lone IPHONE3G_ENC is not used.
    const BlurDetector onlyIphone =
        loaded(fixtures::saveModels({classifierModel("IPHONE3G_ENC", {"EAN8"})}), 0);
    EXPECT_EQ(onlyIphone.pick_encoding_model(), nullptr);
    EXPECT_EQ(onlyIphone.detect_encoding(std::vector<float>(35, 0.0f)), BCD_NONE);
    EXPECT_EQ(onlyIphone.get_models().size(), 1u); // asking stores nothing
    EXPECT_EQ(BlurDetector().pick_blur_model(EAN13), nullptr);
}

TEST(BlurDetector, DetectBlur) {
    const Model m = regressionModel("ALL_ALL", 0.25f);
    const BlurDetector d = loaded(fixtures::saveModels({m}));
    // Features equal to the means make the weighted sum zero, leaving the exponential of the
    // intercept.
    EXPECT_EQ(d.detect_blur(m.feature_means, EAN13), std::exp(0.25f));

    std::vector<float> features = m.feature_means;
    features[3] += 10.0f;
    features[30] -= 2.0f;
    // Summed in index order with the intercept added last, because float addition depends on order
    // and the comparison is exact.
    float sum = 0.0f;
    for (int i = 0; i < 35; ++i) sum += (features[i] - m.feature_means[i]) * m.weights[i];
    EXPECT_EQ(d.detect_blur(features, UPCE), std::exp(sum + 0.25f));
    // More features than the model has weights: no estimate.
    EXPECT_EQ(d.detect_blur(std::vector<float>(36, 0.0f), EAN13), -1.0f);
}

TEST(BlurDetector, DetectEncoding) {
    Model m = classifierModel("ALL_ENC", {"UPCE", "EAN13", "EAN8", "OTHER"});
    // Class 1 and class 2 tie above the others: the first of them wins.
    m.class_weights[0].back() = -1.0f;
    m.class_weights[1].back() = 2.0f;
    // A full copy of class 1, so the two tie at 2 and the answer must be EAN13, not EAN8.
    m.class_weights[2] = m.class_weights[1];
    m.class_weights[3].back() = 1.0f;
    BlurDetector d = loaded(fixtures::saveModels({m}));
    const std::vector<float> features = m.feature_means;
    EXPECT_EQ(d.detect_encoding(features), EAN13);

    const struct {
        int winner;
        BCDTypes type;
    } cases[] = {{0, UPCE}, {2, EAN8}, {3, BCD_NONE}};
    for (const auto& c : cases) {
        Model one = m;
        for (auto& w : one.class_weights) w.back() = 0.0f;
        // With the features at their means the constant terms decide, so 3 against 0 makes this
        // class win. Class 3 is named OTHER, which matches no barcode type and gives BCD_NONE.
        one.class_weights[std::size_t(c.winner)].back() = 3.0f;
        d.set_model(one);
        EXPECT_EQ(d.detect_encoding(features), c.type) << c.winner;
    }
    EXPECT_EQ(d.detect_encoding(std::vector<float>(3, 0.0f)), -1); // fewer features than the model reads
}

} // namespace
