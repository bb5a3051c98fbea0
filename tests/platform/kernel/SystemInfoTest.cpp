/*
 * Tests the tick counter, the scoped error mode, the processor count, system times, and folder
 * paths reported as Windows paths. Whether the executable has a Windows path depends on which
 * drive table is installed.
 */
#include "platform/kernel/SystemInfo.h"
#include "platform/kernel/PathMapping.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"

#include <gtest/gtest.h>

using namespace kernel;

TEST(SystemInfo, TicksErrorModeProcessorsAndTimes) {
    const DWORD before = GetTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The required gap is 15 ms rather than 20, allowing for a coarse tick. The unsigned
    // subtraction still works if the counter wraps.
    EXPECT_GE(GetTickCount() - before, 15u);

    {
        ErrorModeScope scope(SEM_FAILCRITICALERRORS);
        EXPECT_EQ(GetErrorMode(), SEM_FAILCRITICALERRORS);
    }
    // Leaving the scope restores the earlier mode, 0.
    EXPECT_EQ(GetErrorMode(), 0u);

    EXPECT_GE(processorCount(), 1);
    SystemTimes a, b;
    ASSERT_TRUE(querySystemTimes(&a));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_TRUE(querySystemTimes(&b));
    EXPECT_GT(b.currentTime, a.currentTime);
    EXPECT_GE(b.idleTime, a.idleTime);
}

TEST(SystemInfo, FoldersAsWindowsPaths) {
    TempDrive drive;
    // The executable and the temporary folder lie outside the private drive.
    EXPECT_EQ(GetModuleFileNameW(), QString());
    EXPECT_EQ(GetWindowsDirectoryW(), QStringLiteral("C:\\Windows"));

    // Even with no mount text, C has root "/", so every host path, the executable's included,
    // falls under C.
    DriveTable table = DriveTable::fromSystem(nullptr, {});
    auto previous = DriveTable::current();
    DriveTable::install(std::make_shared<const DriveTable>(table));
    EXPECT_TRUE(GetModuleFileNameW().startsWith(QStringLiteral("C:\\")));
    EXPECT_TRUE(GetModuleFileNameW().endsWith(QStringLiteral("platform_kernel_tests")));
    EXPECT_TRUE(GetTempPathW().endsWith(QLatin1Char('\\')));
    DriveTable::install(previous);
}
