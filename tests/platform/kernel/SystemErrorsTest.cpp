/*
 * Tests the German error texts, the mapping from errno values to Windows error codes, and the
 * thread-local last error.
 */
#include "platform/kernel/SystemErrors.h"
#include "support/QtPrinters.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <thread>

using namespace kernel;

TEST(SystemErrors, GermanTextsAndErrnoMapping) {
    EXPECT_EQ(SysErrorText(2),
              QStringLiteral("Das System kann die angegebene Datei nicht finden."));
    EXPECT_EQ(SysErrorText(3),
              QStringLiteral("Das System kann den angegebenen Pfad nicht finden."));
    EXPECT_EQ(SysErrorText(5), QStringLiteral("Zugriff verweigert"));
    // Each of these codes must have its own text, not the generic "unknown" text.
    for (DWORD code : {15u, 21u, 32u, 80u, 112u, 123u, 183u}) {
        EXPECT_FALSE(SysErrorText(code).isEmpty());
        EXPECT_FALSE(SysErrorText(code).startsWith(QStringLiteral("Unbekannt"))) << code;
    }
    // An HRESULT wrapping a code gives the code's text; unknown codes a generic one.
    EXPECT_EQ(SysErrorText(0x80070003u), SysErrorText(3));
    EXPECT_EQ(SysErrorText(987654u), QStringLiteral("Unbekannter Fehler (Code 987654)."));
    // Even an unmappable code yields some text.
    EXPECT_FALSE(SysErrorText(0xFFFFFFFFu).isEmpty());

    EXPECT_EQ(winErrorFromErrno(ENOENT), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(winErrorFromErrno(EACCES), ERROR_ACCESS_DENIED);
    EXPECT_EQ(winErrorFromErrno(ENOSPC), ERROR_DISK_FULL);
    EXPECT_EQ(winErrorFromErrno(EEXIST), ERROR_ALREADY_EXISTS);
}

TEST(SystemErrors, LastErrorBelongsToTheThread) {
    SetLastError(5);
    // A new thread starts with last error 0. Its SetLastError(3) must not change the 5 set in the
    // calling thread.
    std::thread([] {
        EXPECT_EQ(GetLastError(), 0u);
        SetLastError(3);
    }).join();
    EXPECT_EQ(GetLastError(), 5u);
}
