/*
 * Checks the texts that the runtime exceptions carry. Fixed I/O codes get fixed messages, errno
 * values map to a code and both disk-full values share one message, assertion messages get the
 * unit and line appended literally, and what() matches message().
 */
#include "platform/rtl/Exceptions.h"
#include "support/QtPrinters.h"

#include <cerrno>
#include <gtest/gtest.h>

TEST(Exceptions, Texts) {
    EXPECT_EQ(rtl::EInOutError(100).message(), QStringLiteral("Read beyond end of file"));
    EXPECT_EQ(rtl::EInOutError::fromErrno(ENOSPC).message(), QStringLiteral("Disk full"));
    EXPECT_EQ(rtl::EInOutError::fromErrno(EDQUOT).message(), QStringLiteral("Disk full"));
    EXPECT_EQ(rtl::EInOutError::fromErrno(EACCES).message(), QStringLiteral("I/O error 5"));
    EXPECT_EQ(rtl::EInOutError::fromErrno(EACCES).errorCode(), 5);
    // Placeholders in the message are text, not formats.
    EXPECT_EQ(
        rtl::EAssertionFailed(QStringLiteral("100% %1 sure"), QStringLiteral("ThreadPool"), 42)
            .message(),
        QStringLiteral("100% %1 sure (ThreadPool, line 42)"));
    try {
        // The condition is false, so the macro must throw, and reaching FAIL means it did not.
        VELMORA_ASSERT(1 + 1 == 3, QStringLiteral("broken"), QStringLiteral("Unit"));
        FAIL();
    } catch (const rtl::Exception& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("broken (Unit, line ")));
        EXPECT_STREQ(e.what(), e.message().toUtf8().constData());
    }
}
