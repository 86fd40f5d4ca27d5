/*
 * Keeps one zbar scanner and one image object for the reader's lifetime and points the image at
 * each frame's grey plane in turn.
 */
#include "compare/ZbarReader.h"

#include <zbar.h>

namespace compare {

using namespace zbar; // the C interface, which its C++ header puts in a namespace

ZbarReader::ZbarReader() : scanner_(zbar_image_scanner_create()), image_(zbar_image_create()) {
    // ZBAR_NONE addresses all symbologies, so this must come before the four are enabled;
    // afterwards it would switch them off again.
    zbar_image_scanner_set_config(scanner_, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    for (zbar_symbol_type_t type : {ZBAR_EAN13, ZBAR_UPCA, ZBAR_EAN8, ZBAR_UPCE})
        zbar_image_scanner_set_config(scanner_, type, ZBAR_CFG_ENABLE, 1);
    zbar_image_set_format(image_, zbar_fourcc('Y', '8', '0', '0'));
}

ZbarReader::~ZbarReader() {
    zbar_image_destroy(image_);
    zbar_image_scanner_destroy(scanner_);
}

void ZbarReader::read(const CompareFrame& frame, std::vector<std::string>& out) {
    out.clear();
    zbar_image_set_size(image_, frame.width, frame.height);
    // Without a cleanup handler zbar does not free the pixels, which stay the frame's.
    zbar_image_set_data(image_, frame.gray.data(), frame.gray.size(), nullptr);
    if (zbar_scan_image(scanner_, image_) <= 0) return;
    for (const zbar_symbol_t* s = zbar_image_first_symbol(image_); s != nullptr; s = zbar_symbol_next(s))
        out.push_back(zbar_symbol_get_data(s));
}

} // namespace compare
