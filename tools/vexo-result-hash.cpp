// vexo-result-hash: decodes a fixed corpus of rendered frames (and the real
// photos of a folder) with every kind of decode and prints one hash per kind
// and one over all. Two builds that print the same hashes gave the same
// results, float bits included; --dump writes the lines hashed, one per frame
// and kind, for a diff when they do not.
//
//   vexo-result-hash [--frames N] [--photos DIR] [--dump FILE] [--threads N]

#include "LogToStderr.h"
#include "decode/ModelFiles.h"
#include "resulthash/Corpus.h"
#include "resulthash/DecodeKinds.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <thread>
#include <vector>

namespace {

using namespace resulthash;

// FNV-1a, 64 bits: enough to tell two result sets apart.
uint64_t fnv(uint64_t h, const std::string& text) {
    for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ull;
    return (h ^ '\n') * 0x100000001b3ull;
}
constexpr uint64_t fnvStart = 0xcbf29ce484222325ull;

struct Job {
    std::string name;
    int rendered = -1; // index of a rendered frame, or -1 for a photo
};

std::string hex(uint64_t h) {
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

} // namespace

int main(int argc, char** argv) {
    toolcommon::logToStderr("vexo-result-hash");
    CLI::App app{"One hash over every kind of decode of a fixed corpus, to show that a change kept the results."};
    int frames = 600;
    std::string photos, dump;
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    app.add_option("--frames", frames, "rendered frames of the corpus")->check(CLI::Range(0, 100000));
    app.add_option("--photos", photos, "a folder of PNG photos (searched recursively) decoded too");
    app.add_option("--dump", dump, "write every line hashed to this file");
    app.add_option("--threads", threads, "decoding threads")->check(CLI::Range(1u, 256u));
    CLI11_PARSE(app, argc, argv);

    const std::string models = decodetool::defaultModelsDir();
    const Models paths{models + "/symbol_templates.bin", models + "/blur_model.bin"};
    std::vector<Job> jobs;
    for (int i = 0; i < frames; ++i) jobs.push_back({"render " + std::to_string(i), i});
    for (const std::string& path : photoPaths(photos)) jobs.push_back({path, -1});

    // Each thread owns its decoders; lines land by job, so the hash does not
    // depend on the threads' timing.
    std::vector<std::vector<std::string>> lines(jobs.size());
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    auto work = [&] {
        DecodeKinds kinds(paths);
        for (std::size_t j; (j = next++) < jobs.size();) {
            CorpusFrame frame;
            std::string error;
            if (jobs[j].rendered >= 0)
                frame = renderedFrame(jobs[j].rendered);
            else if (!loadPhoto(jobs[j].name, frame, error)) {
                std::cerr << "vexo-result-hash: " << jobs[j].name << ": " << error << "\n";
                failed = true;
                continue;
            }
            lines[j] = kinds.decode(frame);
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < std::min<std::size_t>(threads, std::max<std::size_t>(1, jobs.size())); ++t)
        pool.emplace_back(work);
    for (std::thread& t : pool) t.join();
    if (failed) return 2;

    const std::vector<std::string>& names = DecodeKinds::names();
    std::vector<uint64_t> hashes(names.size(), fnvStart);
    std::vector<int> valid(names.size(), 0);
    uint64_t all = fnvStart;
    std::ofstream out;
    if (!dump.empty()) {
        out.open(dump);
        if (!out) {
            std::cerr << "vexo-result-hash: cannot write " << dump << "\n";
            return 2;
        }
    }
    for (std::size_t j = 0; j < jobs.size(); ++j)
        for (std::size_t k = 0; k < names.size(); ++k) {
            const std::string& line = lines[j][k];
            hashes[k] = fnv(hashes[k], line);
            all = fnv(all, line);
            // A decode's line starts with its valid flag, the scan's with
            // the number of barcodes found.
            valid[k] += !line.empty() && line[0] != '0' && line[0] != 'n';
            if (out) out << jobs[j].name << '\t' << names[k] << '\t' << line << '\n';
        }
    std::printf("%zu frames (%d rendered)\n", jobs.size(), frames);
    for (std::size_t k = 0; k < names.size(); ++k)
        std::printf("%-16s %5d read  %s\n", names[k].c_str(), valid[k], hex(hashes[k]).c_str());
    std::printf("%-16s %5s       %s\n", "all", "", hex(all).c_str());
    if (out && !out.flush()) {
        std::cerr << "vexo-result-hash: cannot write " << dump << "\n";
        return 2;
    }
    return 0;
}
