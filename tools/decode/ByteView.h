#pragma once
// Reading the fields of a file held in memory. Every read is bounds-checked:
// a byte past the end reads as 0, and `has` tells whether a field is there.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace decodetool {

struct ByteView {
    const unsigned char* data = nullptr;
    std::size_t size = 0;

    explicit ByteView(const std::vector<unsigned char>& bytes) : data(bytes.data()), size(bytes.size()) {}

    bool has(std::size_t at, std::size_t count) const { return at <= size && count <= size - at; }
    uint32_t u8(std::size_t at) const { return at < size ? data[at] : 0u; }
    uint32_t le16(std::size_t at) const { return u8(at) | u8(at + 1) << 8; }
    uint32_t le32(std::size_t at) const { return le16(at) | le16(at + 2) << 16; }
    uint32_t be16(std::size_t at) const { return u8(at) << 8 | u8(at + 1); }
    uint32_t be32(std::size_t at) const { return be16(at) << 16 | be16(at + 2); }
    // A four-letter chunk type as `be32` reads it.
    static constexpr uint32_t fourCc(const char (&name)[5]) {
        return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 |
               uint32_t(uint8_t(name[2])) << 8 | uint32_t(uint8_t(name[3]));
    }
    bool startsWith(const char* magic, std::size_t length) const {
        if (!has(0, length)) return false;
        for (std::size_t i = 0; i < length; ++i)
            if (data[i] != static_cast<unsigned char>(magic[i])) return false;
        return true;
    }
};

} // namespace decodetool
