/*
 * Builds the messages of the run-time library's exceptions. The base keeps its text both as a
 * QString and as UTF-8 for what(). Input/output errors turn a code into text, and assertion
 * failures append the unit and line.
 */
#include "platform/rtl/Exceptions.h"

#include "platform/kernel/SystemErrors.h"

#include <cerrno>

namespace rtl {

Exception::Exception(QString message)
    : m_message(std::move(message)), m_what(m_message.toUtf8().toStdString()) {}

EInOutError::EInOutError(int errorCode) : Exception(textFor(errorCode)), m_errorCode(errorCode) {}

EInOutError EInOutError::fromErrno(int err) {
    // Both out-of-space and over-quota become code 101 and so read "Disk full"; any other errno
    // goes through the kernel mapping and reads "I/O error n".
    if (err == ENOSPC || err == EDQUOT)
        return EInOutError(DiskFull);
    return EInOutError(static_cast<int>(kernel::winErrorFromErrno(err)));
}

QString EInOutError::textFor(int errorCode) {
    switch (errorCode) {
    case ReadBeyondEndOfFile:
        return QStringLiteral("Read beyond end of file");
    case DiskFull:
        return QStringLiteral("Disk full");
    default:
        return QStringLiteral("I/O error %1").arg(errorCode);
    }
}

EAssertionFailed::EAssertionFailed(const QString& message, const QString& unit, int line)
    : Exception(message + QStringLiteral(" (") + unit + QStringLiteral(", line ") +
                QString::number(line) + QLatin1Char(')')) {}

} // namespace rtl
