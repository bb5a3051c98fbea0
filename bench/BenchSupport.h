#pragma once
// Shared by the benchmarks: a folder of many files in a private drive, the
// enumeration baseline, and a reporter that prints "RATIO <name> <value>"
// lines from the medians of the same run.

#include "platform/kernel/DriveTable.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace bench {

// A folder "big" of `count` empty files in a private tree mapped as drive C:.
class BigFolder {
public:
    explicit BigFolder(int count) {
        QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/velmora-bench-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_root = pattern;
        addFolder("big", count);
        kernel::DriveTable table;
        table.setDrive(2, m_root);
        kernel::DriveTable::install(std::make_shared<const kernel::DriveTable>(table));
    }
    ~BigFolder() {
        for (const QByteArray& folder : m_folders) {
            if (DIR* dir = ::opendir(folder.constData())) {
                while (dirent* e = ::readdir(dir)) {
                    if (e->d_name[0] != '.')
                        ::unlink((folder + '/' + e->d_name).constData());
                }
                ::closedir(dir);
            }
            ::rmdir(folder.constData());
        }
        ::rmdir(m_root.constData());
    }
    // Another folder of `count` files beside "big" ("C:\<name>").
    QByteArray addFolder(const QByteArray& name, int count) {
        const QByteArray folder = m_root + '/' + name;
        ::mkdir(folder.constData(), 0755);
        m_folders.push_back(folder);
        for (int i = 0; i < count; ++i) {
            const QByteArray file = folder + "/Datei" + QByteArray::number(i) + ".txt";
            const int fd = ::open(file.constData(), O_CREAT | O_WRONLY, 0644);
            if (fd >= 0) {
                if (i % 7 == 0)
                    (void)!::write(fd, "content", 7);
                ::close(fd);
            }
        }
        return folder;
    }
    QByteArray hostFolder() const { return m_root + "/big"; }

private:
    QByteArray m_root;
    std::vector<QByteArray> m_folders;
};

// The baseline every listing is measured against: opendir/readdir and one
// fstatat per entry.
inline std::size_t listWithStat(const QByteArray& folder) {
    DIR* dir = ::opendir(folder.constData());
    std::size_t count = 0;
    while (dirent* e = ::readdir(dir)) {
        struct stat st;
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
            count += static_cast<std::size_t>(st.st_size >= 0);
    }
    ::closedir(dir);
    return count;
}

// Collects the median real time of each benchmark while printing as usual.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    // Plain text: the RATIO lines must start their lines.
    MedianReporter() : benchmark::ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;

    void printRatio(const char* name, const std::string& ours, const std::string& baseline) {
        std::fflush(stdout);
        if (medians.count(ours) && medians.count(baseline) && medians[baseline] > 0)
            std::printf("RATIO %s %.3f\n", name, medians[ours] / medians[baseline]);
    }
};

} // namespace bench
