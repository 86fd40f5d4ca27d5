#pragma once

// The library's side of the log sink (vexo/Log.h): every message of the
// library goes through logMessage.

#include "vexo/Log.h"

#include <string>

namespace vexo {

void logMessage(LogLevel level, const std::string& message);

} // namespace vexo
