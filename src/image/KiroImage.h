#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "image/KiroImageIterator.h"
#include "image/KiroImageView.h"
#include "image/KiroPixel.h"

// An image buffer: width x height elements stored row after row with no gap
// (the row pitch is width).
//
// When ownsData is true the image allocates its buffer itself and frees it;
// when false, data points to memory that somebody else owns and the image never
// frees or reallocates it. The image is move-only: whoever holds it as a member
// owns it.
//
// clear() frees an owned buffer but keeps width and height, so the size alone
// does not tell whether an image can be reused; ask hasBuffer().
template <typename T>
class KiroImage {
public:
    uint32_t width = 0;
    uint32_t height = 0;
    T* data = nullptr;
    bool ownsData = true;

    KiroImage() = default;

    // Allocates width x height elements (value-initialised).
    KiroImage(uint32_t w, uint32_t h)
        : width(w), height(h), buffer_(std::make_unique<T[]>(std::size_t(w) * h)) {
        data = buffer_.get();
    }

    // Wraps w x h elements of someone else's memory without taking ownership.
    KiroImage(uint32_t w, uint32_t h, T* external) : width(w), height(h), data(external), ownsData(false) {}

    KiroImage(KiroImage&& other) noexcept
        : width(other.width), height(other.height), data(other.data), ownsData(other.ownsData),
          buffer_(std::move(other.buffer_)) {
        other.release();
    }

    KiroImage& operator=(KiroImage&& other) noexcept {
        if (this != &other) {
            width = other.width;
            height = other.height;
            data = other.data;
            ownsData = other.ownsData;
            buffer_ = std::move(other.buffer_);
            other.release();
        }
        return *this;
    }

    KiroImage(const KiroImage&) = delete;
    KiroImage& operator=(const KiroImage&) = delete;
    ~KiroImage() = default;

    // Frees an owned buffer and sets data to null; width and height stay as they
    // were. A non-owning image keeps its pointer.
    void clear() {
        if (ownsData && data != nullptr) {
            buffer_.reset();
            data = nullptr;
        }
    }

    bool hasBuffer() const { return data != nullptr; }

private:
    // Leaves a moved-from image empty and owning, like a default-constructed one.
    void release() {
        width = 0;
        height = 0;
        data = nullptr;
        ownsData = true;
    }

    // The owned storage; data points into it whenever ownsData is true and a
    // buffer is held. Freed with the image whatever was done to the fields.
    std::unique_ptr<T[]> buffer_;
};
