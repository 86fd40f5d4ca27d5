// Eight threads, each with a vexo::Reader of its own, read the same rendered
// frames at once, each from its own starting point; every thread's readings
// must equal the first thread's. Run under the thread sanitizer this also
// shows that distinct readers share no writable state, in the scan and in the
// plain mode, upright and through a padded row stride.

#include "ThreadFrames.h"

#include "vexo/Reader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using threads::TestFrame;

// A frame in the layout a camera hands over: rows of `stride` bytes, the
// bytes past each row's end never read as pixels.
struct Plane {
    std::string name;
    int width = 0, height = 0, stride = 0;
    std::vector<uint8_t> bytes;
};

std::vector<Plane> planes() {
    std::vector<Plane> out;
    for (const TestFrame& f : threads::mixedFrames())
        for (int padding : {0, 24}) {
            Plane p{f.name + (padding ? " padded" : ""), int(f.width), int(f.height), int(f.width) + padding, {}};
            p.bytes.assign(std::size_t(p.stride) * p.height, uint8_t(padding ? 0xa5 : 0));
            for (int y = 0; y < p.height; ++y)
                std::memcpy(&p.bytes[std::size_t(y) * p.stride], &f.gray[std::size_t(y) * f.width], f.width);
            out.push_back(std::move(p));
        }
    return out;
}

vexo::ReaderOptions optionsFor(vexo::Mode mode) {
    const threads::ModelPaths& models = threads::modelPaths();
    vexo::ReaderOptions o;
    o.mode = mode;
    if (models.trained) {
        o.templateModelPath = models.templates;
        o.blurModelPath = models.blurModel;
    } else {
        o.algorithm = vexo::Algorithm::ScanLine; // no blur model to read blurred frames with
    }
    return o;
}

// Every field of every barcode, floats bit for bit.
std::string describe(const std::vector<vexo::Barcode>& found) {
    std::ostringstream s;
    s.precision(9);
    for (const vexo::Barcode& b : found) {
        s << vexo::formatName(b.format) << ' ' << b.text << (b.valid ? "" : " invalid") << " +" << b.addOn
          << " p " << b.confidence << (b.blurred ? " blurred" : "") << " line " << b.start.x << ',' << b.start.y
          << ' ' << b.end.x << ',' << b.end.y;
        if (b.hasCorners)
            for (const vexo::Point& c : b.corners) s << ' ' << c.x << ',' << c.y;
        s << "; ";
    }
    return s.str();
}

} // namespace

TEST(ConcurrentReaders, EightThreadsReadWhatTheFirstReads) {
    const std::vector<Plane> frames = planes();
    ASSERT_EQ(frames.size(), 20u) << "a frame could not be rendered";
    threads::modelPaths(); // written once, before the threads start

    constexpr int threadCount = 8;
    constexpr vexo::Mode modes[] = {vexo::Mode::Scan, vexo::Mode::Plain};
    const std::size_t jobs = frames.size() * std::size(modes);
    std::vector<std::vector<std::string>> readings(threadCount, std::vector<std::string>(jobs));
    std::vector<std::string> errors(threadCount);
    std::atomic<int> waiting{threadCount};
    std::vector<std::thread> pool;
    for (int t = 0; t < threadCount; ++t) {
        pool.emplace_back([&, t] {
            bool started = false;
            try {
                // Readers are built at once too: start-up shares nothing either.
                std::vector<vexo::Reader> readers;
                for (vexo::Mode mode : modes) readers.emplace_back(optionsFor(mode));
                started = true;
                waiting.fetch_sub(1);
                while (waiting.load() > 0) std::this_thread::yield();
                // Each thread starts elsewhere, so that frames follow each
                // other in different orders: a reading must not depend on the
                // frame before it.
                for (std::size_t k = 0; k < jobs; ++k) {
                    const std::size_t j = (k + std::size_t(t) * 7) % jobs;
                    const Plane& p = frames[j % frames.size()];
                    const vexo::ImageView view(p.bytes.data(), p.bytes.size(), p.width, p.height,
                                               vexo::PixelFormat::Grey, p.stride);
                    readings[t][j] = describe(readers[j / frames.size()].read(view));
                }
            } catch (const std::exception& e) {
                errors[t] = e.what();
                if (!started) waiting.fetch_sub(1);
            }
        });
    }
    for (std::thread& thread : pool) thread.join();

    int read = 0;
    for (const std::string& r : readings[0]) read += !r.empty();
    EXPECT_GT(read, int(jobs) / 3) << "the first thread reads too few frames for the comparison to tell";
    for (int t = 0; t < threadCount; ++t) {
        EXPECT_EQ(errors[t], "") << "thread " << t;
        for (std::size_t j = 0; t > 0 && j < jobs; ++j)
            EXPECT_EQ(readings[t][j], readings[0][j])
                << "thread " << t << ", " << frames[j % frames.size()].name
                << (j < frames.size() ? ", scan" : ", plain");
    }
    // A padded stride reads as the packed frame does.
    for (std::size_t j = 0; j < jobs; j += 2) EXPECT_EQ(readings[0][j], readings[0][j + 1]) << frames[j % frames.size()].name;
}
