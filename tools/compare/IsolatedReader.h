#pragma once
// A reader run in a worker process of its own, for readers that may stop the
// whole process on some frames (zxing-cpp 1.4 as Debian builds it ends on a
// failed assertion now and then). The worker is forked once and kept; the
// frame goes to it through shared memory, the readings and the reader's own
// time come back through a pipe. When the worker dies the frame counts as a
// failure (nothing read, no time) and the next frame starts a new worker.
// The worker's standard error is discarded.

#include "compare/Reader.h"

#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

namespace compare {

class IsolatedReader : public Reader {
public:
    using Factory = std::function<std::unique_ptr<Reader>()>;

    // `make` builds the reader inside the worker; `name` is its name.
    IsolatedReader(std::string name, Factory make);
    ~IsolatedReader() override;
    IsolatedReader(const IsolatedReader&) = delete;
    IsolatedReader& operator=(const IsolatedReader&) = delete;

    const std::string& name() const override { return name_; }
    double read(const CompareFrame& frame, std::vector<RawReading>& out) override;
    int failures() const override { return failures_; }

private:
    bool start(std::size_t bytes);
    void stop();
    [[noreturn]] void serve(int commands, int replies);

    std::string name_;
    Factory make_;
    int failures_ = 0;
    pid_t worker_ = -1;
    int commands_ = -1; // parent writes frame sizes here
    int replies_ = -1;  // and reads the readings here
    unsigned char* shared_ = nullptr;
    std::size_t sharedBytes_ = 0;
};

} // namespace compare
