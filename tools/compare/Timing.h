#pragma once
// A reader's time on one frame: its call repeated until 2 ms have passed (at
// least 3 calls, at most 2000), the mean of those calls. The first call, which
// may size the reader's buffers for the frame, is among them.

#include "compare/Reader.h"

namespace compare {

// Microseconds per call; `out` holds the readings of the last call.
double timeReader(Reader& reader, const CompareFrame& frame, std::vector<std::string>& out);

} // namespace compare
