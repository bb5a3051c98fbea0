#pragma once
// A private tree in a temporary folder, mapped to a drive letter for the
// lifetime of the object. Tests never touch anything outside it.

#include "platform/kernel/DriveTable.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

// Removes a host tree by bytes: Qt's own removal cannot name files whose names
// are not UTF-8, and the trees hold such names on purpose.
inline void removeHostTree(const QByteArray& path) {
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        ::chmod(path.constData(), 0700);
        if (DIR* dir = ::opendir(path.constData())) {
            QList<QByteArray> names;
            while (dirent* entry = ::readdir(dir)) {
                const QByteArray name(entry->d_name);
                if (name != "." && name != "..")
                    names.append(name);
            }
            ::closedir(dir);
            for (const QByteArray& name : names)
                removeHostTree(path + '/' + name);
        }
        ::rmdir(path.constData());
    } else {
        ::unlink(path.constData());
    }
}

class TempDrive {
public:
    explicit TempDrive(char letter = 'C') : m_letter(letter) {
        QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/velmora-test-XXXXXX";
        if (::mkdtemp(pattern.data()))
            m_root = pattern;
        m_previous = kernel::DriveTable::current();
        kernel::DriveTable table;
        table.setDrive(letter - 'A', m_root);
        kernel::DriveTable::install(std::make_shared<const kernel::DriveTable>(table));
    }
    ~TempDrive() {
        kernel::DriveTable::install(m_previous);
        removeHostTree(m_root);
    }
    TempDrive(const TempDrive&) = delete;
    TempDrive& operator=(const TempDrive&) = delete;

    QByteArray hostRoot() const { return m_root; }
    QByteArray host(const QByteArray& relative) const { return m_root + '/' + relative; }
    // The drive's root as a Windows path, "C:\".
    QString root() const { return QString(QChar(m_letter)) + QStringLiteral(":\\"); }

    void makeFile(const QByteArray& relative, const QByteArray& content = {}) const {
        const int fd = ::open(host(relative).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << relative.constData();
        if (!content.isEmpty()) {
            ASSERT_EQ(::write(fd, content.constData(), content.size()), content.size());
        }
        ::close(fd);
    }
    void makeDir(const QByteArray& relative) const {
        ASSERT_EQ(::mkdir(host(relative).constData(), 0755), 0) << relative.constData();
    }
    bool exists(const QByteArray& relative) const {
        struct stat st;
        return ::lstat(host(relative).constData(), &st) == 0;
    }

private:
    char m_letter;
    QByteArray m_root;
    std::shared_ptr<const kernel::DriveTable> m_previous;
};
