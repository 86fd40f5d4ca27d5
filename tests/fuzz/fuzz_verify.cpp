// The whole-symbol verifier on any bytes; see VerifyFuzzInput.h for the
// input layout and the checks. A failed check aborts with its message, so
// that libFuzzer keeps the input.
#include "VerifyFuzzInput.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string fault = fuzzinput::checkVerifyInput(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "fuzz_verify: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
