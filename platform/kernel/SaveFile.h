#pragma once
// Saving a file whole or not at all. The new contents are written to a
// temporary file beside the target and put in its place by one rename when
// everything was written and flushed, so a full disk, a crash or a cancel
// never leaves half a file: the target is the old file or the new one.
//
//   TSaveFile file(hostPath);
//   if (!file.open()) ...;           // the target may not be replaced
//   file.write(...); file.write(...); // the first failure sticks
//   if (!file.commit()) ...;         // error() and failedStage() say why
//
// Without commit() (cancel(), or the object going away) the temporary file is
// removed and the target stays as it was.
//
// Only a regular file the user may write is replaced: a folder, FIFO or device
// in its place, or a file made read-only, makes open() fail. A target that is
// a symbolic link keeps the link; the file it leads to is replaced. The new
// file gets the old one's permission bits, or the usual ones under the umask.

#include <QByteArray>
#include <cstddef>
#include <functional>
#include <sys/types.h>

namespace kernel {

class TSaveFile {
public:
    enum class Stage { None, Open, Write, Replace };
    using WriteFunction = std::function<ssize_t(int fd, const void* data, std::size_t size)>;

    explicit TSaveFile(QByteArray hostPath);
    ~TSaveFile();
    TSaveFile(const TSaveFile&) = delete;
    TSaveFile& operator=(const TSaveFile&) = delete;

    // Creates the temporary file; false when the target may not be replaced or
    // no file can be made beside it.
    bool open();
    // Appends bytes; false once anything failed (the first error is kept and
    // later writes do nothing).
    bool write(const void* data, std::size_t size);
    bool write(const QByteArray& bytes) {
        return write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    // Appends bytes the file may do without: a failure is only answered, not
    // kept, and the file is committed with what could be written.
    bool writeIfPossible(const void* data, std::size_t size);
    // Flushes the data to the disk and replaces the target; false (the target
    // untouched, the temporary file gone) after any failure.
    bool commit();
    // Drops what was written; the target stays as it was.
    void cancel();

    // The errno of the first failure, 0 while none; and where it happened:
    // Write covers the writes, the flush and the close, Replace the rename.
    int error() const { return m_error; }
    Stage failedStage() const { return m_stage; }

    // Tests replace the write call to make it fail (an empty function: the real one).
    static void setWriteFunctionForTesting(WriteFunction write);

private:
    int writeAll(const void* data, std::size_t size); // 0 or an errno
    void fail(Stage stage, int error);
    void removeTemporary();

    QByteArray m_target;
    QByteArray m_temporary;
    int m_fd = -1;
    int m_error = 0;
    Stage m_stage = Stage::None;
};

} // namespace kernel
