/*
 * Checks that host files with names that are hard to show as Windows-style names survive a round
 * trip through TShellBrowser: backslashes, reserved characters, invalid byte sequences and names
 * that differ only in case. The test creates the files on a temporary drive and lists the folder.
 * It maps each listed wide name back to host bytes with kernel::wideNameToHost. Each file is then
 * looked up by name and by full path, renamed, and renamed back. A case twin blocks the rename
 * back, so the test restores that file on the host directly.
 */
#include "platform/kernel/HostNames.h"
#include "platform/kernel/PathMapping.h"
#include "shell/ShellBrowser.h"
#include "shell/ShellUtils.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"

#include <QSet>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// Host byte names. Each file's content is its own name, so its size equals the name's byte length,
// which the size check below relies on.
const QList<QByteArray> kOddNames = {
    "back\\slash",
    "co:lon",
    "st*r",
    "que?stion",
    "quo\"te<and>pipe|",
    "bad\xff\xfeutf8",
    "pua\xef\x80\xbc"
    "char",
    "Twin",
    "twin",
    "plain.txt",
};

TEST(OddNames, EveryHostFileIsListedOnceFoundAgainRenamedAndReached) {
    TempDrive drive;
    drive.makeDir("odd");
    for (const QByteArray& name : kOddNames)
        drive.makeFile("odd/" + name, name);

    TShellBrowser browser;
    browser.setFolder(QStringLiteral("C:\\odd"));
    QList<QString> listed;
    while (browser.NextObject())
        listed.append(browser.GetObjectName());
    // Same count, and no two listed names turn into the same string: each host file appears
    // exactly once.
    ASSERT_EQ(listed.size(), kOddNames.size());
    EXPECT_EQ(QSet<QString>(listed.begin(), listed.end()).size(), kOddNames.size());

    int renamed = 0;
    for (const QString& name : listed) {
        SCOPED_TRACE(name.toStdString());
        // The listed wide name must map back to exactly one of the original host byte names.
        const QByteArray host = *kernel::wideNameToHost(name);
        EXPECT_TRUE(kOddNames.contains(host));

        // Found again by name, and by its full path.
        browser.setObjectName(name);
        EXPECT_EQ(browser.GetObjectName(), name);
        EXPECT_EQ(FileSizeOf(QStringLiteral("C:\\odd\\") + name), host.size());
        TShellBrowser byPath;
        byPath.setObjectName(QStringLiteral("C:\\odd\\") + name);
        EXPECT_EQ(byPath.GetObjectName(), name);

        // Renamed and back, through the browser.
        QString newName = QStringLiteral("renamed-") + QString::number(renamed++);
        // The rename must move the host file, so the old host name must be gone.
        browser.RenameObject(newName);
        ASSERT_TRUE(drive.exists("odd/" + newName.toUtf8()));
        EXPECT_FALSE(drive.exists("odd/" + host));
        // Back again; beside a case twin the old name is taken, since names are
        // matched ignoring case, and the file keeps its new name.
        const bool twin = name.compare(u"Twin", Qt::CaseInsensitive) == 0;
        QString back = name;
        browser.RenameObject(back);
        // A refused rename writes the current name back into the argument, so for a twin the
        // argument reads as the renamed-N name.
        EXPECT_EQ(back, twin ? newName : name);
        if (twin) {
            // Restores the twin's host name with POSIX rename, so the final check and later
            // iterations find the file where it was.
            ASSERT_EQ(::rename(drive.host("odd/" + newName.toUtf8()).constData(),
                               drive.host("odd/" + host).constData()),
                      0);
        }
        EXPECT_TRUE(drive.exists("odd/" + host));
    }
}

} // namespace
