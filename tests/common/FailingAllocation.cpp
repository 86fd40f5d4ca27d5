/*
 * Routes the process's global operator new and delete through one counter, so that a single chosen
 * allocation can be made to fail. Every form of new ends in allocate, which numbers the call and
 * returns null when that number is the armed one; the throwing forms turn the null into
 * std::bad_alloc, the nothrow forms pass it on. A test arms with failAhead, runs its step, then
 * calls disarm so that a failure not yet reached cannot hit later code.
 */
#include "FailingAllocation.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Numbering starts at 0, so this is also the number the next allocation gets.
std::atomic<long> allocations{0};
// The number of the allocation that fails, or -1 for none.
std::atomic<long> failing{-1};

// Out of line, so that the compiler pairs malloc with free and the aligned
// allocation with its own release.
[[gnu::noinline]] void* allocate(std::size_t size, std::size_t alignment) noexcept {
    // fetch_add returns the count before the increment: after 7 allocations failAhead(0) stores 7,
    // and the next call draws 7 and fails. The counter is then past it, so later calls succeed
    // even without disarm.
    if (allocations.fetch_add(1, std::memory_order_relaxed) == failing.load()) return nullptr;
    // malloc may return null for zero bytes, which callers would take for a failure.
    if (size == 0) size = 1;
    if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
    // The size is rounded up to a multiple of the alignment: 100 bytes at 64 become 128.
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

[[gnu::noinline]] void release(void* p) noexcept {
    // free takes memory from malloc and aligned_alloc alike, so no delete needs the size or
    // alignment.
    std::free(p);
}

void* allocateOrThrow(std::size_t size, std::size_t alignment) {
    if (void* p = allocate(size, alignment)) return p;
    throw std::bad_alloc();
}

constexpr std::size_t plain = alignof(std::max_align_t);

} // namespace

namespace failing_allocation {

long count() {
    return allocations.load();
}

void failAhead(long ahead) {
    failing = allocations.load() + ahead;
}

void disarm() {
    failing = -1;
}

} // namespace failing_allocation

// Every form of the global operator new and delete, so that the library's
// defaults are never mixed with these.
void* operator new(std::size_t size) {
    return allocateOrThrow(size, plain);
}
void* operator new[](std::size_t size) {
    return allocateOrThrow(size, plain);
}
void* operator new(std::size_t size, std::align_val_t a) {
    return allocateOrThrow(size, std::size_t(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return allocateOrThrow(size, std::size_t(a));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, plain);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, plain);
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(size, std::size_t(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(size, std::size_t(a));
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete[](void* p) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    release(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    release(p);
}
