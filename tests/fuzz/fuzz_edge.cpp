// The edge line reader and the line sampler on any bytes; see
// EdgeFuzzInput.h for the input layout and the checks. A failed check aborts
// with its message, so that libFuzzer keeps the input.
#include "EdgeFuzzInput.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static std::vector<float> profile;
    const std::string fault = fuzzinput::checkEdgeInput(data, size, profile);
    if (!fault.empty()) {
        std::fprintf(stderr, "fuzz_edge: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
