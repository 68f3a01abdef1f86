#ifndef QUELM_ALLOCATIONCOUNT_H
#define QUELM_ALLOCATIONCOUNT_H

// Counts the heap bytes a program holds: what malloc and its kin hand out
// (Qt's containers and operator new go through them), as malloc_usable_size()
// gives each block, so slack and rounding count too. Include this header in
// exactly one source of a program: it defines the allocation functions, which
// then stand in for the C library's throughout the process. The counts are
// kept with glibc only, and not under AddressSanitizer, which has allocation
// functions of its own; available() tells.

#include <atomic>
#include <cstddef>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#if defined(__has_feature)
#if !__has_feature(address_sanitizer)
#define QUELM_COUNT_ALLOCATIONS 1
#endif
#else
#define QUELM_COUNT_ALLOCATIONS 1
#endif
#endif

#ifdef QUELM_COUNT_ALLOCATIONS
#include <cerrno>
#include <cstdlib>
#include <malloc.h>
#endif

namespace QuelmTest::AllocationCount {

inline std::atomic<long long> inUse { 0 };
inline std::atomic<long long> peak { 0 };

inline void add(void *p)
{
#ifdef QUELM_COUNT_ALLOCATIONS
    if (!p)
        return;
    const long long size = (long long)malloc_usable_size(p);
    const long long now = inUse.fetch_add(size, std::memory_order_relaxed) + size;
    long long seen = peak.load(std::memory_order_relaxed);
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) { }
#else
    (void)p;
#endif
}

inline void remove(void *p)
{
#ifdef QUELM_COUNT_ALLOCATIONS
    if (p)
        inUse.fetch_sub((long long)malloc_usable_size(p), std::memory_order_relaxed);
#else
    (void)p;
#endif
}

// Whether this build counts.
constexpr bool available()
{
#ifdef QUELM_COUNT_ALLOCATIONS
    return true;
#else
    return false;
#endif
}

// Bytes held now.
inline long long current()
{
    return inUse.load(std::memory_order_relaxed);
}

// Starts a new peak from what is held now.
inline void resetPeak()
{
    peak.store(current(), std::memory_order_relaxed);
}

// The most held at once since resetPeak().
inline long long peakSinceReset()
{
    return peak.load(std::memory_order_relaxed);
}

} // namespace QuelmTest::AllocationCount

#ifdef QUELM_COUNT_ALLOCATIONS
extern "C" {
// glibc's own allocator entry points, which the counting functions wrap.
// NOLINTBEGIN(bugprone-reserved-identifier)
void *__libc_malloc(size_t size) noexcept;
void *__libc_calloc(size_t count, size_t size) noexcept;
void *__libc_realloc(void *p, size_t size) noexcept;
void *__libc_memalign(size_t alignment, size_t size) noexcept;
void __libc_free(void *p) noexcept;
// NOLINTEND(bugprone-reserved-identifier)

void *malloc(size_t size) noexcept
{
    void *p = __libc_malloc(size);
    QuelmTest::AllocationCount::add(p);
    return p;
}

void *calloc(size_t count, size_t size) noexcept
{
    void *p = __libc_calloc(count, size);
    QuelmTest::AllocationCount::add(p);
    return p;
}

void *realloc(void *old, size_t size) noexcept
{
    const long long before = old ? (long long)malloc_usable_size(old) : 0;
    void *p = __libc_realloc(old, size);
    using QuelmTest::AllocationCount::inUse;
    if (p && p != old) {
        // Moved: for a moment both blocks were held.
        QuelmTest::AllocationCount::add(p);
        inUse.fetch_sub(before, std::memory_order_relaxed);
    } else if (p || size == 0) {
        // Grown or shrunk in place, or freed.
        inUse.fetch_sub(before, std::memory_order_relaxed);
        QuelmTest::AllocationCount::add(p);
    }
    return p;
}

void *reallocarray(void *old, size_t count, size_t size) noexcept
{
    size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(old, bytes);
}

void free(void *p) noexcept
{
    QuelmTest::AllocationCount::remove(p);
    __libc_free(p);
}

void *memalign(size_t alignment, size_t size) noexcept
{
    void *p = __libc_memalign(alignment, size);
    QuelmTest::AllocationCount::add(p);
    return p;
}

void *aligned_alloc(size_t alignment, size_t size) noexcept
{
    return memalign(alignment, size);
}

int posix_memalign(void **result, size_t alignment, size_t size) noexcept
{
    void *p = memalign(alignment, size);
    if (!p)
        return ENOMEM;
    *result = p;
    return 0;
}

void *valloc(size_t size) noexcept
{
    return memalign(4096, size);
}

void *pvalloc(size_t size) noexcept
{
    return memalign(4096, (size + 4095) / 4096 * 4096);
}
}
#endif

#endif // QUELM_ALLOCATIONCOUNT_H
