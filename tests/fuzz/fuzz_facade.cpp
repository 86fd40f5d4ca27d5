// The facade's grey and colour decodes, packed and through views, on frames
// of any size, crop, row offset, curvature, expected type and content; see
// FacadeFuzzInput.h for the input layout and the checks. A failed check
// aborts with its message, so that libFuzzer keeps the input.
#include "FacadeFuzzInput.h"
#include "FuzzModels.h"

#include <cstdio>
#include <cstdlib>

namespace {

fuzzinput::FacadeFuzzer* fuzzer = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static fuzzinput::FacadeFuzzer instance(
        fuzzinput::chooseModels<fuzzinput::FacadeModels>("fuzz_facade_tiny_templates.bin"));
    fuzzer = &instance;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string fault = fuzzer->run(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "fuzz_facade: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
