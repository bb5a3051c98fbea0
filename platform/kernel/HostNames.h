#pragma once
// Host file names (bytes) as wide names and back, losslessly:
// - valid UTF-8 becomes UTF-16; a byte that is not valid UTF-8 becomes U+DC00 + byte;
// - the characters \ : * ? " < > | that a wide name cannot hold appear as U+F000 + code;
// - a host name that itself holds one of those eight private-use characters has the
//   bytes of that character escaped as surrogates, so two host names never meet.

#include <QByteArray>
#include <QString>
#include <optional>

namespace kernel {

// True for the characters a wide file name cannot hold literally.
bool isReservedNameChar(char32_t c);

QString hostNameToWide(QByteArrayView hostName);
// True when the wide name is the host name's bytes widened one by one (plain
// ASCII without the reserved characters), so the two compare as Latin-1.
bool isPlainHostName(QByteArrayView hostName);

// The host name of a wide name; none for a name no host file can carry
// ("/", a NUL, one of the eight reserved characters, a lone surrogate that stands for no byte, or a
// spelling of escaped bytes that a host name would show otherwise).
std::optional<QByteArray> wideNameToHost(QStringView wideName);

} // namespace kernel
