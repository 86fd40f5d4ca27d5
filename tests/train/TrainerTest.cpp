// The trainer's output: the same seed gives the same bytes whatever the
// thread count, and the files hold what the decoder expects of them.
#include "train/ModelTrainer.h"
#include "train/TrainingPlan.h"
#include "train/WindowSampler.h"

#include "models/BlurDetector.h"
#include "models/NPDistribution.h"
#include "models/SymbolTemplateSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// A run smaller still than --quick, so that the test takes about a second.
train::TrainingPlan tinyPlan(uint64_t seed, unsigned threads) {
    // Seed and thread count come in separately, so two plans can differ in just one of them. What
    // is not overridden here, the blur levels among them, stays as the quick plan sets it.
    train::TrainingPlan plan = train::quickPlan(seed);
    plan.windowsPerTemplate = 60;
    plan.framesPerType = 12;
    plan.classifierSteps = 20;
    plan.threads = threads;
    return plan;
}

// A file that cannot be opened gives an empty string, not an error, so callers have to check for
// emptiness themselves.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates the folder first, because writeModels fails on a missing one. The check is EXPECT, since
// ASSERT cannot be used in a function that returns a value; the path is therefore returned even
// when writing failed.
std::string writeTo(const train::TrainedModels& models, const std::string& name) {
    const std::string dir = std::string(VEXO_BINARY_DIR) + "/" + name;
    std::filesystem::create_directories(dir);
    std::string error;
    EXPECT_TRUE(train::writeModels(models, dir, &error)) << error;
    return dir;
}

// The first two runs differ only in threads (1 and 3), the last two only in seed (5 and 6), so
// each comparison below tests one cause.
TEST(Trainer, SameSeedSameBytesWhateverTheThreads) {
    const std::string a = writeTo(train::trainModels(tinyPlan(5, 1)), "train-one-thread");
    const std::string b = writeTo(train::trainModels(tinyPlan(5, 3)), "train-three-threads");
    const std::string c = writeTo(train::trainModels(tinyPlan(6, 3)), "train-other-seed");
    for (const char* file : {train::templateFileName, train::blurFileName}) {
        const std::string bytes = fileBytes(a + "/" + file);
        // Without this, two unreadable files would compare equal and pass.
        EXPECT_FALSE(bytes.empty()) << file;
        EXPECT_EQ(bytes, fileBytes(b + "/" + file)) << file;
        // Guards against output that is constant or ignores the seed, which the equality above
        // would accept.
        EXPECT_NE(bytes, fileBytes(c + "/" + file)) << file;
    }
}

TEST(Trainer, FilesHoldEveryTemplateAndModel) {
    const train::TrainingPlan plan = tinyPlan(9, 2);
    const std::string dir = writeTo(train::trainModels(plan), "train-contents");
    // The three sets lie one after another in a single stream, so they must be loaded in this
    // order.
    std::ifstream in(dir + "/" + train::templateFileName, std::ios::binary);
    NPDistribution<float, float> skipped;
    SymbolTemplateSet<float> symbols, guards;
    std::string error;
    ASSERT_TRUE(skipped.load(in, &error)) << error;
    ASSERT_TRUE(symbols.load(in, &error)) << error;
    ASSERT_TRUE(guards.load(in, &error)) << error;
    // Nothing may follow the guard templates.
    EXPECT_EQ(in.peek(), std::char_traits<char>::eof());

    const size_t levels = plan.blurLevels.size();
    // One template for each code at each level: three levels would make 102 symbol templates and 6
    // guard templates.
    ASSERT_EQ(symbols.get_n_templates(), 34 * levels);
    ASSERT_EQ(guards.get_n_templates(), 2 * levels);
    // The index is built before the lookups by code and level below.
    symbols.build_symbol_index();
    guards.build_symbol_index();
    // Compared exactly and in order, so the levels must survive the file without rounding.
    EXPECT_EQ(symbols.get_blurs(), plan.blurLevels);
    EXPECT_EQ(guards.get_blurs(), plan.blurLevels);

    for (unsigned level = 0; level < levels; ++level) {
        for (unsigned code = 0; code < 34; ++code) {
            const SymbolTemplate<float>* t = symbols.get_symbol_template(code, level);
            ASSERT_EQ(t->get_symbol_id(), int(code));
            EXPECT_EQ(t->get_left_padding(), t->get_right_padding());
        }
        for (unsigned id = 0; id < 2; ++id) {
            const SymbolTemplate<float>* g = guards.get_symbol_template(id, level);
            ASSERT_EQ(g->get_symbol_id(), int(id));
            // One sample per module over the guard and both paddings.
            EXPECT_EQ(g->get_n_samples(), unsigned(3 + g->get_left_padding() + g->get_right_padding()));
            // Equal paddings centre the guard: with 2 on each side there are 7 samples, the
            // guard's modules at indices 2 to 4.
            EXPECT_EQ(g->get_left_padding(), g->get_right_padding());
        }
    }
    // Means well inside 0 .. 255 and distributions covering it without an
    // empty bin (an empty bin would score minus infinity).
    for (const SymbolTemplateSet<float>* set : {&symbols, &guards})
        for (const SymbolTemplate<float>& t : set->get_templates())
            for (unsigned i = 0; i < t.get_n_samples(); ++i) {
                EXPECT_GT(t.get_mean()[i], 20.0f);
                EXPECT_LT(t.get_mean()[i], 235.0f);
                const NPDistribution<float, float>& d = t.get_distributions()[i];
                ASSERT_EQ(d.min, 0.0f);
                ASSERT_EQ(d.max, 255.0f);
                for (unsigned b = 0; b < d.get_n_bins(); ++b)
                    ASSERT_TRUE(std::isfinite(d[b])) << t.get_name();
            }

    BlurDetector detector(1);
    ASSERT_TRUE(detector.load((dir + "/" + train::blurFileName).c_str(), &error)) << error;
    for (const char* name : {"ALL_EAN13", "ALL_EAN8", "ALL_UPCE", "ALL_ALL"}) {
        // Stops the test here if the name is missing, as at() would throw.
        ASSERT_EQ(detector.get_models().count(name), 1u) << name;
        const BlurDetector::BlurModel& m = detector.get_models().at(name);
        EXPECT_FALSE(m.is_classifier());
        EXPECT_EQ(m.n_features, BlurDetector::numFeatures);
    }
    ASSERT_EQ(detector.get_models().count("ALL_ENC"), 1u);
    const BlurDetector::BlurModel& enc = detector.get_models().at("ALL_ENC");
    EXPECT_TRUE(enc.is_classifier());
    // The order of the names counts too, not just their presence.
    EXPECT_EQ(enc.class_names, (std::vector<std::string>{"EAN13", "EAN8", "UPCE"}));
}

// An untrained, default-constructed set is enough here, and the folder is deliberately not
// created.
TEST(Trainer, WritingToAMissingFolderFails) {
    train::TrainedModels empty;
    std::string error;
    EXPECT_FALSE(train::writeModels(empty, std::string(VEXO_BINARY_DIR) + "/no/such/folder", &error));
    EXPECT_NE(error.find("cannot write"), std::string::npos);
}

} // namespace
