/*
 * Test doubles and helpers shared by the file-operation tests. ScriptedWindows answers every user
 * question from fields the test sets and appends a tagged line to asked, so a test can check both
 * the answers' effect and what was asked, in order. FaultyFileSystem forwards each IFileSystem
 * call to realFileSystem() after inject decides whether to fail it, either by its count through
 * failAt and fault or by call and name through the failName fields; beforeCall sees each call
 * first, so a test can arm a failure or cancel mid-operation. picture walks a host tree with lstat
 * into a sorted map that tests compare before and after, and TempTreeTest gives each test a fresh
 * TempDrive filled by buildTree.
 */
#pragma once
// Shared by the file-operation tests: windows that answer from a script and
// record what they were asked, a file system that makes a chosen call fail,
// and a picture of a host tree to compare before and after.

#include "platform/fileops/FileSystem.h"
#include "platform/fileops/OperationWindows.h"
#include "support/TempDrive.h"

#include <QByteArray>
#include <QMap>
#include <QStringList>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace fileops_test {

using namespace fileops;

// Answers every question from its fields and records it.
class ScriptedWindows : public IOperationWindows {
public:
    // The answer fields are read at each question, so a test may change them between operations.
    bool deleteAnswer = true;
    ReplaceAnswer replaceAnswer = ReplaceAnswer::Yes;
    MergeAnswer mergeAnswer = MergeAnswer::Yes;
    ErrorAnswer errorAnswer = ErrorAnswer::Skip;
    QString restoreFolder;
    bool shift = false;
    // Receives the engine's cancel function, letting a test cancel once progress is shown.
    std::function<void(const std::function<void()>& cancel)> onShowProgress;

    QStringList asked; // "delete:<kind>:<count>", "replace:<name>", "merge:<name>", "error:<path>:
                       // <text>", "message:<text>", "restore:<name>"
    QStringList deleteNames;
    // Facts of the last replace question, overwritten by each one.
    FileFacts lastExisting, lastIncoming;
    int progressShown = 0;
    bool askedOnOtherThread = false;

    bool confirmDelete(DeleteQuestion question, const QStringList& names) override {
        // The question kind is recorded as its number, with the count of names, e.g. "delete:0:3".
        note(QStringLiteral("delete:%1:%2").arg(int(question)).arg(names.size()));
        deleteNames = names;
        return deleteAnswer;
    }
    ReplaceAnswer askReplace(const FileFacts& existing, const FileFacts& incoming) override {
        note(QStringLiteral("replace:") + existing.name);
        lastExisting = existing;
        lastIncoming = incoming;
        return replaceAnswer;
    }
    MergeAnswer askMerge(const FileFacts& existing, const FileFacts&) override {
        note(QStringLiteral("merge:") + existing.name);
        return mergeAnswer;
    }
    ErrorAnswer askError(OperationKind, const QString& path, const QString& text) override {
        note(QStringLiteral("error:") + path + QStringLiteral(": ") + text);
        // A user retries a few times, then gives up on the item.
        if (errorAnswer == ErrorAnswer::Retry && ++m_retries > 3)
            return ErrorAnswer::Skip;
        return errorAnswer;
    }
    void showMessage(const QString& text) override { note(QStringLiteral("message:") + text); }
    QString askRestoreFolder(const QString& name, const QString&) override {
        note(QStringLiteral("restore:") + name);
        return restoreFolder;
    }
    bool shiftHeld() override { return shift; }
    void showProgress(const ProgressSnapshot&, std::function<void()> cancel) override {
        ++progressShown;
        if (onShowProgress)
            onShowProgress(cancel);
    }
    void updateProgress(const ProgressSnapshot&) override {}
    void closeProgress() override {}

    // A prefix match, so a test can check a question without the full text that follows it.
    bool askedAny(const QString& prefix) const {
        for (const QString& a : asked)
            if (a.startsWith(prefix))
                return true;
        return false;
    }

private:
    void note(const QString& text);
    int m_retries = 0;
};

// The fault kinds of the tables.
enum class Fault { None, NoSpace, IoError, CrossDevice, AccessDenied, NotFound, ShortWrite };

// The "?" after the switch is reached only for a value outside the enumerators.
inline const char* faultName(Fault f) {
    switch (f) {
    case Fault::None:
        return "none";
    case Fault::NoSpace:
        return "ENOSPC";
    case Fault::IoError:
        return "EIO";
    case Fault::CrossDevice:
        return "EXDEV";
    case Fault::AccessDenied:
        return "EACCES";
    case Fault::NotFound:
        return "ENOENT";
    case Fault::ShortWrite:
        return "short write";
    }
    return "?";
}

// The real file system, with the Nth call (counted from 1) failing once.
// It can also pretend that folders lie on different file systems (renames
// between two folders fail with EXDEV), so moves take the copying path.
class FaultyFileSystem : public IFileSystem {
public:
    // Compared with the running count in calls; as calls only grows, the fault fires at most once.
    int failAt = 0; // 0: no failure
    Fault fault = Fault::None;
    bool separateFolders = false;
    // Runs before the call is counted, so calls + 1 inside it is the number the current call will
    // get.
    std::function<void(const char* call)> beforeCall; // runs before every call
    // A fault by name: the errno (positive) with which `call` on `name` fails, every time.
    QByteArray failCall, failName;
    // 0 turns the name fault off; a name fault returns before counting and logging, so it neither
    // shifts failAt nor shows in log.
    int failNameErrno = 0;
    // Atomic because calls may come from more than one thread; log is guarded by m_mutex.
    std::atomic<int> calls{0};
    QStringList log; // the calls made, in order, when `logging`
    bool logging = false;

    int openAt(int dir, const QByteArray& name, int flags, mode_t mode) override {
        if (const int e = inject("openAt", name))
            return e;
        return real().openAt(dir, name, flags, mode);
    }
    ssize_t read(int fd, void* b, std::size_t n) override {
        if (const int e = inject("read"))
            return e;
        return real().read(fd, b, n);
    }
    ssize_t write(int fd, const void* b, std::size_t n) override {
        if (const int e = inject("write")) {
            // A short write passes half the bytes, e.g. 10 becomes 5; a single byte cannot be
            // split and is written whole.
            if (e == kShort)
                return real().write(fd, b, n > 1 ? n / 2 : n);
            return e;
        }
        return real().write(fd, b, n);
    }
    ssize_t copyFileRange(int from, int to, std::size_t n) override {
        if (const int e = inject("copyFileRange")) {
            if (e == kShort) // a short copy: less than asked, the rest comes later
                return real().copyFileRange(from, to, 1);
            return e;
        }
        return real().copyFileRange(from, to, n);
    }
    // Durability is the kernel's business: the tests count these calls, and
    // leave the disk alone so that a table of a thousand runs stays quick.
    int fsync(int) override { return inject("fsync"); }
    // inject turns the short marker into 0 for both sync calls, so they return only 0 or -errno.
    int syncFs(int) override { return inject("syncFs"); }
    int close(int fd) override {
        const int e = inject("close");
        const int rc = real().close(fd); // the descriptor is gone either way
        return e ? e : rc;
    }
    int listFolder(int dir, std::vector<DirEntry>& entries) override {
        // listFolder has only a descriptor, so the name matched is the folder's own last path
        // part.
        if (const int e = inject("listFolder", folderName(dir)))
            return e;
        return real().listFolder(dir, entries);
    }
    int statAt(int dir, const QByteArray& name, struct stat& st, bool follow) override {
        if (const int e = inject("statAt", name))
            return e;
        return real().statAt(dir, name, st, follow);
    }
    int renameAt(int fromDir, const QByteArray& from, int toDir, const QByteArray& to,
                 bool noReplace) override {
        // The two log tags let a test fail, or look for, replacing renames apart from noReplace
        // ones.
        if (const int e = inject(noReplace ? "renameAt" : "renameAt replacing", to))
            return e;
        // Checked after injection: any two distinct folder descriptors count as separate, even on
        // one device.
        if (separateFolders && !sameFolder(fromDir, toDir))
            return -EXDEV;
        return real().renameAt(fromDir, from, toDir, to, noReplace);
    }
    int unlinkAt(int dir, const QByteArray& name) override {
        if (const int e = inject("unlinkAt", name))
            return e;
        return real().unlinkAt(dir, name);
    }
    int mkdirAt(int dir, const QByteArray& name, mode_t mode) override {
        if (const int e = inject("mkdirAt", name))
            return e;
        return real().mkdirAt(dir, name, mode);
    }
    int rmdirAt(int dir, const QByteArray& name) override {
        if (const int e = inject("rmdirAt", name))
            return e;
        return real().rmdirAt(dir, name);
    }
    int readLinkAt(int dir, const QByteArray& name, QByteArray& target) override {
        if (const int e = inject("readLinkAt", name))
            return e;
        return real().readLinkAt(dir, name, target);
    }
    int symlinkAt(const QByteArray& target, int dir, const QByteArray& name) override {
        if (const int e = inject("symlinkAt", name))
            return e;
        return real().symlinkAt(target, dir, name);
    }
    int linkAt(int fd, int dir, const QByteArray& name) override {
        if (const int e = inject("linkAt", name))
            return e;
        return real().linkAt(fd, dir, name);
    }
    int mknodAt(int dir, const QByteArray& name, mode_t mode, dev_t dev) override {
        if (const int e = inject("mknodAt", name))
            return e;
        return real().mknodAt(dir, name, mode, dev);
    }
    int setTimesAt(int dir, const QByteArray& name, const struct timespec t[2]) override {
        if (const int e = inject("setTimesAt", name))
            return e;
        return real().setTimesAt(dir, name, t);
    }
    int setTimes(int fd, const struct timespec t[2]) override {
        if (const int e = inject("setTimes"))
            return e;
        return real().setTimes(fd, t);
    }
    int chmod(int fd, mode_t mode) override {
        if (const int e = inject("chmod"))
            return e;
        return real().chmod(fd, mode);
    }
    int chownAt(int dir, const QByteArray& name, uid_t u, gid_t g) override {
        if (const int e = inject("chownAt", name))
            return e;
        return real().chownAt(dir, name, u, g);
    }

private:
    // Positive, unlike the -errno results, so a wrapper can tell a short transfer from an error.
    static constexpr int kShort = 1;
    static IFileSystem& real() { return realFileSystem(); }

    // Reads the descriptor's path from /proc/self/fd and keeps the part after the last '/'; when
    // readlink fails the path is empty, lastIndexOf gives -1 and mid(0) returns it empty.
    static QByteArray folderName(int fd) {
        char target[4096];
        const ssize_t n = ::readlink(("/proc/self/fd/" + QByteArray::number(fd)).constData(),
                                     target, sizeof target);
        const QByteArray path(target, n > 0 ? int(n) : 0);
        return path.mid(path.lastIndexOf('/') + 1);
    }
    // Same folder means same device and inode; a failed fstat counts as different.
    static bool sameFolder(int a, int b) {
        struct stat sa, sb;
        return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
               sa.st_ino == sb.st_ino;
    }

    // The injected result for this call: 0 (none), -errno, or kShort.
    int inject(const char* call, const QByteArray& name = {}) {
        if (std::strcmp(call, "fsync") == 0 || std::strcmp(call, "syncFs") == 0) {
            const int e = injectCounted(call, name);
            return e == kShort ? 0 : e;
        }
        return injectCounted(call, name);
    }
    // A name fault is checked before the counter, so only unmatched calls are numbered and logged.
    int injectCounted(const char* call, const QByteArray& name) {
        if (beforeCall)
            beforeCall(call);
        if (failNameErrno && name == failName && failCall == call)
            return -failNameErrno;
        const int n = ++calls;
        if (logging) {
            std::lock_guard lock(m_mutex);
            log.append(QString::fromLatin1(call) + QLatin1Char(' ') + QString::fromUtf8(name));
        }
        // Every call but the failAt one passes, so with failAt 0 nothing fails by count.
        if (n != failAt)
            return 0;
        switch (fault) {
        case Fault::None:
            return 0;
        case Fault::NoSpace:
            return -ENOSPC;
        case Fault::IoError:
            return -EIO;
        case Fault::CrossDevice:
            return -EXDEV;
        case Fault::AccessDenied:
            return -EACCES;
        case Fault::NotFound:
            return -ENOENT;
        case Fault::ShortWrite:
            // ShortWrite affects only the two transfer calls; any other call at failAt passes.
            return (std::strcmp(call, "write") == 0 || std::strcmp(call, "copyFileRange") == 0)
                       ? kShort
                       : 0;
        }
        return 0;
    }
    std::mutex m_mutex;
};

inline void ScriptedWindows::note(const QString& text) {
    asked.append(text);
}

// A host tree as relative path -> what it is: "file:<content>",
// "link:<target>", "dir", "fifo" (with the mode when asked).
using TreePicture = QMap<QByteArray, QByteArray>;

// Names are gathered and the folder closed before recursing, so at most one DIR is open at a time.
inline void pictureInto(const QByteArray& root, const QByteArray& relative, TreePicture& picture,
                        bool modes) {
    const QByteArray path = relative.isEmpty() ? root : root + '/' + relative;
    DIR* dir = ::opendir(path.constData());
    // An unreadable folder keeps its own entry, made by the caller, but shows no children.
    if (!dir)
        return;
    QList<QByteArray> names;
    while (dirent* e = ::readdir(dir)) {
        const QByteArray n(e->d_name);
        if (n != "." && n != "..")
            names.append(n);
    }
    ::closedir(dir);
    for (const QByteArray& n : names) {
        const QByteArray rel = relative.isEmpty() ? n : relative + '/' + n;
        const QByteArray full = root + '/' + rel;
        struct stat st;
        // lstat does not follow links, so links are recorded as links; an entry gone since the
        // listing is skipped.
        if (::lstat(full.constData(), &st) != 0)
            continue;
        QByteArray what;
        if (S_ISDIR(st.st_mode)) {
            what = "dir";
        } else if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t len = ::readlink(full.constData(), target, sizeof target);
            // readlink writes no terminator, so only the returned length is used; a failure gives
            // "link:" alone.
            what = "link:" + QByteArray(target, len > 0 ? int(len) : 0);
        } else if (S_ISFIFO(st.st_mode)) {
            what = "fifo";
        } else {
            QByteArray content;
            const int fd = ::open(full.constData(), O_RDONLY);
            char buffer[65536];
            for (ssize_t r; fd >= 0 && (r = ::read(fd, buffer, sizeof buffer)) > 0;)
                content.append(buffer, r);
            if (fd >= 0)
                ::close(fd);
            what = "file:" + content;
        }
        if (modes)
            what += " mode:" + QByteArray::number(st.st_mode & 07777, 8);
        picture[rel] = what;
        if (S_ISDIR(st.st_mode))
            pictureInto(root, rel, picture, modes);
    }
}

inline TreePicture picture(const QByteArray& root, bool modes = false) {
    TreePicture p;
    pictureInto(root, {}, p, modes);
    return p;
}

// Values are cut to 40 bytes so large file contents stay readable in a failure message.
inline QByteArray describe(const TreePicture& p) {
    QByteArray out;
    for (auto it = p.cbegin(); it != p.cend(); ++it)
        out += it.key() + " = " + it.value().left(40) + "\n";
    return out;
}

// A private tree mapped to C:, built by `buildTree` and made anew by `resetTree`.
class TempTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        drive = std::make_unique<TempDrive>();
        buildTree();
    }
    virtual void buildTree() {}
    // The tree is made anew only from buildTree, so anything a test added before must be added
    // again.
    void resetTree() {
        drive.reset();
        drive = std::make_unique<TempDrive>();
        buildTree();
    }
    std::unique_ptr<TempDrive> drive;
};

} // namespace fileops_test
