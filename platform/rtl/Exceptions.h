#pragma once
// The run-time library's exception classes. Every failure in the program is an
// exception carrying a message; the GUI guard shows that message in the error box.

#include <QString>
#include <exception>
#include <string>

namespace rtl {

// Base of every exception the program raises: a message and nothing else.
class Exception : public std::exception {
public:
    explicit Exception(QString message);
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    std::string m_what;
};

// An error raised by plain text, for failures that have no class of their own.
class EGeneralError : public Exception {
public:
    using Exception::Exception;
};

// Input/output error of file reads and writes. The code follows the run-time
// library's numbering: 100 for a read past the end, 101 for a full disk,
// otherwise the system error code.
class EInOutError : public Exception {
public:
    static constexpr int ReadBeyondEndOfFile = 100;
    static constexpr int DiskFull = 101;

    explicit EInOutError(int errorCode);
    // From an errno value of a failed read, write, flush or rename.
    static EInOutError fromErrno(int err);

    int errorCode() const noexcept { return m_errorCode; }
    static QString textFor(int errorCode);

private:
    int m_errorCode;
};

// An internal consistency check that failed: "message (unit, line n)".
class EAssertionFailed : public Exception {
public:
    EAssertionFailed(const QString& message, const QString& unit, int line);
};

} // namespace rtl

// Raises EAssertionFailed naming the given source unit when the condition is false.
#define VELMORA_ASSERT(condition, message, unit)                                                   \
    do {                                                                                           \
        if (!(condition))                                                                          \
            throw ::rtl::EAssertionFailed((message), (unit), __LINE__);                            \
    } while (false)
