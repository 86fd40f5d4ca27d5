#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// Writes the little-endian records of the model files. The stream's own
// state tells whether everything was written.
class ModelFileWriter {
public:
    explicit ModelFileWriter(std::ostream& out) : out_(out) {}

    void write_u32(uint32_t value);
    void write_i32(int32_t value);
    void write_f32(float value);
    void write_floats(const float* values, std::size_t count);
    // The bytes of `text` followed by a zero byte.
    void write_name(const std::string& text);
    void write_byte(char value) { out_.put(value); }

    bool good() const { return bool(out_); }

private:
    std::ostream& out_;
};
