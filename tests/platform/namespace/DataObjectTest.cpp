// File lists on the clipboard and in data objects: the exact bytes of each
// format, names that are not UTF-8, lists of other programs and other hosts,
// and the dropped-files format with its 260-character rule.

#include "platform/namespace/DataObject.h"
#include "platform/namespace/Clipboard.h"
#include "shell/ShellUtils.h"
#include "support/QtPrinters.h"
#include "support/TempDrive.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSysInfo>
#include <gtest/gtest.h>

using namespace shellns;

namespace {

// The clipboard is cleared before and after each test so no test reads another's list; drive
// supplies the host paths.
class FileLists : public ::testing::Test {
protected:
    void SetUp() override { QGuiApplication::clipboard()->clear(); }
    void TearDown() override { QGuiApplication::clipboard()->clear(); }
    TempDrive drive;
};

TEST_F(FileLists, ACutPutsEveryFormatWithTheHostBytes) {
    // The name holds a byte that is not UTF-8, a blank and a percent sign, each of which needs
    // escaping in a URI.
    const QByteArray odd = drive.host("caf\xe9 a%b.txt"); // Latin-1 byte, blank and "%"
    const QByteArray plain = drive.host("x.txt");
    const auto data = com::makeCom<FileListDataObject>(QList<QByteArray>{odd, plain}, true);
    ASSERT_EQ(OleSetClipboard(data.get()), com::S_OK);
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime);
    // Each odd byte is percent-escaped with upper-case hex; "%" itself becomes %25 and the blank
    // %20.
    const QByteArray oddUri = "file://" + drive.hostRoot() + "/caf%E9%20a%25b.txt";
    const QByteArray plainUri = "file://" + drive.hostRoot() + "/x.txt";
    // uri-list ends every line, including the last, with CR LF.
    EXPECT_EQ(mime->data(QStringLiteral("text/uri-list")), oddUri + "\r\n" + plainUri + "\r\n");
    EXPECT_EQ(mime->data(QStringLiteral("x-special/gnome-copied-files")),
              "cut\n" + oddUri + "\n" + plainUri); // no final line break
    // "1" in this format marks the list as cut.
    EXPECT_EQ(mime->data(QStringLiteral("application/x-kde-cutselection")), QByteArray("1"));

    com::ComPtr<FileListDataObject> back;
    // Reading back gives the exact host bytes, not a decoded form, together with the cut flag.
    ASSERT_EQ(OleGetClipboard(&back), com::S_OK);
    EXPECT_EQ(back->hostPaths(), (QList<QByteArray>{odd, plain}));
    EXPECT_TRUE(back->isCut());
}

TEST_F(FileLists, ListsOfOtherProgramsAreRead) {
    const QByteArray root = drive.hostRoot();
    struct Row {
        const char* name;
        const char* format;
        QByteArray bytes;
        const char* kdeCut;
        QList<QByteArray> paths;
        bool cut;
    };
    // The machine's own host name, which a file URI may carry.
    const QByteArray here = QSysInfo::machineHostName().toUtf8();
    // Each row puts one format on the clipboard, and sometimes the cut marker. Comment lines are
    // skipped, localhost and this host count as local, another host or a non-file URI is dropped,
    // and a trailing line break is tolerated.
    const Row rows[] = {
        {"gnome copy",
         "x-special/gnome-copied-files",
         "copy\nfile://" + root + "/a%20b",
         nullptr,
         {root + "/a b"},
         false},
        {"gnome cut with final line break",
         "x-special/gnome-copied-files",
         "cut\nfile://" + root + "/a\n",
         nullptr,
         {root + "/a"},
         true},
        {"uri list with comment, localhost and this host",
         "text/uri-list",
         "# comment\r\nfile://localhost" + root + "/a\r\nfile://" + here + root + "/b\r\n",
         nullptr,
         {root + "/a", root + "/b"},
         false},
        {"uri list cut the KDE way",
         "text/uri-list",
         "file:" + root + "/a\n",
         "1",
         {root + "/a"},
         true},
        {"other host refused",
         "text/uri-list",
         "file://elsewhere.example" + root + "/a\r\nfile://" + root + "/b\r\n",
         nullptr,
         {root + "/b"},
         false},
        {"web address refused", "text/uri-list", "https://example.org/a\r\n", nullptr, {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The clipboard takes ownership of the mime data in setMimeData.
        auto* mime = new QMimeData;
        mime->setData(QString::fromLatin1(row.format), row.bytes);
        if (row.kdeCut)
            mime->setData(QStringLiteral("application/x-kde-cutselection"), row.kdeCut);
        QGuiApplication::clipboard()->setMimeData(mime);
        com::ComPtr<FileListDataObject> read;
        const HRESULT hr = OleGetClipboard(&read);
        // When nothing usable is left, OleGetClipboard returns S_FALSE and the clipboard counts as
        // holding no files.
        if (row.paths.isEmpty()) {
            EXPECT_EQ(hr, com::S_FALSE);
            EXPECT_FALSE(clipboardHoldsFiles());
            continue;
        }
        ASSERT_EQ(hr, com::S_OK);
        EXPECT_EQ(read->hostPaths(), row.paths);
        EXPECT_EQ(read->isCut(), row.cut);
    }
}

TEST_F(FileLists, AfterAPastedCutTheClipboardIsEmptiedOnlyWhenItStillHoldsThatList) {
    const auto cut = com::makeCom<FileListDataObject>(QList<QByteArray>{drive.host("a")}, true);
    OleSetClipboard(cut.get());
    const auto other = com::makeCom<FileListDataObject>(QList<QByteArray>{drive.host("b")}, true);
    // A different list was pasted, so the clipboard, still holding the cut list, is left alone.
    clearClipboardAfterPaste(*other);
    EXPECT_TRUE(clipboardHoldsFiles());
    // The pasted list is the one on the clipboard, so it is cleared.
    clearClipboardAfterPaste(*cut);
    EXPECT_FALSE(clipboardHoldsFiles());
}

TEST_F(FileLists, TheDroppedFilesFormatGivesWindowsPathsAndNeverCutsANameShort) {
    drive.makeDir("d");
    // A 300-character name exceeds the 260-character limit of the dropped-files format.
    const QByteArray longName(300, 'n');
    const auto data = com::makeCom<FileListDataObject>(
        QList<QByteArray>{drive.host("d/a.txt"), "/outside/any/drive", drive.host(longName),
                          drive.host("d/b.txt")},
        false);
    FORMATETC format;
    format.cfFormat = CF_HDROP;
    STGMEDIUM medium;
    ASSERT_EQ(data->GetData(format, &medium), com::S_OK);
    // 0xFFFFFFFF asks for the count. Three of the four paths lie under a drive; the one outside
    // every drive is left out.
    EXPECT_EQ(DragQueryFileW(medium.hGlobal, 0xFFFFFFFF, nullptr, 0), 3u); // under a drive
    char16_t small[8];
    // "C:\d\a.txt" needs more than 8 characters, so nothing is copied and 0 is returned instead of
    // a shortened name.
    EXPECT_EQ(DragQueryFileW(medium.hGlobal, 0, small, 8), 0u); // does not fit: no name
    ReleaseStgMedium(&medium);

    // The 300-character name is also dropped here, leaving only the two short Windows paths.
    EXPECT_EQ(FileNamesFromDataObject(data.get()),
              (QStringList{QStringLiteral("C:\\d\\a.txt"), QStringLiteral("C:\\d\\b.txt")}));

    format.cfFormat = 1; // text
    // Format 1 is not offered, so GetData fails.
    EXPECT_TRUE(com::FAILED(data->GetData(format, &medium)));
    // A null data object gives an empty list.
    EXPECT_EQ(FileNamesFromDataObject(nullptr), QStringList());
}

} // namespace
