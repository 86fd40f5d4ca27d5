#pragma once
// The tools print the library's messages on standard error, each line
// prefixed with the program's name, so that standard output carries only
// the readings (and JSON lines stay JSON).

#include "vexo/Log.h"

#include <cstdio>
#include <string>

namespace toolcommon {

inline void logToStderr(const char* program) {
    vexo::setLogSink([program](vexo::LogLevel, const std::string& message) {
        std::fprintf(stderr, "%s: %s\n", program, message.c_str());
    });
}

} // namespace toolcommon
