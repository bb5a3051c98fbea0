/*
 * Tests the Windows-style directory listing over a temporary drive. It checks the entries found,
 * the attributes derived from host files (archive, read-only, hidden, directory, link), sizes
 * split into high and low 32-bit parts, and write times in 100-ns units since 1601. It also checks
 * matching by mask, the error codes for missing files and folders, attribute queries and
 * free-space queries. A separate case checks that converting Unix times to file times clamps into
 * the representable range.
 */
#include "platform/kernel/FindFiles.h"
#include "platform/kernel/PathMapping.h"
#include "platform/kernel/SystemErrors.h"
#include "platform/kernel/SystemInfo.h"
#include "platform/namespace/DetailsFormat.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"

#include <gtest/gtest.h>
#include <limits>
#include <map>

using namespace kernel;

namespace {
// Runs the full FindFirstFileW/FindNextFileW/FindClose cycle and keys each result by name, so two
// entries with the same name would keep only the last. When nothing is found, it returns an empty
// map without checking the error.
std::map<QString, WIN32_FIND_DATAW> findAll(const QString& pattern) {
    std::map<QString, WIN32_FIND_DATAW> found;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(pattern, &data);
    if (h == INVALID_HANDLE_VALUE)
        return found;
    do
        found[data.cFileName] = data;
    while (FindNextFileW(h, &data));
    // A listing that ends normally must leave ERROR_NO_MORE_FILES, not some other error from the
    // last call.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    FindClose(h);
    return found;
}
} // namespace

TEST(FindFiles, ListsAFolderWithAttributesSizesAndTimes) {
    TempDrive drive;
    drive.makeDir("dir");
    drive.makeFile("dir/a.txt", "hello");
    drive.makeFile("dir/.hidden");
    drive.makeDir("dir/sub");
    // A sparse file beyond 4 GiB needs the high part of the size.
    const int fd = ::open(drive.host("dir/big.bin").constData(), O_CREAT | O_WRONLY, 0444);
    ASSERT_GE(fd, 0);
    // The size is 5 << 30 = 5368709120 bytes. That is one unit of 4 GiB in the high part plus 1 <<
    // 30 in the low part.
    ASSERT_EQ(::ftruncate(fd, 5LL << 30), 0);
    ::close(fd);
    ASSERT_EQ(::symlink("sub", drive.host("dir/link").constData()), 0);

    // The folder is written in upper case, so the host folder "dir" must be found regardless of
    // case.
    auto found = findAll(QStringLiteral("c:\\DIR\\*"));
    ASSERT_EQ(found.size(), 7u); // ".", "..", and five entries
    EXPECT_EQ(found[u"a.txt"_qs].fileSize(), 5u);
    // A plain file carries only the archive attribute.
    EXPECT_EQ(found[u"a.txt"_qs].dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(found[u"big.bin"_qs].nFileSizeHigh, 1u);
    EXPECT_EQ(found[u"big.bin"_qs].nFileSizeLow, 1u << 30);
    EXPECT_TRUE(found[u"big.bin"_qs].dwFileAttributes & FILE_ATTRIBUTE_READONLY);
    // A leading dot in the host name makes the entry hidden.
    EXPECT_TRUE(found[u".hidden"_qs].dwFileAttributes & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(found[u"sub"_qs].dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    // A symlink to a folder is reported as a folder that is also a reparse point.
    EXPECT_EQ(found[u"link"_qs].dwFileAttributes,
              FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
    // "." starts with a dot but is not marked hidden.
    EXPECT_FALSE(found[u"."_qs].dwFileAttributes & FILE_ATTRIBUTE_HIDDEN);

    // A modification time near now: 100-ns units since 1601.
    const std::uint64_t written = found[u"a.txt"_qs].ftLastWriteTime.value();
    const std::uint64_t now = FILETIME::fromUnix(::time(nullptr), 0).value();
    const std::uint64_t distance = now > written ? now - written : written - now;
    // The limit is 600 s in 100-ns units (600 × 10^7), which tolerates clock differences and a
    // slow run.
    EXPECT_LT(distance, 600ull * 10000000ull);
}

TEST(FindFiles, MasksPlainNamesAndRoots) {
    TempDrive drive;
    drive.makeFile("A.TXT");
    drive.makeFile("b.doc");
    drive.makeFile("README");

    // The mask is matched regardless of case, so "*.txt" finds A.TXT.
    EXPECT_EQ(findAll(QStringLiteral("C:\\*.txt")).size(), 1u);
    // "?" takes exactly one character before the dot. That matches A.TXT and b.doc, but not
    // README.
    EXPECT_EQ(findAll(QStringLiteral("C:\\?.*")).size(), 2u);
    // "*.*" is everything, as "*" is; the drive root has no "." and "..".
    EXPECT_EQ(findAll(QStringLiteral("C:\\*.*")).size(), 3u);
    // README has no dot and is still matched by "*.*".
    EXPECT_EQ(findAll(QStringLiteral("C:\\*")).size(), 3u);

    // A name without wildcards looks up the one file, ignoring case.
    const auto plain = findAll(QStringLiteral("C:\\readme"));
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain.begin()->first, QStringLiteral("README")); // the host's spelling

    WIN32_FIND_DATAW data;
    EXPECT_EQ(FindFirstFileW(QStringLiteral("C:\\none.txt"), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // When a folder in the pattern is missing, the error is PATH_NOT_FOUND. When the folder exists
    // but nothing matches, it is FILE_NOT_FOUND.
    EXPECT_EQ(FindFirstFileW(QStringLiteral("C:\\none\\*"), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(FindFirstFileW(QStringLiteral("C:\\*.xyz"), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(FindFiles, FileAttributesAndFreeSpace) {
    TempDrive drive;
    drive.makeDir("d");
    // "D" finds the host folder "d" regardless of case.
    EXPECT_EQ(GetFileAttributesW(QStringLiteral("C:\\D")), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesW(QStringLiteral("C:\\x")), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    std::uint64_t free = 0, total = 0, totalFree = 0;
    ASSERT_TRUE(GetDiskFreeSpaceExW(QStringLiteral("C:\\"), &free, &total, &totalFree));
    EXPECT_GT(total, 0u);
    EXPECT_LE(free, totalFree);
    EXPECT_LE(totalFree, total);
    // The free-space query fails for a letter that has no drive. Only the first output pointer is
    // given here, and the other two are null.
    EXPECT_FALSE(GetDiskFreeSpaceExW(QStringLiteral("Q:\\"), &free, nullptr, nullptr));
}

// Any user can give a file any time (touch -d @9223372036854775807): the
// conversion must neither overflow nor wrap, but clamp to what a file time holds.
TEST(FileTimes, HostTimesAreClampedToTheRangeOfAFileTime) {
    // At 10^7 units per second, this offset alone gives the 1970 value of 116444736000000000.
    constexpr std::int64_t kEpoch = 11644473600; // 1601 to 1970 in seconds
    // 922337203685 seconds × 10^7 = 9223372036850000000. That is the largest whole second that
    // fits below the signed 64-bit limit.
    constexpr std::int64_t kLastSecond =
        922337203685 - kEpoch; // last whole second a file time holds
    const struct {
        const char* name;
        std::int64_t seconds;
        std::uint32_t nanoseconds;
        std::uint64_t expected;
    } cases[] = {
        {"most negative", std::numeric_limits<std::int64_t>::min(), 0, 0},
        {"just before 1601", -kEpoch - 1, 999999999, 0},
        {"1601 and 100 ns", -kEpoch, 100, 1},
        {"1970", 0, 0, 116444736000000000},
        {"last whole second", kLastSecond, 0, 9223372036850000000},
        {"last second with its nanoseconds", kLastSecond, 999999999, kLastFileTime},
        {"one second later", kLastSecond + 1, 0, kLastFileTime},
        {"largest", std::numeric_limits<std::int64_t>::max(), 999999999, kLastFileTime},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FILETIME::fromUnix(c.seconds, c.nanoseconds).value(), c.expected);
    }
    // The clamped end still reads as a date.
    EXPECT_TRUE(shellns::formatFileTime(kLastFileTime).contains(QStringLiteral(".30828 ")))
        << shellns::formatFileTime(kLastFileTime).toStdString();
}
