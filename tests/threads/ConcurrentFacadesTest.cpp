// Eight threads, each with a facade of its own, decode the same frames at
// once; every reading must equal the one a single thread makes. Run under the
// thread sanitizer this also shows that distinct facades share no writable
// state (the library takes no locks).

#include "ThreadFrames.h"

#include "api/VexoBarcodeDecoder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using threads::TestFrame;

// One decode call: which frame, which path and which arguments.
struct Job {
    std::size_t frame = 0;
    bool colour = false;
    BCTypes type = BCT_EAN13;
    short rowOffset = 0;
    float curvature = 0;
    unsigned cropWidth = 0;
};

std::vector<Job> jobsFor(DecodeAlgorithm algorithm) {
    std::vector<Job> jobs;
    const std::size_t frames = threads::mixedFrames().size();
    for (std::size_t f = 0; f < frames; ++f) {
        // The grey path decodes only with the scan-line algorithm; an HMM
        // facade still gets one grey frame to show it stays reset.
        if (algorithm == DECODE_SCANLINE || f == 0) {
            jobs.push_back({f, false, BCT_EAN13, 0, 0.0f, 0});
            jobs.push_back({f, false, BCT_UPCE, 7, -1.0f, 16});
        }
        jobs.push_back({f, true, BCT_EAN13, 0, 0.0f, 0});
        if (algorithm == DECODE_SCANLINE) jobs.push_back({f, true, BCT_EAN8, -5, 30.0f, 3});
    }
    return jobs;
}

DecodeResult run(VexoBarcodeDecoder& facade, const Job& job) {
    const TestFrame& f = threads::mixedFrames()[job.frame];
    DecodeResult r;
    if (job.colour)
        facade.decode(f.rgba.data(), f.width, f.height, job.cropWidth, r, job.type, job.rowOffset,
                      job.curvature, true);
    else
        facade.decodeGray(f.gray.data(), f.width, f.height, job.cropWidth, r, job.type, job.rowOffset,
                          job.curvature, true);
    return r;
}

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every field of two results, floats bit for bit (NaN equals NaN).
bool same(const DecodeResult& a, const DecodeResult& b) {
    if (a.valid != b.valid || a.barcode != b.barcode || !sameBits(a.score, b.score) ||
        !sameBits(a.probability, b.probability) || !sameBits(a.leftPos, b.leftPos) ||
        !sameBits(a.rightPos, b.rightPos) || a.bcType != b.bcType || a.promising != b.promising ||
        a.hasBounds != b.hasBounds || a.usedWholeImageWidth != b.usedWholeImageWidth ||
        !sameBits(a.curvatureAngle, b.curvatureAngle) || !sameBits(a.warpCentre, b.warpCentre) ||
        a.runInfos.size() != b.runInfos.size())
        return false;
    for (std::size_t i = 0; i < a.runInfos.size(); ++i) {
        const BCTypeRunInfo &x = a.runInfos[i], &y = b.runInfos[i];
        if (x.bcType != y.bcType || !sameBits(x.blur, y.blur) || x.decision != y.decision ||
            x.considered != y.considered || x.isResultType != y.isResultType)
            return false;
    }
    return true;
}

std::string describe(const DecodeResult& r) {
    std::ostringstream s;
    s << r.barcode << (r.valid ? " valid" : " invalid") << " score " << r.score << " p " << r.probability
      << " [" << r.leftPos << ", " << r.rightPos << "] type " << r.bcType;
    return s.str();
}

VexoBarcodeDecoder makeFacade(DecodeAlgorithm algorithm) {
    const threads::ModelPaths& models = threads::modelPaths();
    if (algorithm == DECODE_SCANLINE) return VexoBarcodeDecoder(algorithm, "", "", 0);
    return VexoBarcodeDecoder(algorithm, models.templates.c_str(), models.blurModel.c_str(), 0);
}

constexpr DecodeAlgorithm algorithms[] = {DECODE_SCANLINE, DECODE_HYBRID, DECODE_HMM};

} // namespace

TEST(ConcurrentFacades, EightThreadsReadWhatOneThreadReads) {
    const auto& frames = threads::mixedFrames();
    ASSERT_EQ(frames.size(), 10u) << "a frame could not be rendered";
    threads::modelPaths(); // written once, before the threads start

    // The reference: one facade per algorithm, one thread, the jobs in order.
    std::vector<std::vector<Job>> jobs;
    std::vector<std::vector<DecodeResult>> expected;
    int validReadings = 0;
    for (DecodeAlgorithm algorithm : algorithms) {
        VexoBarcodeDecoder facade = makeFacade(algorithm);
        jobs.push_back(jobsFor(algorithm));
        expected.emplace_back();
        for (const Job& job : jobs.back()) {
            expected.back().push_back(run(facade, job));
            validReadings += expected.back().back().valid;
        }
    }
    // Frames that read and frames that do not: both kinds of path are covered.
    EXPECT_GT(validReadings, 10);

    constexpr int threadCount = 8;
    constexpr int rounds = 2;
    std::vector<std::vector<std::string>> mismatches(threadCount);
    std::atomic<int> waiting{threadCount};
    std::vector<std::thread> pool;
    for (int t = 0; t < threadCount; ++t) {
        pool.emplace_back([&, t] {
            const std::size_t a = std::size_t(t) % 3;
            // Facades are built at once too: start-up shares nothing either.
            VexoBarcodeDecoder facade = makeFacade(algorithms[a]);
            waiting.fetch_sub(1);
            while (waiting.load() > 0) std::this_thread::yield();
            // Each thread walks the jobs from its own starting point, so that
            // frames follow each other in different orders: a reading must
            // not depend on the frame before it.
            const std::vector<Job>& list = jobs[a];
            for (int round = 0; round < rounds; ++round)
                for (std::size_t k = 0; k < list.size(); ++k) {
                    const std::size_t j = (k + std::size_t(t) * 5 + std::size_t(round)) % list.size();
                    const DecodeResult r = run(facade, list[j]);
                    if (!same(r, expected[a][j]))
                        mismatches[t].push_back(frames[list[j].frame].name + " job " + std::to_string(j) +
                                                ": " + describe(r) + " instead of " +
                                                describe(expected[a][j]));
                }
        });
    }
    for (std::thread& thread : pool) thread.join();
    for (int t = 0; t < threadCount; ++t)
        for (const std::string& m : mismatches[t]) ADD_FAILURE() << "thread " << t << ": " << m;
}
