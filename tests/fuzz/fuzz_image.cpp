// The image-file reader of the tools on any bytes; see ImageFuzzInput.h for
// the checks. A failed check aborts with its message, so that libFuzzer
// keeps the input.
#include "ImageFuzzInput.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string fault = fuzzinput::checkImageFile(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "fuzz_image: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
