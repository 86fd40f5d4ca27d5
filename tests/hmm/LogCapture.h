#pragma once
// The library's log messages while an object of this class lives, each as a
// line of `text`; the sink is cleared again when it goes.

#include "vexo/Log.h"

#include <string>

namespace testlog {

class LogCapture {
public:
    LogCapture() {
        vexo::setLogSink([this](vexo::LogLevel, const std::string& message) { text += message + "\n"; });
    }
    ~LogCapture() { vexo::setLogSink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string text;
};

} // namespace testlog
