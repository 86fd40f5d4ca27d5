#pragma once

// Where the library's messages go. The library writes nothing to standard
// output or standard error by itself: a message (a model file that cannot be
// read, say) goes to the sink set here, and is dropped while none is set.
//
//     vexo::setLogSink([](vexo::LogLevel, const std::string& message) {
//         std::fprintf(stderr, "%s\n", message.c_str());
//     });

#include "VexoExport.h"

#include <functional>
#include <string>

namespace vexo {

enum class LogLevel { Info, Warning, Error };

// Called with one message at a time, without its line end; calls from
// different threads are serialised, so a sink needs no lock of its own (and
// must not call setLogSink itself).
using LogSink = std::function<void(LogLevel level, const std::string& message)>;

// Sets the sink for the whole process; an empty sink drops every message.
VEXO_API void setLogSink(LogSink sink);

} // namespace vexo
