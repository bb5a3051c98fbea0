/*
 * Exercises the com layer: task-allocator blocks counted until freed, objects kept alive by any
 * ComPtr that holds them, and per-thread initialization that nests.
 */
#include "platform/com/Com.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(Com, TaskAllocatorAndReferenceCounting) {
    const long before = com::taskAllocatorOutstanding();
    void* block = com::CoTaskMemAlloc(16);
    ASSERT_NE(block, nullptr);
    block = com::CoTaskMemRealloc(block, 64);
    EXPECT_EQ(com::taskAllocatorOutstanding(), before + 1);
    com::CoTaskMemFree(block);
    com::CoTaskMemFree(nullptr);
    EXPECT_EQ(com::taskAllocatorOutstanding(), before);

    static int alive = 0;
    struct Object : com::IUnknown {
        Object() { ++alive; }
        ~Object() override { --alive; }
    };
    {
        com::ComPtr<Object> a = com::makeCom<Object>();
        com::ComPtr<Object> b = a;
        com::ComPtr<com::IUnknown> base = b;
        EXPECT_EQ(alive, 1);
        a.reset();
        b.reset();
        // base still holds a reference, so dropping a and b leaves the object alive until the
        // scope ends.
        EXPECT_EQ(alive, 1);
        EXPECT_TRUE(base.query<Object>());
    }
    EXPECT_EQ(alive, 0);

    EXPECT_EQ(com::CoInitialize(), com::S_OK);
    // A second CoInitialize reports S_FALSE and needs its own CoUninitialize before the thread
    // reads as uninitialized.
    EXPECT_EQ(com::CoInitialize(), com::S_FALSE);
    com::CoUninitialize();
    EXPECT_TRUE(com::isThreadInitialized());
    com::CoUninitialize();
    EXPECT_FALSE(com::isThreadInitialized());
}
