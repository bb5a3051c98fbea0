// The delay from a file's creation to the change notifier's receiver, on the
// GUI thread: the median of 200 single creates in a watched folder. Prints
// "LATENCY_MS change <milliseconds>".

#include "platform/kernel/DriveTable.h"
#include "platform/namespace/ShellApi.h"
#include "work/ShellChangeNotifier.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv); // the benchmark runner's options are not ours
    QByteArray root = QFile::encodeName(QDir::tempPath()) + "/velmora-bench-XXXXXX";
    // mkdtemp rewrites the trailing XXXXXX inside root's own buffer, so root holds the created
    // folder's path afterwards. If it fails, the program returns 1 before anything is watched.
    if (!::mkdtemp(root.data()))
        return 1;
    kernel::DriveTable table;
    table.setDrive(2, root);
    // The table is installed before the id list below is built from a Windows-style path.
    kernel::DriveTable::install(std::make_shared<const kernel::DriveTable>(table));

    const shellns::IdList folder = shellns::idListOfWindowsPath(QStringLiteral("C:\\"));
    TDadShellChangeNotifier notifier;
    notifier.setRecursive(false);
    notifier.setEventFilter(notificationEvents({neFileCreate}));
    bool arrived = false;
    // The receiver only raises a flag. The loop clears the flag before each create and waits for
    // it, so each sample ends at the first notification that follows its create.
    notifier.Receiver = [&](TDadShellChangeNotifier*, TNotificationEvent, shellns::IdListSpan,
                            shellns::IdListSpan) { arrived = true; };
    notifier.WatchFolder(folder.view());
    notifier.setEnabled(true);

    constexpr int kCreates = 200;
    std::vector<double> delays;
    for (int i = 0; i < kCreates; ++i) {
        const QByteArray path = root + "/f" + QByteArray::number(i);
        arrived = false;
        const auto start = std::chrono::steady_clock::now();
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0)
            return 1;
        ::close(fd);
        // WaitForMoreEvents blocks the GUI thread until an event arrives, so the wait does not
        // spin. If no notification ever comes, this loop never ends.
        while (!arrived)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        delays.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    // The notifier is disabled before the files are unlinked.
    notifier.setEnabled(false);
    for (int i = 0; i < kCreates; ++i)
        ::unlink((root + "/f" + QByteArray::number(i)).constData());
    ::rmdir(root.constData());

    // nth_element puts the delay that would sit at index 100 (kCreates / 2) in sorted order there,
    // without sorting the rest. With 200 samples, that is the upper of the two middle values.
    std::nth_element(delays.begin(), delays.begin() + kCreates / 2, delays.end());
    std::printf("LATENCY_MS change %.3f\n", delays[kCreates / 2]);
    return 0;
}
