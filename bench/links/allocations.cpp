#include "allocations.h"

#include <atomic>
#include <cstdlib>

// glibc's own entry points, which the definitions below hand the work to.
extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void *__libc_realloc(void *, size_t);
extern "C" void *__libc_memalign(size_t, size_t);

namespace {
std::atomic<bool> counting{false};
std::atomic<size_t> count{0};
void Note() {
    if (counting.load(std::memory_order_relaxed))
        count.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

// Defined in the program, these take the place of the C library's for the shared library too.
extern "C" void *malloc(size_t size) {
    Note();
    return __libc_malloc(size);
}
extern "C" void *calloc(size_t n, size_t size) {
    Note();
    return __libc_calloc(n, size);
}
extern "C" void *realloc(void *p, size_t size) {
    Note();
    return __libc_realloc(p, size);
}
extern "C" void *memalign(size_t alignment, size_t size) {
    Note();
    return __libc_memalign(alignment, size);
}
extern "C" void *aligned_alloc(size_t alignment, size_t size) {
    Note();
    return __libc_memalign(alignment, size);
}
extern "C" int posix_memalign(void **out, size_t alignment, size_t size) {
    Note();
    *out = __libc_memalign(alignment, size);
    return *out ? 0 : 12; // ENOMEM
}

namespace bench {

void StartCountingAllocations() {
    count = 0;
    counting = true;
}

size_t StopCountingAllocations() {
    counting = false;
    return count;
}

} // namespace bench
