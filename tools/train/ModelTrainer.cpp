/*
 * Runs the training from a plan to two model files. trainModels() first learns the templates, one
 * job per blur level and code or guard, then fits the blur models on rendered frames, and
 * writeModels() saves both. The random work runs through parallelFor(), where each item seeds its
 * own generator and fills its own slot; the slots are then read in index order on the calling
 * thread. The models are therefore the same for any thread count.
 */
#include "train/ModelTrainer.h"

#include "train/BlurSamples.h"
#include "train/LinearModels.h"
#include "train/ParallelFor.h"
#include "train/SymbolCodes.h"
#include "train/TemplateLearner.h"
#include "train/WindowSampler.h"

#include "models/NPDistribution.h"

#include <cmath>
#include <fstream>

namespace train {

namespace {

using synth::SymbolType;

// Distinct random streams per stage and work item, from the run's seed.
uint64_t streamSeed(uint64_t seed, uint64_t stage, uint64_t item) {
    // The stage sits above bit 48 and the item below it, so the two do not overlap while items
    // stay under 2^48. The shifts and multiplications then spread neighbouring items into
    // unrelated seeds.
    uint64_t z = seed * 0x9E3779B97F4A7C15ull ^ (stage << 48) ^ item;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

struct TemplateJob {
    bool guard = false;
    int id = 0; // symbol code, or guard id
    float level = 0;
};

// The same generator draws the windows and then goes on into learnTemplate(), so the window count
// also affects what the learner draws.
SymbolTemplate<float> runJob(const TemplateJob& job, int windows, uint64_t seed) {
    synth::Random rng(seed);
    std::vector<std::vector<float>> samples;
    samples.reserve(size_t(windows));
    for (int i = 0; i < windows; ++i)
        samples.push_back(job.guard ? guardWindow(job.id, job.level, rng)
                                    : symbolWindow(job.id, job.level, rng));
    TemplateHeader h;
    h.id = job.id;
    h.blur = job.level;
    if (job.guard) {
        h.symbol = job.id == 0 ? '<' : '>';
        h.encoding = 3;
        // The padding in the header must be the one the window functions use, guardPadding here
        // and symbolPadding below.
        h.leftPadding = h.rightPadding = guardPadding;
    } else {
        const CodeInfo info = codeInfo(job.id);
        h.symbol = info.symbol;
        h.encoding = info.encoding;
        h.leftPadding = h.rightPadding = symbolPadding;
        // The decoder's default template gain sigma.
        h.gainSigma = 0.25f;
    }
    return learnTemplate(h, samples, rng);
}

void trainTemplates(const TrainingPlan& plan, TrainedModels& out, const Progress& progress) {
    std::vector<TemplateJob> jobs;
    // A job's index is also its random stream. Symbol jobs come first, so an added blur level
    // shifts the index of every guard job and changes its samples.
    for (float level : plan.blurLevels)
        for (int code = 0; code < numCodes; ++code) jobs.push_back({false, code, level});
    for (float level : plan.blurLevels)
        for (int id = 0; id < 2; ++id) jobs.push_back({true, id, level});
    // Sized before the threads start, so each job assigns to an existing element and the vector
    // does not reallocate.
    std::vector<SymbolTemplate<float>> learned(jobs.size());
    size_t done = 0;
    parallelFor(
        jobs.size(), plan.threads,
        [&](size_t i) { learned[i] = runJob(jobs[i], plan.windowsPerTemplate, streamSeed(plan.seed, 1, i)); },
        [&] {
            if (progress) progress("templates", ++done, jobs.size());
        });
    // Added here and not inside the jobs, so the sets are filled by one thread and in job order.
    for (size_t i = 0; i < jobs.size(); ++i)
        (jobs[i].guard ? out.guards : out.symbols).add_template(learned[i]);
}

void trainBlurModels(const TrainingPlan& plan, TrainedModels& out, const Progress& progress) {
    const SymbolType types[] = {SymbolType::EAN13, SymbolType::UPCA, SymbolType::EAN8, SymbolType::UPCE};
    // Samples lie in four equal blocks, one per type: with 100 frames a type, sample 250 has index
    // 250 / 100 = 2, EAN8. The minimum of 2 matches the two rows a fit needs below.
    const size_t perType = size_t(std::max(plan.framesPerType, 2));
    std::vector<BlurSample> samples(4 * perType);
    size_t done = 0;
    parallelFor(
        samples.size(), plan.threads,
        [&](size_t i) { samples[i] = drawBlurSample(types[i / perType], streamSeed(plan.seed, 2, i)); },
        [&] {
            if (progress) progress("blur frames", ++done, samples.size());
        });

    // Class of a sample: the decoder's type codes (UPC-A reads as EAN-13).
    auto classOf = [](SymbolType t) {
        return t == SymbolType::EAN8   ? EAN8
               : t == SymbolType::UPCE ? UPCE
                                       : EAN13;
    };
    // The position of a name is the class number that classOf() must return for it, and the
    // classifier's name list below keeps the same order.
    const char* names[] = {"ALL_EAN13", "ALL_EAN8", "ALL_UPCE"};
    FeatureRows all;
    std::vector<double> allTargets;
    std::vector<int> labels;
    for (int cls = 0; cls < 3; ++cls) {
        FeatureRows rows;
        std::vector<double> targets;
        for (const BlurSample& s : samples) {
            // Samples whose frame gave no features are dropped here, so a class can end up with
            // fewer rows than were drawn.
            if (s.features.empty() || classOf(s.type) != cls) continue;
            rows.push_back(s.features);
            // The regression learns the logarithm of the blur level, so its errors are relative
            // ones; sigma must be above zero.
            targets.push_back(std::log(blurLevelPerSigma * s.sigma));
            all.push_back(s.features);
            allTargets.push_back(targets.back());
            labels.push_back(cls);
        }
        // A class with fewer than two rows gets no model of its own, though its row still counts
        // in the shared fits.
        if (rows.size() >= 2) out.blur.set_model(fitRegression(names[cls], rows, targets));
    }
    if (all.size() < 2) return;
    out.blur.set_model(fitRegression("ALL_ALL", all, allTargets));
    // The classifier is one long call without ticks, so the stage is shown at 0 of 1 before it
    // starts.
    if (progress) progress("type classifier", 0, 1);
    out.blur.set_model(
        fitClassifier("ALL_ENC", all, labels, {"EAN13", "EAN8", "UPCE"}, plan.classifierSteps));
    if (progress) progress("type classifier", 1, 1);
}

} // namespace

TrainedModels trainModels(const TrainingPlan& plan, const Progress& progress) {
    TrainedModels out;
    trainTemplates(plan, out, progress);
    trainBlurModels(plan, out, progress);
    return out;
}

// Writes the templates first; if the blur file then fails, the template file stays on disk. The
// error pointer may be null.
bool writeModels(const TrainedModels& models, const std::string& dir, std::string* error) {
    const std::string templatePath = dir + "/" + templateFileName;
    const std::string blurPath = dir + "/" + blurFileName;
    {
        std::ofstream out(templatePath, std::ios::binary | std::ios::trunc);
        // The file starts with a distribution record that readers skip.
        NPDistribution<float, float> unused;
        unused.set_domain(0.0f, 255.0f, 1);
        // The order is part of the format: the distribution record, the symbols, then the guards.
        // The chain stops at the first failure.
        const bool ok = out && unused.save(out) && models.symbols.save(out) && models.guards.save(out);
        // Closed before the check, so that a failed flush of the last bytes counts as well.
        out.close();
        if (!ok || !out) {
            if (error) *error = "cannot write " + templatePath;
            return false;
        }
    }
    if (!models.blur.save(blurPath.c_str())) {
        if (error) *error = "cannot write " + blurPath;
        return false;
    }
    return true;
}

} // namespace train
