#pragma once
// Names as a person should see them. Host names may hold characters that a
// wide name carries as private-use stand-ins (\ : * ? " < > |), control
// characters (a line break, a tab) and bytes that are not UTF-8; drawn as they
// are, they show as empty boxes, or cut a line. For display only: the names
// the program hands on keep their stand-ins.

#include <QString>

namespace kernel {

// The stand-ins as the characters they stand for, control characters as their
// visible symbols (U+2400 + code, U+2421 for DEL), a byte that is not UTF-8
// as the replacement character U+FFFD.
QString displayText(const QString& text);

} // namespace kernel
