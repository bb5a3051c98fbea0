#pragma once
// The texts of the details columns in the German formats of the shell.

#include "platform/kernel/WinTypes.h"

#include <QByteArrayView>
#include <QString>
#include <cstdint>

namespace shellns {

// Kilobytes rounded up with "." as thousands separator: 0 -> "0 KB",
// 1 -> "1 KB", 1234567 -> "1.206 KB".
QString formatSizeKB(std::uint64_t bytes);
// "dd.MM.yyyy hh:mm" in local time; empty for a time of 0.
QString formatFileTime(std::uint64_t fileTime);
// A capacity such as "12,3 GB" (drives).
QString formatCapacity(std::uint64_t bytes);
// Letters of the attributes: R(ead-only) H(idden) S(ystem) A(rchive)
// C(ompressed) E(ncrypted).
QString attributesText(kernel::DWORD attributes);
// The type text of a file or folder, from the name alone.
QString fileTypeText(QByteArrayView hostName, bool folder, bool link);

} // namespace shellns
