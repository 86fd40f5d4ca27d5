/*
 * Decodes little-endian values from a stream while counting the bytes consumed and, where the size
 * is known, those left. The constructor measures the stream by seeking to its end and back.
 * Multi-byte values and arrays go through read_bytes(), which asks fits(), reads, then updates
 * both counters. A failure there lands in fail(), whose flag stops later byte reads. read_byte()
 * differs: it returns false at the end of the stream without recording a failure.
 */
#include "models/ModelFileReader.h"

#include <algorithm>
#include <cstring>

namespace {

bool hostIsLittleEndian() {
    const uint32_t one = 1;
    unsigned char first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

uint32_t fromLittleEndian(const unsigned char* b) {
    // Each byte is widened before its shift, since a top byte of 0x80 or more would overflow a
    // signed int at << 24.
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// Floats are read in pieces of this many when the stream's size is unknown.
constexpr std::size_t unknownSizeChunk = std::size_t(1) << 20;

} // namespace

ModelFileReader::ModelFileReader(std::istream& in) : in_(in) {
    if (!in_) {
        // With remaining_ still 0, fits() now refuses every size above 0.
        size_known_ = true; // nothing can be read
        return;
    }
    const std::istream::pos_type start = in_.tellg();
    if (start == std::istream::pos_type(-1)) return; // not seekable: carry on without a size
    if (!in_.seekg(0, std::ios::end)) {
        // The failed seek left the fail bit set, which would make every later read fail.
        in_.clear();
        return;
    }
    const std::istream::pos_type end = in_.tellg();
    in_.seekg(start);
    if (end != std::istream::pos_type(-1) && end >= start) {
        size_known_ = true;
        remaining_ = uint64_t(end - start);
    }
}

bool ModelFileReader::fail(const std::string& why) {
    if (!failed_) {
        failed_ = true;
        // The offset counts from where the reader started, which need not be the start of the
        // file.
        error_ = why + " (at byte " + std::to_string(offset_) + ")";
    }
    return false;
}

bool ModelFileReader::read_bytes(void* dst, std::size_t n) {
    if (failed_) return false;
    if (!fits(n)) return fail("record ends past the end of the file");
    in_.read(static_cast<char*>(dst), std::streamsize(n));
    const std::size_t got = std::size_t(in_.gcount());
    offset_ += got;
    remaining_ = remaining_ >= got ? remaining_ - got : 0;
    // Reached with a short count mainly when the size is unknown, as fits() then lets every
    // request through.
    if (got != n) return fail(in_.bad() ? "read error" : "record ends past the end of the file");
    return true;
}

bool ModelFileReader::read_u32(uint32_t& value) {
    unsigned char b[4];
    if (!read_bytes(b, 4)) return false;
    value = fromLittleEndian(b);
    return true;
}

bool ModelFileReader::read_i32(int32_t& value) {
    uint32_t u = 0;
    if (!read_u32(u)) return false;
    std::memcpy(&value, &u, 4);
    return true;
}

bool ModelFileReader::read_f32(float& value) {
    uint32_t u = 0;
    if (!read_u32(u)) return false;
    std::memcpy(&value, &u, 4);
    return true;
}

bool ModelFileReader::read_byte(char& value) {
    if (failed_) return false;
    const std::istream::int_type c = in_.get();
    if (c == std::istream::traits_type::eof()) return false;
    ++offset_;
    if (remaining_ > 0) --remaining_;
    value = std::istream::traits_type::to_char_type(c);
    return true;
}

bool ModelFileReader::read_floats(std::vector<float>& dst, std::size_t count) {
    if (!fits(uint64_t(count) * 4)) return fail("array ends past the end of the file");
    // A known size has already passed fits(), so one piece will do. Otherwise 2,500,000 floats
    // arrive as 1,048,576, 1,048,576 and 402,848, and dst grows before each piece.
    const std::size_t chunk = size_known_ ? count : unknownSizeChunk;
    if (dst.size() > count) dst.resize(count);
    for (std::size_t done = 0; done < count;) {
        const std::size_t n = std::min(chunk, count - done);
        if (dst.size() < done + n) dst.resize(done + n);
        if (!read_bytes(dst.data() + done, n * 4)) return false;
        // The file's bytes were read straight into the floats, so other hosts must reassemble each
        // one in place.
        if (!hostIsLittleEndian()) {
            for (std::size_t i = done; i < done + n; ++i) {
                unsigned char b[4];
                std::memcpy(b, &dst[i], 4);
                const uint32_t u = fromLittleEndian(b);
                std::memcpy(&dst[i], &u, 4);
            }
        }
        done += n;
    }
    return true;
}
