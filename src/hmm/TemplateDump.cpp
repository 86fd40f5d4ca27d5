/*
 * Turns each template's distributions into a binary greyscale image file. The public function
 * builds one path per template and hands it to writeTemplate, which sizes the picture, shades each
 * column against its own peak and reports whether the stream was still good.
 */
#include "hmm/TemplateDump.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

bool writeTemplate(const SymbolTemplate<float>& t, const std::string& path) {
    const std::vector<NPDistribution<float, float>>& dists = t.get_distributions();
    uint32_t rows = 0;
    for (const NPDistribution<float, float>& d : dists)
        rows = std::max<uint32_t>(rows, uint32_t(d.bins.size()));
    const size_t columns = dists.size();
    if (columns == 0 || rows == 0) return false;

    std::vector<unsigned char> pixels(columns * rows, 255);
    for (size_t x = 0; x < columns; ++x) {
        const std::vector<float>& bins = dists[x].bins;
        float peak = 0.0f;
        for (float v : bins) peak = std::max(peak, std::exp(v));
        // Bins go through exp before shading; a column with no bins or a zero peak stays white,
        // which also keeps the division below away from 0.
        if (!(peak > 0.0f)) continue;
        for (size_t b = 0; b < bins.size(); ++b) {
            const float shade = std::exp(bins[b]) / peak;
            // With 10 rows and 4 columns, bin 0 of column 1 is pixel 9 * 4 + 1 = 37; a bin at half
            // the peak gets 127.
            pixels[(rows - 1 - b) * columns + x] = (unsigned char)(255.0f - 255.0f * std::min(1.0f, shade));
        }
    }
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << columns << " " << rows << "\n255\n";
    out.write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size()));
    return bool(out);
}

} // namespace

int dump_template_distributions(const SymbolTemplateSet<float>& set, const std::string& prefix) {
    if (prefix.empty()) return 0;
    int written = 0;
    for (const SymbolTemplate<float>& t : set.get_templates()) {
        std::ostringstream name;
        name << prefix << t.get_name() << "_blur" << t.get_blur() << ".pgm";
        if (writeTemplate(t, name.str())) ++written;
    }
    return written;
}
