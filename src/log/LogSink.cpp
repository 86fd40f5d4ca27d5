#include "log/Log.h"

#include <mutex>

namespace vexo {

namespace {

// The sink and the lock that serialises both setting it and calling it.
struct Sink {
    std::mutex mutex;
    LogSink sink;
};

Sink& theSink() {
    static Sink s;
    return s;
}

} // namespace

void setLogSink(LogSink sink) {
    Sink& s = theSink();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.sink = std::move(sink);
}

void logMessage(LogLevel level, const std::string& message) {
    Sink& s = theSink();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.sink) return;
    // A sink that throws must not unwind through a decoder's constructor.
    try {
        s.sink(level, message);
    } catch (...) {
    }
}

} // namespace vexo
