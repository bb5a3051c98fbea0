/*
 * Answers system queries from Linux sources: the monotonic clock for ticks and CPU times, statvfs
 * for free space, sysconf for processors and clock ticks, and the first line of /proc/stat for
 * idle time. Drive queries read one DriveTable::current() snapshot per call. Paths pass through
 * windowsToHost before statvfs sees them. The error mode is only a stored value that all threads
 * share.
 */
#include "platform/kernel/SystemInfo.h"

#include "platform/kernel/DriveTable.h"
#include "platform/kernel/PathMapping.h"
#include "platform/kernel/SystemErrors.h"

#include <QFile>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <sys/statvfs.h>
#include <unistd.h>

namespace kernel {

namespace {
// Starts at 0; exchange lets SetErrorMode return the previous mode in the same atomic step.
std::atomic<UINT> g_errorMode{0};
}

DWORD GetTickCount() {
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // Truncating to 32 bits wraps about every 49.7 days; for example, 5 s and 250,000,000 ns give
    // 5250.
    return static_cast<DWORD>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                              static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
}

UINT SetErrorMode(UINT mode) {
    return g_errorMode.exchange(mode);
}
UINT GetErrorMode() {
    return g_errorMode.load();
}

bool GetDiskFreeSpaceExW(const QString& path, std::uint64_t* freeToCaller,
                         std::uint64_t* totalBytes, std::uint64_t* totalFree) {
    const HostPath host = windowsToHost(path);
    if (!host.found()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    struct statvfs fs;
    if (::statvfs(host.hostPath.constData(), &fs) != 0) {
        setLastErrorFromErrno(errno);
        return false;
    }
    // Block counts are in f_frsize units, and f_bsize is the fallback when that is 0. f_bavail is
    // what an unprivileged caller may use, while f_bfree also counts reserved blocks.
    const std::uint64_t unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    if (freeToCaller)
        *freeToCaller = std::uint64_t{fs.f_bavail} * unit;
    if (totalBytes)
        *totalBytes = std::uint64_t{fs.f_blocks} * unit;
    if (totalFree)
        *totalFree = std::uint64_t{fs.f_bfree} * unit;
    return true;
}

QString GetLogicalDriveStringsW() {
    const std::shared_ptr<const DriveTable> table = DriveTable::current();
    QString result;
    for (int i = 0; i < DriveTable::kLetters; ++i) {
        if (table->drive(i)) {
            result += QChar(u'A' + i);
            result += QStringLiteral(":\\");
            result += QChar(u'\0');
        }
    }
    result += QChar(u'\0');
    return result;
}

DWORD GetLogicalDrives() {
    const std::shared_ptr<const DriveTable> table = DriveTable::current();
    DWORD mask = 0;
    // Drives C and D set bits 2 and 3, which gives 0xC.
    for (int i = 0; i < DriveTable::kLetters; ++i) {
        if (table->drive(i))
            mask |= DWORD{1} << i;
    }
    return mask;
}

int processorCount() {
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf returns -1 when the count is unknown, and 1 is reported then.
    return count > 0 ? static_cast<int>(count) : 1;
}

bool querySystemTimes(SystemTimes* times) {
    QFile stat(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readLine();
    const QList<QByteArray> fields = line.simplified().split(' ');
    // "cpu user nice system idle iowait ...": idle and iowait count as idle.
    if (fields.size() < 6 || fields[0] != "cpu")
        return false;
    bool okIdle = false, okWait = false;
    // fields[0] is "cpu", so fields[4] is idle and fields[5] is iowait, summed over all
    // processors.
    const std::uint64_t ticks = fields[4].toULongLong(&okIdle) + fields[5].toULongLong(&okWait);
    const long hz = ::sysconf(_SC_CLK_TCK);
    if (!okIdle || !okWait || hz <= 0)
        return false;
    // Converts clock ticks to 100 ns units: at hz 100 each tick is 100,000 units, so 250 ticks
    // give 25,000,000.
    times->idleTime = ticks * (10000000u / static_cast<std::uint64_t>(hz));
    // A monotonic clock: a change of the wall clock must not look like load.
    timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    times->currentTime = static_cast<std::uint64_t>(now.tv_sec) * 10000000u +
                         static_cast<std::uint64_t>(now.tv_nsec) / 100u;
    return true;
}

} // namespace kernel
