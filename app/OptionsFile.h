#pragma once
// The options file: counted strings (a 32-bit signed little-endian byte count,
// then that many bytes of 8-bit text) and 32-bit view styles, read field by
// field and written as a whole.

#include "platform/kernel/SaveFile.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <sys/types.h>

// Reads the fields of an open file one at a time. Each read raises the
// run-time library's input/output error when it cannot be completed.
class OptionsReader {
public:
    // Opens the file for reading; false (and no error) when it cannot be opened.
    bool open(const QString& windowsPath);
    ~OptionsReader();

    // A counted string; a count that is negative or larger than the bytes left
    // is a read failure, found before anything is allocated.
    QByteArray ReadCountedString();
    // Reads up to 4 bytes into value, over whatever it held: a short read
    // leaves the rest as it was and raises nothing.
    void ReadViewStyle(std::int32_t& value);

private:
    void readExactly(void* buffer, std::size_t size);
    int m_fd = -1;
};

// Writes a new options file beside the old one and puts it in place only when
// every text was written, so a failure half way keeps the previous file. Only
// a regular file the user may write is replaced (see kernel::TSaveFile).
class OptionsWriter {
public:
    using WriteFunction = kernel::TSaveFile::WriteFunction;

    // Creates the new file; false (and no error) when it cannot be created or
    // the file in place may not be replaced (not a regular file, or read-only).
    bool create(const QString& windowsPath);
    ~OptionsWriter();

    // Each raises the input/output error on failure ("Disk full" when the
    // file system is out of space).
    void WriteCountedString(const QByteArray& text);
    // A failure is reported through the result only.
    bool WriteViewStyle(std::int32_t value);
    // Flushes and replaces the old file. A failed flush raises (the old file
    // stays); a file that cannot be replaced gives false, and nothing is written.
    bool commit();

    // Tests replace the write call to make it fail.
    static void setWriteFunctionForTesting(WriteFunction write);

private:
    void writeAll(const void* data, std::size_t size);
    std::unique_ptr<kernel::TSaveFile> m_file;
};
