/*
 * Implements the task allocator over malloc and free, keeping an atomic count of blocks not yet
 * freed, and counts per-thread initialisation in a thread-local counter, so each thread's first
 * CoInitialize returns S_OK.
 */
#include "platform/com/Com.h"

#include <cstdlib>

namespace com {

namespace {
std::atomic<long> g_outstanding{0};
thread_local int t_initCount = 0;
} // namespace

void* CoTaskMemAlloc(std::size_t size) {
    // A request for zero bytes still gets a real one-byte block, so a successful call always
    // returns non-null and is counted.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block)
        ++g_outstanding;
    return block;
}

void* CoTaskMemRealloc(void* block, std::size_t size) {
    if (!block)
        return CoTaskMemAlloc(size);
    // Reallocation keeps the count unchanged: the block is still one live block, whether or not
    // realloc moved it.
    return std::realloc(block, size == 0 ? 1 : size);
}

void CoTaskMemFree(void* block) {
    if (!block)
        return;
    --g_outstanding;
    std::free(block);
}

long taskAllocatorOutstanding() {
    return g_outstanding.load();
}

HRESULT CoInitialize() {
    return t_initCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    if (t_initCount > 0)
        --t_initCount;
}

bool isThreadInitialized() {
    return t_initCount > 0;
}

} // namespace com
