// Feeds arbitrary bytes to the symbol template file reader; see
// TemplateFileFuzzInput.h.
#include "TemplateFileFuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzzinput::runTemplateFile(data, size);
    return 0;
}
