/*
 * Puts each number out low byte first by shifting, so the host's byte order does not matter.
 * Signed and float values pass through write_u32() as unchanged bit patterns, and errors stay in
 * the stream's state for good() to report.
 */
#include "models/ModelFileWriter.h"

#include <cstring>

void ModelFileWriter::write_u32(uint32_t value) {
    const char b[4] = {char(value & 0xff), char((value >> 8) & 0xff), char((value >> 16) & 0xff),
                       char((value >> 24) & 0xff)};
    out_.write(b, 4);
}

void ModelFileWriter::write_i32(int32_t value) {
    uint32_t u = 0;
    std::memcpy(&u, &value, 4);
    write_u32(u);
}

void ModelFileWriter::write_f32(float value) {
    uint32_t u = 0;
    std::memcpy(&u, &value, 4);
    write_u32(u);
}

void ModelFileWriter::write_floats(const float* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) write_f32(values[i]);
}

void ModelFileWriter::write_name(const std::string& text) {
    out_.write(text.data(), std::streamsize(text.size()));
    out_.put('\0');
}
