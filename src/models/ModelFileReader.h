#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

// Reads the little-endian records of the model files from a stream that comes
// from outside the program, so nothing it holds is trusted.
//
// On a seekable stream the reader measures how many bytes are left, and a
// caller asks fits() before it allocates for a size the file declares: a size
// the rest of the file cannot hold is refused before any memory is taken. On a
// stream that cannot seek (a pipe) nothing is known in advance; read_floats()
// then grows its array only as the data arrives, so memory stays in proportion
// to the bytes actually read.
//
// Every read checks the stream. The first failure is kept as a message; once a
// read has failed, every later one fails too.
class ModelFileReader {
public:
    explicit ModelFileReader(std::istream& in);

    bool size_known() const { return size_known_; }
    // True when the rest of the stream can hold `bytes` more bytes (always
    // true when the size is unknown).
    bool fits(uint64_t bytes) const { return !size_known_ || bytes <= remaining_; }

    bool read_bytes(void* dst, std::size_t n);
    bool read_u32(uint32_t& value);
    bool read_i32(int32_t& value);
    bool read_f32(float& value);
    // One byte; false at the end of the stream or on an error (ask at_end()).
    bool read_byte(char& value);
    // Exactly `count` floats into dst[0 .. count - 1]; dst is resized to count.
    bool read_floats(std::vector<float>& dst, std::size_t count);

    // The stream ended cleanly (no I/O error) at the last failed read.
    bool at_end() const { return in_.eof() && !in_.bad(); }
    uint64_t offset() const { return offset_; }
    uint64_t remaining() const { return remaining_; }

    // Records why the load failed (the first reason wins) and returns false.
    bool fail(const std::string& why);
    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }

private:
    std::istream& in_;
    bool size_known_ = false;
    uint64_t remaining_ = 0;
    uint64_t offset_ = 0;
    bool failed_ = false;
    std::string error_;
};
