/*
 * Tests the platform layer's system functions. The areas covered are error texts and errno
 * mapping, the per-thread last error, exception messages, wildcard matching, tick count, error
 * mode, processor count and system times, Windows-style folder paths under a drive table, and the
 * COM task allocator with reference counting and initialisation counting. Some tests change
 * process-wide state (drive table, error mode, COM initialisation) and put it back before they
 * end, so later tests see the state they started with.
 */
#include "platform/com/Com.h"
#include "platform/kernel/PathMapping.h"
#include "platform/kernel/SystemErrors.h"
#include "platform/kernel/SystemInfo.h"
#include "platform/kernel/Wildcards.h"
#include "platform/rtl/Exceptions.h"
#include "support/TempDrive.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <thread>

using namespace kernel;

TEST(SystemErrors, GermanTextsAndErrnoMapping) {
    EXPECT_EQ(SysErrorText(2), QStringLiteral("Das System kann die angegebene Datei nicht finden."));
    EXPECT_EQ(SysErrorText(3), QStringLiteral("Das System kann den angegebenen Pfad nicht finden."));
    EXPECT_EQ(SysErrorText(5), QStringLiteral("Zugriff verweigert"));
    // Each listed code must have its own text, not the generic one that begins with the word the
    // unknown-code text below starts with.
    for (DWORD code : {15u, 21u, 32u, 80u, 112u, 123u, 183u}) {
        EXPECT_FALSE(SysErrorText(code).isEmpty());
        EXPECT_FALSE(SysErrorText(code).startsWith(QStringLiteral("Unbekannt"))) << code;
    }
    // An HRESULT wrapping a code gives the code's text; unknown codes a generic one.
    EXPECT_EQ(SysErrorText(0x80070003u), SysErrorText(3));
    EXPECT_EQ(SysErrorText(987654u), QStringLiteral("Unbekannter Fehler (Code 987654)."));
    // Even the all-ones code must yield some text.
    EXPECT_FALSE(SysErrorText(0xFFFFFFFFu).isEmpty());

    EXPECT_EQ(winErrorFromErrno(ENOENT), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(winErrorFromErrno(EACCES), ERROR_ACCESS_DENIED);
    EXPECT_EQ(winErrorFromErrno(ENOSPC), ERROR_DISK_FULL);
    EXPECT_EQ(winErrorFromErrno(EEXIST), ERROR_ALREADY_EXISTS);
}

TEST(SystemErrors, LastErrorBelongsToTheThread) {
    SetLastError(5);
    // A fresh thread starts with last error 0, and the 3 it sets must not replace this thread's 5.
    std::thread([] {
        EXPECT_EQ(GetLastError(), 0u);
        SetLastError(3);
    }).join();
    EXPECT_EQ(GetLastError(), 5u);
}

TEST(Exceptions, Texts) {
    EXPECT_EQ(rtl::EInOutError(100).message(), QStringLiteral("Read beyond end of file"));
    EXPECT_EQ(rtl::EInOutError::fromErrno(ENOSPC).message(), QStringLiteral("Disk full"));
    // ENOSPC and EDQUOT share the same text, while EACCES falls back to a numbered I/O error whose
    // code is 5.
    EXPECT_EQ(rtl::EInOutError::fromErrno(EDQUOT).message(), QStringLiteral("Disk full"));
    EXPECT_EQ(rtl::EInOutError::fromErrno(EACCES).message(), QStringLiteral("I/O error 5"));
    EXPECT_EQ(rtl::EInOutError::fromErrno(EACCES).errorCode(), 5);
    // Placeholders in the message are text, not formats.
    EXPECT_EQ(rtl::EAssertionFailed(QStringLiteral("100% %1 sure"), QStringLiteral("ThreadPool"), 42)
                  .message(),
              QStringLiteral("100% %1 sure (ThreadPool, line 42)"));
    try {
        // The condition is false, so the macro must throw; FAIL is reached only if it does not.
        VELMORA_ASSERT(1 + 1 == 3, QStringLiteral("broken"), QStringLiteral("Unit"));
        FAIL();
    } catch (const rtl::Exception& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("broken (Unit, line ")));
        // what() must be the UTF-8 form of message().
        EXPECT_STREQ(e.what(), e.message().toUtf8().constData());
    }
}

TEST(Wildcards, StarQuestionMarkAndCase) {
    const struct {
        const char* name;
        const char* mask;
        bool match;
    } cases[] = {
        {"a.txt", "*.txt", true},      {"A.TXT", "*.txt", true},     {"a.txt", "*.doc", false},
        {"abc", "a?c", true},          {"ac", "a?c", false},         {"", "*", true},
        {"x", "", false},              {"aaa", "*a*a*a*", true},     {"aa", "*a*a*a*", false},
        {"\xc3\x84rger", "\xc3\xa4*", true}, {"a b ", "a b ", true}, {"a b", "a b ", false},
        {"\xf0\x9f\x98\x80", "?", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wildcardMatch(QString::fromUtf8(c.name), QString::fromUtf8(c.mask)), c.match)
            << c.name << " ~ " << c.mask;
}

TEST(SystemInfo, TicksErrorModeProcessorsAndTimes) {
    const DWORD before = GetTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // 15 ms rather than 20 ms allows for a coarse tick clock.
    EXPECT_GE(GetTickCount() - before, 15u);

    {
        // The scope sets the mode, and leaving the block restores 0.
        ErrorModeScope scope(SEM_FAILCRITICALERRORS);
        EXPECT_EQ(GetErrorMode(), SEM_FAILCRITICALERRORS);
    }
    EXPECT_EQ(GetErrorMode(), 0u);

    EXPECT_GE(processorCount(), 1);
    SystemTimes a, b;
    ASSERT_TRUE(querySystemTimes(&a));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_TRUE(querySystemTimes(&b));
    EXPECT_GT(b.currentTime, a.currentTime);
    EXPECT_GE(b.idleTime, a.idleTime);
}

// The drive table built from the system is installed only for the checks that need it, and the
// previous table is reinstalled afterwards.
TEST(SystemInfo, FoldersAsWindowsPaths) {
    TempDrive drive;
    // The executable and the temporary folder lie outside the private drive.
    EXPECT_EQ(GetModuleFileNameW(), QString());
    EXPECT_EQ(GetWindowsDirectoryW(), QStringLiteral("C:\\Windows"));

    DriveTable table = DriveTable::fromSystem(nullptr, {});
    auto previous = DriveTable::current();
    DriveTable::install(std::make_shared<const DriveTable>(table));
    EXPECT_TRUE(GetModuleFileNameW().startsWith(QStringLiteral("C:\\")));
    EXPECT_TRUE(GetModuleFileNameW().endsWith(QStringLiteral("platform_tests")));
    EXPECT_TRUE(GetTempPathW().endsWith(QLatin1Char('\\')));
    DriveTable::install(previous);
}

TEST(Com, TaskAllocatorAndReferenceCounting) {
    const long before = com::taskAllocatorOutstanding();
    void* block = com::CoTaskMemAlloc(16);
    ASSERT_NE(block, nullptr);
    // A reallocated block still counts as one outstanding block, and freeing nullptr must not
    // change the count.
    block = com::CoTaskMemRealloc(block, 64);
    EXPECT_EQ(com::taskAllocatorOutstanding(), before + 1);
    com::CoTaskMemFree(block);
    com::CoTaskMemFree(nullptr);
    EXPECT_EQ(com::taskAllocatorOutstanding(), before);

    // alive is static because a local class cannot use the enclosing function's automatic
    // variables.
    static int alive = 0;
    struct Object : com::IUnknown {
        Object() { ++alive; }
        ~Object() override { --alive; }
    };
    {
        com::ComPtr<Object> a = com::makeCom<Object>();
        com::ComPtr<Object> b = a;
        // base keeps the object alive after a and b are reset, so alive stays 1 until the block
        // ends.
        com::ComPtr<com::IUnknown> base = b;
        EXPECT_EQ(alive, 1);
        a.reset();
        b.reset();
        EXPECT_EQ(alive, 1);
        EXPECT_TRUE(base.query<Object>());
    }
    EXPECT_EQ(alive, 0);

    EXPECT_EQ(com::CoInitialize(), com::S_OK);
    // Initialisation is counted, so the second call gives S_FALSE and the thread stays initialised
    // until the second CoUninitialize.
    EXPECT_EQ(com::CoInitialize(), com::S_FALSE);
    com::CoUninitialize();
    EXPECT_TRUE(com::isThreadInitialized());
    com::CoUninitialize();
    EXPECT_FALSE(com::isThreadInitialized());
}
