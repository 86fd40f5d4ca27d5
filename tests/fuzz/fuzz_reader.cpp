// vexo::Reader in scan and plain mode on frames of any size, layout and
// content; see ReaderFuzzInput.h for the input layout and the checks. A
// failed check aborts with its message, so that libFuzzer keeps the input.
#include "ReaderFuzzInput.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static fuzzinput::ReaderFuzzer fuzzer;
    const std::string fault = fuzzer.run(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "fuzz_reader: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
