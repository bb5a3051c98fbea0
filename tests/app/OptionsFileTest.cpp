#include "app/OptionsFile.h"
#include "support/AsUnprivilegedUser.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

QByteArray readAll(const QByteArray& hostPath) {
    QFile file(QFile::decodeName(hostPath));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Where the user may not replace the file, nothing is written and nothing is
// raised: the window closes as when the file cannot be created at all. Run as
// a user without privileges, so the file system's permission checks apply.
TEST(OptionsWriter, AFileTheUserMayNotReplaceIsLeftAloneWithoutAnError) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the files to another user";
    TempDrive drive;
    ASSERT_EQ(::chmod(drive.hostRoot().constData(), 0755), 0);
    const QByteArray old = "old content";
    const struct {
        const char* what;
        const char* folder;
        mode_t folderMode;
        mode_t fileMode;
    } cases[] = {
        // The file may be written, but its folder not: no new file beside it.
        {"a folder without write permission", "locked", 0555, 0666},
        // A sticky folder lets everybody create files, but only the owner
        // replace or remove the files that are there.
        {"a sticky folder, the file owned by someone else", "sticky", 01777, 0666},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        drive.makeDir(c.folder);
        const QByteArray file = QByteArray(c.folder) + "/options.dat";
        drive.makeFile(file, old);
        ASSERT_EQ(::chmod(drive.host(file).constData(), c.fileMode), 0);
        ASSERT_EQ(::chmod(drive.host(c.folder).constData(), c.folderMode), 0);
        const QString windowsPath =
            QStringLiteral("C:\\") + QLatin1String(c.folder) + QStringLiteral("\\options.dat");

        const int result = runAsUnprivilegedUser([&] {
            try {
                OptionsWriter writer;
                if (!writer.create(windowsPath))
                    return 0; // left alone before writing
                writer.WriteCountedString("new");
                return writer.commit() ? 1 : 0; // replaced, or left alone
            } catch (...) {
                return 2; // an error the user would see
            }
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(readAll(drive.host(file)), old);
        ASSERT_EQ(::chmod(drive.host(c.folder).constData(), 0755), 0);
        EXPECT_EQ(
            QDir(QFile::decodeName(drive.host(c.folder)))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{"options.dat"}); // no temporary file left behind
    }
}

} // namespace
