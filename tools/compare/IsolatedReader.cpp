/*
 * Runs a reader in a forked child so that a crash there costs one frame and not the comparison.
 * read() copies the frame into shared memory and sends its size down one pipe; serve(), in the
 * child, rebuilds the frame, reads it and answers on the other pipe. The two sides strictly
 * alternate, so the shared memory needs no lock. start() and stop() own the worker, its pipes and
 * the mapping, and any failure on the way leads to stop() and a fresh worker later.
 */
#include "compare/IsolatedReader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace compare {

namespace {

// A pipe may take fewer bytes than offered, so the loop continues from where the last call
// stopped, and a call interrupted by a signal is repeated.
bool writeAll(int fd, const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t k = ::write(fd, p, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= std::size_t(k);
    }
    return true;
}

// Reports false at the end of the pipe as well as on an error, even partway through a record. That
// is how each side notices that the other has gone.
bool readAll(int fd, void* data, std::size_t n) {
    char* p = static_cast<char*>(data);
    while (n > 0) {
        const ssize_t k = ::read(fd, p, n);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= std::size_t(k);
    }
    return true;
}

// These headers cross the pipe as raw bytes. That works because the worker is a fork of this
// process and shares its struct layout.
struct FrameHeader {
    uint32_t width;
    uint32_t height;
};

struct ReplyHeader {
    double micros;
    uint32_t count;
};

struct ReadingHeader {
    int32_t symbology;
    uint32_t length;
};

// Readings longer than this are not barcodes of the four types: cut them.
constexpr uint32_t maxText = 4096;

// The parent's ends of the pipes of every worker. A new worker closes them,
// or a worker would keep another's command pipe open and never see its end.
std::vector<int>& parentEnds() {
    static std::vector<int> ends;
    return ends;
}

void forget(int fd) {
    std::vector<int>& ends = parentEnds();
    ends.erase(std::remove(ends.begin(), ends.end(), fd), ends.end());
}

// One grey byte and three colour bytes a pixel: a 640 x 480 frame takes 307200 + 921600 = 1228800
// bytes.
std::size_t frameBytes(const CompareFrame& frame) {
    return frame.gray.size() + 3 * frame.colour.size();
}

} // namespace

IsolatedReader::IsolatedReader(std::string name, Factory make)
    : name_(std::move(name)), make_(std::move(make)) {
    // A write to a worker that has just died must fail, not end this process.
    std::signal(SIGPIPE, SIG_IGN);
}

IsolatedReader::~IsolatedReader() {
    stop();
}

bool IsolatedReader::start(std::size_t bytes) {
    stop();
    sharedBytes_ = bytes;
    // Mapped before the fork, so that parent and worker see the same memory at the same address.
    void* region = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) {
        sharedBytes_ = 0;
        return false;
    }
    shared_ = static_cast<unsigned char*>(region);
    int down[2], up[2];
    // A failure from here on leaves the mapping recorded in shared_, and the next stop() releases
    // it.
    if (::pipe(down) != 0) return false;
    if (::pipe(up) != 0) {
        ::close(down[0]);
        ::close(down[1]);
        return false;
    }
    std::fflush(nullptr); // nothing buffered may be written twice
    // Each side then closes the pipe ends it does not use. If the parent kept the write end of the
    // replies, it would wait forever for a dead worker instead of seeing the end of the pipe.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(down[1]);
        ::close(up[0]);
        for (int fd : parentEnds()) ::close(fd);
        serve(down[0], up[1]);
    }
    ::close(down[0]);
    ::close(up[1]);
    if (pid < 0) {
        ::close(down[1]);
        ::close(up[0]);
        return false;
    }
    worker_ = pid;
    commands_ = down[1];
    replies_ = up[0];
    parentEnds().push_back(commands_);
    parentEnds().push_back(replies_);
    return true;
}

void IsolatedReader::stop() {
    for (int fd : {commands_, replies_}) {
        if (fd < 0) continue;
        forget(fd);
        ::close(fd); // the worker sees the end of its commands and leaves
    }
    // Has to come after the pipes are closed, since the worker leaves its loop when the commands
    // end. Resetting the members below makes a second stop() harmless.
    if (worker_ > 0) ::waitpid(worker_, nullptr, 0);
    if (shared_ != nullptr) ::munmap(shared_, sharedBytes_);
    commands_ = replies_ = -1;
    worker_ = -1;
    shared_ = nullptr;
    sharedBytes_ = 0;
}

void IsolatedReader::serve(int commands, int replies) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDERR_FILENO);
    std::unique_ptr<Reader> reader = make_();
    CompareFrame frame;
    std::vector<RawReading> readings;
    FrameHeader h{};
    while (readAll(commands, &h, sizeof h)) {
        frame.width = h.width;
        frame.height = h.height;
        // The parent lays out the grey plane first and the colours right behind it, so both planes
        // must have width times height pixels.
        const std::size_t pixels = std::size_t(h.width) * h.height;
        frame.gray.assign(shared_, shared_ + pixels);
        frame.colour.resize(pixels);
        if (pixels > 0) std::memcpy(frame.colour.data(), shared_ + pixels, 3 * pixels);
        // Braces evaluate from left to right, so the reader has filled `readings` before their
        // number is taken.
        const ReplyHeader reply{reader->read(frame, readings), uint32_t(readings.size())};
        bool ok = writeAll(replies, &reply, sizeof reply);
        for (const RawReading& r : readings) {
            const ReadingHeader rh{int32_t(r.symbology),
                                   uint32_t(std::min<std::size_t>(r.text.size(), maxText))};
            ok = ok && writeAll(replies, &rh, sizeof rh) && writeAll(replies, r.text.data(), rh.length);
        }
        if (!ok) break;
    }
    ::_exit(0);
}

double IsolatedReader::read(const CompareFrame& frame, std::vector<RawReading>& out) {
    out.clear();
    const std::size_t bytes = frameBytes(frame);
    // A worker's mapping cannot grow, so a larger frame needs a new worker; smaller frames reuse
    // the current one. The minimum of 1 is there because mmap refuses a length of 0.
    if (worker_ < 0 || bytes > sharedBytes_) {
        if (!start(std::max<std::size_t>(bytes, 1))) {
            ++failures_;
            return NAN;
        }
    }
    std::memcpy(shared_, frame.gray.data(), frame.gray.size());
    std::memcpy(shared_ + frame.gray.size(), frame.colour.data(), 3 * frame.colour.size());

    const FrameHeader h{frame.width, frame.height};
    ReplyHeader reply{};
    bool ok = writeAll(commands_, &h, sizeof h) && readAll(replies_, &reply, sizeof reply);
    for (uint32_t i = 0; ok && i < reply.count; ++i) {
        ReadingHeader rh{};
        // The worker cuts texts to this limit, so a greater length means a broken reply.
        ok = readAll(replies_, &rh, sizeof rh) && rh.length <= maxText;
        std::string text(ok ? rh.length : 0, '\0');
        ok = ok && readAll(replies_, text.data(), text.size());
        // Casting back is limited to the range of the enum, which relies on Other being its last
        // value.
        const bool known = rh.symbology >= 0 && rh.symbology <= int32_t(Symbology::Other);
        if (ok) out.push_back({known ? Symbology(rh.symbology) : Symbology::Other, std::move(text)});
    }
    if (ok) return reply.micros;
    // Readings received before the failure are dropped, and stopping the worker discards its pipe,
    // so leftover bytes cannot be taken for the next reply.
    out.clear();
    ++failures_;
    stop();
    return NAN;
}

} // namespace compare
